#pragma once

#include <memory>

namespace vesk
{

/** How long a retired object is kept alive. */
constexpr int retireDelayMs = 3000;

/** Keeps one reference to an object for retireDelayMs and then drops it on the message
    thread, so that a reader still using it (the audio thread) never frees it.
    Message thread. */
void retire (std::shared_ptr<const void> object);

} // namespace vesk
