// The search for missing media over folder trees written by the test: names matched apart
// from letter case, dot files skipped, the first long enough candidate taken, the video by
// name, a link back to a parent folder, and a cancel while the folder is indexed.

#include "model/RelinkSearch.h"

#include "media/AssetCache.h"

#include "support/MediaFiles.h"
#include "support/SessionFixtures.h"

#include <gtest/gtest.h>

#include <string>

#include <sys/stat.h>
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

namespace
{
int cacheFiles()
{
    return userAssetCacheFolder().findChildFiles (juce::File::findFiles, false, "*").size();
}
} // namespace

// Folders a user may well point the search at: many same-named files too short (judged by
// their headers, never decoded), links that lead out of the folder (to "/" and to a folder
// beside it), a link inside it, a FIFO under the missing name, and a folder whose name is
// not UTF-8 that holds nothing usable. Each case is one folder written by the test and one
// missing take.
TEST (RelinkSearch, HostileFolders)
{
    struct Case
    {
        const char* name;
        std::function<void (const juce::File& root, const juce::File& outside)> make;
        const char* expected;   // path of the file relinked, relative to root; empty when none
        bool tooShort;
    };

    const Case cases[] = {
        { "200 decoys too short, then the take",
          [] (const juce::File& root, const juce::File&) {
              for (int i = 0; i < 200; ++i)
                  writeWav (root.getChildFile ("a" + juce::String (i).paddedLeft ('0', 3) + "/take.wav"), 0.05);
              writeWav (root.getChildFile ("z/take.wav"), 0.5);
          },
          "z/take.wav", false },
        { "a link to / and one to a folder beside it",
          [] (const juce::File& root, const juce::File& outside) {
              writeWav (outside.getChildFile ("take.wav"), 0.5);
              ASSERT_EQ (::symlink ("/", root.getChildFile ("disco").getFullPathName().toRawUTF8()), 0);
              ASSERT_EQ (::symlink (outside.getFullPathName().toRawUTF8(), root.getChildFile ("accanto").getFullPathName().toRawUTF8()), 0);
              ASSERT_EQ (::symlink (outside.getChildFile ("take.wav").getFullPathName().toRawUTF8(),
                                    root.getChildFile ("take.wav").getFullPathName().toRawUTF8()), 0);
          },
          "", false },
        { "a link to a folder inside is followed",
          [] (const juce::File& root, const juce::File&) {
              writeWav (root.getChildFile ("deep/er/take.wav"), 0.5);
              ASSERT_EQ (::symlink (root.getChildFile ("deep/er").getFullPathName().toRawUTF8(), root.getChildFile ("corto").getFullPathName().toRawUTF8()), 0);
          },
          "corto/take.wav", false },
        { "a FIFO under the name",
          [] (const juce::File& root, const juce::File&) {
              ASSERT_EQ (::mkfifo (root.getChildFile ("take.wav").getFullPathName().toRawUTF8(), 0600), 0);
          },
          "", false },
        { "a folder named in broken UTF-8 is passed over, the rest is walked",
          [] (const juce::File& root, const juce::File&) {
              const auto folder = root.getFullPathName().toStdString() + "/Registrazioni \xff\xfe\xc3";
              ASSERT_EQ (::mkdir (folder.c_str(), 0700), 0);
              const auto bytes = folder + "/take.wav";
              ASSERT_EQ (::symlink ("/dev/null", bytes.c_str()), 0);
              writeWav (root.getChildFile ("zz/take.wav"), 0.5);
          },
          "zz/take.wav", false },
        { "only decoys",
          [] (const juce::File& root, const juce::File&) {
              for (int i = 0; i < 20; ++i)
                  writeWav (root.getChildFile (juce::String (i) + "/take.wav"), 0.05);
          },
          "", true },
    };

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto place = scratchFolder();
        const auto root = place.getChildFile ("scelta"), outside = place.getChildFile ("altrove");
        ASSERT_TRUE (root.createDirectory() && outside.createDirectory());
        c.make (root, outside);
        if (HasFatalFailure())
            return;

        const auto take = missingAsset ("take.wav", 0.5);
        const auto cachedBefore = cacheFiles();
        const auto result = relink::findMissing (formats, sessionOf ({ take }), root, rate, {}, {});

        if (juce::String (c.expected).isEmpty())
        {
            EXPECT_EQ (result.relinked, 0);
            EXPECT_EQ (c.tooShort ? result.tooShort : result.notFound, juce::StringArray ("take.wav"));
            EXPECT_EQ (cacheFiles(), cachedBefore) << "nothing decoded";
            continue;
        }
        ASSERT_EQ (result.replacements.count (take.get()), 1u);
        const auto& found = result.replacements.at (take.get());
        EXPECT_EQ (found->file.getFullPathName().toStdString(), root.getFullPathName().toStdString() + "/" + c.expected);
        EXPECT_EQ (found->getLength(), take->getLength());
        EXPECT_EQ (cacheFiles(), cachedBefore + 1) << "only the take that fits is decoded";
    }
}

// A file below a folder whose name is not UTF-8 cannot be named by any path a session holds:
// a take or video found only there is told with that folder (each byte that is not text
// shown as "?"), never as not found, and is not decoded; usable elsewhere, it is linked
// from there and nothing is told.
TEST (RelinkSearch, FilesBelowAFolderNamedInBrokenUtf8)
{
    struct Case
    {
        const char* name;
        const char* folder;   // the name's bytes
        const char* take;     // where the take lies below it
        bool alsoElsewhere;
        const char* shown;
    };
    const Case cases[] = {
        { "in the folder itself", "Registrazioni \xff\xfe", "take.wav", false, "Registrazioni ??" },
        { "two folders down, the name cut inside a character", "Voci \xc3", "giorno 2/TAKE.wav", false, "Voci ?" },
        { "also usable elsewhere", "Registrazioni \xff", "take.wav", true, "" },
    };

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto root = scratchFolder().getChildFile ("scelta");
        const auto staging = root.getChildFile ("prima");
        writeWav (staging.getChildFile (c.take), 0.5);
        ASSERT_TRUE (staging.getChildFile ("Film.mov").replaceWithText ("not decoded"));
        const auto badFolder = root.getFullPathName().toStdString() + "/" + c.folder;
        ASSERT_EQ (::rename (staging.getFullPathName().toRawUTF8(), badFolder.c_str()), 0);
        if (c.alsoElsewhere)
        {
            writeWav (root.getChildFile ("zz/take.wav"), 0.5);
            ASSERT_TRUE (root.getChildFile ("zz/film.mov").replaceWithText ("not decoded"));
        }

        const auto take = missingAsset ("take.wav", 0.5);
        const auto cachedBefore = cacheFiles();
        const auto result = relink::findMissing (formats, sessionOf ({ take }), root, rate, "film.mov", {});

        EXPECT_TRUE (result.notFound.isEmpty() && result.tooShort.isEmpty())
            << result.notFound.joinIntoString (", ") << " / " << result.tooShort.joinIntoString (", ");
        if (c.alsoElsewhere)
        {
            ASSERT_EQ (result.replacements.count (take.get()), 1u);
            EXPECT_EQ (result.replacements.at (take.get())->file, root.getChildFile ("zz/take.wav"));
            EXPECT_EQ (result.video, root.getChildFile ("zz/film.mov"));
            EXPECT_TRUE (result.unreachable.empty());
            continue;
        }
        EXPECT_EQ (result.relinked, 0);
        EXPECT_EQ (result.video, juce::File());
        const auto shown = root.getFullPathName() + "/" + juce::String::fromUTF8 (c.shown);
        ASSERT_EQ (result.unreachable.size(), 2u);
        EXPECT_EQ (result.unreachable[0].name, "take.wav");
        EXPECT_EQ (result.unreachable[0].folder, shown);
        EXPECT_EQ (result.unreachable[1].name, "film.mov");
        EXPECT_EQ (result.unreachable[1].folder, shown);
        EXPECT_EQ (cacheFiles(), cachedBefore) << "nothing decoded";
    }
}

// A stop asked while a candidate is judged or decoded ends the search there: no more
// candidates are looked at and nothing more is asked but the closing 1.0.
TEST (RelinkSearch, CancelAmongTheCandidates)
{
    const auto root = scratchFolder();
    for (int i = 0; i < 50; ++i)
        writeWav (root.getChildFile (juce::String (i) + "/take.wav"), 0.05);
    writeWav (root.getChildFile ("zz/take.wav"), 0.5);

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    const auto take = missingAsset ("take.wav", 0.5);
    const auto session = sessionOf ({ take });

    // Every run decodes the take that fits (none finds it in the cache).
    int total = 0;
    userAssetCacheFolder().deleteRecursively();
    relink::findMissing (formats, session, root, rate, {}, [&] (double) { return ++total > 0; });

    // The last asks are the decode's (one piece), the fitting candidate's and the decoys'.
    for (const int stopAt : { total - 1, total - 2, total - 20, total - 45 })
    {
        userAssetCacheFolder().deleteRecursively();
        int calls = 0;
        std::vector<double> after;
        const auto result = relink::findMissing (formats, session, root, rate, {}, [&] (double f) {
            if (++calls > stopAt)
                after.push_back (f);
            return calls < stopAt;
        });
        EXPECT_EQ (result.relinked, 0) << stopAt;
        EXPECT_TRUE (result.tooShort.isEmpty() && result.notFound.isEmpty()) << "the asset not reached is not listed";
        EXPECT_EQ (after, std::vector<double> { 1.0 }) << "asked " << calls << " times, stop at " << stopAt;
    }
}
