/*
 * Counts back from the cue in seconds and converts each beep to samples, the farthest first so
 * that the list comes out ascending.
 */
#include "engine/BeepPositions.h"

#include <algorithm>
#include <cmath>

namespace vesk
{

std::vector<juce::int64> beepPositions (juce::int64 cueStart, juce::int64 prerollStart, int count, double sampleRate)
{
    std::vector<juce::int64> positions;
    if (count <= 0 || cueStart <= prerollStart || sampleRate <= 0.0)
        return positions;

    double available = (double) (cueStart - prerollStart) / sampleRate;
    if (prerollStart <= 0)
        available -= 0.12;   // the pre-roll was cut at the session start

    // With 3 beeps and 1.5 s available the interval is 0.5 s, placing beeps 1.5, 1.0 and 0.5 s
    // before the cue.
    double interval = 1.0;
    if ((double) count > available)
        interval = std::max (available / count, 0.25);

    for (int i = count; i >= 1; --i)
    {
        const auto position = cueStart - (juce::int64) std::llround (i * interval * sampleRate);
        if (position >= prerollStart)
            positions.push_back (position);
    }
    return positions;
}

} // namespace vesk
