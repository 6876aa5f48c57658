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

    /** The video the loaded session names but that was not found, or empty. */
    const juce::String& getMissingVideoPath() const noexcept { return context.missingVideoPath; }
    double getMissingVideoOffset() const noexcept { return context.missingVideoOffset; }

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
    ProjectClips& clips() noexcept { return clipPart; }
    const ProjectClips& clips() const noexcept { return clipPart; }
    ProjectTimeEdits& timeEdits() noexcept { return timeEditPart; }
    const ProjectTimeEdits& timeEdits() const noexcept { return timeEditPart; }
    ProjectSelection& selector() noexcept { return selectorPart; }
    const ProjectSelection& selector() const noexcept { return selectorPart; }
    ProjectTracks& tracks() noexcept { return trackPart; }
    const ProjectTracks& tracks() const noexcept { return trackPart; }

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

    /** The per-session settings, saved with the session and never undone; the caller
        marks the session (commitViewState or markModified). */
    void setSettings (const SessionSettings& values);
    /** Makes file the current file of a restored copy and marks the session modified, with
        a change message. */
    void markRestoredFrom (const juce::File& file);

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

    // Finders and queries
    int trackIndex (int id) const;
    Track* findTrack (int id);
    const Track* findTrack (int id) const;
    Clip* findClip (juce::int64 id, int* trackIndexOut = nullptr);
    TrackGroup* findGroup (int id);
    juce::int64 contentEndSample() const;
    bool hasMissingMedia() const;
    double frameRate() const;

    // Time code of the session (tcFormat, tcStart)
    const TimecodeFormat& timecodeFormat() const { return context.timecodeFormat(); }
    juce::String formatTimecode (double seconds) const;
    bool parseTimecode (const juce::String& text, double& seconds) const;

    // Import
    /** Loads the files on a job thread and places each, in order, as one clip on its own
        track: the first on the track with id trackId (a new track after the last when
        there is none), the next ones on the following tracks, created as needed; all at
        position, in one undo step, with the automatic fades, as the new clip selection.
        done (may be empty) gets one error per file that failed, and a note when the
        session rate changed meanwhile (nothing is placed then). Message thread. */
    void importFiles (juce::Array<juce::File> files, int trackId, juce::int64 position,
                      std::function<void (juce::StringArray)> done);

    /** Number of jobs of this project whose work has not ended yet. */
    int getRunningJobs() const;

    /** What the reader of a session file hands to the load completion. The settings are
        as read (tcFormat not yet limited); the three arrays are the raw values. */
    struct LoadResult : SessionSettings
    {
        Project* project = nullptr;
        bool ok = false;
        double rateAtStart = 0.0;
        std::shared_ptr<Session> session;
        juce::File file;
        juce::var viewPresets, visConfigs, snapshots;
        juce::String missingVideoPath;
        double missingVideoOffset = 0.0;
        int attempt = 0;
        std::function<void (juce::String)> onDone;
        juce::String messages;
    };

    /** The session file's object tree of the present session and settings, media paths
        as full paths. Message thread. */
    juce::var toVar() const;

    /** The present session and settings as a copy that any thread may write as the
        session file (sessionCopyToVar gives toVar's tree): a few milliseconds even for a
        large session, since it holds values and shared media, not a tree. Message thread. */
    SessionCopy copyForSave() const;

    /** The generation as job threads may check it: while a job holds the gate's lock the
        project replaces no session, so what the job does under it belongs to the session
        whose generation it found there. */
    std::shared_ptr<GenerationGate> generationGate() const { return context.gate; }

    /** Writes the session file and, once it is written, makes it the current file and
        clears the modified flag. Creates no folder. False with "Impossibile scrivere "
        and the full path in error when it cannot be written; the project and any old
        file are then unchanged. Message thread. */
    bool save (const juce::File& file, juce::String& error);

    /** Writes the session file elsewhere (creating its folder first) without touching
        the current file or the modified flag: autosaves and versions. Message thread. */
    bool saveCopy (const juce::File& file, juce::String& error) const;

    /** Opens a session file: reads it on a job thread, then applies it on the message
        thread (fresh ids, settings, a clean session with a quiet period, the plug-in
        restore, the video thumbnails). onDone (may be empty) gets the reader's messages,
        or the rate message after four reads spoilt by a device rate change; it is not
        called when the project goes first. Callers pass attempt 0. Message thread. */
    void loadSession (const juce::File& file, std::function<void (juce::String)> onDone, int attempt = 0);

    /** Saves into a session folder: copies every media file not yet inside the media
        folder into it, writes folder/name.qly with paths relative to the folder, then
        points the assets at the copies and makes the file current. An empty name takes
        the folder's name. onDone (may be empty) gets the failures, one a line. Message thread. */
    void saveToFolder (const juce::File& folder, std::function<void (juce::String)> onDone, juce::String name = {});

    /** The media folder beside a session file: "Media" when the file's folder bears the
        file's name, else the file's name + "_media". Creates nothing. */
    static juce::File mediaFolderFor (const juce::File& sessionFile);

    /** Where new media of the session go, created when missing: the media folder of the
        current file, or for a session without a file the music folder's "Quillory"/sub. */
    juce::File mediaFolder (const juce::String& sub) const;

    /** Where the decoded audio of a session's media is cached: beside the session's media
        folder when that folder exists ("Cache" beside "Media", the file's name + "_cache"
        beside its "_media"), else the per-user cache folder. Creates nothing. */
    static juce::File cacheFolderFor (const juce::File& sessionFile);

    /** The cache folder of the current file (the per-user one without a file). */
    juce::File cacheFolder() const { return cacheFolderFor (context.currentFile); }

    // Video attach and relink, and swapping the audio behind clips
    /** Attaches a video on a job thread: probe, thumbnails and, when it has sound, its
        audio as the guide track "Audio video" (the empty first track, else a new first
        track); the time-code format follows a stated frame rate. One undo step. done (may
        be empty) gets "" or the reason for a failure or a partial success. */
    void setVideo (const juce::File& file, std::function<void (juce::String)> done);
    /** Detaches the video (one undo step); the guide track stays. */
    void removeVideo();
    /** Moves the picture by seconds (-30..+30) in place: no undo step, nothing published. */
    void setVideoOffset (double seconds);
    /** Replaces a missing video by file, at the missing video's offset (job thread). */
    void relinkVideo (const juce::File& file, std::function<void (juce::String)> done);
    /** Gives one clip a new asset that starts where the clip's offset was: one undo step. */
    void setClipAsset (juce::int64 clipId, std::shared_ptr<Asset> asset);
    /** Points every clip of each replaced asset at its replacement: one undo step. */
    void replaceAssets (const relink::Result& result);
    /** A media file of the session and the copy it plays from now: the asset's or the
        video's file (the other null). */
    struct MediaMove
    {
        std::shared_ptr<Asset> asset;
        std::shared_ptr<VideoAsset> video;
        juce::File file;
    };
    /** Points each asset and video at its copy, in place, so that every copy of the
        session that shares them (undo steps, the engine's) has the new file at once; no
        undo step. Any moves mark the session modified, with a change message. */
    void moveMediaFiles (const std::vector<MediaMove>& moves);

    // Session packages and track archives (ZIP files)
    /** Packs the session (or only the tracks named, without cues, markers, groups, video
        and notes) with a copy of each media file into a ZIP on a job thread. onDone (may
        be empty) gets the problems, one a line. */
    void exportPackage (const juce::File& file, const std::vector<int>& trackIds, std::function<void (juce::String)> onDone);
    /** Unpacks an archive into folder, a new folder, and merges the tracks of its session
        into this one (one undo step). Only a regular file is opened; every entry is checked
        before anything is written (names inside the folder, the declared sizes within 20
        times the archive or 16 MB, and within the free space), and no entry writes more than it declares.
        A refusal, a failed unpack or a session that merges nothing leaves no folder.
        onDone (may be empty) gets "" or the reason. */
    void importTrackArchive (const juce::File& archive, const juce::File& folder, std::function<void (juce::String)> onDone);
    /** Appends copies of the other project's tracks with new ids, no group: one undo step. */
    void mergeTracksFrom (Project& other);

    /** Moves the session to another device rate: reloads every audio file at newRate on a
        job thread (with the job status), then on the message thread converts every sample
        count (clips, versions, markers, cues, automation, export range), empties undo and
        redo and publishes. Until then the session stays at its rate and may be edited.
        A change below 0.5 Hz of the rate last asked does nothing; asking for the present
        rate again drops a reload under way; a session opened meanwhile is moved in turn.
        A source that cannot be read again keeps its clips on a placeholder; done (may be
        empty) gets those files, one a line (empty when all went well). Message thread. */
    void setSampleRate (double newRate, std::function<void (juce::String)> done = {});

    /** Takes the per-session settings of a read into the project: loudness target, notes,
        director's mix, view presets, visibility configurations, snapshots (bound to the
        tracks of the present session by position; the recall undo is dropped), time code
        (format limited to 0..7), ZEV options, take naming, export range and the missing
        video. Called by the load completion once the read session is in place. */
    void applyLoadedSettings (const LoadResult& result);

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
    void startThumbnails (std::shared_ptr<VideoAsset> video);

    /** The rate change's message-thread part: the reloaded files (null where one failed)
        by full path; returns the files kept on placeholders. */
    juce::String applySampleRate (double newRate, std::map<juce::String, std::shared_ptr<Asset>> loaded);

    JUCE_DECLARE_WEAK_REFERENCEABLE (Project)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Project)
};

} // namespace vesk
