#pragma once

#include <functional>

namespace vesk::test
{

/** Runs the message loop until condition() is true or timeoutMs have passed;
    returns whether the condition was met. Call from the test's (message) thread. */
bool runMessageLoopUntil (const std::function<bool()>& condition, int timeoutMs);

/** Runs the message loop until every message posted before the call has been handled
    (the queue keeps its order); false if that took longer than timeoutMs. */
bool runPostedMessages (int timeoutMs = 10000);

/** runPostedMessages for the given rounds: what was posted before the call, then what that
    posted in turn (a click, then the callback it posts). */
bool runPostedMessageChain (int rounds = 2, int timeoutMs = 10000);

/** Runs the message loop for the given time, dispatching everything that arrives. */
void runMessageLoopFor (int milliseconds);

} // namespace vesk::test
