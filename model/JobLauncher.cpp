#include "model/JobLauncher.h"

#include <cmath>

namespace vesk
{

/** The pool every launcher shares; it lives while any launcher does. */
struct JobLauncher::Pool
{
    juce::ThreadPool threads { JobLauncher::poolThreads() };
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

    pool->threads.addJob ([this, flag = alive, stamp = stampNow(), work = std::move (work)]() mutable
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
