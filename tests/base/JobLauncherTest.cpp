// The one job launcher: the stamp taken at the launch, the fate judged at the completion,
// and one bounded pool for every launcher.

#include "base/JobLauncher.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

#include <mutex>
#include <set>
#include <thread>

using namespace vesk;

// Each case holds a job back until the session has been changed, then compares the fate handed to
// the completion with the expected one. The stamp the job saw must still be generation 4 at 48000.
TEST (JobLauncher, TheCompletionLearnsWhatBecameOfTheLaunchsSession)
{
    struct Case
    {
        const char* what;
        juce::uint64 generation;
        double rate;
        JobFate fate;
    };
    // A rate 0.3 Hz away counts as the same one, 44100 does not. When generation and rate both
    // differ, the other session wins over the other rate.
    for (const auto& c : { Case { "unchanged", 4, 48000.0, JobFate::current },
                           Case { "a rate within half a hertz", 4, 48000.3, JobFate::current },
                           Case { "another rate", 4, 44100.0, JobFate::otherRate },
                           Case { "another session", 5, 48000.0, JobFate::otherSession },
                           Case { "both", 5, 44100.0, JobFate::otherSession } })
    {
        JobStamp now { 4, 48000.0 };
        // The launcher reads the session through a reference to now, so changing now later is what
        // makes launch and completion see different sessions.
        JobLauncher launcher ([&] { return now; });

        std::atomic<bool> release { false };
        JobStamp seen;
        std::optional<JobFate> fate;
        launcher.launch ([&] (const JobStamp& stamp)
        {
            seen = stamp;
            // The job must not end before now has changed, or its completion could be judged
            // against the old session and every case would come out current.
            while (! release.load())
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
            return JobLauncher::Completion ([&] (JobFate f) { fate = f; });
        });

        now = { c.generation, c.rate };   // the session changes while the job runs
        // This atomic store follows the write to now, so once the job thread sees it, the new
        // session is in place.
        release = true;
        ASSERT_TRUE (test::runMessageLoopUntil ([&] { return fate.has_value(); }, 30000)) << c.what;
        EXPECT_EQ (seen.generation, 4u) << c.what << ": the stamp is the launch's";
        EXPECT_EQ (seen.sampleRate, 48000.0) << c.what;
        EXPECT_EQ (*fate, c.fate) << c.what;
    }
}

// Acceptance: however many launchers and jobs, only the shared pool's threads run them,
// never more at once than it has.
TEST (JobLauncher, OnePoolRunsTheJobsOfEveryLauncher)
{
    const auto limit = JobLauncher::poolThreads();
    // With a single thread the check below for jobs running side by side could not hold.
    ASSERT_GE (limit, 2);

    std::mutex lock;
    std::set<std::thread::id> threads;
    std::atomic<int> running { 0 }, most { 0 }, completed { 0 };
    const auto messageThread = std::this_thread::get_id();
    bool onMessageThread = false;

    {
        JobLauncher a ([] { return JobStamp { 1, 48000.0 }; });
        JobLauncher b ([] { return JobStamp { 1, 48000.0 }; });
        // More jobs than threads, shared between both launchers: a pool of 4 gets 16 jobs, 8 from
        // each. Separate pools would show up as more than 4 at once.
        const int jobs = 4 * limit;
        for (int i = 0; i < jobs; ++i)
        {
            (i % 2 == 0 ? a : b).launch ([&] (const JobStamp&)
            {
                const auto now = ++running;
                // Raises most to now without losing another thread's higher value. A failed
                // exchange reloads seen: with now 3 and seen 2, if another job stores 3 first,
                // seen becomes 3 and the loop ends.
                for (auto seen = most.load(); now > seen && ! most.compare_exchange_weak (seen, now);)
                    ;
                {
                    // The lock guards both the set and the plain bool, which several jobs write.
                    const std::lock_guard<std::mutex> guard (lock);
                    threads.insert (std::this_thread::get_id());
                    onMessageThread = onMessageThread || std::this_thread::get_id() == messageThread;
                }
                // The pause makes jobs overlap; without it one could end before the next begins,
                // and most might stay at 1.
                std::this_thread::sleep_for (std::chrono::milliseconds (20));
                --running;
                return JobLauncher::Completion ([&] (JobFate) { ++completed; });
            });
        }

        ASSERT_TRUE (test::runMessageLoopUntil ([&] { return completed.load() == jobs; }, 30000));
        EXPECT_EQ (a.running() + b.running(), 0);
    }

    EXPECT_LE (most.load(), limit) << "more jobs at once than the pool has threads";
    EXPECT_LE ((int) threads.size(), limit) << "jobs ran on threads outside the pool";
    EXPECT_GE (most.load(), 2) << "the pool runs jobs side by side";
    EXPECT_FALSE (onMessageThread);
}

// A launcher that goes asks its own jobs to stop, running or still queued, and waits for
// them; another launcher's jobs are not asked.
TEST (JobLauncher, TheDestructorAsksItsJobsToStopAndWaitsForThem)
{
    // This launcher outlives the inner one, and its job stays running throughout, so a stop
    // request that reached the wrong launcher would be noticed.
    JobLauncher other ([] { return JobStamp {}; });
    std::atomic<bool> otherAsked { false }, releaseOther { false };
    other.launch ([&] (const JobStamp& stamp)
    {
        // The job records a stop request but does not obey it; only releaseOther ends the loop.
        while (! releaseOther.load())
        {
            otherAsked = otherAsked.load() || stamp.stopAsked();
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
        return JobLauncher::Completion();
    });

    // With a pool of 4 that makes 8 jobs. One thread is held by the other launcher's job, so at
    // most 3 can start and at least 5 are queued when the launcher goes.
    const int jobs = 2 * JobLauncher::poolThreads();   // some wait in the queue
    std::atomic<int> started { 0 }, stoppedEarly { 0 }, ended { 0 };
    bool completed = false;
    {
        JobLauncher launcher ([] { return JobStamp {}; });
        for (int i = 0; i < jobs; ++i)
            launcher.launch ([&] (const JobStamp& stamp)
            {
                ++started;
                // The deadline turns a missing stop request into a failed count instead of a test
                // that hangs: the job ends, but stoppedEarly stays short.
                const auto deadline = juce::Time::getMillisecondCounterHiRes() + 60000.0;
                while (! stamp.stopAsked() && juce::Time::getMillisecondCounterHiRes() < deadline)
                    std::this_thread::sleep_for (std::chrono::milliseconds (1));
                // Asked again because the loop also ends at the deadline, and only a real request
                // may count.
                if (stamp.stopAsked())
                    ++stoppedEarly;
                ++ended;
                return JobLauncher::Completion ([&] (JobFate) { completed = true; });
            });
        // Waits until at least one job is running, so the destructor meets running jobs as well as
        // queued ones.
        ASSERT_TRUE (test::runMessageLoopUntil ([&] { return started.load() > 0; }, 30000)) << "no job started";
    }
    // Queued jobs count too: each must still run its body, find the stop already asked and end.
    EXPECT_EQ (ended.load(), jobs) << "the destructor returned before its jobs ended";
    EXPECT_EQ (stoppedEarly.load(), jobs) << "each job was asked to stop";
    // Delivers whatever was posted before the launcher went, so that a stray completion would set
    // the flag before it is checked.
    test::runPostedMessageChain();
    EXPECT_FALSE (completed) << "no completion after the launcher has gone";
    EXPECT_FALSE (otherAsked.load()) << "the other launcher's job was asked too";
    // Must come before the end of the test: the destructor of other waits for its job, which ends
    // only on this flag.
    releaseOther = true;
}
