/*
 * Drives the transport by writing the engine's own atomics, so the order of the writes is the only
 * coordination with its reader. The rate change works on the same fields, after its callback has
 * run.
 */
#include "engine/TransportWrites.h"

#include "engine/AudioEngine.h"

#include <algorithm>
#include <cmath>

namespace vesk::transport
{

void play (AudioEngine& engine)
{
    // Cleared before playing is set, so that a new play cannot start with the countdown of an
    // earlier timed stop.
    engine.stopCountdown = 0;
    engine.playing = true;
}

void stop (AudioEngine& engine)
{
    engine.playing = false;
}

void locate (AudioEngine& engine, juce::int64 position)
{
    engine.pendingLocate = std::max<juce::int64> (0, position);
}

void setLoop (AudioEngine& engine, juce::int64 start, juce::int64 end, bool on)
{
    engine.loopStart = start;
    engine.loopEnd = end;
    engine.loopOn = on && start < end;
}

void playFor (AudioEngine& engine, int samples)
{
    play (engine);
    // Must follow play(), which sets the countdown to 0.
    engine.stopCountdown = samples;
}

bool followDeviceRate (AudioEngine& engine, double newRate, double sessionRate,
                       const std::function<void (double)>& changeRate)
{
    if (std::abs (newRate - sessionRate) < 0.5 || sessionRate <= 0.0 || newRate <= 0.0)
        return false;

    if (changeRate)
        changeRate (newRate);

    const double ratio = newRate / sessionRate;
    const auto pendingStart = engine.pendingLocate.load();
    // Zero is a valid request, so only a negative value falls back to the play position.
    const auto from = pendingStart >= 0 ? pendingStart : engine.playPosition.load();
    engine.pendingLocate = std::max<juce::int64> (0, (juce::int64) ((double) from * ratio));

    const auto start = (juce::int64) ((double) engine.loopStart.load() * ratio);
    const auto end = (juce::int64) ((double) engine.loopEnd.load() * ratio);
    const bool wasOn = engine.loopOn.load();
    engine.loopOn = false;
    engine.loopStart = start;
    engine.loopEnd = end;
    // Truncation can make a very short range empty, which leaves the loop off.
    engine.loopOn = wasOn && start < end;
    return true;
}

} // namespace vesk::transport
