#pragma once

#include <atomic>

namespace vesk
{

/** Raises a meter to value when value is larger; a reader takes the peak with exchange (0).
    Any thread; never waits. */
inline void raiseMeterTo (std::atomic<float>& meter, float value) noexcept
{
    auto current = meter.load();
    while (value > current && ! meter.compare_exchange_weak (current, value))
    {
    }
}

} // namespace vesk
