/*
 * Writes the message-thread commands into atomics and runs the countdown of the timed stop. No
 * lock joins two writes, so a reader can see the state between them.
 */
#include "engine/Transport.h"

#include <algorithm>
#include <cmath>

namespace vesk
{

void Transport::play() noexcept
{
    stopCountdown = 0;
    playing = true;
}

void Transport::stop() noexcept
{
    playing = false;
}

void Transport::locate (juce::int64 newPosition) noexcept
{
    pending = std::max<juce::int64> (0, newPosition);
}

void Transport::setLoop (juce::int64 start, juce::int64 end, bool on) noexcept
{
    loopFrom = start;
    loopTo = end;
    loopOn = on && start < end;
}

void Transport::setLooping (bool on) noexcept
{
    loopOn = on && hasLoopRange();
}

void Transport::playFor (int samples) noexcept
{
    play();
    // Comes after play(), which would clear the countdown again.
    stopCountdown = samples;
}

bool Transport::countDown (int n) noexcept
{
    const int countdown = stopCountdown.load();
    if (countdown <= 0)
        return false;

    const int left = countdown - n;
    // With 100 samples left and n = 128 this stores 0 and returns true, and the next call returns
    // false.
    stopCountdown = std::max (left, 0);
    return left < 1;
}

bool Transport::followDeviceRate (double newRate, double sessionRate, const std::function<void (double)>& changeRate)
{
    if (std::abs (newRate - sessionRate) < 0.5 || sessionRate <= 0.0 || newRate <= 0.0)
        return false;

    if (changeRate)
        changeRate (newRate);

    const double ratio = newRate / sessionRate;
    // At twice the rate, 44100 becomes 88200. Writing it as pending leaves the move itself to the
    // audio thread.
    pending = std::max<juce::int64> (0, (juce::int64) ((double) nextPosition() * ratio));

    const auto start = (juce::int64) ((double) loopFrom.load() * ratio);
    const auto end = (juce::int64) ((double) loopTo.load() * ratio);
    const bool wasOn = loopOn.load();
    // Off while only one bound may be converted.
    loopOn = false;
    loopFrom = start;
    loopTo = end;
    loopOn = wasOn && start < end;
    return true;
}

} // namespace vesk
