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
#include "model/ProjectClips.h"
#include "model/ProjectAutomation.h"
#include "model/ProjectContext.h"
#include "model/ProjectCues.h"
#include "model/ProjectFiles.h"
#include "model/ProjectLinks.h"
#include "model/ProjectMarkers.h"
#include "model/ProjectPresets.h"
#include "model/ProjectTimeEdits.h"
#include "model/ProjectSelection.h"
#include "model/ProjectTracks.h"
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
        through selector(). */
    using Selection = ProjectSelectionState;

    //==============================================================================
    // What the project holds, read-only here: each change goes through a method below.
    const Session& session() const noexcept { return context.session; }
    const Selection& selection() const noexcept { return context.selection; }
    /** The per-session settings of the session file (setSettings changes them). */
    const SessionSettings& settings() const noexcept { return context.settings; }
    /** The undo and redo steps, oldest first. */
    const std::vector<UndoStep>& undoSteps() const noexcept { return context.undoStack; }
    const std::vector<UndoStep>& redoSteps() const noexcept { return context.redoStack; }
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
    // A part with queries has a const accessor as well.
    ProjectMarkers& markers() noexcept { return markerPart; }
    const ProjectMarkers& markers() const noexcept { return markerPart; }
    ProjectCues& cues() noexcept { return cuePart; }
    const ProjectCues& cues() const noexcept { return cuePart; }
    ProjectClipGain& clipGain() noexcept { return clipGainPart; }
    ProjectClipRenders& renders() noexcept { return renderPart; }
    const ProjectClipRenders& renders() const noexcept { return renderPart; }
    ProjectPresets& presets() noexcept { return presetPart; }
    const ProjectPresets& presets() const noexcept { return presetPart; }
    ProjectAutomation& automation() noexcept { return automationPart; }
    ProjectClips& clips() noexcept { return clipPart; }
    const ProjectClips& clips() const noexcept { return clipPart; }
    ProjectTimeEdits& timeEdits() noexcept { return timeEditPart; }
    ProjectSelection& selector() noexcept { return selectorPart; }
    const ProjectSelection& selector() const noexcept { return selectorPart; }
    ProjectTracks& tracks() noexcept { return trackPart; }
    const ProjectTracks& tracks() const noexcept { return trackPart; }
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
    // Setters of the fields above. None pushes an undo step, publishes or sends a change
    // message unless its note says so; the caller repaints or ends the edit.

    /** The per-session settings, saved with the session and never undone; the caller
        marks the session (commitViewState or markModified). */
    void setSettings (const SessionSettings& values);

    //==============================================================================
    // The edit frame. Inside an open EditScope, pushUndo() and commit() join the scope.
    void pushUndo() override;
    void commit() override;
    /** Ends an edit that changed the clips and automation of the tracks with these ids
        and nothing else of the session (a drag's step, which knows what it moved): as
        commit(), but the selection's repair, the published copy and the revisions look
        at these tracks only. Inside an open EditScope, as commit(). */
    void commitTracks (const std::vector<int>& trackIds);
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

    // Finders and queries: read-only, since every change goes through a part
    int trackIndex (int id) const;
    const Track* findTrack (int id) const;
    const Clip* findClip (juce::int64 id, int* trackIndexOut = nullptr) const;
    const TrackGroup* findGroup (int id) const;
    juce::int64 contentEndSample() const;
    bool hasMissingMedia() const;
    double frameRate() const;

    // Time code of the session (tcFormat, tcStart)
    const TimecodeFormat& timecodeFormat() const { return context.timecodeFormat(); }
    juce::String formatTimecode (double seconds) const;
    bool parseTimecode (const juce::String& text, double& seconds) const;

    /** Number of jobs of this project whose work has not ended yet. */
    int getRunningJobs() const;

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
    ProjectClips clipPart { context };
    ProjectTimeEdits timeEditPart { context };
    ProjectSelection selectorPart { context };
    ProjectTracks trackPart { context };
    ProjectFiles filePart { context, *this };

    /** The per-session settings, writable by the model's own code. */
    SessionSettings& storedSettings() noexcept { return context.settings; }

    /** Pushes the undo copy of the session as it is now. */
    void pushUndoCopy() override;

    /** The end of an edit outside any scope; trackIds as ChangeLog::note takes them. */
    void endEdit (const std::vector<int>* trackIds);
    void pruneSelection (const std::vector<int>* trackIds);
    void publishCopy();

    void announceChange() override { sendChangeMessage(); }

    /** After undo or redo made another step current: gives the tracks the modes that step
        noted, and notes their present modes on `left`, the step of the session that was current. */
    void swapAutoModes (UndoStep& left);

    struct ViewState;
    ViewState captureViewState() const;
    void restoreViewState (const ViewState&);

    JUCE_DECLARE_WEAK_REFERENCEABLE (Project)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Project)
};

} // namespace vesk
