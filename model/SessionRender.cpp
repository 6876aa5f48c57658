#include "model/Session.h"

#include <algorithm>

namespace vesk
{

int Session::trackLatency (const Track& track, double rate, bool fromAudioThread) noexcept
{
    const auto& live = *track.live;
    int latency = track.frozen != nullptr ? 0 : live.chainLatency (fromAudioThread);

    if (live.limiter.load())
        latency += Limiter::lookaheadFor (rate) - 1;

    return std::min (latency, maxCompensation);
}

int Session::busLatency (const TrackLive& bus, bool fromAudioThread) noexcept
{
    return std::min (bus.chainLatency (fromAudioThread), maxCompensation);
}

int Session::latencySamples() const
{
    int tracksMax = 0;
    for (auto& track : tracks)
        tracksMax = std::max (tracksMax, trackLatency (track, sampleRate, false));

    int busesMax = 0;
    for (auto& bus : aux)
        busesMax = std::max (busesMax, busLatency (*bus, false));
    for (auto& bus : groups)
        busesMax = std::max (busesMax, busLatency (*bus, false));

    return tracksMax + busesMax;
}

namespace
{
std::shared_ptr<TrackLive> freshStrip (const TrackLive& source)
{
    auto strip = std::make_shared<TrackLive>();
    strip->copySettingsFrom (source);

    const juce::SpinLock::ScopedLockType lock (const_cast<juce::SpinLock&> (source.chainLock));
    strip->chain = source.chain;
    return strip;
}
} // namespace

void Session::cloneForRender (Session& out) const
{
    out.sampleRate = sampleRate;
    out.tracks = tracks;
    out.markers = markers;
    out.adrCues = adrCues;
    out.trackGroups.clear();
    out.video = nullptr;

    for (auto& track : out.tracks)
        track.live = freshStrip (*track.live);

    out.master = freshStrip (*master);
    for (size_t i = 0; i < aux.size(); ++i)
        out.aux[i] = freshStrip (*aux[i]);
    for (size_t i = 0; i < groups.size(); ++i)
        out.groups[i] = freshStrip (*groups[i]);

    out.computeCrossfades();
    out.assignLanes();
    out.prepareRenderMemory();
}

void Session::prepareRenderMemory() const
{
    for (auto& bus : aux)
        bus->prepareRenderMemory();
    for (auto& bus : groups)
        bus->prepareRenderMemory();

    for (auto& track : tracks)
    {
        auto& live = *track.live;
        if (! track.clips.empty() || track.frozen != nullptr || live.armed.load() || live.monitor.load())
            live.prepareRenderMemory();
    }
}

} // namespace vesk
