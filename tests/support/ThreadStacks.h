#pragma once

#include <juce_core/juce_core.h>

#include <sys/types.h>

namespace vesk::test
{

/** Writes the stack of every thread of process `pid` to the file descriptor `fd` through
    gdb ("thread apply all bt") and waits for gdb to end. Neither allocates nor takes a lock
    of this process, so a process whose other threads hang can call it on itself. False
    when gdb could not be run. */
bool writeThreadStacks (pid_t pid, int fd);

/** The same stacks as text. */
juce::String threadStacks (pid_t pid);

} // namespace vesk::test
