#pragma once

#include <juce_core/juce_core.h>

namespace vesk
{

/** A finished recording on its way from the engine to the session: the file holds
    `samplesWritten` samples whose first one was recorded at timeline `firstSample`; the
    audio lags what the actor heard by `latency` samples. */
struct RecordedTake
{
    int trackId = 0;
    juce::File file;
    juce::int64 firstSample = 0;
    juce::int64 latency = 0;
    juce::int64 samplesWritten = 0;
};

} // namespace vesk
