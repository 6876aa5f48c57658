/*
 * Derives crossfades and display lanes from the clips of each track, compares clips and automation
 * points, and brings one Session up to date with another. refreshFrom ties these together: it
 * copies the plain fields, then has refreshTrack replace only the lists that differ and derive
 * again for the clip lists it replaced. This works because sameClip leaves the derived fields out
 * and they depend only on fields it does compare. Working vectors are passed along so that their
 * memory serves one track after another.
 */
#include "model/Session.h"

#include <algorithm>
#include <cstring>
#include <numeric>

namespace vesk
{

Session::Session()
    : master (std::make_shared<TrackLive>())
{
    // Each bus gets a strip object of its own, so a new session has no null master, aux or group
    // strip.
    for (auto& bus : aux)
        bus = std::make_shared<TrackLive>();
    for (auto& bus : groups)
        bus = std::make_shared<TrackLive>();
}

namespace
{
// Rewrites xfadeIn, xfadeOut and xfadeLinear of one track's clips.
void computeTrackCrossfades (std::vector<Clip>& clips, std::vector<size_t>& order,
                             std::vector<std::pair<size_t, size_t>>& pairs)
{
    // Cleared first because the sweep only ever enlarges the lengths; an overlap that has since
    // been edited away would otherwise stay.
    for (auto& c : clips)
    {
        c.xfadeIn = 0;
        c.xfadeOut = 0;
        c.xfadeLinear = false;
    }

    // Sweep the clips by start: a later clip can only overlap i while it starts before
    // i's end, so a track without overlaps costs one pass.
    order.resize (clips.size());
    // Indices are sorted instead of the clips, so the track's list keeps its order.
    std::iota (order.begin(), order.end(), size_t { 0 });
    std::stable_sort (order.begin(), order.end(),
                      [&] (size_t a, size_t b) { return clips[a].start < clips[b].start; });

    pairs.clear();
    for (size_t oi = 0; oi < order.size(); ++oi)
    {
        auto& ci = clips[order[oi]];
        if (ci.muted)
            continue;

        const auto endI = ci.end();
        for (size_t oj = oi + 1; oj < order.size(); ++oj)
        {
            auto& cj = clips[order[oj]];
            if (cj.start >= endI)
                break;
            // Only a clip that starts later and ends no earlier makes a crossfade. Against a clip
            // from 0 to 100, one from 80 to 90 lies inside and is skipped, as is one that also
            // starts at 0; one from 80 to 100 counts.
            if (cj.muted || cj.start <= ci.start || cj.end() < endI)
                continue;

            const auto overlap = endI - cj.start;
            // The longest overlap wins at each end. With a clip from 0 to 100 and others from 70
            // to 150 and 80 to 160, the first has xfadeOut 30 and not 20. The two later clips also
            // form a pair of their own, overlapping by 70.
            cj.xfadeIn = std::max (cj.xfadeIn, overlap);
            ci.xfadeOut = std::max (ci.xfadeOut, overlap);
            // Kept as positions in the clip list, not in the sweep, so that sorting the pairs
            // gives list order.
            pairs.emplace_back (order[oi], order[oj]);
        }
    }

    // The linear flags are decided pair by pair in the order of the track's list,
    // where a later pair may overwrite what an earlier one set.
    std::sort (pairs.begin(), pairs.end());
    // A clip has one linear flag for both of its ends, so a clip that fades in from one neighbour
    // and out to another takes what the last of its pairs decides.
    for (auto [i, j] : pairs)
    {
        auto& ci = clips[i];
        auto& cj = clips[j];

        // True when both clips play the same place of the same asset at the same moment: starts 0
        // and 80 with offsets 500 and 580 give 80 - 0 + 500 = 580.
        if (ci.asset != nullptr && ci.asset == cj.asset && cj.start - ci.start + ci.offset == cj.offset)
            ci.xfadeLinear = cj.xfadeLinear = true;

        // The shape set on the later-starting clip has the last word: 1 forces linear, 2 forces it
        // off, and other values leave the flags as they stand.
        if (cj.xShape == 1)
            ci.xfadeLinear = cj.xfadeLinear = true;
        else if (cj.xShape == 2)
            ci.xfadeLinear = cj.xfadeLinear = false;
    }
}

void assignTrackLanes (std::vector<Clip>& clips, LaneScratch& scratch)
{
    // Leaves one lane per clip in scratch.lanes, in list order, which is what lets the loop below
    // pair them by index.
    assignClipLanes (clips, scratch);
    for (size_t i = 0; i < scratch.lanes.size(); ++i)
        clips[i].lane = scratch.lanes[i];
}
} // namespace

void Session::computeCrossfades()
{
    std::vector<size_t> order;
    std::vector<std::pair<size_t, size_t>> pairs;

    // Both vectors are refilled for each track, so only their memory carries over, not their
    // contents.
    for (auto& track : tracks)
        computeTrackCrossfades (track.clips, order, pairs);
}

int assignClipLanes (const std::vector<Clip>& clips, LaneScratch& scratch)
{
    // Puts each clip, by start, into the lowest lane that is free and returns the number of lanes,
    // 0 for an empty list. Clips 0 to 100, 50 to 150 and 100 to 200 get lanes 0, 1 and 0, so the
    // result is 2. Muted clips take a lane too.
    auto& order = scratch.order;
    auto& laneEnds = scratch.laneEnds;
    auto& lanes = scratch.lanes;

    // By start, equal starts in list order: a stable sort without stable_sort's buffer.
    order.resize (clips.size());
    std::iota (order.begin(), order.end(), size_t { 0 });
    std::sort (order.begin(), order.end(), [&] (size_t a, size_t b)
               { return clips[a].start < clips[b].start || (clips[a].start == clips[b].start && a < b); });

    laneEnds.clear();
    lanes.assign (clips.size(), 0);

    for (auto index : order)
    {
        auto& clip = clips[index];
        size_t lane = 0;
        // A lane is free when its last clip ends at or before this start, so clips that just touch
        // share one.
        while (lane < laneEnds.size() && laneEnds[lane] > clip.start)
            ++lane;

        // The 0 is a placeholder; the clip's end overwrites it below.
        if (lane == laneEnds.size())
            laneEnds.push_back (0);

        laneEnds[lane] = clip.start + clip.length;
        lanes[index] = (int) lane;
    }

    return (int) laneEnds.size();
}

int assignClipLanes (const std::vector<Clip>& clips, std::vector<int>& lanes)
{
    LaneScratch scratch;
    // Lends the caller's vector to the scratch, so its memory is used again, and swaps it back
    // with the result. Its old contents do not matter.
    scratch.lanes.swap (lanes);
    const auto count = assignClipLanes (clips, scratch);
    lanes.swap (scratch.lanes);
    return count;
}

void Session::assignLanes()
{
    LaneScratch scratch;
    assignLanes (scratch);
}

void Session::assignLanes (LaneScratch& scratch)
{
    // The lanes of each track are counted from 0, independently of the other tracks.
    for (auto& track : tracks)
        assignTrackLanes (track.clips, scratch);
}

bool Session::hasExternalInserts() const
{
    // A missing strip counts as having no external insert.
    auto busHas = [] (const std::shared_ptr<TrackLive>& bus) { return bus != nullptr && bus->hasExternalInsert(); };
    if (busHas (master))
        return true;
    for (const auto& bus : aux)
        if (busHas (bus))
            return true;
    for (const auto& bus : groups)
        if (busHas (bus))
            return true;
    for (const auto& track : tracks)
        if (busHas (track.live))
            return true;
    return false;
}

//==============================================================================
namespace
{
bool sameBits (float a, float b) noexcept
{
    // Compares bits instead of values: a NaN equals an identical NaN, where == would report a
    // change each time, while 0.0 and -0.0 count as different.
    return std::memcmp (&a, &b, sizeof (float)) == 0;
}

// Every field of a clip that an edit sets; lane and the crossfades are derived from them.
static_assert (sizeof (Clip) == 168, "a new field of Clip must be compared in sameClip");

bool sameClip (const Clip& a, const Clip& b) noexcept
{
    // The asset is compared by identity, not by content. The envelope and the name come last,
    // after the cheap fields.
    return a.id == b.id && a.start == b.start && a.offset == b.offset && a.length == b.length
        && a.asset == b.asset && sameBits (a.gainDb, b.gainDb) && a.fadeIn == b.fadeIn
        && a.fadeOut == b.fadeOut && a.cueId == b.cueId && a.takeNo == b.takeNo
        && a.muted == b.muted && a.invert == b.invert && a.xShape == b.xShape
        && a.sync == b.sync && a.rating == b.rating && a.rejected == b.rejected
        && std::equal (a.env.begin(), a.env.end(), b.env.begin(), b.env.end(),
                       [] (const EnvPoint& x, const EnvPoint& y) { return x.time == y.time && sameBits (x.value, y.value); })
        && a.name == b.name;
}
} // namespace

bool sameClips (const std::vector<Clip>& a, const std::vector<Clip>& b) noexcept
{
    // The order of the list counts: moving a clip to another position in it is a change even if no
    // clip was edited.
    return std::equal (a.begin(), a.end(), b.begin(), b.end(), sameClip);
}

bool samePoints (const std::vector<AutoPoint>& a, const std::vector<AutoPoint>& b) noexcept
{
    // The id counts too, so a point replaced by a new one at the same time and value makes the
    // lists differ.
    return std::equal (a.begin(), a.end(), b.begin(), b.end(), [] (const AutoPoint& x, const AutoPoint& y)
                       { return x.id == y.id && x.time == y.time && sameBits (x.value, y.value); });
}

namespace
{
bool sameVersions (const std::vector<TrackVersion>& a, const std::vector<TrackVersion>& b) noexcept
{
    // Unlike the track comparison in Revisions, this one reads the clips of each version, since
    // the copy must hold them as well.
    return std::equal (a.begin(), a.end(), b.begin(), b.end(), [] (const TrackVersion& x, const TrackVersion& y)
                       { return x.id == y.id && x.name == y.name && sameClips (x.clips, y.clips); });
}

void assignPoints (std::vector<AutoPoint>& to, const std::vector<AutoPoint>& from)
{
    if (! samePoints (to, from))
        to = from;
}

static_assert (sizeof (Track) == 224, "a new field of Track must be copied in refreshTrack");

// Working memory of the crossfade and lane passes, kept over the tracks of one refresh.
struct DeriveScratch
{
    std::vector<size_t> order;
    std::vector<std::pair<size_t, size_t>> pairs;
    LaneScratch lanes;

    void derive (std::vector<Clip>& clips)
    {
        // Has to follow a copy of the list, which brings along the source's own lane and crossfade
        // values. The two passes do not read each other's results.
        computeTrackCrossfades (clips, order, pairs);
        assignTrackLanes (clips, lanes);
    }
};

// Makes `to` a copy of `from` with derived clip fields; unchanged lists are left alone.
void refreshTrack (Track& to, const Track& from, DeriveScratch& scratch)
{
    to.id = from.id;
    to.group = from.group;
    if (! sameVersions (to.versions, from.versions))
        to.versions = from.versions;
    to.activeVersion = from.activeVersion;
    to.soloLane = from.soloLane;
    to.frozen = from.frozen;
    to.locked = from.locked;
    to.lanes = from.lanes;
    to.reference = from.reference;
    to.hidden = from.hidden;
    to.name = from.name;
    to.colour = from.colour;
    to.icon = from.icon;
    to.image = from.image;
    // Shares the strip object, not a copy of it, so a value set in it shows through both sessions.
    to.live = from.live;
    // An unchanged list keeps the values derived for it earlier, so the clips in `to` must already
    // have been derived once.
    if (! sameClips (to.clips, from.clips))
    {
        to.clips = from.clips;
        scratch.derive (to.clips);
    }
    assignPoints (to.volAuto, from.volAuto);
    assignPoints (to.panAuto, from.panAuto);
    assignPoints (to.sendAAuto, from.sendAAuto);
    assignPoints (to.sendBAuto, from.sendBAuto);
}
} // namespace

static_assert (sizeof (Session) == 256, "a new field of Session must be copied in refreshFrom");

void Session::refreshFrom (const Session& source, const std::vector<int>* changedTracks)
{
    // Everything outside the tracks is copied on each call, whatever changedTracks says. The
    // master, aux and group strips are shared with the source, as the tracks' strips are.
    sampleRate = source.sampleRate;
    trackGroups = source.trackGroups;
    markers = source.markers;
    adrCues = source.adrCues;
    video = source.video;
    master = source.master;
    aux = source.aux;
    groups = source.groups;
    autoModesToRestore = source.autoModesToRestore;

    DeriveScratch scratch;
    const auto count = source.tracks.size();

    // Ids must match position by position, because tracks are paired by index below: 1, 2, 3
    // against 1, 3, 2 takes the full pass.
    const auto sameTrackIds = [&] {
        return tracks.size() == count
            && std::equal (tracks.begin(), tracks.end(), source.tracks.begin(),
                           [] (const Track& a, const Track& b) { return a.id == b.id; });
    };
    if (changedTracks != nullptr && sameTrackIds())
    {
        // A track that is not listed is skipped without being compared, so the caller must name
        // each one that changed. An empty list refreshes no track.
        for (size_t i = 0; i < count; ++i)
            if (std::find (changedTracks->begin(), changedTracks->end(), tracks[i].id) != changedTracks->end())
                refreshTrack (tracks[i], source.tracks[i], scratch);
        return;
    }

    // Only the tail is cut, and each remaining slot takes over whatever track now stands at its
    // index. If 1, 2, 3 becomes 2, 3, slot 0 turns into track 2, slot 1 into track 3, and slot 2
    // goes.
    if (tracks.size() > count)
        tracks.erase (tracks.begin() + (std::ptrdiff_t) count, tracks.end());

    for (size_t i = 0; i < tracks.size(); ++i)
        refreshTrack (tracks[i], source.tracks[i], scratch);

    for (auto i = tracks.size(); i < count; ++i)
    {
        tracks.push_back (source.tracks[i]);
        // A track copied whole carries the source's derived clip fields, so they are worked out
        // here without a comparison.
        scratch.derive (tracks.back().clips);
    }
}

} // namespace vesk
