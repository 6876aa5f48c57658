// A test process that hangs prints the stacks of its threads and aborts before the test
// command's time limit (the watchdog of TestMain.cpp), and the stacks name what it was doing.

#include "support/TestEnvironment.h"
#include "support/ThreadStacks.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <iostream>
#include <thread>
#include <unistd.h>

namespace
{
// Out of line, so that its frame shows in the stacks.
[[gnu::noinline]] void sleepsPastTheWatchdog()
{
    std::this_thread::sleep_for (std::chrono::seconds (120));
    asm volatile ("");
}

// A frame of another thread for gdb to find: it waits until the test lets it go.
[[gnu::noinline]] void waitsOnAnotherThread (const std::atomic<bool>& go)
{
    while (! go.load())
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    asm volatile ("");
}
} // namespace

TEST (HangWatchdog, HangingTestPrintsItsThreadsAndAborts)
{
    if (vesk::test::isChildProcess())
    {
        sleepsPastTheWatchdog();
        return;
    }

    // This test again as a second process with a two-second limit; the shell adds the
    // second process's exit status (134 after SIGABRT) to what it printed on both streams.
    const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile);
    juce::ChildProcess child;
    ASSERT_TRUE (child.start (juce::StringArray { "sh", "-c",
                                                  juce::String ("QUILLORY_TEST_WATCHDOG=2 ") + vesk::test::childProcessVariable
                                                      + "=1 \"$0\" --gtest_filter=HangWatchdog.HangingTestPrintsItsThreadsAndAborts 2>&1;"
                                                        " echo \"exit status $?\"",
                                                  self.getFullPathName() },
                             juce::ChildProcess::wantStdOut));
    const auto output = child.readAllProcessOutput();

    EXPECT_TRUE (output.contains ("[ RUN      ] HangWatchdog.HangingTestPrintsItsThreadsAndAborts")) << output;
    EXPECT_TRUE (output.contains ("QUILLORY_TEST_WATCHDOG: still running after 2 s")) << output;
    EXPECT_TRUE (output.contains ("sleepsPastTheWatchdog")) << output;
    EXPECT_TRUE (output.contains ("Thread 2 ")) << "the stacks of every thread:\n" << output;
    EXPECT_FALSE (output.contains ("[       OK ]")) << output;
    EXPECT_TRUE (output.trimEnd().endsWith ("exit status 134")) << output;
}

TEST (HangWatchdog, WithoutALimitNoWatchdogRuns)
{
    if (vesk::test::isChildProcess())
    {
        std::cout << "threads: " << juce::File ("/proc/self/task").getNumberOfChildFiles (juce::File::findDirectories) << std::endl;
        return;
    }
    // The same start with and without the variable: the watchdog is one thread more.
    const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile);
    const auto threads = [&self] (const char* setting) {
        juce::ChildProcess child;
        if (! child.start (juce::StringArray { "sh", "-c",
                                               juce::String (setting) + " " + vesk::test::childProcessVariable
                                                   + "=1 \"$0\" --gtest_filter=HangWatchdog.WithoutALimitNoWatchdogRuns",
                                               self.getFullPathName() },
                           juce::ChildProcess::wantStdOut))
            return -1;
        return child.readAllProcessOutput().fromFirstOccurrenceOf ("threads: ", false, false).getIntValue();
    };
    const int with = threads ("QUILLORY_TEST_WATCHDOG=200");
    const int without = threads ("QUILLORY_TEST_WATCHDOG=");
    EXPECT_GT (without, 0);
    EXPECT_EQ (with, without + 1);
}

TEST (HangWatchdog, ThreadStacksNameTheFunctionsOfEveryThread)
{
    // The text form, which the program tests use for a program that does not end.
    std::atomic<bool> go { false };
    std::thread waiting ([&go] { waitsOnAnotherThread (go); });
    const auto stacks = vesk::test::threadStacks (getpid());
    go = true;
    waiting.join();
    EXPECT_TRUE (stacks.contains ("waitsOnAnotherThread")) << stacks;
    EXPECT_TRUE (stacks.contains ("HangWatchdog_ThreadStacksNameTheFunctionsOfEveryThread")) << stacks;
}
