#pragma once

#include <juce_events/juce_events.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

namespace vesk
{

/** What a job knew of the session when it was launched, and how it learns that its launcher
    is going. */
struct JobStamp
{
    juce::uint64 generation = 0;
    double sampleRate = 0.0;
    std::shared_ptr<const std::atomic<bool>> stopping {};   // set by the launcher

    /** True once the launcher's destructor has begun: long work checks it (at least every
        ~50 ms, ending any child process it waits on) and returns early. Any thread. */
    bool stopAsked() const { return stopping != nullptr && stopping->load(); }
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

    Every launcher hands its work to the same pool, whose number of threads is bounded, so
    however many jobs and projects there are, no other threads run jobs. The pool's threads
    live while any launcher does and are joined when the last one goes, never killed. The
    stamp is taken once, at the launch, and handed to the work; the completion the work
    returns is called on the message thread with the job's fate, and is dropped once the
    launcher has gone. The destructor asks its own jobs to stop (JobStamp::stopAsked) and
    waits until their work has ended.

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
    std::shared_ptr<std::atomic<bool>> stopping = std::make_shared<std::atomic<bool>> (false);

    mutable std::mutex lock;
    std::condition_variable ended;
    int runningJobs = 0;

    JUCE_DECLARE_NON_COPYABLE (JobLauncher)
};

} // namespace vesk
