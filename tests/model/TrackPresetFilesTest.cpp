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
        juce::var preset;
        EXPECT_EQ (trackpresets::read (file, preset), "") << name;
        EXPECT_EQ (preset["name"].toString(), name) << name;
    }
    EXPECT_EQ (test::namesIn (folder).size(), 3);
    EXPECT_EQ (trackpresets::list (folder).size(), 3);
}

// Each refusal names the preset and says why it was refused.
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
    ASSERT_TRUE (named ("broken").replaceWithText ("{ \"name\": "));
    ASSERT_TRUE (named ("list").replaceWithText ("[1, 2]"));
    // 11 objects of 1000 different names each: within the keys of an object, beyond the names.
    juce::String names = "{";
    for (int o = 0; o < 11; ++o)
    {
        names << (o > 0 ? "," : "") << "\"o" << o << "\":{";
        for (int k = 0; k < 1000; ++k)
            names << (k > 0 ? "," : "") << "\"n" << o << "_" << k << "\":0";
        names << "}";
    }
    ASSERT_TRUE (named ("names").replaceWithText (names + "}"));
    // 8 MB of small pairs, whose tree would take some 280 MB.
    ASSERT_TRUE (named ("packed").replaceWithText ("{\"a\":[" + juce::String::repeatedString ("[0,0],", (8 << 20) / 6) + "[0,0]]}"));
    ASSERT_TRUE (named ("good").replaceWithText ("{\"name\": \"Voce\", \"volumeDb\": -3}"));

    const auto refused = [] (const char* name, const char* why) {
        return juce::String ("Impossibile leggere il preset di traccia \"") + name + "\": " + why;
    };
    struct Case { const char* name; juce::String said; };
    const Case cases[] = {
        { "fifo", refused ("fifo", "non e' un file normale.") },
        { "zero", refused ("zero", "non e' un file normale.") },
        { "nested", refused ("nested", "il testo annida piu' di 256 livelli.") },
        { "sparse", refused ("sparse", "il file e' troppo grande per essere un preset (oltre 64 MB).") },
        { "missing", refused ("missing", "il file non c'e' piu'.") },
        { "broken", refused ("broken", "il testo non e' JSON valido.") },
        { "list", refused ("list", "il file non contiene un preset di traccia.") },
        { "names", refused ("names", "il testo ha piu' di 10000 nomi diversi.") },
        { "packed", refused ("packed", "il testo occuperebbe troppa memoria una volta letto.") },
        { "good", {} },
    };

    // Read on a thread of its own, so that a read waiting on the FIFO fails the test.
    std::vector<std::pair<juce::String, juce::var>> read;
    const bool ended = fifo.endsWithoutWaitingOnIt ([&] {
        for (const auto& c : cases)
        {
            juce::var preset;
            const auto said = trackpresets::read (named (c.name), preset);
            read.push_back ({ said, preset });
        }
    });

    ASSERT_TRUE (ended) << "a read waited on the FIFO";
    for (size_t i = 0; i < std::size (cases); ++i)
    {
        EXPECT_EQ (read[i].first, cases[i].said) << cases[i].name;
        EXPECT_EQ (read[i].second.isObject(), cases[i].said.isEmpty()) << cases[i].name;
    }
    EXPECT_EQ (read.back().second["name"].toString(), "Voce");
}
