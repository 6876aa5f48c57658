// Copies of media files from what a session may name: a regular file, a FIFO, a link to
// /dev/zero, a folder, nothing; each copy must end (a FIFO never answers its open, /dev/zero
// never ends) and what fails leaves no file, not even a hidden temporary one.

#include "media/MediaPaths.h"
#include "support/FileSizeLimit.h"
#include "support/MediaFiles.h"
#include "support/TestFifo.h"

#include <gtest/gtest.h>

#include <future>
#include <memory>

#include <unistd.h>

using namespace vesk;
using namespace vesk::test;

namespace
{
/** Runs work on its own thread; true when it ended within the time. When it did not, the
    FIFO is released and a file size limit stops a copy that would never end, so that the
    test can fail instead of hanging. */
bool endsWithin (int milliseconds, const std::function<bool()>& work, bool& result, TestFifo* fifo)
{
    auto done = std::async (std::launch::async, work);
    if (done.wait_for (std::chrono::milliseconds (milliseconds)) == std::future_status::ready)
    {
        result = done.get();
        return true;
    }
    if (fifo != nullptr)
        fifo->release();
    const FileSizeLimit stop (1 << 20);
    result = done.get();
    return false;
}

juce::MemoryBlock pattern (size_t bytes)
{
    juce::MemoryBlock data (bytes);
    for (size_t i = 0; i < bytes; ++i)
        static_cast<char*> (data.getData())[i] = (char) (i * 7 + i / 251);
    return data;
}
} // namespace

TEST (MediaPaths, CopiesOpenOnlyRegularFilesAndEnd)
{
    const auto folder = scratchFolder();
    const auto data = pattern (3 * 1024 * 1024 + 17);
    const auto regular = folder.getChildFile ("Ripresa.wav");
    ASSERT_TRUE (regular.replaceWithData (data.getData(), data.getSize()));
    const auto zero = folder.getChildFile ("zero.wav");
    ASSERT_EQ (::symlink ("/dev/zero", zero.getFullPathName().toRawUTF8()), 0);
    const auto inner = folder.getChildFile ("cartella.wav");
    ASSERT_TRUE (inner.createDirectory());

    struct Case
    {
        const char* name;
        juce::File source;
        bool fifo;
        bool copied;
    };
    const Case cases[] = {
        { "a regular file", regular, false, true },
        { "a FIFO", folder.getChildFile ("fifo.wav"), true, false },
        { "a link to /dev/zero", zero, false, false },
        { "a folder", inner, false, false },
        { "nothing", folder.getChildFile ("manca.wav"), false, false },
    };

    for (const bool replacing : { false, true })
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (c.name) + (replacing ? ", over an earlier copy" : ""));
            std::unique_ptr<TestFifo> fifo;
            if (c.fifo)
                fifo = std::make_unique<TestFifo> (c.source);

            const auto into = folder.getChildFile (replacing ? "sostituita" : "nuova");
            ASSERT_TRUE (into.createDirectory());
            const auto target = into.getChildFile ("copia.wav");
            if (replacing)
                ASSERT_TRUE (target.replaceWithText ("earlier"));

            bool copied = false;
            EXPECT_TRUE (endsWithin (5000, [&] {
                return replacing ? replaceWithCopy (c.source, target) : copyMediaFile (c.source, target);
            }, copied, fifo.get())) << "the copy never ended";
            EXPECT_EQ (copied, c.copied);

            juce::MemoryBlock now;
            if (c.copied)
                EXPECT_TRUE (target.loadFileAsData (now) && now == data);
            else if (replacing)
                EXPECT_EQ (target.loadFileAsString(), "earlier");
            else
                EXPECT_FALSE (target.exists());
            EXPECT_EQ (into.getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, "*"),
                       c.copied || replacing ? 1 : 0);
            EXPECT_EQ (into.findChildFiles (juce::File::findFilesAndDirectories, false, ".*").size(), 0)
                << "a hidden temporary was left";
            ASSERT_TRUE (into.deleteRecursively());
        }
}

// A copy cut short by the disk, and one asked to stop, leave nothing behind.
TEST (MediaPaths, ACopyThatFailsPartWayLeavesNothing)
{
    const auto folder = scratchFolder();
    const auto data = pattern (4 * 1024 * 1024);
    const auto source = folder.getChildFile ("Lunga.wav");
    ASSERT_TRUE (source.replaceWithData (data.getData(), data.getSize()));

    {
        const FileSizeLimit limit (1024 * 1024);
        ASSERT_TRUE (limit.active);
        EXPECT_FALSE (copyMediaFile (source, folder.getChildFile ("piena.wav")));
    }
    EXPECT_FALSE (folder.getChildFile ("piena.wav").exists());

    int pieces = 0;
    EXPECT_FALSE (copyMediaFile (source, folder.getChildFile ("fermata.wav"), [&] { return ++pieces < 2; }));
    EXPECT_EQ (pieces, 2);
    EXPECT_FALSE (folder.getChildFile ("fermata.wav").exists());
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1);
}
