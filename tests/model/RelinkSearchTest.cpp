// The search for missing media over folder trees written by the test: names matched apart
// from letter case, dot files skipped, the first long enough candidate taken, the video by
// name, a link back to a parent folder, and a cancel while the folder is indexed.

#include "model/RelinkSearch.h"

#include "support/MediaFiles.h"
#include "support/SessionFixtures.h"

#include <gtest/gtest.h>

#include <unistd.h>

using namespace vesk;
using namespace vesk::test;

namespace
{
constexpr double rate = 48000.0;

/** A missing asset that stood for `seconds` of the file name. */
std::shared_ptr<Asset> missingAsset (const juce::String& fileName, double seconds)
{
    auto asset = std::make_shared<Asset>();
    asset->file = juce::File ("/gone").getChildFile (fileName);
    asset->name = "Take " + fileName;
    asset->missing = true;
    asset->length = (juce::int64) (seconds * rate);
    asset->channels = 1;
    return asset;
}

void writeWav (const juce::File& file, double seconds)
{
    ASSERT_TRUE (file.getParentDirectory().createDirectory());
    ASSERT_TRUE (writeAudioFile (file, rate, 1, (juce::int64) (seconds * rate), sine (440.0, rate, 0.2f), 24));
}

Session sessionOf (const std::vector<std::shared_ptr<Asset>>& assets)
{
    Session session;
    session.tracks.emplace_back();
    juce::int64 id = 0;
    for (const auto& asset : assets)
    {
        ++id;
        session.tracks[0].clips.push_back (makeClip (id, asset, 10000 * id, 4800));
    }
    return session;
}
} // namespace

TEST (RelinkSearch, NamesDepthLengthsAndTheVideo)
{
    const auto root = scratchFolder();
    writeWav (root.getChildFile ("a/b/take1.wav"), 1.0);           // two folders down
    writeWav (root.getChildFile ("Take2.WAV"), 1.0);               // letter case
    writeWav (root.getChildFile (".take3.wav"), 1.0);              // a dot file only
    writeWav (root.getChildFile ("a/take4.wav"), 0.2);             // too short here...
    writeWav (root.getChildFile ("z/take4.wav"), 1.0);             // ...long enough there
    writeWav (root.getChildFile ("short/take5.wav"), 0.2);         // only too short
    ASSERT_TRUE (root.getChildFile ("film").createDirectory());
    ASSERT_TRUE (root.getChildFile ("film/Film.MOV").replaceWithText ("not decoded"));

    const auto take1 = missingAsset ("take1.wav", 1.0), take2 = missingAsset ("take2.wav", 1.0),
               take3 = missingAsset ("take3.wav", 1.0), take4 = missingAsset ("take4.wav", 1.0),
               take5 = missingAsset ("take5.wav", 1.0);
    auto session = sessionOf ({ take1, take2, take1, take3, take4, take5 });   // take1 on two clips

    EXPECT_EQ (relink::missingAssets (session), (std::vector<std::shared_ptr<Asset>> { take1, take2, take3, take4, take5 }));

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::vector<double> fractions;
    const auto result = relink::findMissing (formats, session, root, rate, "film.mov", [&] (double f) {
        fractions.push_back (f);
        return true;
    });

    EXPECT_EQ (result.relinked, 3);
    ASSERT_EQ (result.replacements.size(), 3u);
    for (const auto* asset : { take1.get(), take2.get(), take4.get() })
    {
        ASSERT_EQ (result.replacements.count (asset), 1u) << asset->name;
        const auto& found = result.replacements.at (asset);
        EXPECT_EQ (found->name, asset->name) << "the display name stays";
        EXPECT_EQ (found->getLength(), (juce::int64) rate);
    }
    EXPECT_EQ (result.replacements.at (take1.get())->file, root.getChildFile ("a/b/take1.wav"));
    EXPECT_EQ (result.replacements.at (take4.get())->file, root.getChildFile ("z/take4.wav"));
    EXPECT_EQ (result.tooShort, juce::StringArray ("take5.wav"));
    EXPECT_EQ (result.notFound, juce::StringArray ("take3.wav"));
    EXPECT_EQ (result.video, root.getChildFile ("film/Film.MOV"));
    ASSERT_FALSE (fractions.empty());
    EXPECT_EQ (fractions.back(), 1.0);

    // A video that is nowhere joins the names not found.
    const auto none = relink::findMissing (formats, sessionOf ({}), root, rate, "altro.mov", {});
    EXPECT_EQ (none.notFound, juce::StringArray ("altro.mov"));
    EXPECT_EQ (none.video, juce::File());
}

// A folder holding a link to its parent is walked once (the walk would never end), and a
// cancel asked while the folder is indexed stops the search at once.
TEST (RelinkSearch, LinkToAParentAndCancelWhileIndexing)
{
    const auto root = scratchFolder();
    writeWav (root.getChildFile ("deep/er/take.wav"), 0.5);
    ASSERT_EQ (::symlink (root.getFullPathName().toRawUTF8(), root.getChildFile ("deep/er/back").getFullPathName().toRawUTF8()), 0);

    const auto take = missingAsset ("take.wav", 0.5);
    const auto session = sessionOf ({ take });
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    const auto result = relink::findMissing (formats, session, root, rate, {}, {});
    EXPECT_EQ (result.relinked, 1);
    ASSERT_EQ (result.replacements.count (take.get()), 1u);
    EXPECT_EQ (result.replacements.at (take.get())->file, root.getChildFile ("deep/er/take.wav"));

    int calls = 0;
    const auto cancelled = relink::findMissing (formats, session, root, rate, "film.mov", [&] (double) { return ++calls < 2; });
    EXPECT_EQ (cancelled.relinked, 0);
    EXPECT_TRUE (cancelled.tooShort.isEmpty());
    EXPECT_EQ (cancelled.notFound, juce::StringArray ("film.mov")) << "the video is still looked up";
    EXPECT_LE (calls, 3) << "no asset after the cancel";
}
