/*
 * Spreads a batch of numbered jobs over the calling thread and a fixed set of helpers, which all
 * draw the next number from one counter under a single mutex. run publishes the batch, wakes the
 * helpers, works beside them through take, then stays to pass ended jobs to done until none is
 * unfinished. Jobs and done run outside the mutex. The mean times of one shared batch decide how
 * long the caller keeps taking jobs in the next.
 */
#include "base/WorkerTeam.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <chrono>

namespace vesk
{

namespace
{
int helpersFor (int asked)
{
    if (asked >= 0)
        return std::min (asked, WorkerTeam::maxHelpers);
    // hardware_concurrency may return 0 when the count is unknown; the limit turns the resulting
    // -1 into no helpers. With 16 cores, 15 is cut to 7.
    return juce::jlimit (0, WorkerTeam::maxHelpers, (int) std::thread::hardware_concurrency() - 1);
}
} // namespace

WorkerTeam::WorkerTeam (int asked) : helpers (helpersFor (asked)) {}

WorkerTeam::~WorkerTeam()
{
    {
        const std::lock_guard<std::mutex> hold (lock);
        // Set under the lock, so that a helper between testing its condition and falling asleep
        // can't miss it.
        quit = true;
    }
    wake.notify_all();
    for (auto& thread : threads)
        thread.join();
}

void WorkerTeam::run (int jobs, const std::function<void (int, int)>& work, const std::function<void (int)>& done)
{
    if (jobs <= 0)
        return;

    if (helpers == 0 || jobs == 1)
    {
        for (int n = 0; n < jobs; ++n)
        {
            work (n, 0);
            if (done)
                done (n);
        }
        return;
    }

    {
        const std::lock_guard<std::mutex> hold (lock);
        if (threads.empty())
            for (int worker = 1; worker <= helpers; ++worker)
                threads.emplace_back ([this, worker] { serve (worker); });
        job = &work;
        count = jobs;
        next = 0;
        unfinished = jobs;
        ended.clear();
        batchJobSeconds = batchDoneSeconds = 0.0;
        ++batch;
    }
    wake.notify_all();

    take (0, done ? &done : nullptr);

    // Hands the ended jobs to done as they come, then waits for the last.
    std::vector<int> handed;
    for (;;)
    {
        bool last = false;
        {
            std::unique_lock<std::mutex> hold (lock);
            finished.wait (hold, [this, &done] { return unfinished == 0 || (done && ! ended.empty()); });
            // Read under the lock that also records a job's end, so once this is true the handOver
            // below finds all that is left to hand on.
            last = unfinished == 0;
            if (last)
                job = nullptr;
        }
        if (done)
            handOver (done, handed);
        if (last)
        {
            const std::lock_guard<std::mutex> hold (lock);
            jobSeconds = batchJobSeconds / jobs;
            doneSeconds = batchDoneSeconds / jobs;
            return;
        }
    }
}

void WorkerTeam::handOn (int n)
{
    const std::lock_guard<std::mutex> hold (lock);
    if (job == nullptr)
        return;
    ended.push_back (n);
    finished.notify_all();
}

bool WorkerTeam::callerTakes (int left, int unfinished, int helpers, double job, double done) noexcept
{
    if (left <= 0)
        return false;
    // With 2 helpers, 5 left, 6 unfinished, job 4 and done 0.25, 5.5 <= 8 and the caller takes
    // one; with 2 left and 3 unfinished, 4.75 > 2 and it stays free for done.
    return helpers == 0 || job + unfinished * done <= (left - 1) * job / helpers;
}

void WorkerTeam::handOver (const std::function<void (int)>& done, std::vector<int>& handed)
{
    {
        const std::lock_guard<std::mutex> hold (lock);
        // handed must come in empty: the swap then empties ended, and helpers can add to it while
        // done runs.
        handed.swap (ended);
    }
    if (handed.empty())
        return;
    const auto start = std::chrono::steady_clock::now();
    for (auto n : handed)
        done (n);
    handed.clear();
    const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
    const std::lock_guard<std::mutex> hold (lock);
    batchDoneSeconds += spent.count();
}

void WorkerTeam::take (int worker, const std::function<void (int)>* done)
{
    std::vector<int> handed;
    for (;;)
    {
        if (done != nullptr)
            handOver (*done, handed);

        const std::function<void (int, int)>* work = nullptr;
        int n = 0;
        {
            const std::lock_guard<std::mutex> hold (lock);
            if (job == nullptr || next >= count)
                return;
            if (done != nullptr && ! callerTakes (count - next, unfinished, helpers, jobSeconds, doneSeconds))
                return;
            work = job;
            n = next++;
        }

        const auto start = std::chrono::steady_clock::now();
        (*work) (n, worker);
        const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;

        const std::lock_guard<std::mutex> hold (lock);
        batchJobSeconds += spent.count();
        ended.push_back (n);
        --unfinished;
        finished.notify_all();
    }
}

void WorkerTeam::serve (int worker)
{
    juce::Thread::setCurrentThreadName ("Aiutante " + juce::String (worker));

    unsigned long long seen = 0;
    std::unique_lock<std::mutex> hold (lock);
    for (;;)
    {
        // seen keeps a helper from re-entering a batch it has left; job is null once a batch is
        // over, so a late waker waits for the next.
        wake.wait (hold, [&] { return quit || (batch != seen && job != nullptr); });
        if (quit)
            return;
        seen = batch;
        hold.unlock();
        take (worker);
        hold.lock();
    }
}

} // namespace vesk
