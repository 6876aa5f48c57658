#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace vesk::voices
{

/** One stretch of a voice analysis; the segments of a range follow each other without
    gaps and alternate in gender. */
struct Segment
{
    juce::int64 start = 0;    // samples from the start of the analysed range
    juce::int64 length = 0;
    bool female = false;
    bool uncertain = false;
    float pitchHz = 0.0f;     // median pitch of its voiced frames, 0 when none
};

/** True when the list holds at least one female and one male segment. */
bool hasBothGenders (const std::vector<Segment>& segments);

} // namespace vesk::voices
