/*
 * Waits for work that ends on another thread or in a later message, keeping the message loop
 * running meanwhile so that callbacks posted to it can arrive.
 */
#include "support/JobRuns.h"

#include "support/MessageLoop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace vesk::test
{

juce::String runLauncher (Project& project, const std::function<void (std::function<void (juce::String)>)>& launch)
{
    int calls = 0;
    juce::String text;
    launch ([&] (juce::String t)
    {
        ++calls;
        text = t;
    });

    EXPECT_TRUE (runMessageLoopUntil ([&] { return calls > 0 && project.getPendingJobs() == 0; }, 60000));
    runPostedMessageChain();   // a second report would come after the first
    EXPECT_EQ (calls, 1);
    return text;
}

bool runOnJobThread (const std::function<void()>& work)
{
    std::atomic<bool> done { false };
    std::thread job ([&]
    {
        work();
        done = true;
    });

    const bool finished = runMessageLoopUntil ([&] { return done.load(); }, 60000);
    // The thread holds references to done and work, so it must have ended before this function
    // returns, even after a timeout.
    job.join();
    runPostedMessageChain();
    EXPECT_TRUE (finished) << "the job took longer than a minute";
    return finished;
}

} // namespace vesk::test
