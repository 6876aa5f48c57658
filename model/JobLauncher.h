#pragma once

#include <juce_events/juce_events.h>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

namespace vesk
{

/** What a job knew of the session when it was launched. */
struct JobStamp
{
    juce::uint64 generation = 0;
    double sampleRate = 0.0;
};

/** A project's session generation for job threads: the project replaces its session
    only while it holds the lock, so a job that finds its launch's generation under the
    lock acts on that session until it lets go. Any thread. */
struct GenerationGate
{
    std::mutex lock;
    juce::uint64 generation = 0;
};

/** What became of the launch's session by the time the job completes: a completion that
    is not current places nothing and only reports. */
enum class JobFate
{
    current,
    otherSession,   // a new or loaded session replaced the launch's
    otherRate       // same session, moved to another sample rate
};

/** Runs background jobs on the program's one thread pool.

    Every launcher hands its work to the same juce::ThreadPool, whose number of threads is
    bounded, so however many jobs and projects there are, no other threads run jobs. The
    stamp is taken once, at the launch, and handed to the work; the completion the work
    returns is called on the message thread with the job's fate, and is dropped once the
    launcher has gone. The destructor waits until the work of its own jobs has ended.

    launch() and the destructor: message thread. running(): any thread. */
class JobLauncher
{
public:
    using Completion = std::function<void (JobFate)>;
    using Work = std::function<Completion (const JobStamp&)>;

    /** stampNow tells the session's generation and rate at the moment it is called
        (message thread). */
    explicit JobLauncher (std::function<JobStamp()> stampNow);
    ~JobLauncher();

    /** Queues work on the pool; its completion (may be empty) follows on the message thread. */
    void launch (Work work);

    /** Jobs whose work has not ended yet (queued or running). */
    int running() const;

    /** The number of threads of the shared pool. */
    static int poolThreads();

    /** The fate of a job launched with stamp, judged now. Message thread. */
    JobFate fateOf (const JobStamp& stamp) const;

private:
    struct Pool;

    std::function<JobStamp()> stampNow;
    juce::SharedResourcePointer<Pool> pool;
    std::shared_ptr<std::atomic<bool>> alive = std::make_shared<std::atomic<bool>> (true);

    mutable std::mutex lock;
    std::condition_variable ended;
    int runningJobs = 0;

    JUCE_DECLARE_NON_COPYABLE (JobLauncher)
};

} // namespace vesk
