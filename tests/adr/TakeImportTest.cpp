// Take files matched to cues by name: names read, folders of WAV and Broadcast-WAV files
// written by the test searched, and plans made against a real project.

#include "adr/TakeImport.h"
#include "support/MediaFiles.h"
#include "support/SessionFixtures.h"
#include "support/TakeFiles.h"
#include "support/ProjectTestAccess.h"

#include <gtest/gtest.h>

using namespace vesk;
using namespace vesk::test;

namespace
{
// Three stages are checked apart: parseFileName fills a FoundFile from a bare name, scanFolder
// returns such records for a folder plus a count of merged copies, and makePlan turns records into
// tracks, positions and messages. The scan test writes real files, while the plan tests build
// their records by hand through PlanFixture. makePlan can add a track to the project it is given,
// so those tests count the tracks before the call and look at the last one after it. Positions are
// in samples, and sec is one second of them at 48 kHz.
constexpr juce::int64 sec = 48000;
} // namespace

TEST (TakeFileNames, ReadCueTakeBestAndCharacter)
{
    struct Case { const char* name; bool ok; int cue, take; bool best; const char* character; };
    // Rules the rows pin down: a cue number needs a separator after it ("12Anna" is refused), a
    // missing or zero take reads as 1, and "sc" leaves the character only when digits follow it.
    const Case cases[] = {
        { "Cue012_Marco_Take2_BEST", true, 12, 2, true, "Marco" },
        { "12_Marco_T2", true, 12, 2, false, "Marco" },
        { "Cue 7 - Anna sc3 take 3", true, 7, 3, false, "Anna" },
        { "cue-05: Anna_Maria_t03", true, 5, 3, false, "Anna Maria" },
        { "Cue5_Anna_best", true, 5, 1, true, "Anna" },
        { "Cue5_Anna_take0", true, 5, 1, false, "Anna" },
        { "Cue5_Anna_SC12", true, 5, 1, false, "Anna" },
        { "Cue5_Anna_sc", true, 5, 1, false, "Anna sc" },
        { "Cue5_Anna_sc4_sc12", true, 5, 1, false, "Anna" },
        { "Cue5_Anna_take123456789012", true, 5, 1, false, "Anna" },   // a take too long for an int is none
        { "Cue5_Tina_bestia", true, 5, 1, false, "Tina bestia" },     // neither take nor best inside words
        { "rescue12", false, 0, 1, false, "" },
        { "12_rescue", true, 12, 1, false, "rescue" },
        { "Cue000_Anna", false, 0, 1, false, "" },
        { "000_Anna", false, 0, 1, false, "" },
        { "Cue123456789012_Anna", false, 0, 1, false, "" },
        { "Anna_T2", false, 0, 1, false, "" },
        { "12Anna", false, 0, 1, false, "" },
    };
    for (auto& c : cases)
    {
        takes::FoundFile found;
        EXPECT_EQ (takes::parseFileName (c.name, found), c.ok) << c.name;
        // For refused names only the return value counts; the other columns of those rows are not
        // compared.
        if (! c.ok)
            continue;
        EXPECT_EQ (found.cueNumber, c.cue) << c.name;
        EXPECT_EQ (found.take, c.take) << c.name;
        EXPECT_EQ (found.best, c.best) << c.name;
        EXPECT_EQ (found.character, c.character) << c.name;
    }
}

TEST (TakeFolderScan, DepthCopiesStampsAndNamesTheScanCannotRead)
{
    const auto root = scratchFolder().getChildFile ("takes");
    // 3610 s at 48000 samples each gives 173,280,000, which the scan must hand back as 3610.0
    // seconds.
    const juce::int64 stamp = (3600 + 10) * sec;   // 01:00:10:00

    ASSERT_TRUE (writeTakeWav (root.getChildFile ("Cue001_Anna_T1.wav")));
    ASSERT_TRUE (writeTakeWav (root.getChildFile ("a/Cue001_Anna_T1.wav"), stamp));
    ASSERT_TRUE (writeTakeWav (root.getChildFile ("a/b/c/d/Cue002_Anna.wav")));
    ASSERT_TRUE (writeTakeWav (root.getChildFile ("a/b/c/d/e/Cue003_Anna.wav")));
    ASSERT_TRUE (writeTakeWav (root.getChildFile ("x/Cue005_Anna_T1.wav")));
    ASSERT_TRUE (writeTakeWav (root.getChildFile ("y/Cue005_Anna_T1.wav")));
    // Only this copy carries "best", and it still has to merge with x and y, so the mark is no
    // part of what makes two files copies.
    ASSERT_TRUE (writeTakeWav (root.getChildFile ("z/Cue005_Anna_T1_best.wav")));
    ASSERT_TRUE (writeTakeWav (root.getChildFile ("Cue123456789012_Anna.wav")));
    ASSERT_TRUE (writeTakeWav (root.getChildFile ("CUE008_Anna.WAV")));
    // This and the next two files have readable cue numbers but hold no audio; none may appear in
    // the result.
    ASSERT_TRUE (root.getChildFile ("._Cue004_Anna.wav").replaceWithText ("not audio"));
    ASSERT_TRUE (root.getChildFile ("Cue006_Anna.wav").replaceWithText ("not audio"));
    ASSERT_TRUE (root.getChildFile ("Cue009_Anna.txt").replaceWithText ("not audio"));
    ASSERT_TRUE (writeTakeWav (root.getChildFile ("Anna_T1.wav")));

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    // Starts at a value no scan can give, so the 3 expected below must have been written by the
    // call.
    int merged = -1;
    const auto found = takes::scanFolder (formats, root, merged, 4);

    ASSERT_EQ (found.size(), 4u);
    // Cue 1 has two copies and cue 5 has three; keeping one of each merges 1 + 2 = 3.
    EXPECT_EQ (merged, 3);

    EXPECT_EQ (found[0].file, root.getChildFile ("a/Cue001_Anna_T1.wav")) << "the stamped copy wins over the nearer one";
    EXPECT_DOUBLE_EQ (found[0].timeRef, 3610.0);
    EXPECT_EQ (found[1].file, root.getChildFile ("a/b/c/d/Cue002_Anna.wav")) << "depth 4 is searched, depth 5 is not";
    EXPECT_DOUBLE_EQ (found[1].timeRef, -1.0);
    EXPECT_EQ (found[2].cueNumber, 5);
    EXPECT_EQ (found[2].file, root.getChildFile ("x/Cue005_Anna_T1.wav")) << "first by path among copies at one depth";
    EXPECT_TRUE (found[2].best) << "a best copy makes the kept one best";
    EXPECT_EQ (found[3].file, root.getChildFile ("CUE008_Anna.WAV"));
    EXPECT_EQ (found[3].character, "Anna");

    // Depth 0 keeps only the folder's own files.
    const auto top = takes::scanFolder (formats, root, merged, 0);
    ASSERT_EQ (top.size(), 2u);
    EXPECT_EQ (top[0].file, root.getChildFile ("Cue001_Anna_T1.wav"));
    // The variable still held 3 from the first scan, so the count is set afresh by each call and
    // not added to.
    EXPECT_EQ (merged, 0);
}

//==============================================================================
namespace
{
// A project with two tracks and three cues. Spellings differ on purpose: the cue "ANNA " ends in a
// space and the track "marco" is lower case, so matching has to ignore both. No track is named
// after Anna, which forces makePlan to create one.
struct PlanFixture
{
    PlanFixture()
    {
        auto& p = *f.project;
        // The session starts at 3600 s, so a file stamped 3610.0 belongs 10 s into it.
        test::setSetting (p, &SessionSettings::tcStart, 3600.0);
        marcoTrack = p.tracks().addTrack();
        p.tracks().renameTrack (marcoTrack, "marco");
        otherTrack = p.tracks().addTrack();

        anna = addCue (1, "ANNA ", 5 * sec);
        silent = addCue (2, "", 20 * sec);
        marco = addCue (12, "MARCO", 30 * sec);
    }

    // Adds a cue one second long and returns its id, which is what a plan's cueId is compared
    // with, not the cue number.
    int addCue (int number, const juce::String& character, juce::int64 in)
    {
        AdrCue cue;
        cue.number = number;
        cue.character = character;
        cue.in = in;
        cue.out = in + sec;
        return f.project->cues().addCue (cue);
    }

    // Builds a record as a scan would, without writing the file; a timeRef of -1 means no stamp.
    takes::FoundFile file (const juce::String& name, int cue, const juce::String& character, int take = 1,
                           double timeRef = -1.0, bool best = false) const
    {
        return { folder.getChildFile (name), cue, character, take, best, timeRef };
    }

    const juce::File folder = scratchFolder();

    PublishingProject f;
    int marcoTrack = 0, otherTrack = 0;
    int anna = 0, silent = 0, marco = 0;
};
} // namespace

TEST (TakePlan, CuesTracksPositionsAndWhatIsLeftOut)
{
    PlanFixture fx;
    auto& p = *fx.f.project;
    p.selector().setAdrTargetTrack (fx.otherTrack);
    const auto tracksBefore = p.session().tracks.size();

    const std::vector<takes::FoundFile> files = {
        fx.file ("Cue001_Anna_T1.wav", 1, "Anna", 1, 3610.0),
        fx.file ("Cue001_anna_T2_best.wav", 1, "anna", 2, -1.0, true),
        fx.file ("Cue001_Marco_T3.wav", 1, "Marco", 3),
        fx.file ("Cue002.wav", 2, ""),
        fx.file ("Cue012_T1.wav", 12, "", 1, 3599.5),
        fx.file ("Cue030_Piero.wav", 30, "Piero"),
        fx.file ("Cue031_Piero.wav", 31, "Piero"),
    };
    // Counting goes by cue number alone: the Marco file on cue 1 is included here although the
    // plan leaves it out. Only cues 30 and 31 are unknown, so 7 - 2 = 5.
    EXPECT_EQ (takes::countWithCue (p, files), 5);

    const auto plan = takes::makePlan (p, files, 48000.0);

    ASSERT_EQ (p.session().tracks.size(), tracksBefore + 1) << "one track made for ANNA";
    const auto& annaTrack = fieldsOf (p).session.tracks.back();
    EXPECT_EQ (annaTrack.name, "ANNA");

    struct Expected { size_t source; int track; juce::int64 start; int cue, take; bool best; };
    // A stamped start is (timeRef - 3600) * 48000: 3599.5 gives -24000, kept negative and not
    // moved to 0. Source 2 is absent because Marco is not cue 1's character, while source 4 names
    // no character and still follows its cue to Marco's track.
    const Expected expected[] = {
        { 0, annaTrack.id, 10 * sec, fx.anna, 1, false },    // stamped 01:00:10:00, start 01:00:00:00
        { 1, annaTrack.id, 5 * sec, fx.anna, 2, true },      // unstamped: the cue's in
        { 3, fx.otherTrack, 20 * sec, fx.silent, 1, false }, // no character: the ZEV record target
        { 4, fx.marcoTrack, -24000, fx.marco, 1, false },    // stamped before the start
    };
    ASSERT_EQ (plan.files.size(), std::size (expected));
    for (size_t i = 0; i < plan.files.size(); ++i)
    {
        EXPECT_EQ (plan.files[i].trackId, expected[i].track) << i;
        EXPECT_EQ (plan.files[i].start, expected[i].start) << i;
        EXPECT_EQ (plan.files[i].cueId, expected[i].cue) << i;
        EXPECT_EQ (plan.files[i].takeNo, expected[i].take) << i;
        EXPECT_EQ (plan.files[i].best, expected[i].best) << i;
        EXPECT_EQ (plan.files[i].file, files[expected[i].source].file) << i;
    }
    // Cues are counted once however many takes they get: Anna's two takes count as one.
    EXPECT_EQ (plan.cueCount, 3);
    EXPECT_EQ (plan.messages, juce::StringArray ({ "2 file non hanno un cue con quel numero nella sessione (primo: Cue030_Piero.wav).",
                                                   "1 file ha un personaggio diverso da quello del cue ed e' stato saltato." }));
}

TEST (TakePlan, TracksForCuesWithoutACharacterAndFilesAlreadyPresent)
{
    PlanFixture fx;
    auto& p = *fx.f.project;
    const auto take = fx.file ("Cue002.wav", 2, "");

    // No record target: the current track; then none at all: a new track.
    p.selector().setAdrTargetTrack (999);
    p.selector().setCurrentTrack (fx.marcoTrack);
    EXPECT_EQ (takes::makePlan (p, { take }, 48000.0).files.at (0).trackId, fx.marcoTrack);
    p.selector().setCurrentTrack (-1);
    const auto before = p.session().tracks.size();
    const auto plan = takes::makePlan (p, { take }, 48000.0);
    ASSERT_EQ (p.session().tracks.size(), before + 1);
    EXPECT_EQ (plan.files.at (0).trackId, fieldsOf (p).session.tracks.back().id);

    // A clip of this cue already plays the file; a clip of another cue does not count.
    auto asset = makeAsset ("Cue002", 100);
    // The plan knows a present take by the file its clip's asset plays, so the path must equal the
    // record's.
    asset->file = take.file;
    auto clip = makeClip (fieldsOf (p).nextClipId++, asset, 0, 100);
    clip.cueId = fx.silent;
    clip.takeNo = 1;
    writableTrack (p, fx.otherTrack)->clips.push_back (clip);

    // The same path is offered for cue 2, which has the clip, and for cue 1, which does not; only
    // the second may remain.
    const auto again = takes::makePlan (p, { take, fx.file ("Cue002.wav", 1, "") }, 48000.0);
    ASSERT_EQ (again.files.size(), 1u);
    EXPECT_EQ (again.files[0].cueId, fx.anna);
    EXPECT_EQ (again.messages, juce::StringArray ({ "1 take era gia' nella sessione." }));
}

TEST (TakePlan, FallbackRateWhenTheSessionHasNone)
{
    PlanFixture fx;
    auto& p = *fx.f.project;
    // With no session rate, the last argument of makePlan must turn seconds into samples: (3601 -
    // 3600) * 44100 = 44100.
    fieldsOf (p).session.sampleRate = 0.0;
    const auto plan = takes::makePlan (p, { fx.file ("Cue012_T1.wav", 12, "Marco", 1, 3601.0) }, 44100.0);
    ASSERT_EQ (plan.files.size(), 1u);
    EXPECT_EQ (plan.files[0].start, 44100);
}
