#include "model/Project.h"

#include <algorithm>

namespace vesk
{

std::vector<int> Project::selectedTrackIds() const
{
    std::vector<int> ids;

    if (selectedTracks.count (currentTrack) != 0)
        for (auto& t : session.tracks)
            if (selectedTracks.count (t.id) != 0)
                ids.push_back (t.id);

    if (ids.empty() && findTrack (currentTrack) != nullptr)
        ids.push_back (currentTrack);

    return ids;
}

bool Project::isTrackSelected (int id) const
{
    const auto ids = selectedTrackIds();
    return std::find (ids.begin(), ids.end(), id) != ids.end();
}

void Project::selectTrack (int id)
{
    selectionAnchor = id;
    currentTrack = id;
    selectedTracks = { id };
}

void Project::toggleTrackSelection (int id)
{
    const auto ids = selectedTrackIds();
    selectedTracks = std::set<int> (ids.begin(), ids.end());

    if (selectedTracks.count (id) == 0 || selectedTracks.size() < 2)
    {
        selectedTracks.insert (id);
        currentTrack = id;
    }
    else
    {
        selectedTracks.erase (id);
        if (currentTrack == id)
            currentTrack = *selectedTracks.begin();
    }

    selectionAnchor = id;
}

void Project::selectTrackRange (int id)
{
    const int anchor = selectionAnchor >= 0 ? selectionAnchor : currentTrack;
    const int from = trackIndex (anchor);
    const int to = trackIndex (id);

    if (from < 0 || to < 0)
    {
        selectTrack (id);
        return;
    }

    selectedTracks.clear();
    for (int i = std::min (from, to); i <= std::max (from, to); ++i)
        selectedTracks.insert (session.tracks[(size_t) i].id);

    currentTrack = id;
}

} // namespace vesk
