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

/** At the start of a test that needs the display: skips without one, fails when the test
    command should have started Xvfb. */
#define QUILLORY_REQUIRE_DISPLAY()                                                \
    if (! vesk::test::displayAvailable())                                         \
    {                                                                             \
        if (vesk::test::servicesRequired())                                       \
            FAIL() << "the test command should have started Xvfb";                \
        GTEST_SKIP() << "no display for this run";                                \
    }

/** The name of the JACK server the test command started, empty when none. */
juce::String jackServerName();

/** Held by a test while it opens and closes JACK clients, so that the test processes of
    one run take turns: libjack 1.9.21 can hang for good in jack_client_close when other
    clients come and go at the same moment (jack2 issue 395), and JUCE opens and closes a
    client each time it lists JACK devices. The lock belongs to the run: to the JACK server
    the test command started (QUILLORY_TEST_JACK_SERVER), also in the tests that are given
    no server. */
class JackTestLock
{
public:
    JackTestLock();
    ~JackTestLock();

private:
    juce::InterProcessLock lock;
    bool held = false;
};

/** Set in the environment of a second process started by runChildTest. */
inline constexpr const char* childProcessVariable = "QUILLORY_TEST_CHILD";

/** What JUCE logs just before it kills a thread by force. */
inline constexpr const char* threadKillLine = "killing thread by force";

/** For every line of JUCE's log (the test main's logger calls it): when the line says a
    thread is about to be killed, names the running test on stderr and aborts. Any thread. */
void checkForThreadKill (const juce::String& logLine);

/** True in a second process started by runChildTest. */
bool isChildProcess();

/** Runs one test of this binary (a GoogleTest filter) as a second process that shares
    this process's temporary HOME; returns what it printed on stdout. */
juce::String runChildTest (const juce::String& testName);

} // namespace vesk::test
