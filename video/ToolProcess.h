#pragma once

#include <juce_core/juce_core.h>

#include <sys/types.h>

namespace vesk::video
{

/** A child process started from an argument list (never a shell), with its output read
    under a deadline and its end reported truthfully: juce::ChildProcess reads without a
    time limit and reports a child killed by a signal as a success.

    Standard input is /dev/null; standard output and error go to one pipe when captured,
    else to /dev/null. The child inherits no other descriptor. One thread uses an object at a time, except that terminate() may be
    called from another thread while readFully() waits. */
class ToolProcess
{
public:
    ToolProcess() = default;
    ~ToolProcess();

    /** Starts argv[0] (a full path) with the remaining arguments. False when it cannot be
        started. A pipeBytes above 0 asks for a pipe that large, or as large as the system
        allows an unprivileged process (/proc/sys/fs/pipe-max-size). */
    bool start (const juce::StringArray& argv, bool captureStdOut, bool captureStdErr, int pipeBytes = 0);

    /** Whether the next start puts the child in a session of its own. The scheduler shares
        the machine between sessions first: such a child keeps its share however many busy
        threads the session that started it runs. Such a child is killed when the thread that
        started it ends (and so when this program ends, however it ends). */
    void setOwnSession (bool own) noexcept { ownSession = own; }

    /** Appends the captured output to `output` until the child closes it or the deadline
        passes; false when the deadline passed first. */
    bool readAll (juce::String& output, int timeoutMs);

    /** Reads what the child has written, up to maxBytes, waiting at most timeoutMs for
        the first byte. Returns the bytes read, 0 when nothing came in time, -1 once the
        output has ended (the child closed it or nothing is captured). */
    int readSome (void* dest, int maxBytes, int timeoutMs);

    /** Reads exactly numBytes of the captured output, waiting as long as it takes, unless
        the output ends first (the child ended or was killed). Returns the bytes read. */
    size_t readFully (void* dest, size_t numBytes);

    /** Waits for the child to end for at most timeoutMs; true when it has ended. */
    bool waitForExit (int timeoutMs);

    bool isRunning();

    /** Kills the child if it still runs and reaps it. */
    void kill();

    /** Lets a child that still runs go on without this object, which forgets it: neither
        signalled nor waited for (the system reaps it once this process has ended). */
    void disown();

    /** Sends the kill signal to a child that still runs and returns at once; the child is
        reaped later by waitForExit(), kill() or the destructor. Ends a readFully() that
        another thread is waiting in. */
    void terminate();

    /** The exit status once ended: the exit code, or 128 + the signal number for a child
        killed by a signal (never 0 then); -1 while unknown. */
    int getExitCode() const noexcept { return exitCode; }

private:
    bool reap (bool block);

    pid_t pid = 0;
    bool ownSession = false;
    int readFd = -1;
    int exitCode = -1;

    JUCE_DECLARE_NON_COPYABLE (ToolProcess)
};

} // namespace vesk::video
