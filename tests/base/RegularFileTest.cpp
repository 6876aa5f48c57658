// Whole-file reads that never open what is not a regular file and stop at their limit.

#include "base/RegularFile.h"
#include "support/FileSizeLimit.h"
#include "support/MediaFiles.h"
#include "support/PeakMemory.h"
#include "support/SmallDisk.h"
#include "support/TestFifo.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

using namespace vesk;

TEST (RegularFile, OnlyRegularFilesAreReadAndNeverPastTheLimit)
{
    const auto folder = test::scratchFolder();
    // Opening a FIFO for reading normally blocks until a writer comes, so a read that did not
    // check the kind of file first could hang here.
    test::TestFifo fifo (folder.getChildFile ("fifo.txt"));
    ASSERT_TRUE (fifo.made);

    const auto small = folder.getChildFile ("small.txt");
    ASSERT_TRUE (small.replaceWithText ("ciao"));
    // Sparse: what it reports and what reading finds agree, but only reading counts.
    const auto large = folder.getChildFile ("large.bin");
    ASSERT_TRUE (large.replaceWithText ("x"));
    // Grows the one-byte file to exactly 3 MiB, the limit used below; the added part reads as
    // zeros.
    std::filesystem::resize_file (large.getFullPathName().toStdString(), 3 * 1024 * 1024);

    struct Case { const char* name; juce::File file; FileRead expected; };
    // The limit is inclusive, so a file of exactly that size is ok. The device would deliver bytes
    // without end, and a missing file is told apart from one that is not regular.
    const Case cases[] = {
        { "regular", small, FileRead::ok },
        { "at the limit", large, FileRead::ok },
        { "FIFO", fifo.file, FileRead::notRegular },
        { "device", juce::File ("/dev/zero"), FileRead::notRegular },
        { "folder", folder, FileRead::notRegular },
        { "missing", folder.getChildFile ("none"), FileRead::missing },
    };
    for (auto& c : cases)
    {
        juce::MemoryBlock data;
        EXPECT_EQ (readRegularFile (c.file, 3 * 1024 * 1024, data), c.expected) << c.name;
        if (c.expected != FileRead::ok)
            EXPECT_EQ (data.getSize(), 0u) << c.name;
    }
    EXPECT_TRUE (fifo.stillAFifo());

    juce::MemoryBlock data;
    // One byte less than the file's 3145728 is enough to refuse it, and no part of it may be left
    // in the block.
    EXPECT_EQ (readRegularFile (large, 3 * 1024 * 1024 - 1, data), FileRead::tooLarge);
    EXPECT_EQ (data.getSize(), 0u);

    // Larger than the limit when opened: refused without taking the limit's memory first.
    const auto huge = folder.getChildFile ("huge.bin");
    ASSERT_TRUE (huge.replaceWithText ("x"));
    // Twice the 256 MiB limit used below, and sparse, so it takes hardly any disk space.
    std::filesystem::resize_file (huge.getFullPathName().toStdString(), 512LL * 1024 * 1024);
    // The memory check runs only where the peak can be reset; otherwise an earlier peak could hide
    // what this read takes.
    if (test::resetPeakMemory())
    {
        const auto before = test::peakMemoryBytes();
        EXPECT_EQ (readRegularFile (huge, 256 * 1024 * 1024, data), FileRead::tooLarge);
        // The 16 MiB allow for ordinary use and lie far below the 256 MiB that reading up to the
        // limit would take.
        EXPECT_LT (test::peakMemoryBytes() - before, 16ll << 20) << "read up to the limit before refusing";
    }

    // Text reads like loadFileAsString: UTF-16 after its byte-order mark too.
    const auto utf16 = folder.getChildFile ("utf16.txt");
    // The two flags ask for UTF-16 and for the byte-order mark in front of it.
    ASSERT_TRUE (utf16.replaceWithText (juce::CharPointer_UTF8 ("perch\xc3\xa9"), true, true));
    juce::String text;
    EXPECT_EQ (readRegularText (utf16, 1024, text), FileRead::ok);
    EXPECT_EQ (text, utf16.loadFileAsString());
    EXPECT_EQ (readRegularText (small, 1024, text), FileRead::ok);
    EXPECT_EQ (text, "ciao");
}

// A session's text is read as its UTF-8 bytes: what the text read gives, whatever the
// file's encoding.
TEST (RegularFile, TheUtf8ReadHoldsTheTextRead)
{
    const auto folder = test::scratchFolder();
    const auto utf16 = folder.getChildFile ("utf16.txt");
    // The last character lies beyond 16 bits, so the UTF-16 file holds it as a surrogate pair,
    // which must become a single four-byte UTF-8 sequence.
    ASSERT_TRUE (utf16.replaceWithText (juce::CharPointer_UTF8 ("perch\xc3\xa9 \xf0\x9f\x8e\xac"), true, true));
    juce::MemoryBlock utf16Bytes;
    ASSERT_TRUE (utf16.loadFileAsData (utf16Bytes));

    struct Case { const char* name; std::string bytes; };
    // Cases with zero bytes give their length, since a string built from the literal alone would
    // stop at the first zero. The big-endian one is a mark followed by "{}", six bytes in all.
    const Case cases[] = {
        { "UTF-8", "{\"nome\": \"perch\xc3\xa9\"}" },
        { "after a byte-order mark", "\xef\xbb\xbf{\"a\": 1}" },
        { "UTF-16", std::string (static_cast<const char*> (utf16Bytes.getData()), utf16Bytes.getSize()) },
        { "UTF-16, big-endian", std::string ("\xfe\xff\x00\x7b\x00\x7d", 6) },
        { "Windows-1252", "{\"a\": \"perch\xe9 \x80\"}" },
        { "one byte", "\xe9" },
        { "nothing", "" },
        { "a zero byte inside", std::string ("{}\0{", 4) },
    };
    for (auto& c : cases)
    {
        const auto file = folder.getChildFile ("text.txt");
        // A FileOutputStream continues at the end of an existing file, so the previous case's
        // bytes must go first.
        file.deleteFile();
        {
            // The inner scope closes the stream, which flushes its buffer before the file is read.
            juce::FileOutputStream out (file);
            ASSERT_TRUE (out.openedOk() && out.write (c.bytes.data(), c.bytes.size())) << c.name;
        }

        juce::String text;
        juce::MemoryBlock utf8;
        ASSERT_EQ (readRegularText (file, 1024, text), FileRead::ok) << c.name;
        ASSERT_EQ (readRegularUtf8 (file, 1024, utf8), FileRead::ok) << c.name;
        // Even an empty file gives one byte, because the block's size includes the closing zero.
        ASSERT_GT (utf8.getSize(), 0u) << c.name;
        EXPECT_EQ (utf8[utf8.getSize() - 1], 0) << c.name;
        // Both sides are compared as C strings, so in the case with a zero byte inside the
        // comparison ends at that byte.
        EXPECT_STREQ (static_cast<const char*> (utf8.getData()), text.toRawUTF8()) << c.name;
    }

    // The block starts with a byte in it, so the check below proves that a refused read empties
    // it. The UTF-16 file has 20 bytes, well over the limit of 4.
    juce::MemoryBlock utf8 ("x", 1);
    EXPECT_EQ (readRegularUtf8 (utf16, 4, utf8), FileRead::tooLarge);
    EXPECT_EQ (utf8.getSize(), 0u);
}

// A file is replaced only by all of its new bytes, and only a file is replaced.
TEST (RegularFile, ReplacingWritesAllOrNothingAndOnlyOverAFile)
{
    const auto folder = test::scratchFolder();
    // Large enough to exceed both the 4096 bytes left on the small disk and the file size limit,
    // so those writes fail partway. The repeating alphabet makes missing or shifted bytes show in
    // the comparison.
    juce::MemoryBlock bytes (18683);
    for (size_t i = 0; i < bytes.getSize(); ++i)
        bytes[i] = (char) ('a' + i % 26);

    test::TestFifo fifo (folder.getChildFile ("fifo.png"));
    ASSERT_TRUE (fifo.made);
    // An empty folder is the telling case, since remove() deletes one without complaint, while a
    // full folder would resist.
    const auto emptyFolder = folder.getChildFile ("settings_0.png");
    ASSERT_TRUE (emptyFolder.createDirectory());
    const auto old = folder.getChildFile ("old.txt");
    const auto missing = folder.getChildFile ("new.txt");
    test::SmallDisk disk (folder.getChildFile ("disco"), "256k");

    struct Case { const char* name; juce::File file; juce::int64 room; bool written; };
    // The room is used only for files on the small disk; elsewhere its value has no effect. The
    // "files limited" case is picked out by its name further down, so the two must be changed
    // together.
    const std::vector<Case> cases = {
        { "new file", missing, -1, true },
        { "old file", old, -1, true },
        { "empty folder", emptyFolder, -1, false },
        { "FIFO", fifo.file, -1, false },
        { "device", juce::File ("/dev/null"), -1, false },
        { "in a file", old.getChildFile ("x"), -1, false },
        { "full disk", disk.folder.getChildFile ("dump.txt"), 4096, false },
        { "no room at all", disk.folder.getChildFile ("dump.txt"), 0, false },
        { "files limited", old, 0, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const bool onDisk = c.file.isAChildOf (disk.folder);
        if (onDisk && ! disk.mounted)
        {
            std::printf ("[  SKIPPED ] %s: this process may not mount a tmpfs\n", c.name);
            continue;
        }
        // Every round starts from the old text, because the "old file" case overwrites it. It must
        // also exist as a file for the "in a file" case, whose path runs through it.
        ASSERT_TRUE (old.replaceWithText ("vecchio"));
        if (onDisk)
        {
            // The filler goes first so that there is room to write the old text; only then is the
            // disk filled up to the room the case leaves.
            disk.folder.getChildFile ("riempitivo").deleteFile();
            ASSERT_TRUE (c.file.replaceWithText ("vecchio"));
            // With 4096 bytes left the new content can begin but not finish; with 0 not even its
            // first byte fits.
            ASSERT_TRUE (disk.fillLeaving (c.room));
        }

        bool written = false;
        {
            // The limit lasts only for the replacement itself, so the test's own writes before and
            // after it are not cut off.
            const test::FileSizeLimit limit (juce::String (c.name) == "files limited" ? 4096 : RLIM_INFINITY);
            ASSERT_TRUE (limit.active);
            written = replaceRegularFile (c.file, bytes.getData(), bytes.getSize());
        }
        // The return value must agree with what is on disk: true only with all the bytes in place,
        // false with the old content untouched.
        EXPECT_EQ (written, c.written);
        if (c.written)
        {
            juce::MemoryBlock back;
            ASSERT_TRUE (c.file.loadFileAsData (back));
            EXPECT_TRUE (back == bytes);
        }
        else if (isRegularFile (c.file) && c.file.isAChildOf (folder))
        {
            EXPECT_EQ (c.file.loadFileAsString(), "vecchio") << "the old file stays whole";
        }
        // No temporary file is left beside it.
        if (c.file.isAChildOf (folder))
            for (const auto& f : c.file.getParentDirectory().findChildFiles (juce::File::findFiles, false, ".*"))
                ADD_FAILURE() << "left behind: " << f.getFullPathName();
    }
    // Checked once after all the cases: the refused folder and FIFO must still be what they were,
    // not deleted or replaced by a file.
    EXPECT_TRUE (emptyFolder.isDirectory());
    EXPECT_TRUE (fifo.stillAFifo());
}
