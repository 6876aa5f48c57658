#pragma once

#include <juce_core/juce_core.h>

#include <cstdlib>
#include <vector>

namespace vesk::test
{

/** Process ids of this process's children running the program `name` (running, or
    ended and not yet reaped). */
std::vector<int> childProcesses (const juce::String& name);

/** PATH set to one folder for the object's life, so that programs looked up on it are the
    test's stand-ins. */
struct PathOf
{
    explicit PathOf (const juce::File& folder) { setenv ("PATH", folder.getFullPathName().toRawUTF8(), 1); }
    ~PathOf() { setenv ("PATH", previous.toRawUTF8(), 1); }
    const juce::String previous = juce::SystemStats::getEnvironmentVariable ("PATH", {});
};

} // namespace vesk::test
