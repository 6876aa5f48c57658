#pragma once

#include "model/Project.h"

namespace vesk
{

/** The project's own fields, writable, for tests that build or spoil its state by hand
    (the program changes them only through the project's methods). */
struct ProjectTestAccess
{
    explicit ProjectTestAccess (Project& p) noexcept : ProjectTestAccess (p.context) {}

    /** The project's editing context, for tests that change a track, clip or group by hand. */
    static ProjectContext& contextOf (Project& p) noexcept { return p.context; }

    explicit ProjectTestAccess (ProjectContext& c) noexcept
        : session (c.session), undoStack (c.undoStack), redoStack (c.redoStack), modified (c.modified),
          currentFile (c.currentFile), generation (c.generation), editCount (c.editCount),
          sampleRate (c.sampleRate), nextTrackId (c.nextTrackId), nextMarkerId (c.nextMarkerId),
          nextCueId (c.nextCueId), nextPointId (c.nextPointId), nextClipId (c.nextClipId),
          autoWriteTrack (c.autoWriteTrack), autoWriteLane (c.autoWriteLane), autoWriteTime (c.autoWriteTime),
          viewPresets (c.viewPresets), visConfigs (c.visConfigs), snapshots (c.snapshots),
          recallUndo (c.recallUndo), recallUndoValid (c.recallUndoValid),
          missingVideoPath (c.missingVideoPath), missingVideoOffset (c.missingVideoOffset),
          quietUntil (c.quietUntil), pendingJobs (c.pendingJobs), jobProgress (c.jobProgress),
          jobLock (c.jobLock), jobStatus (c.jobStatus)
    {
    }

    Session& session;
    std::vector<UndoStep>& undoStack;
    std::vector<UndoStep>& redoStack;
    bool& modified;
    juce::File& currentFile;
    juce::uint64& generation;
    juce::uint64& editCount;
    double& sampleRate;
    int& nextTrackId;
    int& nextMarkerId;
    int& nextCueId;
    int& nextPointId;
    juce::int64& nextClipId;
    int& autoWriteTrack;
    int& autoWriteLane;
    juce::int64& autoWriteTime;
    std::vector<ViewPreset>& viewPresets;
    std::vector<VisConfig>& visConfigs;
    std::vector<Snapshot>& snapshots;
    Snapshot& recallUndo;
    bool& recallUndoValid;
    juce::String& missingVideoPath;
    double& missingVideoOffset;
    double& quietUntil;
    std::atomic<int>& pendingJobs;
    std::atomic<float>& jobProgress;
    juce::CriticalSection& jobLock;
    juce::String& jobStatus;
};

/** The writable fields of p. */
inline ProjectTestAccess fieldsOf (Project& p) noexcept { return ProjectTestAccess (p); }

/** A track, clip or group of p, writable (the project hands out const ones), or nullptr. */
inline Track* writableTrack (Project& p, int id) { return ProjectTestAccess::contextOf (p).findTrack (id); }
inline Clip* writableClip (Project& p, juce::int64 id, int* trackIndexOut = nullptr)
{
    return ProjectTestAccess::contextOf (p).findClip (id, trackIndexOut);
}
inline TrackGroup* writableGroup (Project& p, int id) { return ProjectTestAccess::contextOf (p).findGroup (id); }

} // namespace vesk
