/*
 * Captures the stacks of a process by running gdb on it as a child and waiting for it.
 * writeThreadStacks keeps its data on the stack and sends gdb's output straight to a descriptor.
 * threadStacks passes it a temporary file and reads that back as text, which does allocate.
 */
#include "support/ThreadStacks.h"

#include <cerrno>
#include <cstdio>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vesk::test
{

bool writeThreadStacks (pid_t pid, int fd)
{
    // Built before vfork, because the child borrows this process's memory until execvp or _exit.
    char pidText[16];
    std::snprintf (pidText, sizeof (pidText), "%d", (int) pid);
    char* const arguments[] = { const_cast<char*> ("gdb"), const_cast<char*> ("-nx"), const_cast<char*> ("-batch"),
                                const_cast<char*> ("-p"), pidText, const_cast<char*> ("-ex"),
                                const_cast<char*> ("thread apply all bt"), nullptr };

    // Where Yama allows tracing only one's descendants, gdb may still trace its parent.
    if (pid == getpid())
        prctl (PR_SET_PTRACER, PR_SET_PTRACER_ANY, 0, 0, 0);

    // vfork runs no fork handlers, which could wait for a lock that a hung thread holds.
    const pid_t gdb = vfork();
    if (gdb == 0)
    {
        dup2 (fd, STDOUT_FILENO);
        dup2 (fd, STDERR_FILENO);
        execvp ("gdb", arguments);
        _exit (127);
    }
    if (gdb < 0)
        return false;

    int status = 0;
    while (waitpid (gdb, &status, 0) < 0 && errno == EINTR)
    {
    }
    // 127 is the child's own code for a failed execvp; other exit codes count as gdb having run.
    return WIFEXITED (status) && WEXITSTATUS (status) != 127;
}

juce::String threadStacks (pid_t pid)
{
    auto* file = std::tmpfile();
    if (file == nullptr)
        return "(no stacks: no temporary file)";
    const bool ran = writeThreadStacks (pid, fileno (file));
    // The child's duplicated descriptors share this file's offset, which its output left at the
    // end.
    std::rewind (file);
    juce::MemoryOutputStream text;
    char block[4096];
    for (size_t n; (n = std::fread (block, 1, sizeof (block), file)) > 0;)
        text.write (block, n);
    std::fclose (file);
    return ran ? text.toString() : "(no stacks: gdb could not be run)\n" + text.toString();
}

} // namespace vesk::test
