#pragma once

#include <memory>

namespace vesk
{

/** How long a retired object is kept alive. */
constexpr int retireDelayMs = 3000;

/** Keeps one reference to an object for at least retireDelayMs, measured by the clock, and
    then drops it on the message thread, so that a reader still using it (the audio thread)
    never frees it.
    Message thread. */
void retire (std::shared_ptr<const void> object);

/** Drops every reference still held by retire at once. For the end of the program, once no
    audio thread runs: a plug-in instance must go while its module is still loaded.
    Message thread. */
void releaseRetired();

/** How many retired objects are still held. Message thread. */
int retiredCount();

} // namespace vesk
