#pragma once

#include "model/ProjectContext.h"

#include <vector>

namespace vesk
{

namespace reconform
{
struct Plan;
}

/** Editing the time of a project, reached as project.timeEdits(): the range commands,
    inserting and removing time, and moving the session to a new cut (ReConform). Each
    changing operation is one undo step of the project. Message thread. */
class ProjectTimeEdits
{
public:
    // Time editing. The range commands work on the tracks of the range selection that are
    // not locked, frozen or hidden, and do nothing when the range is empty.
    void splitRange();
    void deleteRange (bool closeGap);
    void cropToRange();
    /** Plays the chosen take over [from, to) and mutes every other clip there. */
    void compRange (int trackId, juce::int64 clipId, juce::int64 from, juce::int64 to);
    /** Insert and remove time across every track, cue, marker and the export range.
        Return an empty string, or the error (nothing changed). */
    juce::String insertTime (juce::int64 position, juce::int64 duration);
    juce::String removeTime (juce::int64 from, juce::int64 to);

    // ReConform
    struct ReconformStats
    {
        int clipsTouched = 0;
        int clipPieces = 0;
        int clipsRemoved = 0;
        int cuesMoved = 0;
        int cuesOutOfCut = 0;
        int markersMoved = 0;
        int markersAdded = 0;
        double removedSeconds = 0.0;

        /** A cue whose in and out points lie in stretches the cut treats apart (another
            shift, or material that left the cut): marked "Da rifare", not stretched. */
        struct CueAcrossCut
        {
            int id = 0, number = 0;
            juce::String character;
        };
        std::vector<CueAcrossCut> cuesAcrossCut;
    };

    /** Moves clips, cues and markers to a new cut. A cue keeps its length and goes with
        its in point; one that spans a cut is marked "Da rifare" and listed. With apply
        false it only counts and changes nothing (no ids used); with apply true it is one
        undo step. */
    ReconformStats reconform (const vesk::reconform::Plan& plan, bool apply);

private:
    friend class Project;
    explicit ProjectTimeEdits (ProjectContext& c) noexcept : context (c) {}

    ProjectContext& context;

    JUCE_DECLARE_NON_COPYABLE (ProjectTimeEdits)
};

} // namespace vesk
