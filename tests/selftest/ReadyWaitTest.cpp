// The plug-in step's polling wait: it asks again only while the answer is no, at most the
// retries it was given, answers once, and stops when its owner has gone.

#include "selftest/ReadyWait.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

TEST (ReadyWait, AsksAgainUntilReadyOrOutOfRetries)
{
    const struct { int readyAt; int retries; int asks; bool answer; } cases[] = {
        { 1, 40, 1, true },      // ready at once: no delayed call
        { 4, 40, 4, true },      // ready late: the fourth ask
        { 1000, 40, 41, false }, // never ready: the first ask and 40 retries
        { 1000, 0, 1, false },
    };
    for (auto& c : cases)
    {
        auto alive = std::make_shared<std::atomic<bool>> (true);
        int asks = 0, answers = 0;
        bool answer = ! c.answer;
        waitUntilReady ([&] { return ++asks >= c.readyAt; }, c.retries, 1, alive, [&] (bool done)
        {
            ++answers;
            answer = done;
        });
        ASSERT_TRUE (vesk::test::runMessageLoopUntil ([&] { return answers > 0; }, 30000)) << c.readyAt << " " << c.retries;
        ASSERT_TRUE (vesk::test::runPostedMessageChain());   // a second answer would come after the first
        EXPECT_EQ (asks, c.asks) << c.readyAt << " " << c.retries;
        EXPECT_EQ (answers, 1);
        EXPECT_EQ (answer, c.answer);
    }
}

TEST (ReadyWait, NothingMoreOnceItsOwnerHasGone)
{
    auto alive = std::make_shared<std::atomic<bool>> (true);
    int asks = 0, answers = 0;
    waitUntilReady ([&] { ++asks; return false; }, 40, 5, alive, [&] (bool) { ++answers; });
    alive->store (false);
    vesk::test::runMessageLoopFor (100);   // past the 40 ms of the next ask, which must not come
    EXPECT_EQ (asks, 1);
    EXPECT_EQ (answers, 0);
}
