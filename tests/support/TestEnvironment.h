#pragma once

#include <juce_core/juce_core.h>

namespace vesk::test
{

/** The temporary HOME folder of this test process (removed when the process ends). */
juce::File testHome();

/** True when the test command started Xvfb and JACK for this run (QUILLORY_TEST_SERVICES=1):
    tests that need them must then fail rather than skip when they are unusable. */
bool servicesRequired();

/** True when DISPLAY names an X server. */
bool displayAvailable();

/** The name of the JACK server the test command started, empty when none. */
juce::String jackServerName();

/** Set in the environment of a second process started by runChildTest. */
inline constexpr const char* childProcessVariable = "QUILLORY_TEST_CHILD";

/** True in a second process started by runChildTest. */
bool isChildProcess();

/** Runs one test of this binary (a GoogleTest filter) as a second process that shares
    this process's temporary HOME; returns what it printed on stdout. */
juce::String runChildTest (const juce::String& testName);

} // namespace vesk::test
