#pragma once

#include "engine/mtc/Parser.h"

namespace vesk::mtc
{

enum class Action
{
    none = 0,
    locateAndPlay = 1,
    relocate = 2,
    stop = 3
};

/** What the chase remembers between two checks. */
struct ChaseState
{
    int misses = 0;         // consecutive checks with too much drift
    bool locked = false;    // the transport was started by the chase
};

struct ChaseResult
{
    Action action = Action::none;
    juce::int64 target = 0;   // session position in samples, for locateAndPlay and relocate
};

/** One decision of the chase, changing nothing but `state`. Session position zero is the
    time code sessionStart (seconds), shifted by offsetSeconds:
    - code not running: a transport the chase started is stopped; nothing else;
    - transport stopped: locate to the code's position and play;
    - transport playing more than maxDriftFrames away from it on two consecutive checks:
      locate there again. */
ChaseResult chaseStep (const Status& status, double sessionStart, double offsetSeconds, double sampleRate,
                       bool playing, juce::int64 position, ChaseState& state, double maxDriftFrames);

} // namespace vesk::mtc
