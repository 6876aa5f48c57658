// The media job windows on the test display: the collect job copying real files (a
// destination that cannot be written, a disk that fills half-way, a cancel between files
// and inside one large file's copy) and the video export's window with a cancel during its
// mix.

#include "model/TrackRole.h"
#include "ui/media/CollectJob.h"
#include "ui/media/VideoExportJob.h"

#include "support/FileSizeLimit.h"
#include "support/MediaFiles.h"
#include "support/MessageLoop.h"
#include "support/RenderFixtures.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace vesk;
using namespace vesk::test;

namespace
{
/** What onDone got, and on which thread. */
struct Completion
{
    int calls = 0;
    bool onMessageThread = false;
    std::vector<CollectItem> items;
    juce::String text;
};

std::unique_ptr<CollectJob> collectJob (std::vector<CollectItem> items, Completion& done)
{
    return makeCollectJob (std::move (items), [&done] (std::vector<CollectItem> got, const juce::String& error) {
        ++done.calls;
        done.onMessageThread = juce::MessageManager::getInstance()->isThisTheMessageThread();
        done.items = std::move (got);
        done.text = error;
    });
}

juce::File fileOf (const juce::File& folder, const juce::String& name, size_t bytes)
{
    juce::MemoryBlock data (bytes);
    for (size_t i = 0; i < bytes; ++i)
        data[i] = (char) (i * 7 + name.hashCode());
    const auto file = folder.getChildFile (name);
    EXPECT_TRUE (file.replaceWithData (data.getData(), data.getSize()));
    return file;
}

bool sameBytes (const juce::File& a, const juce::File& b)
{
    juce::MemoryBlock x, y;
    return a.loadFileAsData (x) && b.loadFileAsData (y) && x == y;
}
} // namespace

// The third copy fails: the first two stay, no partial third, an empty list and the name.
TEST (CollectJob, TheFirstFailureEndsTheJobAndLeavesNoPartialFile)
{
    QUILLORY_REQUIRE_DISPLAY()
    struct Case { const char* name; bool folderIsAFile; size_t thirdBytes; };
    const Case cases[] = {
        { "third destination cannot be written", true, 1000 },
        { "disk full half-way through the third", false, 3 * 1024 * 1024 },
    };
    for (const auto& c : cases)
    {
        const auto sources = scratchFolder(), media = scratchFolder();
        const auto a = fileOf (sources, "a.wav", 1000), b = fileOf (sources, "b.wav", 2000), third = fileOf (sources, "c.wav", c.thirdBytes);
        const auto blocked = media.getChildFile ("bloccata");
        if (c.folderIsAFile)
            ASSERT_TRUE (blocked.replaceWithText ("a file where the folder should be"));
        else
            ASSERT_TRUE (blocked.createDirectory());
        const auto thirdTarget = blocked.getChildFile ("c.wav");
        if (! c.folderIsAFile)
            ASSERT_TRUE (thirdTarget.replaceWithText ("earlier copy"));

        std::vector<CollectItem> items { { nullptr, nullptr, a, media.getChildFile ("a.wav") },
                                              { nullptr, nullptr, b, media.getChildFile ("b.wav") },
                                              { nullptr, nullptr, third, thirdTarget } };
        Completion done;
        auto job = collectJob (items, done);
        {
            const FileSizeLimit limit (c.folderIsAFile ? RLIM_INFINITY : 1024 * 1024);
            job->launch();
            ASSERT_TRUE (runMessageLoopUntil ([&] { return done.calls > 0; }, 30000)) << c.name;
        }
        ASSERT_TRUE (runPostedMessageChain());
        EXPECT_EQ (done.calls, 1) << c.name;
        EXPECT_TRUE (done.onMessageThread) << c.name;
        EXPECT_TRUE (done.items.empty()) << c.name;
        EXPECT_EQ (done.text, "Impossibile copiare c.wav") << c.name;
        EXPECT_TRUE (sameBytes (a, media.getChildFile ("a.wav")) && sameBytes (b, media.getChildFile ("b.wav"))) << c.name;
        if (c.folderIsAFile)
            EXPECT_EQ (blocked.loadFileAsString(), "a file where the folder should be");
        else
        {
            EXPECT_EQ (namesIn (blocked), juce::StringArray ("c.wav")) << "no partial or temporary file";
            EXPECT_EQ (thirdTarget.loadFileAsString(), "earlier copy") << "the earlier copy as it was";
        }
    }
}

// Every file copied: the items back and no text; a cancel between files: nothing and no text.
TEST (CollectJob, CopiesInOrderAndCancelsBetweenFiles)
{
    QUILLORY_REQUIRE_DISPLAY()
    const auto sources = scratchFolder(), media = scratchFolder();
    std::vector<CollectItem> items;
    for (int i = 0; i < 3; ++i)
        items.push_back ({ nullptr, nullptr, fileOf (sources, "t" + juce::String (i) + ".wav", 5000),
                           media.getChildFile ("t" + juce::String (i) + ".wav") });
    fileOf (media, "t1.wav", 10);   // replaced

    Completion done;
    auto job = collectJob (items, done);
    EXPECT_EQ (job->getAlertWindow()->getName(), "Raccolta dei media...");
    job->launch();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return done.calls > 0; }, 30000));
    EXPECT_EQ (done.text, "");
    ASSERT_EQ (done.items.size(), 3u);
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ (done.items[i].destination, items[i].destination);
        EXPECT_TRUE (sameBytes (items[i].source, items[i].destination)) << i;
    }

    // Many large files, cancelled as soon as the window shows it runs.
    std::vector<CollectItem> many;
    const auto big = fileOf (sources, "grande.wav", 4 * 1024 * 1024);
    const auto target = scratchFolder();
    for (int i = 0; i < 100; ++i)
        many.push_back ({ nullptr, nullptr, big, target.getChildFile ("g" + juce::String (i) + ".wav") });
    Completion cancelled;
    auto second = collectJob (many, cancelled);
    second->launch();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return target.getNumberOfChildFiles (juce::File::findFiles) > 0; }, 30000));
    second->pressCancel();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return cancelled.calls > 0; }, 30000));
    ASSERT_TRUE (runPostedMessageChain());
    EXPECT_EQ (cancelled.calls, 1);
    EXPECT_TRUE (cancelled.items.empty());
    EXPECT_EQ (cancelled.text, "");
    EXPECT_LT (target.getNumberOfChildFiles (juce::File::findFiles, "*"), 100);
}

// A cancel while one large file is copied is heard inside that copy: the job ends with no
// text, leaves no partial or temporary file and the source as it was. The test holds the
// partial copy open to see how far it went once the cancel was asked; the size limit only
// keeps a copy deaf to the cancel from filling the disk.
TEST (CollectJob, ACancelIsHeardInsideTheCopyOfOneLargeFile)
{
    QUILLORY_REQUIRE_DISPLAY()
    const auto sources = scratchFolder(), media = scratchFolder();
    const auto big = sources.getChildFile ("grande.wav");
    constexpr juce::int64 bigBytes = (juce::int64) 64 << 30;   // sparse: it takes no room
    constexpr juce::int64 mb = 1024 * 1024;
    ASSERT_TRUE (big.create().wasOk());
    ASSERT_EQ (::truncate (big.getFullPathName().toRawUTF8(), bigBytes), 0);

    const auto sizeOf = [] (int fd) {
        struct stat info {};
        return ::fstat (fd, &info) == 0 ? (juce::int64) info.st_size : (juce::int64) -1;
    };
    Completion done;
    auto job = collectJob ({ { nullptr, nullptr, big, media.getChildFile ("grande.wav") } }, done);
    int partial = -1;
    juce::int64 atCancel = 0;
    {
        const FileSizeLimit limit (512 * mb);
        job->launch();
        ASSERT_TRUE (runMessageLoopUntil ([&] {
            for (const auto& file : media.findChildFiles (juce::File::findFiles, false, "*"))
                if (partial < 0 && file.getSize() > 4 * mb)
                    partial = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_CLOEXEC);
            return partial >= 0;
        }, 30000)) << "the copy never grew";
        job->pressCancel();
        atCancel = sizeOf (partial);
        ASSERT_TRUE (runMessageLoopUntil ([&] { return done.calls > 0; }, 120000)) << "the job never ended";
    }
    const auto finalSize = sizeOf (partial);
    ::close (partial);
    ASSERT_TRUE (runPostedMessageChain());
    EXPECT_EQ (done.calls, 1);
    EXPECT_EQ (done.text, "") << "ended by the cancel, not by the copy running into the limit";
    EXPECT_TRUE (done.items.empty());
    EXPECT_LT (finalSize - atCancel, 64 * mb) << "the copy went on after the cancel: " << atCancel << " then " << finalSize;
    EXPECT_TRUE (media.findChildFiles (juce::File::findFilesAndDirectories, false, "*").isEmpty()) << "no partial file";
    EXPECT_EQ (big.getSize(), bigBytes);
}

// The video export's window: its title, and a cancel during the mix that ends it with the
// export's text and no temporary file.
TEST (VideoExportJob, WindowAndCancelDuringTheMix)
{
    QUILLORY_REQUIRE_DISPLAY()
    const auto folder = scratchFolder();
    const auto film = folder.getChildFile ("film.mp4");
    ASSERT_TRUE (makeTestVideo (film, 2.0, 2));
    const auto temp = scratchFolder();
    const auto previous = juce::SystemStats::getEnvironmentVariable ("TMPDIR", {});
    setenv ("TMPDIR", temp.getFullPathName().toRawUTF8(), 1);

    Session session;
    auto asset = levelAsset ((juce::int64) (48000 * 600), 0.1f);   // ten minutes: the mix takes a while
    addTrack (session, asset);
    auto copy = std::make_shared<Session>();
    session.cloneForRender (*copy);

    int calls = 0;
    bool ok = true;
    juce::String message;
    const auto owned = makeVideoExportJob ({ copy, 48000.0, film, 0.0, folder.getChildFile ("review.mov"), 0, -1, nullptr },
                                           [&] (bool result, const juce::String& text) {
                                               ++calls;
                                               ok = result;
                                               message = text;
                                           });
    auto& job = *owned;
    EXPECT_EQ (job.getAlertWindow()->getName(), "Esportazione video con mix...");
    job.launch();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return namesIn (temp).contains ("velmora_mix.wav"); }, 30000)) << "mixing";
    // The cancel comes while the mix is being written.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return temp.getChildFile ("velmora_mix.wav").getSize() > 64 * 1024; }, 30000))
        << "the mix never grew";
    job.pressCancel();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return calls > 0; }, 30000));
    ASSERT_TRUE (runPostedMessageChain());
    EXPECT_EQ (calls, 1);
    EXPECT_FALSE (ok);
    EXPECT_EQ (message, "Esportazione annullata.");
    EXPECT_TRUE (namesIn (temp).isEmpty());
    EXPECT_FALSE (folder.getChildFile ("review.mov").exists());

    if (previous.isEmpty())
        unsetenv ("TMPDIR");
    else
        setenv ("TMPDIR", previous.toRawUTF8(), 1);
}
