// Track preset files in a folder of the test: names that JUCE would read as the home
// folder, and preset files that are no regular file, too large or nested too deep.

#include "model/TrackPresetFiles.h"
#include "support/MediaFiles.h"
#include "support/SessionFixtures.h"
#include "support/TestFifo.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <thread>

using namespace vesk;

TEST (TrackPresetFiles, NamesStartingWithATildeAreSavedUnderTheirName)
{
    test::PublishingProject fixture;
    auto& p = *fixture.project;
    const auto folder = test::scratchFolder().getChildFile ("TrackPresets");
    const auto trackId = p.session().tracks[0].id;

    for (const auto* name : { "~Voce", "~", "~root" })
    {
        EXPECT_EQ (trackpresets::write (p, trackId, name, folder), "") << name;
        const auto file = trackpresets::fileFor (name, folder);
        EXPECT_EQ (file.getParentDirectory(), folder) << name;
        EXPECT_TRUE (file.existsAsFile()) << name;
        EXPECT_EQ (trackpresets::read (file)["name"].toString(), name) << name;
    }
    EXPECT_EQ (test::namesIn (folder).size(), 3);
    EXPECT_EQ (trackpresets::list (folder).size(), 3);
}

TEST (TrackPresetFiles, OnlyRegularFilesWithinBoundsAreRead)
{
    const auto folder = test::scratchFolder();
    const auto named = [&folder] (const char* name) { return folder.getChildFile (juce::String (name) + ".trkpreset"); };

    test::TestFifo fifo (named ("fifo"));
    ASSERT_TRUE (fifo.made);
    ASSERT_TRUE (juce::File ("/dev/zero").createSymbolicLink (named ("zero"), true));
    ASSERT_TRUE (named ("nested").replaceWithText (juce::String::repeatedString ("[", 100000)));
    ASSERT_TRUE (named ("sparse").replaceWithText ("{"));
    std::filesystem::resize_file (named ("sparse").getFullPathName().toStdString(), 1024LL * 1024 * 1024);
    ASSERT_TRUE (named ("good").replaceWithText ("{\"name\": \"Voce\", \"volumeDb\": -3}"));

    struct Case { const char* name; bool object; };
    const Case cases[] = { { "fifo", false }, { "zero", false }, { "nested", false }, { "sparse", false }, { "missing", false },
                           { "good", true } };

    // Read on a thread of its own, so that a read waiting on the FIFO fails the test.
    std::vector<juce::var> read;
    const bool ended = fifo.endsWithoutWaitingOnIt ([&] {
        for (const auto& c : cases)
            read.push_back (trackpresets::read (named (c.name)));
    });

    ASSERT_TRUE (ended) << "a read waited on the FIFO";
    for (size_t i = 0; i < std::size (cases); ++i)
        EXPECT_EQ (read[i].isObject(), cases[i].object) << cases[i].name;
    EXPECT_EQ (read.back()["name"].toString(), "Voce");
}
