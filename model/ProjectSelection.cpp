#include "model/Project.h"

#include <algorithm>

namespace vesk
{

std::vector<int> Project::selectedTrackIds() const
{
    std::vector<int> ids;

    if (context.selection.tracks.count (context.selection.currentTrack) != 0)
        for (auto& t : context.session.tracks)
            if (context.selection.tracks.count (t.id) != 0)
                ids.push_back (t.id);

    if (ids.empty() && findTrack (context.selection.currentTrack) != nullptr)
        ids.push_back (context.selection.currentTrack);

    return ids;
}

bool Project::isTrackSelected (int id) const
{
    const auto ids = selectedTrackIds();
    return std::find (ids.begin(), ids.end(), id) != ids.end();
}

void Project::selectTrack (int id)
{
    context.selection.anchor = id;
    context.selection.currentTrack = id;
    context.selection.tracks = { id };
}

void Project::toggleTrackSelection (int id)
{
    const auto ids = selectedTrackIds();
    context.selection.tracks = std::set<int> (ids.begin(), ids.end());

    if (context.selection.tracks.count (id) == 0 || context.selection.tracks.size() < 2)
    {
        context.selection.tracks.insert (id);
        context.selection.currentTrack = id;
    }
    else
    {
        context.selection.tracks.erase (id);
        if (context.selection.currentTrack == id)
            context.selection.currentTrack = *context.selection.tracks.begin();
    }

    context.selection.anchor = id;
}

void Project::selectTrackRange (int id)
{
    const int anchor = context.selection.anchor >= 0 ? context.selection.anchor : context.selection.currentTrack;
    const int from = trackIndex (anchor);
    const int to = trackIndex (id);

    if (from < 0 || to < 0)
    {
        selectTrack (id);
        return;
    }

    context.selection.tracks.clear();
    for (int i = std::min (from, to); i <= std::max (from, to); ++i)
        context.selection.tracks.insert (context.session.tracks[(size_t) i].id);

    context.selection.currentTrack = id;
}

} // namespace vesk
