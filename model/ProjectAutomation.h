#pragma once

#include "model/Ducking.h"
#include "model/LevelTrackCurve.h"
#include "model/ProjectContext.h"

#include <vector>

namespace vesk
{

/** The automation lanes of a project's tracks, reached as project.automation(): points,
    the touch write, and volume curves written from analyses. Message thread. */
class ProjectAutomation
{
public:
    // Add, remove, clear and move work on the lane the track's strip shows
    // (autoParam); the touch write names its lane.
    int addAutomationPoint (int trackId, juce::int64 time, float value);
    void removeAutomationPoint (int trackId, int pointId);
    void clearAutomation (int trackId);
    void moveAutomationPoint (int trackId, int pointId, juce::int64 time, float value);
    void writeAutomation (int trackId, int lane, juce::int64 time, float value);
    /** Ends the touch write of automation begun by writeAutomation. */
    void endAutomationWrite();

    /** Replaces one automation lane (0..3) of a track with points built elsewhere, sorted
        by time: no undo step, published; the point id counter moves past their ids. */
    void replaceAutomationLane (int trackId, int lane, std::vector<AutoPoint> points);

    // Volume automation written from analyses. Each writes the volume lanes as one undo
    // step, switches an Off track to Read and shows its volume lane; undoing the step
    // switches such a track Off again, redoing it back to Read.
    /** Lowers the M&E and effects tracks (the track fallbackTrackId when there are none)
        wherever the dialogue speaks: the points of the ducking curve, fader plus curve,
        replace the lane's points inside the curve's span. Returns the tracks written; 0
        (no speech, no target) leaves no undo step. */
    int writeDucking (const DuckingParams& params, int fallbackTrackId);
    /** Writes each track's levelling curve as fader plus gain over from..to (-1: the
        session's start, its end); with a range, points at its ends keep the old lane's
        values there. Values are held within -80..+12 dB; clippedPoints (may be null)
        receives how many the limit changed. Returns the tracks written. */
    int writeVolumeCurve (const std::vector<level::TrackCurve>& curves, juce::int64 from, juce::int64 to,
                          int* clippedPoints);

private:
    friend class Project;
    explicit ProjectAutomation (ProjectContext& c) noexcept : context (c) {}

    ProjectContext& context;

    JUCE_DECLARE_NON_COPYABLE (ProjectAutomation)
};

} // namespace vesk
