#pragma once

#include "model/ProjectContext.h"

#include <set>
#include <vector>

namespace vesk
{

/** The user's selection and editing defaults of a project, reached as project.selector();
    project.selection() reads them. None of these is an edit: none pushes an undo step,
    publishes or sends a change message; the caller repaints or ends the edit. Message
    thread. */
class ProjectSelection
{
public:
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
    /** The edit mode (editNormal, editRipple, editShuffle) that deletes and moves follow. */
    void setEditMode (int mode);
    /** Editing defaults of the user's settings: not part of the session. */
    void setSnapZero (bool on);
    void setAutoFadeMs (int ms);
    void setTakeFades (int inMs, int outMs);

    // Selection (not edits)
    std::vector<int> selectedTrackIds() const;
    bool isTrackSelected (int id) const;
    void selectTrack (int id);
    void toggleTrackSelection (int id);
    void selectTrackRange (int id);

private:
    friend class Project;
    explicit ProjectSelection (ProjectContext& c) noexcept : context (c) {}

    ProjectContext& context;

    JUCE_DECLARE_NON_COPYABLE (ProjectSelection)
};

} // namespace vesk
