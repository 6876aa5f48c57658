#include "support/ChildProcesses.h"
#include "video/ToolProcess.h"

#include <gtest/gtest.h>

#include <thread>
#include <utility>

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

using vesk::video::ToolProcess;

TEST (ToolProcess, CapturesOutputAndExitCode)
{
    struct Case { const char* script; bool captureErr; const char* output; int code; };
    const Case cases[] = {
        { "echo uno; echo due >&2; exit 3", true, "uno\ndue\n", 3 },
        { "echo uno; echo due >&2; exit 0", false, "uno\n", 0 },
        { "kill -9 $$", true, "", 128 + 9 },   // a crash is never a success
        { "read x; echo \"[$x]\"", true, "[]\n", 0 },   // standard input is empty, not the terminal
    };
    for (auto& c : cases)
    {
        ToolProcess p;
        ASSERT_TRUE (p.start ({ "/bin/sh", "-c", c.script }, true, c.captureErr)) << c.script;
        juce::String out;
        EXPECT_TRUE (p.readAll (out, 10000)) << c.script;
        EXPECT_TRUE (p.waitForExit (10000)) << c.script;
        EXPECT_EQ (out, c.output) << c.script;
        EXPECT_EQ (p.getExitCode(), c.code) << c.script;
    }
}

TEST (ToolProcess, HangingChildIsStoppedAtTheDeadline)
{
    ToolProcess p;
    ASSERT_TRUE (p.start ({ "/bin/sh", "-c", "echo partial; exec sleep 60" }, true, true));
    juce::String out;
    EXPECT_FALSE (p.readAll (out, 300)) << "the output never closes";
    EXPECT_EQ (out, "partial\n") << "what came before the deadline is kept";
    EXPECT_FALSE (p.waitForExit (50));
    EXPECT_TRUE (p.isRunning());
    p.kill();
    EXPECT_FALSE (p.isRunning());
    EXPECT_EQ (p.getExitCode(), 128 + 9);
}

TEST (ToolProcess, NothingToStart)
{
    ToolProcess p;
    EXPECT_FALSE (p.start ({ "/nonexistent/ffprobe", "-version" }, true, true));
    EXPECT_FALSE (p.start ({}, true, true));
    EXPECT_FALSE (p.isRunning());
    EXPECT_EQ (p.getExitCode(), -1);
}

TEST (ToolProcess, ReadsWholeBlocksAndStopsWhenKilledFromAnotherThread)
{
    // 3 MiB through a pipe enlarged beyond its default, read back in blocks of 1 MiB.
    ToolProcess p;
    ASSERT_TRUE (p.start ({ "/bin/sh", "-c", "head -c 3145728 /dev/zero; exec sleep 60" }, true, false, 16 * 1024 * 1024));
    std::vector<char> block (1024 * 1024, 'x');
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (p.readFully (block.data(), block.size()), block.size()) << i;
    EXPECT_EQ (std::count (block.begin(), block.end(), 0), (long) block.size());

    // The writer now sleeps with its output open: a read waits until another thread kills it.
    std::thread killer ([&p] { juce::Thread::sleep (200); p.terminate(); });
    const auto start = juce::Time::getMillisecondCounterHiRes();
    EXPECT_EQ (p.readFully (block.data(), block.size()), 0u);
    const auto waited = juce::Time::getMillisecondCounterHiRes() - start;
    killer.join();

    EXPECT_GE (waited, 150.0);
    EXPECT_LT (waited, 20000.0);
    EXPECT_TRUE (p.waitForExit (2000));
    EXPECT_EQ (p.getExitCode(), 128 + 9);
}

TEST (ToolProcess, ReadSomeWaitsOnlyAsLongAsItIsTold)
{
    ToolProcess p;
    ASSERT_TRUE (p.start ({ "/bin/sh", "-c", "sleep 0.5; echo uno; sleep 0.2; echo due" }, true, true));
    char buffer[64];
    const auto before = juce::Time::getMillisecondCounterHiRes();
    EXPECT_EQ (p.readSome (buffer, (int) sizeof (buffer), 100), 0) << "nothing yet";
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - before, 400.0);

    juce::String out;
    int n = 0;
    while ((n = p.readSome (buffer, 3, 100)) >= 0)
        out += juce::String::fromUTF8 (buffer, n);
    EXPECT_EQ (out, "uno\ndue\n") << "small reads lose nothing";
    EXPECT_EQ (p.readSome (buffer, (int) sizeof (buffer), 100), -1) << "the end stays the end";
    EXPECT_TRUE (p.waitForExit (5000));
    EXPECT_EQ (p.getExitCode(), 0);
}

namespace
{
// An ffmpeg that decodes in real time and keeps running until it is killed.
juce::StringArray playingDecoder()
{
    return { "/usr/bin/ffmpeg", "-nostdin", "-hide_banner", "-re", "-f", "lavfi", "-i", "sine=frequency=440:duration=60",
             "-f", "s16le", "-" };
}

// The descriptors a process holds, as "number=target", in order.
juce::StringArray openDescriptors (int pid)
{
    juce::StringArray names;
    for (const auto& entry : juce::RangedDirectoryIterator (juce::File ("/proc/" + juce::String (pid) + "/fd"), false, "*",
                                                            juce::File::findFilesAndDirectories))
        names.add (entry.getFile().getFileName() + "=" + entry.getFile().getLinkedTarget().getFullPathName());
    names.sortNatural();
    return names;
}

juce::String descriptorNumbers (const juce::StringArray& descriptors)
{
    juce::StringArray numbers;
    for (auto& d : descriptors)
        numbers.add (d.upToFirstOccurrenceOf ("=", false, false));
    return numbers.joinIntoString (" ");
}

// True when the read end reports its end (every writer gone) within timeoutMs.
bool endsWithin (int fd, int timeoutMs)
{
    pollfd p { fd, POLLIN, 0 };
    if (::poll (&p, 1, timeoutMs) <= 0)
        return false;
    char c;
    return ::read (fd, &c, 1) == 0;
}
} // namespace

TEST (ToolProcess, ChildrenInheritOnlyTheStandardDescriptors)
{
    // Descriptors left inheritable elsewhere in the program: a pipe such as juce::ChildProcess
    // holds while it starts its child, and a file stream.
    int fds[2] = { -1, -1 };
    ASSERT_EQ (::pipe (fds), 0);
    juce::TemporaryFile temp;
    ASSERT_TRUE (temp.getFile().replaceWithText ("x"));
    juce::FileInputStream stream (temp.getFile());
    ASSERT_TRUE (stream.openedOk());
    const auto pipeName = juce::File ("/proc/self/fd/" + juce::String (fds[0])).getLinkedTarget().getFullPathName();

    // A child that opens nothing of its own once started holds 0, 1 and 2 only, also one
    // started in a session of its own.
    for (const auto [capture, ownSession] : { std::pair (true, false), std::pair (false, false), std::pair (true, true) })
    {
        ToolProcess sleeper;
        sleeper.setOwnSession (ownSession);
        ASSERT_TRUE (sleeper.start ({ "/bin/sleep", "60" }, capture, capture));
        std::vector<int> pids;
        for (int i = 0; i < 3000 && (pids = vesk::test::childProcesses ("sleep")).empty(); ++i)
            juce::Thread::sleep (10);   // a child of its own session runs the program a moment later
        ASSERT_EQ (pids.size(), 1u) << capture;
        juce::String numbers;
        for (int i = 0; i < 200 && (numbers = descriptorNumbers (openDescriptors (pids[0]))) != "0 1 2"; ++i)
            juce::Thread::sleep (10);   // the loader's own files close as it starts
        EXPECT_EQ (numbers, "0 1 2") << capture << ownSession << ": " << openDescriptors (pids[0]).joinIntoString (" ");
    }

    // A decoder that plays on holds neither, and the other pipe ends when its writer closes.
    ToolProcess decoder;
    ASSERT_TRUE (decoder.start (playingDecoder(), true, false));
    const auto pids = vesk::test::childProcesses ("ffmpeg");
    ASSERT_EQ (pids.size(), 1u);
    // The spawn returns once the child has run ffmpeg: what it holds now is what it got.
    const auto held = openDescriptors (pids[0]).joinIntoString (" ");
    EXPECT_FALSE (held.contains (pipeName)) << held;
    EXPECT_FALSE (held.contains (temp.getFile().getFullPathName())) << held;
    EXPECT_TRUE (decoder.isRunning());

    ::close (fds[1]);
    EXPECT_TRUE (endsWithin (fds[0], 1000)) << "the decoder holds the other pipe's write end";
    ::close (fds[0]);
}

TEST (ToolProcess, AChildOfItsOwnSessionEndsWithTheThreadThatStartedIt)
{
    // Left running by its owner (as a program that is interrupted leaves it), it is in a
    // session of its own and still ends when the thread that started it ends.
    int pid = 0;
    pid_t session = 0;
    std::thread starter ([&pid, &session]
    {
        ToolProcess sleeper;
        sleeper.setOwnSession (true);
        if (! sleeper.start ({ "/bin/sleep", "60" }, false, false))
            return;
        for (int i = 0; i < 3000 && pid == 0; ++i)
        {
            if (const auto pids = vesk::test::childProcesses ("sleep"); ! pids.empty())
                pid = pids[0];
            else
                juce::Thread::sleep (10);
        }
        session = ::getsid (pid);
        sleeper.disown();
    });
    starter.join();
    ASSERT_NE (pid, 0) << "the child never ran";

    EXPECT_EQ (session, pid) << "not a session of its own";
    int status = 0;
    ASSERT_EQ (::waitpid (pid, &status, 0), pid);
    EXPECT_TRUE (WIFSIGNALED (status) && WTERMSIG (status) == SIGKILL) << "it ran on after its starter ended";
}
