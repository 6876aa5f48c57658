#pragma once

#include "model/Project.h"
#include "support/ProjectTestAccess.h"

namespace bench
{

/** A new session of tracks × clipsPerTrack clips of 1 s every 0.9 s (neighbours overlap by
    0.1 s) on one missing hour-long asset, and `points` automation points spread evenly over
    the four lanes of every track, one every 10 ms. */
inline void fillSession (vesk::Project& p, int tracks, int clipsPerTrack, int points = 0)
{
    using namespace vesk;
    p.newSession (false);
    auto asset = std::make_shared<Asset>();
    asset->missing = true;
    asset->length = 48000LL * 3600;

    const auto lanePoints = points / (tracks * 4);
    for (int t = 0; t < tracks; ++t)
    {
        p.tracks().createTrack();
        auto& track = fieldsOf (p).session.tracks.back();
        track.clips.reserve ((size_t) clipsPerTrack);
        for (int c = 0; c < clipsPerTrack; ++c)
        {
            Clip clip;
            clip.id = fieldsOf (p).nextClipId++;
            clip.asset = asset;
            clip.start = (juce::int64) c * 43200;
            clip.offset = clip.start;
            clip.length = 48000;
            clip.name = "Clip " + juce::String (c);
            track.clips.push_back (clip);
        }

        for (auto* lane : { &track.volAuto, &track.panAuto, &track.sendAAuto, &track.sendBAuto })
        {
            lane->reserve ((size_t) lanePoints);
            for (int i = 0; i < lanePoints; ++i)
                lane->push_back ({ fieldsOf (p).nextPointId++, (juce::int64) i * 480, (float) (i % 24 - 12) });
        }
    }
}

} // namespace bench
