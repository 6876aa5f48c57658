#pragma once

#include "model/Session.h"

#include <array>
#include <memory>
#include <utility>
#include <vector>

namespace vesk
{

/** One step of the undo or redo stack: the session as it was when the step was made.

    Each track, and the lists of groups, markers and cues, is held as an immutable copy,
    shared with the step the new one was made against wherever the session's part equals
    that step's (a track matched by id, every field compared). A push after a one-clip edit
    copies the one track the edit changed and shares the rest, so a step costs what the
    edits since the last step touched; a step never changes once made, whatever is done to
    the session afterwards (but for the modes noted in autoModesToRestore). */
class UndoStep
{
public:
    /** The step of `session` as it is now; what equals the same part of `base` shares
        base's copy. Without a base everything is copied. */
    explicit UndoStep (const Session& session, const UndoStep* base = nullptr);

    /** Makes `session` the one this step holds. `now` is a step of `session` as it is,
        made against this step: a track `now` shares with this step is equal to the
        step's and stays in the session as it is; every other part is copied from the step. */
    void restore (Session& session, const UndoStep& now) const;

    /** A copy of the whole session this step holds. */
    Session toSession() const;

    const std::vector<std::shared_ptr<const Track>>& tracks() const noexcept { return trackList; }
    const std::vector<TrackGroup>& trackGroups() const noexcept { return *groupList; }
    const std::vector<Marker>& markers() const noexcept { return *markerList; }
    const std::vector<AdrCue>& adrCues() const noexcept { return *cueList; }

    /** The modes the tracks take again when this step becomes the session (see
        Session::autoModesToRestore); an edit notes them after the step is pushed. */
    std::vector<std::pair<int, int>> autoModesToRestore;

private:
    double sampleRate = 48000.0;
    std::vector<std::shared_ptr<const Track>> trackList;
    std::shared_ptr<const std::vector<TrackGroup>> groupList;
    std::shared_ptr<const std::vector<Marker>> markerList;
    std::shared_ptr<const std::vector<AdrCue>> cueList;
    std::shared_ptr<VideoAsset> video;
    std::shared_ptr<TrackLive> master;
    std::array<std::shared_ptr<TrackLive>, Session::numAuxBuses> aux;
    std::array<std::shared_ptr<TrackLive>, Session::numGroupBuses> groups;
};

} // namespace vesk
