#pragma once

#include "ui/timeline/layers/ClipPainter.h"

#include <map>
#include <vector>

namespace vesk
{

/** What the lane area of the timeline shows apart from the clips, which its clip painter
    draws: each row's background, the time grid, the empty-session hint, the loop, the export
    range and the cue bands, the range selection, the marker lines, the recording in progress
    with its live peaks, and the automation curves over the rows. It reads the view's geometry
    and state and keeps only the automation points' stamps and its labels' widths. One thread at a time: the lane
    layer gives each thread that paints rows a painter of its own. */
class LanePainter
{
public:
    explicit LanePainter (const TimelineContext& view) : view (view), clips (view) {}

    /** The view's own frame over the lane area. */
    LaneFrame viewFrame() const;

    /** Everything a lane row shows (background, grid, clips, crossfade marks). */
    void paintLaneRow (juce::Graphics& g, int trackIndex, const LaneFrame& frame);
    /** Row background of track i: stripe colour, frozen, locked and selected tints, take-lane
        lines and the bottom border. */
    void paintLaneBackground (juce::Graphics& g, int trackIndex, const LaneFrame& frame);
    /** The time grid's lines from top to bottom. */
    void paintTimeGrid (juce::Graphics& g, float top, float bottom, const LaneFrame& frame);
    void paintClips (juce::Graphics& g, const LaneFrame& frame) { clips.paintClips (g, frame); }

    /** What lies over the rows in the lane area: hint, overlays without rows, range
        selection, marker lines, the recording, the loop. */
    void paintLanesContent (juce::Graphics& g);
    /** The loop region, the export range and the cue bands over the lanes. */
    void paintTimeRanges (juce::Graphics& g, const LaneFrame& frame);
    /** Track i's automation lane; it stays inside the row (the curve 8 px from its edges). */
    void paintAutomationOverlay (juce::Graphics& g, int trackIndex, const LaneFrame& frame);
    bool showsAutomation (int trackIndex) const;
    /** Whether the lane row pictures hold the automation overlays and the time ranges over
        them: not while the empty-session hint, painted between rows and overlays, shows. */
    bool overlaysInRowPictures() const;
    /** The places in track i's row (x in frame, y in the view), up to reach past the lanes,
        whose pixels depend on where the view's lane edges lie: labels clinging to them,
        labels they cut short or hide. */
    std::vector<juce::Rectangle<float>> viewBoundPlaces (int trackIndex, const LaneFrame& frame, bool withOverlays, float reach) const;

    /** The text the lanes of a session without clips show. */
    static juce::String emptySessionHint();

private:
    void paintAutomationOverlays (juce::Graphics& g, const LaneFrame& frame);
    juce::String automationLabel (int trackIndex) const;
    /** Where a row's automation label goes: under the title bars of the clips at the row's
        top, so that it never covers a clip's name. */
    juce::Rectangle<float> automationLabelBox (int trackIndex, const LaneFrame& frame) const;
    void paintAutomationDot (juce::Graphics& g, juce::Point<float> centre, juce::Colour colour);
    void paintCueBands (juce::Graphics& g, float bandBottom, const LaneFrame& frame);
    void paintRecording (juce::Graphics& g);
    void paintLivePeaks (juce::Graphics& g, const Track& track, juce::Rectangle<float> r);

    const TimelineContext& view;
    ClipPainter clips;
    std::map<juce::uint64, juce::Image> dotStamps;   // automation points by colour and position
    paintkit::TextWidths labelWidths;
};

} // namespace vesk
