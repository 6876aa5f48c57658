// The job window on the test display: its worker on a thread of its own and its outcome on
// the message thread, and a cancel and a deletion that both wait for the worker to end by
// itself.

#include "support/MessageLoop.h"
#include "ui/dialogs/JobWindow.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

using namespace vesk;
using namespace vesk::test;

namespace
{
/** A worker that needs time to finish after a cancel (closing its files): it says so on
    the window's status line and goes on until the test lets it end. */
struct SlowWork
{
    std::atomic<bool> started { false }, mayEnd { false }, finished { false };
    std::atomic<bool> workerOnMessageThread { true };
    int closingMs = 0;
    int outcome = -1;   // 1: the outcome came after the worker had ended
    bool outcomeOnMessageThread = false;

    std::unique_ptr<JobWindow<int, bool>> window()
    {
        return std::make_unique<JobWindow<int, bool>> (
            "prova", 7,
            [this] (const int& request, JobWindowBase& job) {
                workerOnMessageThread = juce::MessageManager::getInstance()->isThisTheMessageThread();
                started = true;
                while (job.keepGoing())
                    juce::Thread::sleep (5);
                job.setStatusMessage ("chiusura dei file");
                // Bounded, so that a window that blocks on its worker fails instead of hanging.
                const auto giveUpAt = juce::Time::getMillisecondCounter() + 30000;
                while (! mayEnd && juce::Time::getMillisecondCounter() < giveUpAt)
                    juce::Thread::sleep (5);
                juce::Thread::sleep (closingMs);   // time the window must wait out, by design
                finished = true;
                return request == 7;
            },
            [this] (bool requestSeen) {
                outcomeOnMessageThread = juce::MessageManager::getInstance()->isThisTheMessageThread();
                outcome = requestSeen && finished.load() ? 1 : 0;
            });
    }
};

} // namespace

TEST (JobWindow, CancelAndDeletionWaitForTheWorker)
{
    SlowWork work;
    const auto job = work.window();
    job->launch();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return work.started.load(); }, 30000));
    EXPECT_FALSE (work.workerOnMessageThread.load());
    job->pressCancel();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return job->cancelPressed(); }, 30000));

    // The window has shown the worker's last status line since the cancel: it is still
    // there, and nothing was handed on.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return job->getAlertWindow()->getDescription().endsWith ("chiusura dei file"); }, 30000))
        << "the window never showed the worker's closing status";
    EXPECT_TRUE (job->getAlertWindow()->isCurrentlyModal (false));
    EXPECT_EQ (work.outcome, -1);

    work.mayEnd = true;
    ASSERT_TRUE (runMessageLoopUntil ([&] { return work.outcome != -1; }, 30000)) << "the outcome never came";
    EXPECT_EQ (work.outcome, 1);
    EXPECT_TRUE (work.outcomeOnMessageThread);
    EXPECT_FALSE (job->getAlertWindow()->isCurrentlyModal (false));

    SlowWork other;
    other.mayEnd = true;
    other.closingMs = 1200;
    auto otherJob = other.window();
    otherJob->launch();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return other.started.load(); }, 30000));
    otherJob.reset();
    EXPECT_TRUE (other.finished.load());
}
