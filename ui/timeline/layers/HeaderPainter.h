#pragma once

#include "model/Project.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vesk
{

class TimelineContext;

/** The header column of the timeline: each track's header (strip, number, icon and name,
    version, the lock, arm, mute and solo buttons, the meter, the trim knob and the lower row
    of automation and input buttons, the border highlight), the group rows and the controls
    corner. It reads the view's geometry and state and keeps nothing. Message thread only. */
class HeaderPainter
{
public:
    explicit HeaderPainter (const TimelineContext& view) : view (view) {}

    /** A track's header; without meterLevels the meter shows its frame and scale only. */
    void paintTrackHeader (juce::Graphics& g, int trackIndex, bool meterLevels = true);
    /** The meter's frame and scale, its bars and marks, or both. */
    void paintHeaderMeter (juce::Graphics& g, int trackIndex, bool frame = true, bool levels = true);
    /** The group rows, over the header column and the lanes. */
    void paintGroupHeaders (juce::Graphics& g);
    /** The corner above the headers with its M, S and V buttons. */
    void paintCorner (juce::Graphics& g);

    /** The trim knob's value text: "+3.0 dB", "0.0 dB" for +0.04, "-6.5 dB". */
    static juce::String trimText (float db);
    /** "VOL", "PAN", "SEND A" or "SEND B" (lane limited to 0..3). */
    static juce::String automationLaneName (int lane);
    /** A dragged automation point's label: "C", "L40", "R25" on the pan lane, else
        "-6.0 dB" or "-∞" at -79.5 dB and below. */
    static juce::String automationValueText (int lane, float value);

private:
    void paintHeaderButton (juce::Graphics& g, juce::Rectangle<int> r, const juce::String& label,
                            bool active, juce::Colour colour);
    void paintCornerButton (juce::Graphics& g, int index, const juce::String& label, bool active, juce::Colour colour);
    void paintTrimKnob (juce::Graphics& g, int trackIndex);
    void paintLowerHeaderRow (juce::Graphics& g, int trackIndex, const Track& track);

    const TimelineContext& view;
};

} // namespace vesk
