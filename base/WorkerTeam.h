#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace vesk
{

/** A few threads that run a batch of independent jobs beside the thread that hands it over,
    which takes jobs as well and returns once every job of the batch has run: work cut in
    pieces that would otherwise keep that thread waiting (the timeline's rows painted at a new
    scale). The threads start with the first batch that needs them, wait between batches and
    are joined when the team goes, never killed.

    run() and the destructor: one thread at a time (the owner's). The jobs run on any of the
    team's threads and the caller's; they must not throw. */
class WorkerTeam
{
public:
    /** helpers: the threads beside the caller; -1 for one fewer than the machine's cores,
        at most maxHelpers. */
    explicit WorkerTeam (int helpers = -1);
    ~WorkerTeam();

    static constexpr int maxHelpers = 7;

    /** The threads a batch runs on, the caller's included: job's worker numbers are below it. */
    int size() const noexcept { return helpers + 1; }

    /** Runs job (n, worker) once for each n from 0 to count - 1, worker being the number of the
        thread that runs it (0: the caller's); returns when all of them have run. When given,
        done (n) runs on the caller's thread for each job once it has run, in the order they
        end, before the caller takes another job: what follows a job (a row painted, then
        drawn) overlaps the jobs still running. The caller then takes jobs only while
        callerTakes says so, from what jobs and done took in the last batch. */
    void run (int count, const std::function<void (int, int)>& job, const std::function<void (int)>& done = {});

    /** From within job n of the batch in hand: has done (n) called for what the job has
        finished so far, as soon as the caller can; the job's end hands it on once more.
        Nothing when the batch runs on the caller's thread alone. */
    void handOn (int n);

    /** Whether the caller, which hands each job on to done, takes one more: only while the
        helpers would still be busy after it ran that job and handed on all still to come.
        left: jobs not yet taken; unfinished: jobs not yet ended; jobSeconds and doneSeconds:
        what a job and the handing on of one took in the last batch (none: as a helper). */
    static bool callerTakes (int left, int unfinished, int helpers, double jobSeconds, double doneSeconds) noexcept;

private:
    void serve (int worker);
    /** Runs jobs of the batch in hand until none is left to take; when given, hands those
        that ended to done before each job it takes. */
    void take (int worker, const std::function<void (int)>* done = nullptr);
    /** Hands the jobs ended or handed on so far to done, outside the lock. */
    void handOver (const std::function<void (int)>& done, std::vector<int>& handed);

    const int helpers;
    std::vector<std::thread> threads;
    std::mutex lock;
    std::condition_variable wake, finished;
    const std::function<void (int, int)>* job = nullptr;   // the batch in hand, or none
    int count = 0, next = 0, unfinished = 0;
    std::vector<int> ended;                                 // jobs run or handed on, not yet given to done
    unsigned long long batch = 0;
    double jobSeconds = 0.0, doneSeconds = 0.0;             // a job and its handing on, in the last batch
    double batchJobSeconds = 0.0, batchDoneSeconds = 0.0;   // summed over the batch in hand
    bool quit = false;
};

} // namespace vesk
