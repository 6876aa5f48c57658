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
                changed.notify_all();
                if (++callerStarts == 1)
                    waitFor (hold, [&] { return helperStarts >= 2; });
            }
            else
            {
                if (++helperStarts == 1)
                    helpersFirst = n;
                changed.notify_all();
                if (helperStarts == 2)
                    waitFor (hold, [&] { return callerStarts >= 2; });
            }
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

TEST (WorkerTeam, JobsHandOnWhatTheyFinishedBeforeTheyEnd)
{
    // A helper's job hands on its first part and waits until the caller gave it to done;
    // the caller's own jobs wait until a helper has begun, so helpers take some. Alone,
    // handing on does nothing: done comes once, at the end.
    for (const int helpers : { 0, 1, 3 })
    {
        WorkerTeam team (helpers);
        constexpr int count = 8;
        std::mutex lock;
        std::condition_variable changed;
        int helperStarts = 0;
        std::vector<int> done ((size_t) count, 0), doneWhileRunning ((size_t) count, 0);
        std::vector<bool> running ((size_t) count, false);
        std::vector<int> workers ((size_t) count, -1);
        bool timedOut = false;

        team.run (
            count,
            [&] (int n, int worker)
            {
                std::unique_lock<std::mutex> hold (lock);
                workers[(size_t) n] = worker;
                running[(size_t) n] = true;
                if (worker != 0)
                {
                    ++helperStarts;
                    changed.notify_all();
                }
                hold.unlock();
                team.handOn (n);
                hold.lock();
                const auto met = worker == 0 ? std::function<bool()> ([&] { return helperStarts > 0; })
                                             : std::function<bool()> ([&] { return done[(size_t) n] > 0; });
                if (helpers > 0 && ! changed.wait_for (hold, std::chrono::seconds (120), met))
                    timedOut = true;
                running[(size_t) n] = false;
            },
            [&] (int n)
            {
                const std::lock_guard<std::mutex> hold (lock);
                ++done[(size_t) n];
                if (running[(size_t) n])
                    ++doneWhileRunning[(size_t) n];
                changed.notify_all();
            });

        ASSERT_FALSE (timedOut) << helpers << " helpers";
        int onHelpers = 0;
        for (int n = 0; n < count; ++n)
        {
            const auto onHelper = workers[(size_t) n] != 0;
            onHelpers += onHelper ? 1 : 0;
            EXPECT_EQ (done[(size_t) n], helpers == 0 ? 1 : 2) << helpers << " helpers, job " << n;
            EXPECT_EQ (doneWhileRunning[(size_t) n], onHelper ? 1 : 0) << helpers << " helpers, job " << n;
        }
        EXPECT_EQ (onHelpers > 0, helpers > 0);
    }
}

TEST (WorkerTeam, TheCallerTakesJobsOnlyWhileTheHelpersWouldOutlastIt)
{
    struct Case
    {
        int left, unfinished, helpers;
        double job, done;
        bool takes;
    };
    // Costs in ms; none measured yet: the caller takes jobs as a helper does.
    for (const auto& c : std::vector<Case> {
             { 5, 8, 3, 0.0, 0.0, true },
             { 0, 3, 3, 0.0, 0.0, false },
             { 1, 1, 0, 3.5, 0.4, true },      // no helper: the caller runs them all
             { 22, 22, 7, 3.5, 0.4, false },   // handing on 22 rows outlasts 7 helpers' work
             { 22, 22, 1, 3.5, 0.4, true },
             { 2, 3, 1, 3.5, 0.4, false },     // the helper ends the last one sooner
             { 19, 22, 3, 3.5, 0.4, true },
             { 6, 8, 3, 3.5, 0.4, false },
             { 9, 9, 3, 3.5, 0.0, true },      // nothing to hand on: the last rounds go to the helpers
             { 3, 6, 3, 3.5, 0.0, false } })
        EXPECT_EQ (WorkerTeam::callerTakes (c.left, c.unfinished, c.helpers, c.job, c.done), c.takes)
            << c.left << " left, " << c.unfinished << " unfinished, " << c.helpers << " helpers, job " << c.job << ", done " << c.done;

    // The costs come from the last batch: a done that costs far more than its job keeps the
    // caller handing on; a job that costs more than its done has the caller take some.
    const auto spin = [] (std::chrono::microseconds time)
    {
        const auto until = std::chrono::steady_clock::now() + time;
        while (std::chrono::steady_clock::now() < until)
            ;
    };
    // A busy machine may keep the caller off its core until the helpers have taken every job
    // of a batch, so a caller that should take some is given batches until it does.
    for (const bool handingCostsMore : { true, false })
    {
        WorkerTeam team (3);
        std::atomic<int> callerJobs { 0 };
        const int batches = handingCostsMore ? 2 : 200;
        for (int batch = 0; batch < batches; ++batch)
        {
            if (batch > 1 && callerJobs.load() > 0)
                break;
            callerJobs = 0;
            team.run (
                16,
                [&] (int, int worker)
                {
                    if (worker == 0)
                        ++callerJobs;
                    if (! handingCostsMore)
                        spin (std::chrono::microseconds (1000));
                },
                [&] (int)
                {
                    if (handingCostsMore)
                        spin (std::chrono::microseconds (2000));
                });
        }
        if (handingCostsMore)
            EXPECT_EQ (callerJobs.load(), 0);
        else
            EXPECT_GT (callerJobs.load(), 0);
    }
}
