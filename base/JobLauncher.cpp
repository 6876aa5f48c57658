#include "base/JobLauncher.h"

#include <cmath>
#include <deque>
#include <thread>
#include <vector>

namespace vesk
{

/** The pool every launcher shares; it lives while any launcher does. Its threads run what
    is queued, in order, and are joined when it goes (by then every launcher has waited for
    its jobs, so nothing is queued). */
struct JobLauncher::Pool
{
    Pool()
    {
        for (int i = 0; i < JobLauncher::poolThreads(); ++i)
            threads.emplace_back ([this] { serve(); });
    }

    ~Pool()
    {
        {
            const std::lock_guard<std::mutex> guard (lock);
            quitting = true;
        }
        wake.notify_all();
        for (auto& thread : threads)
            thread.join();
    }

    void add (std::function<void()> task)
    {
        {
            const std::lock_guard<std::mutex> guard (lock);
            queue.push_back (std::move (task));
        }
        wake.notify_one();
    }

private:
    void serve()
    {
        for (;;)
        {
            std::function<void()> task;
            {
                std::unique_lock<std::mutex> guard (lock);
                wake.wait (guard, [this] { return quitting || ! queue.empty(); });
                if (queue.empty())
                    return;
                task = std::move (queue.front());
                queue.pop_front();
            }
            task();
        }
    }

    std::mutex lock;
    std::condition_variable wake;
    std::deque<std::function<void()>> queue;   // guarded by lock
    bool quitting = false;                      // guarded by lock
    std::vector<std::thread> threads;

    JUCE_DECLARE_NON_COPYABLE (Pool)
};

int JobLauncher::poolThreads()
{
    return juce::jlimit (2, 6, juce::SystemStats::getNumCpus());
}

JobLauncher::JobLauncher (std::function<JobStamp()> now) : stampNow (std::move (now))
{
    jassert (stampNow != nullptr);
}

JobLauncher::~JobLauncher()
{
    alive->store (false);
    stopping->store (true);

    std::unique_lock<std::mutex> guard (lock);
    ended.wait (guard, [this] { return runningJobs == 0; });
}

int JobLauncher::running() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return runningJobs;
}

JobFate JobLauncher::fateOf (const JobStamp& stamp) const
{
    const auto now = stampNow();
    if (now.generation != stamp.generation)
        return JobFate::otherSession;
    if (std::abs (now.sampleRate - stamp.sampleRate) > 0.5)
        return JobFate::otherRate;
    return JobFate::current;
}

void JobLauncher::launch (Work work)
{
    JUCE_ASSERT_MESSAGE_THREAD
    jassert (work != nullptr);

    {
        const std::lock_guard<std::mutex> guard (lock);
        ++runningJobs;
    }

    auto stamp = stampNow();
    stamp.stopping = stopping;

    pool->add ([this, flag = alive, stamp = std::move (stamp), work = std::move (work)]() mutable
    {
        auto completion = work (stamp);
        work = nullptr;   // release what the work captured while the launcher still waits

        juce::MessageManager::callAsync ([this, flag, stamp, completion = std::move (completion)]
        {
            if (! flag->load())
                return;
            if (completion)
                completion (fateOf (stamp));
        });

        // Last touch of the launcher from this thread: its destructor may run as soon as
        // the lock is released.
        const std::lock_guard<std::mutex> guard (lock);
        --runningJobs;
        ended.notify_all();
    });
}

} // namespace vesk
