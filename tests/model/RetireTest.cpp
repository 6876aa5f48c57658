// Retired objects: kept for the delay, or let go at once at the program's end, including
// those that a retired object's destructor retires in turn.

#include "model/Retire.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

using namespace vesk;

namespace
{
/** Counts its destruction; may retire a further object as it goes. */
struct Tracked
{
    Tracked (int& count, std::shared_ptr<Tracked> next) : destroyed (count), retiresOnDestruction (std::move (next)) {}

    int& destroyed;
    std::shared_ptr<Tracked> retiresOnDestruction;

    ~Tracked()
    {
        ++destroyed;
        if (retiresOnDestruction != nullptr)
            retire (std::move (retiresOnDestruction));
    }
};
} // namespace

TEST (Retire, ReleasedAtOnceAtTheEndAndTheLateTimerDoesNothing)
{
    releaseRetired();
    int destroyed = 0;
    {
        auto inner = std::make_shared<Tracked> (destroyed, nullptr);
        retire (std::make_shared<Tracked> (destroyed, std::move (inner)));
    }
    retire (std::make_shared<Tracked> (destroyed, nullptr));
    EXPECT_EQ (destroyed, 0);
    EXPECT_EQ (retiredCount(), 2);

    releaseRetired();
    EXPECT_EQ (destroyed, 3) << "the one retired by a destructor goes too";
    EXPECT_EQ (retiredCount(), 0);

    // The timers still fire later and find nothing to drop.
    test::runMessageLoopFor (retireDelayMs + 300);
    EXPECT_EQ (destroyed, 3);
}

TEST (Retire, KeptForTheDelayThenDropped)
{
    releaseRetired();
    int destroyed = 0;
    retire (std::make_shared<Tracked> (destroyed, nullptr));
    test::runMessageLoopFor (retireDelayMs / 2);
    EXPECT_EQ (destroyed, 0);
    EXPECT_TRUE (test::runMessageLoopUntil ([&] { return destroyed == 1; }, retireDelayMs));
    EXPECT_EQ (retiredCount(), 0);
}
