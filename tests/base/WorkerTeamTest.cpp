// The worker team: each job of a batch runs once, on the caller's thread and the team's,
// side by side, is handed on to the caller once it has run, and run() returns only when all
// have run and been handed on.

#include "base/WorkerTeam.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace vesk;

TEST (WorkerTeam, EachJobRunsOnceAndAllHaveRunWhenTheCallReturns)
{
    for (const int helpers : { 0, 1, 3 })
    {
        WorkerTeam team (helpers);
        ASSERT_EQ (team.size(), helpers + 1);

        // Batches back to back, of no job, one and many: plain counters, which the call's
        // return must make visible to its caller.
        for (const int count : { 0, 1, 2, 500, 3, 0, 64 })
        {
            std::vector<int> runs ((size_t) count, 0);
            std::vector<int> workers ((size_t) count, -1);
            std::vector<std::thread::id> threads ((size_t) count);
            std::vector<int> done ((size_t) count, 0), runsWhenDone ((size_t) count, 0);
            std::vector<std::thread::id> doneOn ((size_t) count);
            team.run (
                count,
                [&] (int n, int worker)
                {
                    ++runs[(size_t) n];
                    workers[(size_t) n] = worker;
                    threads[(size_t) n] = std::this_thread::get_id();
                },
                [&] (int n)
                {
                    ++done[(size_t) n];
                    runsWhenDone[(size_t) n] = runs[(size_t) n];
                    doneOn[(size_t) n] = std::this_thread::get_id();
                });

            for (int n = 0; n < count; ++n)
            {
                EXPECT_EQ (runs[(size_t) n], 1) << helpers << " helpers, job " << n << " of " << count;
                // Handed on once, on the caller's thread, after the job ran.
                EXPECT_EQ (done[(size_t) n], 1) << helpers << " helpers, job " << n << " of " << count;
                EXPECT_EQ (runsWhenDone[(size_t) n], 1) << helpers << " helpers, job " << n;
                EXPECT_EQ (doneOn[(size_t) n], std::this_thread::get_id()) << helpers << " helpers, job " << n;
                EXPECT_TRUE (workers[(size_t) n] >= 0 && workers[(size_t) n] < team.size()) << helpers << " helpers";
                // Worker 0 is the caller; the others are not.
                EXPECT_EQ (threads[(size_t) n] == std::this_thread::get_id(), workers[(size_t) n] == 0) << helpers << " helpers";
            }
        }
    }
}

TEST (WorkerTeam, JobsRunSideBySide)
{
    // Each job waits until every other has begun: only jobs running at the same time get
    // through. A run that took them one after the other would fail at the deadline.
    for (const int helpers : { 1, 3 })
    {
        WorkerTeam team (helpers);
        const auto count = team.size();
        std::mutex lock;
        std::condition_variable begun;
        int started = 0;
        std::atomic<int> metAll { 0 };
        team.run (count, [&] (int, int)
        {
            std::unique_lock<std::mutex> hold (lock);
            ++started;
            begun.notify_all();
            if (begun.wait_for (hold, std::chrono::seconds (120), [&] { return started == count; }))
                ++metAll;
        });
        EXPECT_EQ (metAll.load(), count) << helpers << " helpers";
    }
}

TEST (WorkerTeam, EndedJobsAreHandedOnBeforeTheCallerTakesAnother)
{
    // The helper's second job waits for the caller's second; the caller's first waits for the
    // helper's second, by which the helper's first has ended. The caller must hand that one
    // on before it takes its second job: what follows a job must not wait behind the batch.
    WorkerTeam team (1);
    std::mutex lock;
    std::condition_variable changed;
    int helperStarts = 0, callerStarts = 0, helpersFirst = -1;
    std::vector<std::string> callerLog;   // only the caller writes it
    bool timedOut = false;

    const auto waitFor = [&] (std::unique_lock<std::mutex>& hold, const std::function<bool()>& met)
    {
        if (! changed.wait_for (hold, std::chrono::seconds (120), met))
            timedOut = true;
    };
    team.run (
        4,
        [&] (int n, int worker)
        {
            std::unique_lock<std::mutex> hold (lock);
            if (worker == 0)
            {
                callerLog.push_back ("start " + std::to_string (n));
                if (++callerStarts == 1)
                    waitFor (hold, [&] { return helperStarts >= 2; });
            }
            else
            {
                if (++helperStarts == 1)
                    helpersFirst = n;
                if (helperStarts == 2)
                    waitFor (hold, [&] { return callerStarts >= 2; });
            }
            changed.notify_all();
        },
        [&] (int n)
        {
            const std::lock_guard<std::mutex> hold (lock);
            callerLog.push_back ("done " + std::to_string (n));
        });

    ASSERT_FALSE (timedOut);
    ASSERT_GE (helpersFirst, 0);
    const auto at = [&] (const std::string& entry) { return std::find (callerLog.begin(), callerLog.end(), entry) - callerLog.begin(); };
    std::vector<size_t> callerStartsAt;
    for (size_t i = 0; i < callerLog.size(); ++i)
        if (callerLog[i].rfind ("start", 0) == 0)
            callerStartsAt.push_back (i);
    ASSERT_GE (callerStartsAt.size(), 2u);
    EXPECT_LT ((size_t) at ("done " + std::to_string (helpersFirst)), callerStartsAt[1]);
}
