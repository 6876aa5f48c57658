#pragma once

#include "dsp/Timecode.h"
#include "model/Ducking.h"
#include "model/EditMode.h"
#include "model/EditScope.h"
#include "base/JobLauncher.h"
#include "model/ClipAction.h"
#include "model/LevelTrackCurve.h"
#include "model/ProjectClipGain.h"
#include "model/ProjectClipRenders.h"
#include "model/ProjectAutomation.h"
#include "model/ProjectContext.h"
#include "model/ProjectCues.h"
#include "model/ProjectFiles.h"
#include "model/ProjectLinks.h"
#include "model/ProjectMarkers.h"
#include "model/ProjectPresets.h"
#include "model/Revisions.h"
#include "model/Session.h"
#include "model/SessionCopy.h"
#include "model/SessionSettings.h"
#include "model/Snapshot.h"
#include "model/StemResult.h"
#include "model/ViewSettings.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <vector>

namespace vesk
{

struct ClipSource;

namespace reconform
{
struct Plan;
}

namespace relink
{
struct Result;
}

namespace warp
{
struct Anchor;
}

/** Owns the session and is the only way to change it.

    Every edit runs on the message thread: push an undo copy, change the session, then end
    the edit with commit() (modified, selection repaired, published, change message),
    markModified() (mixer-only changes: modified outside the quiet period after a load)
    or commitViewState() (view flags: modified, change message, nothing published).
    An undoable edit is written with an EditScope, which pushes the undo copy at the
    first change and commits when it ends.
    Imports, loads, saves and renders run on the shared job pool through runAsync(); their
    completions come back to the message thread with the fate of the launch's session and
    are dropped once the project is gone.

    What the project needs from the layers above it (a listener to its sessions, a view
    of the transport, the renders of freeze and join) is handed to it at construction.
    Its fields are private: others read them through const accessors, and each change goes
    through a method that says whether it is undone, published or only repainted.

    All members are message-thread only except the job state (getJobStatus,
    getJobProgress, getPendingJobs), which any thread may read. */
class Project : public juce::ChangeBroadcaster,
                public EditFrame
{
public:
    Project (juce::AudioFormatManager& formatManager, double sampleRate, ProjectLinks links = {});
    ~Project() override;

    /** The transport the owner handed in, or nullptr. */
    const TransportView* transportView() const noexcept { return context.links.transport; }

    /** The user's selection and editing defaults, read through selection() and changed
        through the setters. */
    using Selection = ProjectSelectionState;

    //==============================================================================
    // What the project holds, read-only here: each change goes through a method below.
    const Session& session() const noexcept { return context.session; }
    const Selection& selection() const noexcept { return context.selection; }
    /** The per-session settings of the session file (setSettings changes them). */
    const SessionSettings& settings() const noexcept { return context.settings; }
    /** The undo and redo copies, oldest first. */
    const std::vector<Session>& undoSteps() const noexcept { return context.undoStack; }
    const std::vector<Session>& redoSteps() const noexcept { return context.redoStack; }
    bool isModified() const noexcept { return context.modified; }
    /** The session file, or no file for an untitled session. */
    const juce::File& file() const noexcept { return context.currentFile; }
    double getSampleRate() const noexcept { return context.sampleRate; }
    juce::AudioFormatManager& getFormatManager() const noexcept { return context.formatManager; }

    /** Counts the sessions this project has held: newSession and every applied load add
        one. Job completions that place things compare it with the value at their launch
        and place nothing in a session that has replaced theirs. */
    juce::uint64 getGeneration() const noexcept { return context.generation; }

    /** The id the next automation point will get. */
    int getNextPointId() const noexcept { return context.nextPointId; }

    /** What changed at the ends of edits (commit, markModified, commitViewState, a new or loaded
        session). An edit's end only notes that the counters are due; the comparison runs
        at the next read, once for all the edits since the last one. */
    const Revisions& revisions() const;
    /** Raises the revision of the strip with this id (model/StripControl.h). Message thread. */
    void raiseStripRevision (int stripId);

    //==============================================================================
    // The parts of the project: each changes its share of the session through the frame.
    ProjectMarkers& markers() noexcept { return markerPart; }
    const ProjectMarkers& markers() const noexcept { return markerPart; }
    ProjectCues& cues() noexcept { return cuePart; }
    const ProjectCues& cues() const noexcept { return cuePart; }
    ProjectClipGain& clipGain() noexcept { return clipGainPart; }
    const ProjectClipGain& clipGain() const noexcept { return clipGainPart; }
    ProjectClipRenders& renders() noexcept { return renderPart; }
    const ProjectClipRenders& renders() const noexcept { return renderPart; }
    ProjectPresets& presets() noexcept { return presetPart; }
    const ProjectPresets& presets() const noexcept { return presetPart; }
    ProjectAutomation& automation() noexcept { return automationPart; }
    const ProjectAutomation& automation() const noexcept { return automationPart; }
    ProjectFiles& files() noexcept { return filePart; }
    const ProjectFiles& files() const noexcept { return filePart; }

    //==============================================================================
    // Job state (any thread)
    /** How many jobs that show their status are under way. */
    int getPendingJobs() const noexcept { return context.pendingJobs.load(); }
    /** The progress (0..1) of the job that shows its status, -1 for none. */
    float getJobProgress() const noexcept { return context.jobProgress.load(); }
    /** The job status text, read under jobLock. */
    juce::String getJobStatus() const;

    //==============================================================================
    static constexpr int maxUndoLevels = 100;
    static constexpr double quietPeriodMs = 6000.0;

    // Setters of the fields above. None pushes an undo step, publishes or sends a change
    // message unless its note says so; the caller repaints or ends the edit.

    /** The track new material goes to. */
    void setCurrentTrack (int id);
    /** The cue the ZEV panel shows and records. */
    void setCurrentCue (int id);
    /** The track cue recordings go to (-1: the character's own track). */
    void setAdrTargetTrack (int id);
    void setSelectedClips (std::set<juce::int64> ids);
    /** The track selection as it is; selectTrack and its kin apply the clicks' rules. */
    void setSelectedTracks (std::set<int> ids);
    void setClipSelected (juce::int64 id, bool selected);
    /** The range selection: samples start..end over the tracks at rows firstTrack..lastTrack. */
    void setRange (juce::int64 start, juce::int64 end, int firstTrack, int lastTrack);
    void clearRange();
    /** The export range, saved with the session (-1 for none). */
    void setExportRange (juce::int64 in, juce::int64 out);
    /** The per-session settings, saved with the session and never undone; the caller
        marks the session (commitViewState or markModified). */
    void setSettings (const SessionSettings& values);
    /** The edit mode (editNormal, editRipple, editShuffle) that deletes and moves follow. */
    void setEditMode (int mode);
    /** Editing defaults of the user's settings: not part of the session. */
    void setSnapZero (bool on);
    void setAutoFadeMs (int ms);
    void setTakeFades (int inMs, int outMs);

    //==============================================================================
    // The edit frame. Inside an open EditScope, pushUndo() and commit() join the scope.
    void pushUndo() override;
    void commit() override;
    void markModified() override;
    void commitViewState() override;
    void undo();
    void redo();
    /** Undoes the newest undo step and leaves nothing to redo: the end of a gesture that
        was cancelled after it pushed its step. */
    void withdrawLastStep();
    void pruneSelection() override;
    void publish() override;
    /** An empty session (one track when withTrack), untitled and unmodified. The export
        range, the director's mix, snapshots, visibility configurations and view presets go
        with the old session; the other per-session settings stay. */
    void newSession (bool withTrack);

    // Selection (not edits)
    std::vector<int> selectedTrackIds() const;
    bool isTrackSelected (int id) const;
    void selectTrack (int id);
    void toggleTrackSelection (int id);
    void selectTrackRange (int id);

    // Finders and queries
    int trackIndex (int id) const;
    Track* findTrack (int id);
    const Track* findTrack (int id) const;
    Clip* findClip (juce::int64 id, int* trackIndexOut = nullptr);
    TrackGroup* findGroup (int id);
    juce::int64 contentEndSample() const;
    bool hasMissingMedia() const;
    double frameRate() const;

    // Tracks
    /** Appends a new default track; no undo step, nothing published, no change message. */
    int createTrack() { return context.createTrack(); }
    int addTrack();
    int createCurrentTrack();
    int addRoleTrack (const juce::String& name, int role, juce::Colour colour, int outBus);
    /** Replaces the clips of the track at index with material built elsewhere (the
        self-test's sessions): no undo step, published; the clip id counter moves past
        their ids. Nothing for an index outside the tracks. */
    void replaceTrackClips (size_t trackIndex, std::vector<Clip> clips);
    void removeTrack (int id);
    void moveTrack (int from, int to);
    void duplicateTrack (int id);
    void renameTrack (int id, const juce::String& name);
    void setTrackRole (int id, int role);
    void setTracksLocked (const std::vector<int>& ids, bool locked);
    void setTracksHidden (const std::vector<int>& ids, bool hidden);
    void setTracksReference (const std::vector<int>& ids, bool reference);

    // Groups
    int addGroup (const juce::String& name);
    void groupTracks (const std::vector<int>& trackIds, int groupId);
    void setTrackGroup (int trackId, int groupId);
    void renameGroup (int id, const juce::String& name);
    void removeGroup (int id);
    void setGroupCollapsed (int id, bool collapsed);
    void setGroupMuteSolo (int groupId, bool solo, bool on);

    // Batch renaming; each returns how many items changed
    int renameClips (const std::vector<std::pair<juce::int64, juce::String>>& names);
    int renameTracks (const std::vector<std::pair<int, juce::String>>& names);

    /** The logical editor's action on the listed clips; returns how many it selected or
        changed. Select replaces the clip selection (no undo step); every other action
        touches only clips on editable tracks, as one undo step, and none at all when no
        listed clip is on one. value is the dB, ms or stars of the action. */
    int applyClipAction (const std::vector<juce::int64>& clipIds, ClipAction action, double value);

    // Tracks from analyses
    struct VoiceSet
    {
        juce::int64 clipId = 0;
        std::vector<voices::Segment> segments;   // over the clip's own range
    };
    int splitVoices (const std::vector<VoiceSet>& sets, bool muteOriginals);
    int addStemTracks (const std::vector<stems::ClipResult>& results, bool twoStems, bool muteOriginals);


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

    // Characters of the cue list
    int addCharacterTracks (const std::vector<AdrCue>& cues);

    // Track versions and lanes. A locked or frozen track refuses every version operation
    // but renaming; a refused one changes nothing and leaves no undo step.
    /** Returns the new version's id, or 0 when refused. */
    int newVersion (int trackId, const juce::String& name, bool copyClips);
    void selectVersion (int trackId, int versionId);
    void renameVersion (int trackId, int versionId, const juce::String& name);
    void deleteVersion (int trackId, int versionId);
    /** Returns the number of clips added to the track, or 0 when refused. */
    int versionsToLanes (int trackId);
    /** Returns the number of versions made beyond the first, or 0 when refused. */
    int lanesToVersions (int trackId);
    /** Solos a lane, or unsolos it when it is the soloed one: published, no undo step. */
    void toggleSoloLane (int trackId, int lane);
    /** Shows or hides the lanes of the tracks: view state, nothing published. */
    void setTracksLanes (const std::vector<int>& trackIds, bool on);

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


    // Time code of the session (tcFormat, tcStart)
    const TimecodeFormat& timecodeFormat() const { return context.timecodeFormat(); }
    juce::String formatTimecode (double seconds) const;
    bool parseTimecode (const juce::String& text, double& seconds) const;

    /** Number of jobs of this project whose work has not ended yet. */
    int getRunningJobs() const;

    //==============================================================================
    // Small track operations. Mutes and solos write the live strips with one atomic store
    // a value: no undo step, nothing published.

    void showAllTracks();
    void hideEmptyTracks();


    bool isTrackLocked (int trackId) const { return context.isTrackLocked (trackId); }
    bool anyMute() const;
    bool anySolo() const;
    void clearMutes();
    void clearSolos();
    void setTrackColour (int trackId, juce::Colour colour);
    void setTracksIcon (const std::vector<int>& trackIds, int icon, const juce::Image& picture);

protected:
    /** Runs work on the job pool with the generation and rate of now; the completion it
        returns is called on the message thread with the job's fate unless the project has
        gone by then. A completion whose fate is not current places nothing. */
    void runAsync (JobLauncher::Work work);

private:
    friend struct ProjectTestAccess;
    friend void setJobStatus (Project&, const juce::String&, float);

    /** The editing state the parts share; the only one. */
    ProjectContext context;
    ProjectMarkers markerPart { context };
    ProjectCues cuePart { context };
    ProjectClipGain clipGainPart { context };
    ProjectClipRenders renderPart { context };
    ProjectPresets presetPart { context };
    ProjectAutomation automationPart { context };
    ProjectFiles filePart { context, *this };

    /** The per-session settings, writable by the model's own code. */
    SessionSettings& storedSettings() noexcept { return context.settings; }

    /** Pushes the undo copy of the session as it is now. */
    void pushUndoCopy() override;

    void announceChange() override { sendChangeMessage(); }

    /** After undo or redo made another copy current: gives the tracks the modes that copy
        noted, and notes their present modes on `left`, the copy that was current. */
    void swapAutoModes (Session& left);

    struct ViewState;
    ViewState captureViewState() const;
    void restoreViewState (const ViewState&);

    JUCE_DECLARE_WEAK_REFERENCEABLE (Project)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Project)
};

} // namespace vesk
