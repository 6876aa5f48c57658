#pragma once

#include "model/Project.h"
#include "ui/timeline/layers/LaneFrame.h"
#include "ui/timeline/layers/PaintKit.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <map>
#include <vector>

namespace vesk
{

class TimelineContext;

/** The clip layer of the timeline's lanes: clip blocks with their title, waveform (drawn by
    ClipWaveform), offline look or stretch preview, gain envelope, envelope button,
    gain handle, sync point, warp anchors and fades; the solo-lane dimming and the crossfade
    marks. It reads the view's geometry and state and keeps only the gradient strips, the
    controls' pictures it drew and the titles' widths. One thread at a time. */
class ClipPainter
{
public:
    explicit ClipPainter (const TimelineContext& view) : view (view) {}

    /** Height of a clip's title bar, from the top of its block. */
    static constexpr float titleHeight = 17.0f;

    /** The view's own frame, drawing within visible. */
    LaneFrame viewFrame (juce::Rectangle<float> visible) const;

    /** Every clip of every shown row that meets the clip region, the solo-lane dimming,
        then the crossfade marks. visible is the lane area. */
    void paintClips (juce::Graphics& g, juce::Rectangle<float> visible) { paintClips (g, viewFrame (visible)); }
    void paintClips (juce::Graphics& g, const LaneFrame& frame);
    /** The clips of track i and their solo-lane dimming. */
    void paintRowClips (juce::Graphics& g, int trackIndex, const LaneFrame& frame);
    void paintClip (juce::Graphics& g, const Track& track, int trackIndex, const Clip& clip,
                    juce::Rectangle<float> visible) { paintClip (g, track, trackIndex, clip, viewFrame (visible)); }
    void paintClip (juce::Graphics& g, const Track& track, int trackIndex, const Clip& clip, const LaneFrame& frame);
    /** ClipWaveform's columns and whole waveform in the view's frame, drawing within visible. */
    void paintWaveformColumns (juce::Graphics& g, const Clip& clip, juce::Rectangle<float> area,
                               juce::Rectangle<float> visible, int channel) const;
    void drawClipWaveform (juce::Graphics& g, const Clip& clip, juce::Rectangle<float> area,
                           juce::Rectangle<float> visible) const;
    void paintOfflineClip (juce::Graphics& g, const Clip& clip, juce::Rectangle<float> area, const LaneFrame& frame);
    /** The X over each overlap of two clips on tracks without take lanes (only track
        onlyTrack's when it is not negative). */
    void paintCrossfadeMarks (juce::Graphics& g, int onlyTrack = -1);
    void paintCrossfadeMarks (juce::Graphics& g, const LaneFrame& frame, int onlyTrack);
    /** Track i's clip bounds in frame. */
    juce::Rectangle<float> clipBounds (int trackIndex, const Clip& clip, const LaneFrame& frame) const;
    /** Adds the places (x in frame, y in the view) where clip's block shows what clings to
        the lane's left edge (title, envelope button, gain handle, offline note) or hides it,
        within reach left of the edge; nothing when the clip starts inside the lane. */
    void addClinging (std::vector<juce::Rectangle<float>>& places, int trackIndex, const Clip& clip,
                      const LaneFrame& frame, float reach) const;
    /** The text of a clip's title bar. */
    juce::String clipTitle (const Clip& clip) const;

private:
    static juce::String offlineNote (const Clip& clip);
    bool isStretchPreview (const Clip& clip) const;
    void paintGainEnvelope (juce::Graphics& g, const Clip& clip, juce::Rectangle<float> r,
                            juce::Rectangle<float> a, bool selected, const LaneFrame& frame);
    void paintEnvelopeButton (juce::Graphics& g, const Clip& clip, juce::Rectangle<float> b, bool selected);
    void paintGainHandle (juce::Graphics& g, const Clip& clip, juce::Rectangle<float> b);
    /** Sync point, warp anchors and fades. */
    void paintClipMarks (juce::Graphics& g, const Clip& clip, juce::Rectangle<float> r, juce::Rectangle<float> a,
                         const LaneFrame& frame);

    /** What sets a control's look apart besides its position and size. */
    struct Look
    {
        int kind = 0;
        bool on = false, empty = false;
        float value = 0.0f;
    };
    /** Draws what paint draws in box (given where to draw it) from a picture kept per look. */
    void stamp (juce::Graphics& g, juce::Rectangle<float> box, Look look,
                const std::function<void (juce::Graphics&, juce::Rectangle<float>)>& paint);

    const TimelineContext& view;
    paintkit::GradientStrips gradients;
    paintkit::TextWidths titleWidths;
    std::map<juce::uint64, juce::Image> stamps;   // by look and position
};

} // namespace vesk
