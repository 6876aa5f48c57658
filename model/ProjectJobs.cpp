#include "model/Project.h"

#include <thread>

namespace vesk
{

juce::String Project::getJobStatus() const
{
    const juce::ScopedLock sl (jobLock);
    return jobStatus;
}

int Project::getRunningJobs() const
{
    const std::lock_guard<std::mutex> lock (jobMutex);
    return runningJobs;
}

void Project::runAsync (std::function<std::function<void()>()> work)
{
    jassert (work != nullptr);

    auto flag = alive;
    ++pendingJobs;
    sendChangeMessage();

    {
        const std::lock_guard<std::mutex> lock (jobMutex);
        ++runningJobs;
    }

    std::thread ([this, flag, work = std::move (work)]() mutable
    {
        auto completion = work();
        work = nullptr;   // release what the work captured while the project still waits

        juce::MessageManager::callAsync ([this, flag, completion = std::move (completion)]
        {
            if (! flag->load())
                return;

            --pendingJobs;
            if (completion)
                completion();
            sendChangeMessage();
        });

        // Last touch of the project from this thread: the destructor may run as soon as
        // the lock is released.
        const std::lock_guard<std::mutex> lock (jobMutex);
        --runningJobs;
        jobsDone.notify_all();
    }).detach();
}

} // namespace vesk
