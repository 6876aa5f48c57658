#include "model/JobStatus.h"
#include "support/MessageLoop.h"
#include "support/SessionFixtures.h"

#include <gtest/gtest.h>

#include <thread>

using namespace vesk;

namespace
{
// Opens the job runner to the tests the way a job launcher uses it.
struct JobProject : Project
{
    using Project::Project;
    using Project::runAsync;
};

double nowMs() { return juce::Time::getMillisecondCounterHiRes(); }
} // namespace

TEST (ProjectJobs, CompletionRunsOnTheMessageThreadAndEndsPending)
{
    juce::AudioFormatManager formats;
    JobProject p (formats, 48000.0);
    test::ChangeCounter changes (p);

    std::atomic<bool> workRan { false }, release { false };
    std::thread::id workThread, completionThread;
    int pendingInCompletion = -1;

    p.runAsync ([&]
    {
        workThread = std::this_thread::get_id();
        while (! release.load())
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        workRan = true;
        return std::function<void()> ([&]
        {
            completionThread = std::this_thread::get_id();
            pendingInCompletion = p.pendingJobs.load();
            p.session.tracks[0].name = "from job";
        });
    });

    EXPECT_EQ (p.pendingJobs.load(), 1);
    EXPECT_TRUE (test::runMessageLoopUntil ([&] { return p.getRunningJobs() == 1; }, 1000));
    release = true;

    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return p.pendingJobs.load() == 0; }, 5000));
    EXPECT_TRUE (workRan.load());
    EXPECT_NE (workThread, std::this_thread::get_id()) << "work runs on its own thread";
    EXPECT_EQ (completionThread, std::this_thread::get_id()) << "completion runs on the message thread";
    EXPECT_EQ (pendingInCompletion, 0) << "pendingJobs drops before the completion runs";
    EXPECT_EQ (p.session.tracks[0].name, "from job");
    EXPECT_TRUE (test::runMessageLoopUntil ([&] { return p.getRunningJobs() == 0; }, 1000));
    test::runMessageLoopFor (20);
    EXPECT_GE (changes.count, 2) << "one message at launch, one after the completion";
}

TEST (ProjectJobs, DestructorWaitsForWorkAndDropsTheCompletion)
{
    juce::AudioFormatManager formats;
    auto p = std::make_unique<JobProject> (formats, 48000.0);

    std::atomic<bool> workEnded { false };
    bool completionRan = false;
    double workEndTime = 0.0;
    const auto start = nowMs();

    p->runAsync ([&]
    {
        std::this_thread::sleep_for (std::chrono::milliseconds (200));
        workEndTime = nowMs();
        workEnded = true;
        return std::function<void()> ([&] { completionRan = true; });
    });

    std::this_thread::sleep_for (std::chrono::milliseconds (50));
    p.reset();
    const auto destroyedAt = nowMs();

    EXPECT_TRUE (workEnded.load()) << "the destructor returned before the work ended";
    EXPECT_GE (destroyedAt, workEndTime);
    EXPECT_GE (destroyedAt - start, 190.0);

    test::runMessageLoopFor (200);
    EXPECT_FALSE (completionRan) << "the completion must not run once the project is gone";
}

TEST (ProjectJobs, EmptyCompletionStillEndsTheJob)
{
    juce::AudioFormatManager formats;
    JobProject p (formats, 48000.0);

    for (int i = 0; i < 3; ++i)
        p.runAsync ([] { return std::function<void()>(); });

    EXPECT_EQ (p.pendingJobs.load(), 3);
    EXPECT_TRUE (test::runMessageLoopUntil ([&] { return p.pendingJobs.load() == 0 && p.getRunningJobs() == 0; }, 5000));
}

TEST (ProjectJobs, StatusFromAJobThread)
{
    juce::AudioFormatManager formats;
    JobProject p (formats, 48000.0);
    EXPECT_LT (p.jobProgress.load(), 0.0f) << "no overlay at first";

    std::atomic<bool> midway { false }, goOn { false };
    p.runAsync ([&]
    {
        setJobStatus (p, "Carico il video: audio", 0.4f);
        midway = true;
        while (! goOn.load())
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        setJobStatus (p, {}, -1.0f);
        return std::function<void()>();
    });

    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return midway.load(); }, 5000));
    EXPECT_EQ (p.getJobStatus(), "Carico il video: audio");
    EXPECT_FLOAT_EQ (p.jobProgress.load(), 0.4f);
    goOn = true;

    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return p.pendingJobs.load() == 0; }, 5000));
    EXPECT_TRUE (p.getJobStatus().isEmpty());
    EXPECT_LT (p.jobProgress.load(), 0.0f);
}
