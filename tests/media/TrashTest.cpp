// The user's trash: files moved with their info files under a temporary XDG_DATA_HOME, the
// names the trash already holds, and the files it cannot take.

#include "media/Trash.h"
#include "support/DataHome.h"
#include "support/MediaFiles.h"
#include "support/TestEnvironment.h"
#include "support/TestFifo.h"

#include <gtest/gtest.h>

#include <future>

#include <sys/stat.h>
#include <unistd.h>

using namespace vesk;
using namespace vesk::test;

namespace
{
// Takes the name as it stands under files/, extension included, so "Take 1.wav" reads info/Take
// 1.wav.trashinfo. A missing info file reads as an empty string, which makes the caller's check on
// its contents fail.
juce::String infoOf (const juce::File& trash, const juce::String& name)
{
    return trash.getChildFile ("info/" + name + ".trashinfo").loadFileAsString();
}

/** True when folder exists and lies on another file system than home. */
bool onAnotherDisk (const juce::File& folder, const juce::File& home)
{
    // st_dev names the file system a path lies on. A failed stat counts as "not another disk", so
    // home must exist already: callers create it first, or their test would be skipped.
    struct stat onFolder {}, onHome {};
    return folder.isDirectory() && ::stat (folder.getFullPathName().toRawUTF8(), &onFolder) == 0
        && ::stat (home.getFullPathName().toRawUTF8(), &onHome) == 0 && onFolder.st_dev != onHome.st_dev;
}
} // namespace

TEST (Trash, FilesGoWithTheirInfoAndKeepApartWhenNamesMeet)
{
    const auto dataHome = scratchFolder().getChildFile ("data home");
    const DataHome home (dataHome.getFullPathName().toRawUTF8());
    const auto trash = userTrashFolder();
    EXPECT_EQ (trash, dataHome.getChildFile ("Trash"));
    EXPECT_FALSE (trash.exists()) << "the test starts without a trash: it is made on the first move";

    // The space and the percent sign both need escaping in the info file: "Media 100%" has to
    // become "Media%20100%25", since a bare % would read as the start of an escape.
    const auto folder = scratchFolder().getChildFile ("Media 100%");
    ASSERT_TRUE (folder.createDirectory());
    const auto first = folder.getChildFile ("Take 1.wav");
    ASSERT_TRUE (first.replaceWithText ("first"));
    const auto before = juce::Time::getCurrentTime();

    ASSERT_TRUE (moveToTrash (first));
    EXPECT_FALSE (first.exists());
    EXPECT_EQ (trash.getChildFile ("files/Take 1.wav").loadFileAsString(), "first");
    const auto info = juce::StringArray::fromLines (infoOf (trash, "Take 1.wav"));
    ASSERT_GE (info.size(), 3);
    EXPECT_EQ (info[0], "[Trash Info]");
    ASSERT_TRUE (info[1].startsWith ("Path="));
    const auto path = info[1].fromFirstOccurrenceOf ("=", false, false);
    EXPECT_FALSE (path.containsChar (' ')) << path;
    EXPECT_TRUE (path.contains ("/Media%20100%25/Take%201.wav")) << path;
    // Decoding gives back the whole absolute path, so the escaping loses nothing on the way.
    EXPECT_EQ (juce::URL::removeEscapeChars (path), first.getFullPathName());
    ASSERT_TRUE (info[2].startsWith ("DeletionDate="));
    const auto stamp = info[2].fromFirstOccurrenceOf ("=", false, false);
    EXPECT_EQ (stamp.length(), 19) << "YYYY-MM-DDThh:mm:ss, local time: " << stamp;
    // Only the date and hour are compared, against the clock before and after the move. When the
    // hour turns in between, say 13:59:59 to 14:00:00, one of the two still matches.
    EXPECT_TRUE (stamp.startsWith (before.formatted ("%Y-%m-%dT%H:"))
                 || stamp.startsWith (juce::Time::getCurrentTime().formatted ("%Y-%m-%dT%H:")))
        << stamp;

    // The same name again, twice: kept apart, each with its info.
    for (const char* text : { "second", "third" })
    {
        // The last move took the file away, so this makes a new one at the same path, and its name
        // is already held in the trash.
        ASSERT_TRUE (first.replaceWithText (text));
        ASSERT_TRUE (moveToTrash (first));
    }
    EXPECT_EQ (trash.getChildFile ("files/Take 1.wav").loadFileAsString(), "first");
    EXPECT_EQ (trash.getChildFile ("files/Take 1 (2).wav").loadFileAsString(), "second");
    EXPECT_EQ (trash.getChildFile ("files/Take 1 (3).wav").loadFileAsString(), "third");
    // The number belongs only to the name inside the trash; Path keeps the name the file had, so
    // "Take 1 (3).wav" still points back to "Take 1.wav".
    EXPECT_TRUE (infoOf (trash, "Take 1 (3).wav").contains ("/Take%201.wav"));
}

TEST (Trash, WhatCannotGoStaysWhereItIsAndLeavesNoInfo)
{
    const auto dataHome = scratchFolder().getChildFile ("data");
    const DataHome home (dataHome.getFullPathName().toRawUTF8());
    const auto trash = userTrashFolder();

    // Nothing there, and a folder: refused.
    EXPECT_FALSE (moveToTrash (scratchFolder().getChildFile ("gone.wav")));
    const auto folder = scratchFolder().getChildFile ("a folder");
    ASSERT_TRUE (folder.createDirectory());
    EXPECT_FALSE (moveToTrash (folder));
    EXPECT_TRUE (folder.isDirectory());

    // A trash whose "files" is no folder takes nothing.
    ASSERT_TRUE (trash.createDirectory());
    // A plain file in this place means no folder can be made there, so the move fails at its
    // destination although the source is fine.
    ASSERT_TRUE (trash.getChildFile ("files").replaceWithText ("not a folder"));
    const auto file = scratchFolder().getChildFile ("keep.wav");
    ASSERT_TRUE (file.replaceWithText ("keep"));
    EXPECT_FALSE (moveToTrash (file));
    EXPECT_EQ (file.loadFileAsString(), "keep");
    // Holds both when info was never made and when it was made but left empty.
    EXPECT_TRUE (trash.getChildFile ("info").findChildFiles (juce::File::findFiles, false).isEmpty());
}

TEST (Trash, ARelativeDataHomeIsIgnored)
{
    const DataHome relative ("relative/data");
    // Only the path is asked for and nothing is moved, so the real trash in the home folder stays
    // untouched.
    EXPECT_EQ (userTrashFolder(), juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".local/share/Trash"));
    const DataHome none (nullptr);
    EXPECT_EQ (userTrashFolder(), juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".local/share/Trash"));
}

TEST (Trash, AFileOnAnotherDiskIsCopiedIntoTheTrashAndThenRemoved)
{
    // On Linux this is normally a file system in memory. A rename cannot cross file systems, so a
    // move from here has to copy and then remove.
    const juce::File shm ("/dev/shm");
    const auto dataHome = scratchFolder().getChildFile ("data");
    const DataHome home (dataHome.getFullPathName().toRawUTF8());
    ASSERT_TRUE (dataHome.createDirectory());
    if (! onAnotherDisk (shm, dataHome))
        GTEST_SKIP() << "no second file system here";

    // The folder is shared with other programs and runs, so a free name is picked and the checks
    // below ask the file for it. It has nothing to escape, which lets Path be compared as plain
    // text.
    const auto file = shm.getNonexistentChildFile ("quillory-trash-test", ".wav", false);
    ASSERT_TRUE (file.replaceWithText ("on another disk"));
    ASSERT_TRUE (moveToTrash (file));
    EXPECT_FALSE (file.exists());
    const auto trash = userTrashFolder();
    EXPECT_EQ (trash.getChildFile ("files/" + file.getFileName()).loadFileAsString(), "on another disk");
    EXPECT_TRUE (infoOf (trash, file.getFileName()).contains ("Path=/dev/shm/" + file.getFileName()));
}

// On another disk the trash is reached by copying: a link goes as a link (never read, even
// when it names /dev/zero) and a FIFO is refused at once, staying where it was.
TEST (Trash, ALinkOrAFifoOnAnotherDiskNeverBlocks)
{
    const juce::File shm ("/dev/shm");
    const auto dataHome = scratchFolder().getChildFile ("data");
    const DataHome home (dataHome.getFullPathName().toRawUTF8());
    ASSERT_TRUE (dataHome.createDirectory());
    if (! onAnotherDisk (shm, dataHome))
        GTEST_SKIP() << "no second file system here";

    const auto folder = shm.getNonexistentChildFile ("quillory-trash-test", "", false);
    ASSERT_TRUE (folder.createDirectory());
    const auto link = folder.getChildFile ("zero.wav");
    ASSERT_EQ (::symlink ("/dev/zero", link.getFullPathName().toRawUTF8()), 0);
    TestFifo fifo (folder.getChildFile ("fifo.wav"));
    ASSERT_TRUE (fifo.made);

    struct Case
    {
        const char* name;
        juce::File file;
        bool moved;
    };
    const Case cases[] = { { "a link to /dev/zero", link, true }, { "a FIFO", fifo.file, false } };
    const auto trash = userTrashFolder();
    for (const auto& c : cases)
    {
        // The move runs on its own thread, so one that blocks on the FIFO shows up as a timeout
        // here.
        auto done = std::async (std::launch::async, [&] { return moveToTrash (c.file); });
        const bool ended = done.wait_for (std::chrono::seconds (5)) == std::future_status::ready;
        // This has to come before done.get(), which waits without limit for the move to end.
        if (! ended)
            fifo.release();
        EXPECT_TRUE (ended) << c.name << ": the move never ended";
        EXPECT_EQ (done.get(), c.moved) << c.name;

        const auto inTrash = trash.getChildFile ("files/" + c.file.getFileName());
        if (c.moved)
        {
            EXPECT_FALSE (c.file.existsAsFile() || c.file.isSymbolicLink()) << c.name;
            // A copy made by reading the target would be a regular file, so this shows that the
            // link itself was carried over.
            EXPECT_TRUE (inTrash.isSymbolicLink()) << c.name;
            EXPECT_EQ (inTrash.getLinkedTarget(), juce::File ("/dev/zero")) << c.name;
        }
        else
        {
            EXPECT_TRUE (fifo.stillAFifo()) << c.name << " stays";
            // exists() follows links, so a link with a missing target needs the second check.
            EXPECT_FALSE (inTrash.exists() || inTrash.isSymbolicLink()) << c.name;
            EXPECT_FALSE (trash.getChildFile ("info/" + c.file.getFileName() + ".trashinfo").exists()) << c.name;
        }
    }
    fifo.release();
    // This folder lies outside the scratch folder, so the test removes it itself.
    folder.deleteRecursively();
}
