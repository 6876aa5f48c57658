#include "model/Session.h"

#include <algorithm>
#include <numeric>

namespace vesk
{

Session::Session()
    : master (std::make_shared<TrackLive>())
{
    for (auto& bus : aux)
        bus = std::make_shared<TrackLive>();
    for (auto& bus : groups)
        bus = std::make_shared<TrackLive>();
}

void Session::computeCrossfades()
{
    std::vector<size_t> order;
    std::vector<std::pair<size_t, size_t>> pairs;

    for (auto& track : tracks)
    {
        auto& clips = track.clips;

        for (auto& c : clips)
        {
            c.xfadeIn = 0;
            c.xfadeOut = 0;
            c.xfadeLinear = false;
        }

        // Sweep the clips by start: a later clip can only overlap i while it starts before
        // i's end, so a track without overlaps costs one pass.
        order.resize (clips.size());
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
                if (cj.muted || cj.start <= ci.start || cj.end() < endI)
                    continue;

                const auto overlap = endI - cj.start;
                cj.xfadeIn = std::max (cj.xfadeIn, overlap);
                ci.xfadeOut = std::max (ci.xfadeOut, overlap);
                pairs.emplace_back (order[oi], order[oj]);
            }
        }

        // The linear flags are decided pair by pair in the order of the track's list,
        // where a later pair may overwrite what an earlier one set.
        std::sort (pairs.begin(), pairs.end());
        for (auto [i, j] : pairs)
        {
            auto& ci = clips[i];
            auto& cj = clips[j];

            if (ci.asset != nullptr && ci.asset == cj.asset && cj.start - ci.start + ci.offset == cj.offset)
                ci.xfadeLinear = cj.xfadeLinear = true;

            if (cj.xShape == 1)
                ci.xfadeLinear = cj.xfadeLinear = true;
            else if (cj.xShape == 2)
                ci.xfadeLinear = cj.xfadeLinear = false;
        }
    }
}

int assignClipLanes (const std::vector<Clip>& clips, std::vector<int>& lanes)
{
    std::vector<size_t> order (clips.size());
    std::iota (order.begin(), order.end(), size_t { 0 });
    std::stable_sort (order.begin(), order.end(), [&] (size_t a, size_t b) { return clips[a].start < clips[b].start; });

    std::vector<juce::int64> laneEnds;
    lanes.assign (clips.size(), 0);

    for (auto index : order)
    {
        auto& clip = clips[index];
        size_t lane = 0;
        while (lane < laneEnds.size() && laneEnds[lane] > clip.start)
            ++lane;

        if (lane == laneEnds.size())
            laneEnds.push_back (0);

        laneEnds[lane] = clip.start + clip.length;
        lanes[index] = (int) lane;
    }

    return (int) laneEnds.size();
}

void Session::assignLanes()
{
    std::vector<int> lanes;

    for (auto& track : tracks)
    {
        assignClipLanes (track.clips, lanes);
        for (size_t i = 0; i < lanes.size(); ++i)
            track.clips[i].lane = lanes[i];
    }
}



bool Session::hasExternalInserts() const
{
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

} // namespace vesk
