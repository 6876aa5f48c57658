/*
 * Compares the time code with the transport and returns one action, which the caller carries out.
 * Only the miss count and the lock last from one call to the next.
 */
#include "engine/mtc/Chase.h"

#include "dsp/Timecode.h"

#include <algorithm>
#include <cmath>

namespace vesk::mtc
{

ChaseResult chaseStep (const Status& status, double sessionStart, double offsetSeconds, double sampleRate,
                       bool playing, juce::int64 position, ChaseState& state, double maxDriftFrames)
{
    ChaseResult result;

    if (! status.running)
    {
        state.misses = 0;
        if (playing && state.locked)
            result.action = Action::stop;

        // A lock left from a code that stopped while the transport stood still must not
        // stop a later play the user starts.
        state.locked = false;
        return result;
    }

    // Code at 3610 s with a session start of 3600 s and no offset gives 480000 at 48 kHz; earlier
    // code gives 0.
    const auto target = std::max<juce::int64> (0, std::llround ((status.seconds - sessionStart + offsetSeconds) * sampleRate));

    if (! playing)
    {
        state.misses = 0;
        state.locked = true;
        return { Action::locateAndPlay, target };
    }

    const double fps = timecodeFormats[(size_t) juce::jlimit (0, 7, status.formatIndex)].fps;
    // Two frames at 25 fps and 48 kHz allow 3840 samples, and exactly that much still passes.
    if ((double) std::abs (position - target) > maxDriftFrames / fps * sampleRate)
    {
        if (++state.misses >= 2)
        {
            state.misses = 0;
            return { Action::relocate, target };
        }
    }
    else
    {
        state.misses = 0;
    }

    return result;
}

} // namespace vesk::mtc
