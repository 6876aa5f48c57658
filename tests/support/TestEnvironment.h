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

} // namespace vesk::test
