#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace vesk::test
{

/** Process ids of this process's children running the program `name` (running, or
    ended and not yet reaped). */
std::vector<int> childProcesses (const juce::String& name);

} // namespace vesk::test
