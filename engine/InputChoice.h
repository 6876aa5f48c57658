#pragma once

#include <utility>

namespace vesk
{

/** Resolves a track's input choice (TrackLive::inputMode) to device channels: the left
    channel and the right one, the right being -1 for a mono source that feeds both sides.
    A negative choice takes defaultChoice (itself 0 when negative); 0 and 3..9 are input 1,
    1 is input 2, 2 the pair 1+2, 10 + n mono input n + 1, 50 + n the pair n + 1, n + 2.
    With numInputs above 0, a left channel beyond the device gives channel 0 alone and a
    right channel beyond it gives the left one alone. Any thread; allocates nothing. */
std::pair<int, int> resolveInputChoice (int choice, int defaultChoice, int numInputs) noexcept;

} // namespace vesk
