#include "video/ToolProcess.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

extern char** environ;

namespace vesk::video
{

namespace
{
// Pipes are 64 KiB by default; a larger one lets the child write whole frames ahead.
// Unprivileged processes may go up to the system's limit only.
void enlargePipe (int fd, int bytes)
{
    if (::fcntl (fd, F_SETPIPE_SZ, bytes) >= 0)
        return;

    const auto limit = juce::File ("/proc/sys/fs/pipe-max-size").loadFileAsString().trim().getIntValue();
    if (limit > 0 && limit < bytes)
        ::fcntl (fd, F_SETPIPE_SZ, limit);
}

// A child in a session of its own hears nothing from the terminal that ends this program
// (an interrupt goes to the terminal's session), so the kernel ends it instead when the
// thread that started it ends, this program's end included. Between fork and exec the
// child makes system calls only. Returns 0, or the error of the fork.
int spawnInOwnSession (pid_t& pid, char* const* argv, int out, int err)
{
    const auto parent = ::getpid();
    pid = ::fork();
    if (pid < 0)
    {
        pid = 0;
        return errno;
    }
    if (pid > 0)
        return 0;

    ::setsid();
    ::prctl (PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent)
        ::_exit (127);   // the program ended before the child could be tied to it

    sigset_t none;
    sigemptyset (&none);
    ::sigprocmask (SIG_SETMASK, &none, nullptr);

    const int nothing = ::open ("/dev/null", O_RDWR);
    if (nothing < 0 || ::dup2 (nothing, 0) < 0 || ::dup2 (out >= 0 ? out : nothing, 1) < 0
        || ::dup2 (err >= 0 ? err : nothing, 2) < 0)
        ::_exit (127);
    ::close_range (3, ~0U, 0);
    ::execve (argv[0], argv, environ);
    ::_exit (127);
}

// Starts argv with standard input from /dev/null, output and error to `out` and `err`
// (or /dev/null when -1). Returns 0, or posix_spawn's error.
int spawn (pid_t& pid, char* const* argv, int out, int err)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_addopen (&actions, 0, "/dev/null", O_RDONLY, 0);

    if (out >= 0)
        posix_spawn_file_actions_adddup2 (&actions, out, 1);
    else
        posix_spawn_file_actions_addopen (&actions, 1, "/dev/null", O_WRONLY, 0);

    if (err >= 0)
        posix_spawn_file_actions_adddup2 (&actions, err, 2);
    else
        posix_spawn_file_actions_addopen (&actions, 2, "/dev/null", O_WRONLY, 0);

    // The child gets 0, 1 and 2 only: a descriptor another part of the program left
    // inheritable (another child's pipe, a file stream) would otherwise stay open as
    // long as this child runs, and a reader waiting for that pipe's end would wait too.
    posix_spawn_file_actions_addclosefrom_np (&actions, 3);

    const auto result = ::posix_spawn (&pid, argv[0], &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy (&actions);
    return result;
}
} // namespace

ToolProcess::~ToolProcess()
{
    kill();
    if (readFd >= 0)
        ::close (readFd);
}

bool ToolProcess::start (const juce::StringArray& argv, bool captureStdOut, bool captureStdErr, int pipeBytes)
{
    if (argv.isEmpty() || pid != 0)
        return false;

    int fds[2] = { -1, -1 };
    const bool capture = captureStdOut || captureStdErr;
    if (capture && ::pipe2 (fds, O_CLOEXEC) != 0)
        return false;
    if (capture && pipeBytes > 0)
        enlargePipe (fds[0], pipeBytes);

    std::vector<std::string> storage;
    for (auto& a : argv)
        storage.push_back (a.toStdString());
    std::vector<char*> args;
    for (auto& s : storage)
        args.push_back (s.data());
    args.push_back (nullptr);

    const auto result = ownSession
                            ? spawnInOwnSession (pid, args.data(), captureStdOut ? fds[1] : -1, captureStdErr ? fds[1] : -1)
                            : spawn (pid, args.data(), captureStdOut ? fds[1] : -1, captureStdErr ? fds[1] : -1);

    if (capture)
        ::close (fds[1]);

    if (result != 0)
    {
        pid = 0;
        if (capture)
            ::close (fds[0]);
        return false;
    }

    readFd = capture ? fds[0] : -1;
    return true;
}

bool ToolProcess::readAll (juce::String& output, int timeoutMs)
{
    if (readFd < 0)
        return true;

    const auto deadline = juce::Time::getMillisecondCounterHiRes() + timeoutMs;
    juce::MemoryOutputStream bytes;
    char buffer[8192];
    bool finished = false;

    while (! finished)
    {
        const auto left = deadline - juce::Time::getMillisecondCounterHiRes();
        if (left <= 0)
            break;

        pollfd p { readFd, POLLIN, 0 };
        const int ready = ::poll (&p, 1, (int) std::min (left, 1000.0));
        if (ready < 0 && errno != EINTR)
            finished = true;
        if (ready <= 0)
            continue;

        const auto n = ::read (readFd, buffer, sizeof (buffer));
        if (n > 0)
            bytes.write (buffer, (size_t) n);
        else if (n == 0 || errno != EINTR)
            finished = true;
    }

    output += bytes.toString();
    if (finished)
    {
        ::close (readFd);
        readFd = -1;
    }
    return finished;
}

int ToolProcess::readSome (void* dest, int maxBytes, int timeoutMs)
{
    if (readFd < 0)
        return -1;
    if (maxBytes <= 0)
        return 0;

    pollfd p { readFd, POLLIN, 0 };
    const int ready = ::poll (&p, 1, juce::jmax (0, timeoutMs));
    if (ready == 0 || (ready < 0 && errno == EINTR))
        return 0;

    const auto n = ready > 0 ? ::read (readFd, dest, (size_t) maxBytes) : -1;
    if (n > 0)
        return (int) n;
    if (n < 0 && errno == EINTR)
        return 0;

    ::close (readFd);
    readFd = -1;
    return -1;
}

size_t ToolProcess::readFully (void* dest, size_t numBytes)
{
    auto* bytes = static_cast<char*> (dest);
    size_t done = 0;

    while (readFd >= 0 && done < numBytes)
    {
        const auto n = ::read (readFd, bytes + done, numBytes - done);
        if (n > 0)
            done += (size_t) n;
        else if (n == 0 || errno != EINTR)
            break;
    }
    return done;
}

bool ToolProcess::reap (bool block)
{
    if (pid == 0)
        return true;

    int status = 0;
    const auto r = ::waitpid (pid, &status, block ? 0 : WNOHANG);
    if (r == 0)
        return false;

    if (r == pid)
    {
        if (WIFEXITED (status))
            exitCode = WEXITSTATUS (status);
        else if (WIFSIGNALED (status))
            exitCode = 128 + WTERMSIG (status);
        else
            return false;   // stopped or continued: still there
    }
    pid = 0;
    return true;
}

bool ToolProcess::waitForExit (int timeoutMs)
{
    const auto deadline = juce::Time::getMillisecondCounterHiRes() + timeoutMs;
    while (! reap (false))
    {
        if (juce::Time::getMillisecondCounterHiRes() >= deadline)
            return false;
        juce::Thread::sleep (5);
    }
    return true;
}

bool ToolProcess::isRunning()
{
    return ! reap (false);
}

void ToolProcess::kill()
{
    // Only a child that has not been reaped is signalled: a reaped id may be reused.
    if (pid != 0 && ! reap (false))
    {
        ::kill (pid, SIGKILL);
        reap (true);
    }
}

void ToolProcess::disown()
{
    if (pid != 0 && ! reap (false))
        pid = 0;
}

void ToolProcess::terminate()
{
    if (pid != 0 && ! reap (false))
        ::kill (pid, SIGKILL);
}

} // namespace vesk::video
