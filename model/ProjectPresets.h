#pragma once

#include "model/ProjectContext.h"

#include <vector>

namespace vesk
{

/** A project's mixer snapshots, visibility configurations, view presets and track
    presets, reached as project.presets(). They are per-session settings: saved with the
    session, never undone (applying a visibility configuration is one undo step) and never
    published. Snapshots and presets write the live strips with one atomic store a value:
    no undo step, nothing published. Message thread. */
class ProjectPresets
{
public:
    const std::vector<ViewPreset>& getViewPresets() const noexcept { return context.viewPresets; }
    const std::vector<VisConfig>& getVisConfigs() const noexcept { return context.visConfigs; }
    const std::vector<Snapshot>& getSnapshots() const noexcept { return context.snapshots; }
    /** True while undoSnapshotRecall has values to put back. */
    bool canUndoSnapshotRecall() const noexcept { return context.recallUndoValid; }

    /** Stores every track's and bus's strip values; returns the new snapshot's id. */
    int storeSnapshot (const juce::String& name);
    /** Writes a snapshot into the strips after keeping the present values for one undo. */
    bool recallSnapshot (int id);
    /** Puts back the values from before the last recall, once. */
    bool undoSnapshotRecall();
    void removeSnapshot (int id);

    /** Stores the tracks' hidden flags by position; returns the configuration's index. */
    int storeVisConfig (const juce::String& name);
    /** One undo step setting the hidden flags by position. */
    void applyVisConfig (int index);
    /** Removes a configuration, the others keeping their order; an index out of range does nothing. */
    void removeVisConfig (int index);
    /** Appends a view preset (zoom and track height). */
    void addViewPreset (const ViewPreset& preset);
    /** Removes a view preset, the others keeping their order; an index out of range does nothing. */
    void removeViewPreset (int index);

    /** The track's strip settings as a preset object, or void for an unknown track. */
    juce::var trackPresetToVar (int trackId) const;
    /** Writes a preset into the strips of the listed tracks; returns how many changed. */
    int applyTrackPreset (const std::vector<int>& trackIds, const juce::var& preset);

private:
    friend class Project;
    explicit ProjectPresets (ProjectContext& c) noexcept : context (c) {}

    ProjectContext& context;

    JUCE_DECLARE_NON_COPYABLE (ProjectPresets)
};

} // namespace vesk
