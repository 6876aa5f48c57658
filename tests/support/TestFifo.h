#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vesk::test
{

/** A FIFO made for a test. Opening it for reading waits until a writer comes; so that a
    test of code that must never open it fails instead of hanging, release() (also run by
    the destructor) frees any reader stuck in open() with an end of file and removes the
    FIFO, so that no later open() waits either. */
struct TestFifo
{
    explicit TestFifo (const juce::File& where) : file (where)
    {
        file.getParentDirectory().createDirectory();
        made = ::mkfifo (file.getFullPathName().toRawUTF8(), 0600) == 0;
    }

    ~TestFifo() { release(); }

    void release()
    {
        if (! made)
            return;
        made = false;

        // On Linux opening a FIFO for reading and writing never waits; it counts as the
        // writer a stuck reader waits for, which then reads an end of file.
        const auto fd = ::open (file.getFullPathName().toRawUTF8(), O_RDWR | O_NONBLOCK);
        ::unlink (file.getFullPathName().toRawUTF8());
        if (fd >= 0)
            ::close (fd);
    }

    /** Runs work on a thread of its own and gives it up to timeoutMs to end (two minutes
        unless told: a busy machine may take seconds for what takes milliseconds here); then
        releases the FIFO (which frees work if it waits in open()) and joins the thread. True
        when work ended by itself, before the release: a read that waits on the FIFO fails the
        test instead of hanging it. */
    bool endsWithoutWaitingOnIt (const std::function<void()>& work, int timeoutMs = 120000)
    {
        std::atomic<bool> done { false };
        std::thread running ([&] { work(); done = true; });
        for (int waited = 0; waited < timeoutMs && ! done; waited += 10)
            std::this_thread::sleep_for (std::chrono::milliseconds (10));
        const bool ended = done.load();
        release();
        running.join();
        return ended;
    }

    /** True while the path is still a FIFO (it was not replaced or written over). */
    bool stillAFifo() const
    {
        struct stat info;
        return ::lstat (file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISFIFO (info.st_mode);
    }

    juce::File file;
    bool made = false;
};

} // namespace vesk::test
