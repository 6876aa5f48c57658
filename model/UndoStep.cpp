#include "model/UndoStep.h"

#include <algorithm>
#include <cstring>
#include <tuple>
#include <type_traits>
#include <unordered_map>

namespace vesk
{

namespace
{
// Equality of every field of the session's records. A step shares a part only when it
// equals the session's in every field; a field left out would make an undo lose a change.
// Each record's fields are named by a structured binding, which stops the build when the
// record gains a field the binding does not name.

bool same (const EnvPoint&, const EnvPoint&) noexcept;
bool same (const Clip&, const Clip&) noexcept;
bool same (const AutoPoint&, const AutoPoint&) noexcept;
bool same (const TrackVersion&, const TrackVersion&) noexcept;
bool same (const Track&, const Track&) noexcept;
bool same (const TrackGroup&, const TrackGroup&) noexcept;
bool same (const Marker&, const Marker&) noexcept;
bool same (const AdrCue&, const AdrCue&) noexcept;

template <typename T>
std::enable_if_t<std::is_integral_v<T>, bool> same (T a, T b) noexcept
{
    return a == b;
}

// Bit for bit: -0 differs from 0, a NaN equals itself.
bool same (float a, float b) noexcept { return std::memcmp (&a, &b, sizeof (a)) == 0; }

bool same (const juce::String& a, const juce::String& b) noexcept { return a == b; }
bool same (const juce::Colour& a, const juce::Colour& b) noexcept { return a == b; }

// Copies share the picture's pixels, the strip, the assets and the frozen render: the same
// object, as in every copy of the session.
bool same (const juce::Image& a, const juce::Image& b) noexcept { return a == b; }

template <typename T>
bool same (const std::shared_ptr<T>& a, const std::shared_ptr<T>& b) noexcept
{
    return a == b;
}

template <typename T>
bool same (const std::vector<T>& a, const std::vector<T>& b) noexcept
{
    return std::equal (a.begin(), a.end(), b.begin(), b.end(), [] (const T& x, const T& y) { return same (x, y); });
}

template <typename Fields, size_t... I>
bool sameFields (const Fields& a, const Fields& b, std::index_sequence<I...>) noexcept
{
    return (same (std::get<I> (a), std::get<I> (b)) && ...);
}

template <typename... Field>
bool sameFields (const std::tuple<Field...>& a, const std::tuple<Field...>& b) noexcept
{
    return sameFields (a, b, std::index_sequence_for<Field...>());
}

// The fields in the order they are compared: plain values first, text and lists last.
auto fields (const EnvPoint& p) noexcept
{
    const auto& [time, value] = p;
    return std::tie (time, value);
}

auto fields (const Clip& c) noexcept
{
    const auto& [id, asset, start, offset, length, gainDb, fadeIn, fadeOut, cueId, takeNo, muted, invert, xShape,
                 lane, name, env, sync, rating, rejected, xfadeIn, xfadeOut, xfadeLinear] = c;
    return std::tie (id, start, offset, length, asset, gainDb, fadeIn, fadeOut, cueId, takeNo, muted, invert, xShape,
                     lane, sync, rating, rejected, xfadeIn, xfadeOut, xfadeLinear, name, env);
}

auto fields (const AutoPoint& p) noexcept
{
    const auto& [id, time, value] = p;
    return std::tie (id, time, value);
}

auto fields (const TrackVersion& v) noexcept
{
    const auto& [id, name, clips] = v;
    return std::tie (id, name, clips);
}

auto fields (const Track& t) noexcept
{
    const auto& [id, group, versions, activeVersion, soloLane, frozen, locked, lanes, reference, hidden, name, colour,
                 icon, image, live, clips, volAuto, panAuto, sendAAuto, sendBAuto] = t;
    return std::tie (id, group, activeVersion, soloLane, frozen, locked, lanes, reference, hidden, colour, icon, image,
                     live, name, clips, volAuto, panAuto, sendAAuto, sendBAuto, versions);
}

auto fields (const TrackGroup& g) noexcept
{
    const auto& [id, name, collapsed] = g;
    return std::tie (id, collapsed, name);
}

auto fields (const Marker& m) noexcept
{
    const auto& [id, pos, end, name, colour] = m;
    return std::tie (id, pos, end, colour, name);
}

auto fields (const AdrCue& c) noexcept
{
    const auto& [id, number, character, scene, reel, dialogue, notes, in, out, status, activeTake] = c;
    return std::tie (id, number, in, out, status, activeTake, character, scene, reel, dialogue, notes);
}

bool same (const EnvPoint& a, const EnvPoint& b) noexcept { return sameFields (fields (a), fields (b)); }
bool same (const Clip& a, const Clip& b) noexcept { return sameFields (fields (a), fields (b)); }
bool same (const AutoPoint& a, const AutoPoint& b) noexcept { return sameFields (fields (a), fields (b)); }
bool same (const TrackVersion& a, const TrackVersion& b) noexcept { return sameFields (fields (a), fields (b)); }
bool same (const Track& a, const Track& b) noexcept { return sameFields (fields (a), fields (b)); }
bool same (const TrackGroup& a, const TrackGroup& b) noexcept { return sameFields (fields (a), fields (b)); }
bool same (const Marker& a, const Marker& b) noexcept { return sameFields (fields (a), fields (b)); }
bool same (const AdrCue& a, const AdrCue& b) noexcept { return sameFields (fields (a), fields (b)); }

// The list as it is now: before's copy when equal, else a copy of its own.
template <typename T>
std::shared_ptr<const T> keep (const T& now, const std::shared_ptr<const T>* before)
{
    if (before != nullptr && same (now, **before))
        return *before;
    return std::make_shared<const T> (now);
}

// The tracks of a step by id: at the same index first (the usual case), else through a map
// made at the first track found out of place.
class TrackFinder
{
public:
    explicit TrackFinder (const std::vector<std::shared_ptr<const Track>>* tracksToSearch) : list (tracksToSearch) {}

    const std::shared_ptr<const Track>* find (int id, size_t index)
    {
        if (list == nullptr)
            return nullptr;
        if (index < list->size() && (*list)[index]->id == id)
            return &(*list)[index];

        if (byId.empty())
            for (const auto& track : *list)
                byId.emplace (track->id, &track);

        const auto found = byId.find (id);
        return found != byId.end() ? found->second : nullptr;
    }

private:
    const std::vector<std::shared_ptr<const Track>>* list;
    std::unordered_map<int, const std::shared_ptr<const Track>*> byId;
};
} // namespace

UndoStep::UndoStep (const Session& session, const UndoStep* base)
{
    // Every field of the session, named: a new one stops the build here until the step holds it.
    const auto& [rate, sessionTracks, sessionGroups, sessionMarkers, sessionCues, sessionVideo, sessionMaster,
                 sessionAux, groupBuses, autoModes] = session;

    sampleRate = rate;
    video = sessionVideo;
    master = sessionMaster;
    aux = sessionAux;
    groups = groupBuses;
    autoModesToRestore = autoModes;

    groupList = keep (sessionGroups, base != nullptr ? &base->groupList : nullptr);
    markerList = keep (sessionMarkers, base != nullptr ? &base->markerList : nullptr);
    cueList = keep (sessionCues, base != nullptr ? &base->cueList : nullptr);

    TrackFinder before (base != nullptr ? &base->trackList : nullptr);
    trackList.reserve (sessionTracks.size());
    for (size_t i = 0; i < sessionTracks.size(); ++i)
    {
        const auto& track = sessionTracks[i];
        const auto* old = before.find (track.id, i);
        trackList.push_back (old != nullptr && same (track, **old) ? *old : std::make_shared<const Track> (track));
    }
}

void UndoStep::restore (Session& session, const UndoStep& now) const
{
    auto& [rate, sessionTracks, sessionGroups, sessionMarkers, sessionCues, sessionVideo, sessionMaster, sessionAux,
           groupBuses, autoModes] = session;
    jassert (now.trackList.size() == sessionTracks.size());

    // A track of this step that `now` shares was equal to the session's when `now` was made:
    // the session's stays (each at most once), the others are copied.
    std::vector<Track> restored;
    restored.reserve (trackList.size());
    std::vector<bool> taken (sessionTracks.size(), false);
    std::unordered_map<const Track*, size_t> indexNow;

    for (size_t i = 0; i < trackList.size(); ++i)
    {
        const auto* wanted = trackList[i].get();
        auto at = sessionTracks.size();
        if (i < now.trackList.size() && now.trackList[i].get() == wanted)
        {
            at = i;
        }
        else
        {
            if (indexNow.empty())
                for (size_t j = 0; j < now.trackList.size(); ++j)
                    indexNow.emplace (now.trackList[j].get(), j);

            const auto found = indexNow.find (wanted);
            if (found != indexNow.end())
                at = found->second;
        }

        if (at < sessionTracks.size() && ! taken[at])
        {
            taken[at] = true;
            restored.push_back (std::move (sessionTracks[at]));
        }
        else
        {
            restored.push_back (*wanted);
        }
    }
    sessionTracks = std::move (restored);

    if (now.groupList != groupList)
        sessionGroups = *groupList;
    if (now.markerList != markerList)
        sessionMarkers = *markerList;
    if (now.cueList != cueList)
        sessionCues = *cueList;

    rate = sampleRate;
    sessionVideo = video;
    sessionMaster = master;
    sessionAux = aux;
    groupBuses = groups;
    autoModes = autoModesToRestore;
}

Session UndoStep::toSession() const
{
    // A step of an empty session shares nothing with this one: restore copies everything.
    Session copy;
    restore (copy, UndoStep (copy));
    return copy;
}

} // namespace vesk
