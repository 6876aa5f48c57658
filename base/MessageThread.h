#pragma once

#include <functional>

namespace vesk
{

/** Runs work on the message thread and waits until it is done: at once when called on
    the message thread (or when there is no message manager), else posted and waited for.
    While it waits, keepWaiting (may be empty) is asked every 50 ms; when it answers false
    before the work has begun, the work is dropped and the call returns false. Dropped work
    never runs, so the work may refer to the caller's data. True when the work ran. Never
    the audio thread. */
bool runOnMessageThread (std::function<void()> work, const std::function<bool()>& keepWaiting = {});

} // namespace vesk
