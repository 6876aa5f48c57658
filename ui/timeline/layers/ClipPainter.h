#pragma once

#include "model/Project.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vesk
{

class TimelineView;

/** The linear gain of a clip's envelope at a source position, as playback applies it
    (renderEnvelopeGains): linear in dB between audible points, linear in gain next to a
    silent one. Unity for a clip without points. */
float envelopeGain (const Clip& clip, juce::int64 sourcePosition);

/** The clip layer of the timeline's lanes: clip blocks with their title, waveform (from the
    samples or the overview), offline look or stretch preview, gain envelope, envelope button,
    gain handle, sync point, warp anchors and fades; the solo-lane dimming and the crossfade
    marks. It reads the view's geometry and state and keeps nothing. Message thread only. */
class ClipPainter
{
public:
    explicit ClipPainter (const TimelineView& view) : view (view) {}

    /** Every clip of every shown row that meets the clip region, the solo-lane dimming,
        then the crossfade marks. visible is the lane area. */
    void paintClips (juce::Graphics& g, juce::Rectangle<float> visible);
    /** The clips of track i and their solo-lane dimming. */
    void paintRowClips (juce::Graphics& g, int trackIndex, juce::Rectangle<float> visible);
    void paintClip (juce::Graphics& g, const Track& track, int trackIndex, const Clip& clip,
                    juce::Rectangle<float> visible);
    /** Columns of channel 0 or 1, or of all channels for -1, in the current colour. */
    void paintWaveformColumns (juce::Graphics& g, const Clip& clip, juce::Rectangle<float> area,
                               juce::Rectangle<float> visible, int channel);
    /** Two halves for a stereo asset in 40 px or more, else one summary. */
    void drawClipWaveform (juce::Graphics& g, const Clip& clip, juce::Rectangle<float> area,
                           juce::Rectangle<float> visible);
    void paintOfflineClip (juce::Graphics& g, const Clip& clip, juce::Rectangle<float> area);
    /** The X over each overlap of two clips on tracks without take lanes (only track
        onlyTrack's when it is not negative). */
    void paintCrossfadeMarks (juce::Graphics& g, int onlyTrack = -1);
    /** The text of a clip's title bar. */
    juce::String clipTitle (const Clip& clip) const;

private:
    bool isStretchPreview (const Clip& clip) const;
    void paintGainEnvelope (juce::Graphics& g, const Clip& clip, juce::Rectangle<float> r,
                            juce::Rectangle<float> a, bool selected);
    void paintEnvelopeButton (juce::Graphics& g, const Clip& clip, juce::Rectangle<float> b, bool selected);
    void paintGainHandle (juce::Graphics& g, const Clip& clip, juce::Rectangle<float> b);
    /** Sync point, warp anchors and fades. */
    void paintClipMarks (juce::Graphics& g, const Clip& clip, juce::Rectangle<float> r, juce::Rectangle<float> a);

    const TimelineView& view;
};

} // namespace vesk
