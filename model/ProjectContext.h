#pragma once

#include "base/JobLauncher.h"
#include "dsp/Timecode.h"
#include "model/ChangeLog.h"
#include "model/EditMode.h"
#include "model/EditScope.h"
#include "model/ProjectLinks.h"
#include "model/PublishedCopies.h"
#include "model/Revisions.h"
#include "model/Session.h"
#include "model/SessionSettings.h"
#include "model/Snapshot.h"
#include "model/UndoStep.h"
#include "model/ViewSettings.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>
#include <memory>
#include <set>
#include <vector>

namespace vesk
{

/** No piece made by a cut is this long or shorter. */
inline constexpr juce::int64 cutEdgeGuard = 16;

/** The user's selection and editing defaults, as the project hands them out read-only. */
struct ProjectSelectionState
{
    std::set<juce::int64> clips;
    int currentTrack = -1;
    std::set<int> tracks;
    int anchor = -1;
    juce::int64 rangeStart = -1, rangeEnd = -1;
    int rangeFirstTrack = -1, rangeLastTrack = -1;
    int currentCue = 0;
    int adrTargetTrack = -1;
    bool snapZero = false;
    int autoFadeMs = 0, takeFadeInMs = 0, takeFadeOutMs = 0;
    int editMode = editNormal;
};

/** The editing state a project and its parts share: the session, its undo and redo
    copies, the selection, the per-session settings, the id counters and the job state.

    The project holds the only one and hands it to its parts by reference; nothing outside
    the model gets one. An edit goes through the frame (the project): an EditScope on it,
    or pushUndo and commit, so that each user action stays one undo step.

    Message thread, except the job state (pendingJobs, jobProgress, jobStatus under
    jobLock), which any thread may read. */
class ProjectContext
{
public:
    ProjectContext (EditFrame& frame, juce::AudioFormatManager& formatManager, double sampleRate, ProjectLinks links);
    ~ProjectContext();

    /** The project, whose undo frame every edit goes through. */
    EditFrame& frame;

    Session session;
    std::vector<UndoStep> undoStack, redoStack;
    ProjectSelectionState selection;
    SessionSettings settings;

    // Per-session settings: saved with the session, never undone, never published
    // (with those of settings)
    std::vector<ViewPreset> viewPresets;
    std::vector<VisConfig> visConfigs;
    std::vector<Snapshot> snapshots;
    Snapshot recallUndo;
    bool recallUndoValid = false;
    juce::String missingVideoPath;
    double missingVideoOffset = 0.0;

    /** Until this time (ms) after a load, markModified leaves the session unmodified. */
    double quietUntil = 0.0;
    static constexpr double quietPeriodMs = 6000.0;

    /** The undo steps kept: a push beyond drops the oldest. */
    static constexpr int maxUndoLevels = 100;

    juce::AudioFormatManager& formatManager;
    double sampleRate;

    int nextTrackId = 1, nextMarkerId = 1, nextCueId = 1, nextPointId = 1;
    juce::int64 nextClipId = 1;

    /** The touch write of automation under way (track -1: none). */
    int autoWriteTrack = -1;
    int autoWriteLane = 0;
    juce::int64 autoWriteTime = 0;

    bool modified = false;
    juce::File currentFile;

    /** Counts the sessions held (see Project::getGeneration). */
    juce::uint64 generation = 0;

    /** Counts the ends of edits (commit, a marking markModified, commitViewState), so that
        a save can tell whether the session changed while it ran. */
    juce::uint64 editCount = 0;

    /** The rate a reload under way moves the session to, or 0. */
    double rateAsked = 0.0;

    mutable Revisions revisionCounters;
    /** Set by the ends of edits: the counters compare at the next read. */
    mutable bool revisionsDue = true;
    /** changes.count() when the counters last compared. */
    mutable juce::uint64 revisionsSeenAt = 0;

    /** The ends of edits and the publishes outside one, and which tracks they changed. */
    ChangeLog changes;

    /** The copies handed to the engine, rewritten in place once it lets them go. */
    PublishedCopies published;

    ProjectLinks links;

    // Job state
    std::atomic<int> pendingJobs { 0 };
    std::atomic<float> jobProgress { -1.0f };
    juce::CriticalSection jobLock;
    juce::String jobStatus;
    std::shared_ptr<GenerationGate> gate = std::make_shared<GenerationGate>();
    /** False once the project is going: work that outlives it checks this. */
    std::shared_ptr<std::atomic<bool>> alive = std::make_shared<std::atomic<bool>> (true);

    //==============================================================================
    /** Runs work on the job pool with the generation and rate of now; the completion it
        returns is called on the message thread with the job's fate unless the project has
        gone by then. Counts in pendingJobs while under way, with a change message at the
        launch and after the completion. */
    void runAsync (JobLauncher::Work work);

    /** The fate of a job launched with stamp, as its completion would get it. */
    JobFate fateOf (const JobStamp& stamp) const;

    /** Number of jobs whose work has not ended yet. Any thread. */
    int runningJobs() const;

    /** Marks the project gone and waits for the work of its jobs, which may still read it.
        The project's destructor calls it first. */
    void stopJobs();

    /** A new session takes the next generation, under the gate's lock. */
    void advanceGeneration();

    /** Notes on the open edit's undo copy that the track's automation mode was `mode`
        before the edit switched it, so that undoing the edit switches it back. Call after
        the edit's change(). */
    void keepAutoModeForUndo (int trackId, int mode);

    /** Gives a new take its fades from the selection's takeFadeInMs / takeFadeOutMs, else
        its autoFadeMs. */
    void applyDefaultFades (Clip& clip) const;

    /** Where the decoded audio of the session's media is cached (see
        ProjectFiles::cacheFolderFor): that of the current file. */
    juce::File cacheFolder() const;

    // Shared by the parts
    /** Appends a new default track; no undo step, nothing published, no change message. */
    int createTrack();
    /** Locked or frozen: no edit may change the track's clips. False for no such track. */
    bool isTrackLocked (int trackId) const;
    /** Gives a track, its clips (those of its versions too) and its automation points the
        next ids of this context. */
    void giveFreshIds (Track& track);
    /** The session's time-code format (settings.tcFormat, limited to the known ones). */
    const TimecodeFormat& timecodeFormat() const;
    /** Where a cut asked at position lands: the nearest sign change of the first channel
        within 5 ms when snapZero is on, kept more than 16 samples inside the clip. */
    juce::int64 snapToZeroCrossing (const Clip& clip, juce::int64 position) const;

    // Finders over the session
    int trackIndex (int id) const;
    Track* findTrack (int id);
    const Track* findTrack (int id) const;
    Clip* findClip (juce::int64 id, int* trackIndexOut = nullptr);
    const Clip* findClip (juce::int64 id, int* trackIndexOut = nullptr) const;
    TrackGroup* findGroup (int id);
    const TrackGroup* findGroup (int id) const;

private:
    std::unique_ptr<JobLauncher> jobs;

    JUCE_DECLARE_NON_COPYABLE (ProjectContext)
};

} // namespace vesk
