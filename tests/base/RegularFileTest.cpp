// Whole-file reads that never open what is not a regular file and stop at their limit.

#include "base/RegularFile.h"
#include "support/MediaFiles.h"
#include "support/TestFifo.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace vesk;

TEST (RegularFile, OnlyRegularFilesAreReadAndNeverPastTheLimit)
{
    const auto folder = test::scratchFolder();
    test::TestFifo fifo (folder.getChildFile ("fifo.txt"));
    ASSERT_TRUE (fifo.made);

    const auto small = folder.getChildFile ("small.txt");
    ASSERT_TRUE (small.replaceWithText ("ciao"));
    // Sparse: what it reports and what reading finds agree, but only reading counts.
    const auto large = folder.getChildFile ("large.bin");
    ASSERT_TRUE (large.replaceWithText ("x"));
    std::filesystem::resize_file (large.getFullPathName().toStdString(), 3 * 1024 * 1024);

    struct Case { const char* name; juce::File file; FileRead expected; };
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
    EXPECT_EQ (readRegularFile (large, 3 * 1024 * 1024 - 1, data), FileRead::tooLarge);
    EXPECT_EQ (data.getSize(), 0u);

    // Text reads like loadFileAsString: UTF-16 after its byte-order mark too.
    const auto utf16 = folder.getChildFile ("utf16.txt");
    ASSERT_TRUE (utf16.replaceWithText (juce::CharPointer_UTF8 ("perch\xc3\xa9"), true, true));
    juce::String text;
    EXPECT_EQ (readRegularText (utf16, 1024, text), FileRead::ok);
    EXPECT_EQ (text, utf16.loadFileAsString());
    EXPECT_EQ (readRegularText (small, 1024, text), FileRead::ok);
    EXPECT_EQ (text, "ciao");
}
