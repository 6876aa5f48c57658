#pragma once

#include "model/ClipAction.h"
#include "model/ProjectContext.h"

#include <array>
#include <optional>
#include <utility>
#include <vector>

namespace vesk
{

/** The clips of a project's tracks, reached as project.clips(): moving, cutting, deleting
    and renaming them, the logical editor's actions, and the automation that follows moved
    clips. Message thread. */
class ProjectClips
{
public:
    /** Replaces the clips of the track at index with material built elsewhere (the
        self-test's sessions): no undo step, published; the clip id counter moves past
        their ids. Nothing for an index outside the tracks. */
    void replaceTrackClips (size_t trackIndex, std::vector<Clip> clips);

    // Batch renaming; returns how many items changed
    int renameClips (const std::vector<std::pair<juce::int64, juce::String>>& names);

    /** The logical editor's action on the listed clips; returns how many it selected or
        changed. Select replaces the clip selection (no undo step); every other action
        touches only clips on editable tracks, as one undo step, and none at all when no
        listed clip is on one. value is the dB, ms or stars of the action. */
    int applyClipAction (const std::vector<juce::int64>& clipIds, ClipAction action, double value);

    // Automation that follows moved clips: pushUndo, captureAutoFollow, move clips,
    // followAutomation, commit. Nothing here pushes an undo step or publishes.
    struct AutoFollow
    {
        struct ClipSpan
        {
            juce::int64 id = 0;
            int track = 0;
            juce::int64 start = 0, end = 0;
            bool muted = false;
        };

        std::vector<std::array<std::vector<AutoPoint>, 4>> trackLanes;   // volume, pan, send A, send B
        std::vector<ClipSpan> clipSpans;
        /** The tracks (indices) whose lanes the last dragAutomationWithClips wrote. */
        std::vector<int> written;
    };

    struct ClipMove
    {
        juce::int64 clipId = 0;
        int fromTrack = 0;
        juce::int64 fromStart = 0, fromEnd = 0;
        int toTrack = 0;
        juce::int64 toStart = 0;
    };

    AutoFollow captureAutoFollow() const;
    void followAutomation (const AutoFollow& snapshot);
    /** Moves the clip so that its sync point falls on target. */
    bool alignClipSync (juce::int64 id, juce::int64 target);
    void moveAutomationWithClips (const AutoFollow& snapshot, const std::vector<ClipMove>& moves);
    /** moveAutomationWithClips for a drag, which moves the same clips from one snapshot
        again and again: the lanes put back from the snapshot are only those the last call
        wrote (noted in the snapshot) and those the moves touch, so every other track's
        lanes must still be the snapshot's. Returns the indices of the tracks whose lanes
        it wrote. */
    std::vector<int> dragAutomationWithClips (AutoFollow& snapshot, const std::vector<ClipMove>& moves);
    bool selectionHasAutomation() const;

    // Deleting and duplicating clips
    /** Deletes the selected clips, closing their gaps when ripple is set or the edit mode
        ripples; withAutomation also removes the automation under them (the command asks
        first when selectionHasAutomation()). One undo step. */
    void deleteSelection (bool ripple, bool withAutomation);
    void deleteSelectedClips (bool withAutomation);
    void rippleDeleteSelectedClips (bool withAutomation);
    void deleteClip (juce::int64 id);
    void duplicateSelectedClips();
    void shuffleOverlaps();

    // Clip editing and clip level. Every changing operation is one undo step that ends
    // in commit(); a refused one changes nothing and leaves no undo step. Only clips on
    // editable tracks (not locked, not frozen) are changed. Positions are timeline samples.

    /** The fields of a clip that the info line edits; absent ones stay as they are. */
    struct ClipEdit
    {
        std::optional<juce::int64> start, length, offset, fadeIn, fadeOut;
        std::optional<float> gainDb;
        std::optional<bool> muted, invert;
    };

    /** Moves a clip during a drag: no undo step, nothing published (the timeline ends the gesture). */
    void dragClip (juce::int64 id, int targetTrackIndex, juce::int64 start);
    /** Sets the given fields of a clip during a drag of its edges, as the gesture bounded
        them, without following automation: no undo step, nothing published (the gesture
        pushes its step and ends it). Nothing for an unknown clip. */
    void dragClipEdit (juce::int64 id, const ClipEdit& edit);
    void nudgeSelectedClips (juce::int64 delta);
    bool applyClipEdit (juce::int64 id, const ClipEdit& edit);
    /** Returns the id of the new right piece, or 0 when nothing was cut. */
    juce::int64 splitClip (juce::int64 id, juce::int64 position);
    void splitAt (juce::int64 position, bool ignoreSelection);
    void trimClipsAt (bool trimStart, juce::int64 position);
    /** Returns the number of cuts made. */
    int sliceClip (juce::int64 id, std::vector<juce::int64> positions);
    /** Returns the number of clips cut. */
    int stripSilence (const std::vector<juce::int64>& ids, float thresholdDb, double minPauseSeconds,
                      double marginSeconds, bool removeSilence);
    /** Where a cut asked at position lands: the nearest sign change of the first channel
        within 5 ms when snapZero is on, kept more than 16 samples inside the clip. */
    juce::int64 snapToZeroCrossing (const Clip& clip, juce::int64 position) const { return context.snapToZeroCrossing (clip, position); }
    /** Gives a new take its fades from takeFadeInMs / takeFadeOutMs, else autoFadeMs. */
    void applyDefaultFades (Clip& clip) const;
    bool crossfadeClips (juce::int64 a, juce::int64 b, double seconds, int shape);
    void toggleClipMute (juce::int64 id);
    /** Selects every clip; only a change message. */
    void selectAllClips();

    int deleteMutedClips (int trackId);

private:
    friend class Project;
    explicit ProjectClips (ProjectContext& c) noexcept : context (c) {}

    ProjectContext& context;

    /** The lanes of the tracks listed in `restore` (every track for nullptr) put back from
        the snapshot, the moves' automation carried; returns the tracks it wrote. */
    std::vector<int> moveAutomation (const AutoFollow& snapshot, const std::vector<ClipMove>& moves,
                                     const std::vector<int>* restore);

    JUCE_DECLARE_NON_COPYABLE (ProjectClips)
};

} // namespace vesk
