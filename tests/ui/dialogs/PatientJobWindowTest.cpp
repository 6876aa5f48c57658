// The frame of the job windows on the test display: a cancel and a deletion both wait for
// the worker to end by itself.

#include "support/MessageLoop.h"
#include "ui/dialogs/PatientJobWindow.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

using namespace vesk;
using namespace vesk::test;

// A worker that needs time to finish after a cancel: the window waits for it, and so does
// deleting the window.
TEST (PatientJobWindow, CancelAndDeletionWaitForTheWorker)
{
    struct SlowWorker : PatientJobWindow
    {
        explicit SlowWorker (std::atomic<bool>& flag) : PatientJobWindow ("prova"), finished (flag) {}
        ~SlowWorker() override { waitForWorker(); }
        void run() override
        {
            started = true;
            while (! threadShouldExit())
                juce::Thread::sleep (5);
            juce::Thread::sleep (1200);   // closing its files
            finished = true;
        }
        void threadComplete (bool) override { completedAfterFinish = finished.load() ? 1 : 0; }

        std::atomic<bool> started { false };
        std::atomic<bool>& finished;
        int completedAfterFinish = -1;
    };

    std::atomic<bool> finished { false };
    SlowWorker job (finished);
    job.launch();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return job.started.load(); }, 5000));
    job.pressCancel();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return job.cancelPressed(); }, 2000));
    runMessageLoopFor (600);
    EXPECT_TRUE (job.getAlertWindow()->isCurrentlyModal (false));
    EXPECT_EQ (job.completedAfterFinish, -1);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return job.completedAfterFinish != -1; }, 10000));
    EXPECT_EQ (job.completedAfterFinish, 1);
    EXPECT_FALSE (job.getAlertWindow()->isCurrentlyModal (false));

    std::atomic<bool> otherFinished { false };
    auto other = std::make_unique<SlowWorker> (otherFinished);
    other->launch();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return other->started.load(); }, 5000));
    other.reset();
    EXPECT_TRUE (otherFinished.load());
}
