#pragma once

#include "model/ProjectContext.h"
#include "model/SessionCopy.h"

#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace vesk
{

class Project;

namespace relink
{
struct Result;
}

/** The session file of a project and what travels with it, reached as project.files():
    saving and opening, the session folder and its media, packages and track archives, the
    video, the sample rate and audio import. Reads, copies and decodes run on the job pool;
    what they change in the session goes through the project's frame. Message thread. */
class ProjectFiles
{
public:
    /** The video the loaded session names but that was not found, or empty. */
    const juce::String& getMissingVideoPath() const noexcept { return context.missingVideoPath; }
    double getMissingVideoOffset() const noexcept { return context.missingVideoOffset; }

    /** Makes file the current file of a restored copy and marks the session modified, with
        a change message. */
    void markRestoredFrom (const juce::File& file);

    // Import
    /** Loads the files on a job thread and places each, in order, as one clip on its own
        track: the first on the track with id trackId (a new track after the last when
        there is none), the next ones on the following tracks, created as needed; all at
        position, in one undo step, with the automatic fades, as the new clip selection.
        done (may be empty) gets one error per file that failed, and a note when the
        session rate changed meanwhile (nothing is placed then). Message thread. */
    void importFiles (juce::Array<juce::File> files, int trackId, juce::int64 position,
                      std::function<void (juce::StringArray)> done);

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

    /** Saves into a session folder: takes a copy of the session (copyForSave), then on a
        job thread copies every media file not yet inside the media folder into it and
        writes folder/name.qly from the copy, in parts as save does, with paths relative to
        the folder; then points the assets at the copies and makes the file current. An
        empty name takes the folder's name. onDone (may be empty) gets the failures, one a
        line. Message thread. */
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
    /** Packs a copy of the session (or only the tracks named, without cues, markers,
        groups, video and notes, its snapshots holding those tracks alone) with a copy of
        each media file into a ZIP on a job thread. onDone (may be empty) gets the problems,
        one a line. */
    void exportPackage (const juce::File& file, const std::vector<int>& trackIds, std::function<void (juce::String)> onDone);
    /** Unpacks an archive into folder, a new folder, and merges the tracks of its session
        into this one (one undo step). Only a regular file is opened; every entry is checked
        before anything is written (at most 65,535 of them, the most JUCE's reader counts;
        names inside the folder, at most 64 folders deep, paths within the system's length,
        the declared sizes within 20 times the archive or 16 MB, and within the free space),
        and no entry writes more than it declares. The job's
        progress follows the entries; the unpacked files are made durable all at once before
        the merge. A refusal, a failed unpack, the project's end during the unpack or a
        session that merges nothing leaves no folder. onDone (may be empty) gets "" or the
        reason. */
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

private:
    friend class Project;
    ProjectFiles (ProjectContext& c, Project& p) noexcept : context (c), project (p) {}

    ProjectContext& context;
    /** The whole project, which a load hands to the session reader. */
    Project& project;

    void startThumbnails (std::shared_ptr<VideoAsset> video);

    /** The rate change's message-thread part: the reloaded files (null where one failed)
        by full path; returns the files kept on placeholders. */
    juce::String applySampleRate (double newRate, std::map<juce::String, std::shared_ptr<Asset>> loaded);

    JUCE_DECLARE_NON_COPYABLE (ProjectFiles)
};

} // namespace vesk
