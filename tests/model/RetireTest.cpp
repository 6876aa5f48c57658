// Retired objects: kept for the delay, or let go at once at the program's end, including
// those that a retired object's destructor retires in turn.

#include "model/Retire.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

#include <juce_core/juce_core.h>

#include <vector>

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
    test::runMessageLoopFor (retireDelayMs + 300);   // by design: the timers' own time
    EXPECT_EQ (destroyed, 3);
}

TEST (Retire, KeptForTheDelayThenDropped)
{
    releaseRetired();
    int destroyed = 0;
    retire (std::make_shared<Tracked> (destroyed, nullptr));
    test::runMessageLoopFor (retireDelayMs / 2);   // by design: part of the delay passes
    EXPECT_EQ (destroyed, 0);
    EXPECT_TRUE (test::runMessageLoopUntil ([&] { return destroyed == 1; }, retireDelayMs));
    EXPECT_EQ (retiredCount(), 0);
}

TEST (Retire, EachKeptItsWholeDelayByTheClockThoughItsTimerFiresEarly)
{
    // With a timer already pending, JUCE counts a new one from the timer thread's last tick,
    // so it fires up to a tick early. Objects retired at staggered times hit that.
    releaseRetired();
    constexpr int count = 12;
    std::vector<double> retiredAt (count, 0.0), destroyedAt (count, 0.0);
    for (int i = 0; i < count; ++i)
    {
        retiredAt[(size_t) i] = juce::Time::getMillisecondCounterHiRes();
        retire (std::shared_ptr<int> (new int (i), [&destroyedAt, i] (int* p)
        {
            destroyedAt[(size_t) i] = juce::Time::getMillisecondCounterHiRes();
            delete p;
        }));
        test::runMessageLoopFor (23);   // by design: retired at staggered times
    }
    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return retiredCount() == 0; }, retireDelayMs + 10000))
        << "the retired objects were never dropped";
    for (int i = 0; i < count; ++i)
        EXPECT_GE (destroyedAt[(size_t) i] - retiredAt[(size_t) i], (double) retireDelayMs) << "object " << i;
}
