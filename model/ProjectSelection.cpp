#include "model/Project.h"

#include <algorithm>

namespace vesk
{

std::vector<int> Project::selectedTrackIds() const
{
    std::vector<int> ids;

    if (selection.tracks.count (selection.currentTrack) != 0)
        for (auto& t : session.tracks)
            if (selection.tracks.count (t.id) != 0)
                ids.push_back (t.id);

    if (ids.empty() && findTrack (selection.currentTrack) != nullptr)
        ids.push_back (selection.currentTrack);

    return ids;
}

bool Project::isTrackSelected (int id) const
{
    const auto ids = selectedTrackIds();
    return std::find (ids.begin(), ids.end(), id) != ids.end();
}

void Project::selectTrack (int id)
{
    selection.anchor = id;
    selection.currentTrack = id;
    selection.tracks = { id };
}

void Project::toggleTrackSelection (int id)
{
    const auto ids = selectedTrackIds();
    selection.tracks = std::set<int> (ids.begin(), ids.end());

    if (selection.tracks.count (id) == 0 || selection.tracks.size() < 2)
    {
        selection.tracks.insert (id);
        selection.currentTrack = id;
    }
    else
    {
        selection.tracks.erase (id);
        if (selection.currentTrack == id)
            selection.currentTrack = *selection.tracks.begin();
    }

    selection.anchor = id;
}

void Project::selectTrackRange (int id)
{
    const int anchor = selection.anchor >= 0 ? selection.anchor : selection.currentTrack;
    const int from = trackIndex (anchor);
    const int to = trackIndex (id);

    if (from < 0 || to < 0)
    {
        selectTrack (id);
        return;
    }

    selection.tracks.clear();
    for (int i = std::min (from, to); i <= std::max (from, to); ++i)
        selection.tracks.insert (session.tracks[(size_t) i].id);

    selection.currentTrack = id;
}

} // namespace vesk
