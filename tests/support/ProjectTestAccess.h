#pragma once

#include "model/Project.h"

namespace vesk
{

/** The project's own fields, writable, for tests that build or spoil its state by hand
    (the program changes them only through the project's methods). */
struct ProjectTestAccess
{
    explicit ProjectTestAccess (Project& p) noexcept
        : session (p.current), undoStack (p.undoStack), redoStack (p.redoStack), modified (p.modified),
          currentFile (p.currentFile), generation (p.generation), editCount (p.editCount), sampleRate (p.sampleRate),
          nextTrackId (p.nextTrackId), nextMarkerId (p.nextMarkerId), nextCueId (p.nextCueId),
          nextPointId (p.nextPointId), nextClipId (p.nextClipId), autoWriteTrack (p.autoWriteTrack),
          autoWriteLane (p.autoWriteLane), autoWriteTime (p.autoWriteTime), viewPresets (p.viewPresets),
          visConfigs (p.visConfigs), snapshots (p.snapshots), recallUndo (p.recallUndo),
          recallUndoValid (p.recallUndoValid), missingVideoPath (p.missingVideoPath),
          missingVideoOffset (p.missingVideoOffset), quietUntil (p.quietUntil), pendingJobs (p.pendingJobs),
          jobProgress (p.jobProgress), jobLock (p.jobLock), jobStatus (p.jobStatus)
    {
    }

    Session& session;
    std::vector<Session>& undoStack;
    std::vector<Session>& redoStack;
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

} // namespace vesk
