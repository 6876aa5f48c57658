#include "model/Project.h"

#include <algorithm>

namespace vesk
{

std::vector<int> Project::selectedTrackIds() const
{
    std::vector<int> ids;

    if (chosen.tracks.count (chosen.currentTrack) != 0)
        for (auto& t : current.tracks)
            if (chosen.tracks.count (t.id) != 0)
                ids.push_back (t.id);

    if (ids.empty() && findTrack (chosen.currentTrack) != nullptr)
        ids.push_back (chosen.currentTrack);

    return ids;
}

bool Project::isTrackSelected (int id) const
{
    const auto ids = selectedTrackIds();
    return std::find (ids.begin(), ids.end(), id) != ids.end();
}

void Project::selectTrack (int id)
{
    chosen.anchor = id;
    chosen.currentTrack = id;
    chosen.tracks = { id };
}

void Project::toggleTrackSelection (int id)
{
    const auto ids = selectedTrackIds();
    chosen.tracks = std::set<int> (ids.begin(), ids.end());

    if (chosen.tracks.count (id) == 0 || chosen.tracks.size() < 2)
    {
        chosen.tracks.insert (id);
        chosen.currentTrack = id;
    }
    else
    {
        chosen.tracks.erase (id);
        if (chosen.currentTrack == id)
            chosen.currentTrack = *chosen.tracks.begin();
    }

    chosen.anchor = id;
}

void Project::selectTrackRange (int id)
{
    const int anchor = chosen.anchor >= 0 ? chosen.anchor : chosen.currentTrack;
    const int from = trackIndex (anchor);
    const int to = trackIndex (id);

    if (from < 0 || to < 0)
    {
        selectTrack (id);
        return;
    }

    chosen.tracks.clear();
    for (int i = std::min (from, to); i <= std::max (from, to); ++i)
        chosen.tracks.insert (current.tracks[(size_t) i].id);

    chosen.currentTrack = id;
}

} // namespace vesk
