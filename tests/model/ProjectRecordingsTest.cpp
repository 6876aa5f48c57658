/*
 * Checks how finished recordings and imported takes become clips on tracks: their position, take
 * number, name, mute state and the cue's active take. Both jobs answer through a callback, so the
 * fixture starts the job, runs the message loop until the callback has come and hands the result
 * to the test. Each fixture has its own project with one cue, and the tests read the resulting
 * clips from the session through fieldsOf.
 */
#include "support/MediaFiles.h"
#include "support/MessageLoop.h"
#include "support/SessionFixtures.h"
#include "support/TestEnvironment.h"
#include "support/ProjectTestAccess.h"

#include <gtest/gtest.h>

using namespace vesk;

namespace
{
constexpr juce::int64 sec = 48000;

// The name alone decides the path, so a second call with the same name targets the same file.
juce::File writeTake (const juce::String& name, int samples)
{
    auto file = test::testHome().getChildFile ("takes").getChildFile (name + ".wav");
    file.getParentDirectory().createDirectory();
    test::writeAudioFile (file, 48000.0, 1, samples, test::sine (440.0, 48000.0, 0.25f), 24);
    return file;
}

struct RecordingFixture
{
    RecordingFixture()
    {
        auto& p = *f.project;
        AdrCue c;
        c.number = 3;
        c.character = "Sam";
        c.in = sec;
        c.out = 2 * sec;
        // Tests refer to the cue by the id returned here, not by its number 3. Adding the cue
        // already counts as one undo step.
        cueId = p.cues().addCue (c);
    }

    juce::StringArray record (std::vector<ProjectCues::RecItem> items)
    {
        juce::StringArray result;
        bool finished = false;
        // The wait below watches finished and not result, so an empty list means a job without
        // errors rather than a missing answer.
        f.project->cues().addRecordings (std::move (items), [&] (juce::StringArray e) { result = e; finished = true; });
        EXPECT_TRUE (test::runMessageLoopUntil ([&] { return finished; }, 30000));
        return result;
    }

    std::pair<juce::StringArray, int> importTakes (std::vector<ProjectCues::TakeFile> items)
    {
        std::pair<juce::StringArray, int> result;
        bool finished = false;
        f.project->cues().importTakes (std::move (items), [&] (juce::StringArray e, int n) { result = { e, n }; finished = true; });
        EXPECT_TRUE (test::runMessageLoopUntil ([&] { return finished; }, 30000));
        return result;
    }

    // Looks through all tracks, since takes of one cue may lie on different ones. The map sorts by
    // take number; clips with equal numbers share one entry, and the last one found sets it.
    std::map<int, bool> mutedByTake()
    {
        std::map<int, bool> m;
        for (auto& t : fieldsOf (*f.project).session.tracks)
            for (auto& c : t.clips)
                if (c.cueId == cueId)
                    m[c.takeNo] = c.muted;
        return m;
    }

    test::PublishingProject f;
    int cueId = 0;
};
} // namespace

TEST (ProjectRecordings, PlacedWithLatencyAsTheNewActiveTake)
{
    RecordingFixture fx;
    auto& p = *fx.f.project;
    const int track = p.session().tracks[1].id;
    const auto file = writeTake ("rec1", 4800);

    EXPECT_TRUE (fx.record ({ { track, file, 48000, 256, fx.cueId, "Sam__3_T{take}" } }).isEmpty());
    auto& clips = fieldsOf (p).session.tracks[1].clips;
    ASSERT_EQ (clips.size(), 1u);
    // The latency is taken off the position: 48000 - 256 = 47744. The clip still uses the file
    // from its first sample.
    EXPECT_EQ (clips[0].start, 47744);
    EXPECT_EQ (clips[0].offset, 0);
    EXPECT_EQ (clips[0].length, 4800);
    EXPECT_EQ (clips[0].takeNo, 1);
    EXPECT_FALSE (clips[0].muted);
    // The {take} placeholder becomes the take number. The second recording has a name without it
    // and gets _T2 appended instead.
    EXPECT_EQ (clips[0].asset->name, "Sam__3_T1");
    EXPECT_EQ (p.cues().findCue (fx.cueId)->activeTake, 1);
    EXPECT_EQ (p.cues().findCue (fx.cueId)->status, (int) CueStatus::Recorded);
    EXPECT_EQ (p.selection().clips, std::set<juce::int64> { clips[0].id });
    EXPECT_EQ (p.undoSteps().size(), 2u) << "the cue, then one step for the recording";

    // near the start: the part before 0 is trimmed
    EXPECT_TRUE (fx.record ({ { track, writeTake ("rec2", 4800), 100, 256, fx.cueId, "Sam_nopattern" } }).isEmpty());
    ASSERT_EQ (clips.size(), 2u);
    // 100 - 256 gives -156, so the clip starts at 0, skips the first 156 samples of the file and
    // keeps 4644 of 4800.
    EXPECT_EQ (clips[1].start, 0);
    EXPECT_EQ (clips[1].offset, 156);
    EXPECT_EQ (clips[1].length, 4800 - 156);
    EXPECT_EQ (clips[1].takeNo, 2);
    EXPECT_EQ (clips[1].asset->name, "Sam_nopattern_T2");
    EXPECT_EQ (fx.mutedByTake(), (std::map<int, bool> { { 1, true }, { 2, false } }));
    EXPECT_EQ (p.cues().findCue (fx.cueId)->activeTake, 2);
}

TEST (ProjectRecordings, ApprovedCueKeepsItsStatusAndGoneTargetsAreReported)
{
    RecordingFixture fx;
    auto& p = *fx.f.project;
    // Without this the recording would set the status to Recorded, as in the test above.
    p.cues().editCue (fx.cueId, [] (AdrCue& c) { c.status = CueStatus::Approved; });
    const auto file = writeTake ("rec", 1000);

    EXPECT_TRUE (fx.record ({ { p.session().tracks[0].id, file, sec, 0, fx.cueId, {} } }).isEmpty());
    EXPECT_EQ (p.cues().findCue (fx.cueId)->status, (int) CueStatus::Approved);

    // a deleted track and a deleted cue are said, not skipped in silence
    const auto errors = fx.record ({ { 999, file, 0, 0, fx.cueId, {} }, { p.session().tracks[0].id, file, 0, 0, 4242, "x{take}" },
                                     { p.session().tracks[0].id, test::testHome().getChildFile ("none.wav"), 0, 0, 0, {} } });
    // Each of the three items gives an error, and the missing file comes first although it was
    // last in the list. The other two are therefore searched for in the joined text.
    ASSERT_EQ (errors.size(), 3);
    EXPECT_TRUE (errors[0].contains ("none.wav")) << errors[0];
    EXPECT_TRUE (errors.joinIntoString ("\n").contains ("La traccia della registrazione non c'e' piu'"));
    EXPECT_TRUE (errors.joinIntoString ("\n").contains ("Il cue registrato non c'e' piu'"));
    auto& clips = fieldsOf (p).session.tracks[0].clips;
    // One clip from the first recording and one from the item whose cue is gone: that error is a
    // notice and does not stop the placing.
    ASSERT_EQ (clips.size(), 2u);
    EXPECT_EQ (clips[1].cueId, 0) << "placed as a plain clip";
    EXPECT_EQ (clips[1].asset->name, "rec") << "not renamed";
}

TEST (ProjectRecordings, ImportedTakesSettleWhichPlays)
{
    // activeBefore is the cue's active take before the import, plays the one that must be active
    // and unmuted after it, and numbers the take numbers then found for the cue. A bestTake of 0
    // matches no file.
    struct Case { const char* name; int bestTake; std::vector<int> existing; int activeBefore; int plays; std::vector<int> numbers; };
    // In the last case the imported take 1 meets an existing take 1 and becomes 4, above the
    // imported 2 and 3, while the old take goes on playing.
    const Case cases[] = {
        { "no best mark: the highest plays", 0, {}, 0, 3, { 1, 2, 3 } },
        { "take 2 marked best", 2, {}, 0, 2, { 1, 2, 3 } },
        { "an active take stays", 0, { 1 }, 1, 1, { 1, 2, 3, 4 } },
    };
    for (auto& c : cases)
    {
        RecordingFixture fx;
        auto& p = *fx.f.project;
        const int track = p.session().tracks[2].id;
        auto asset = test::makeAsset ("old", 100);
        for (int t : c.existing)
        {
            // The old takes lie on another track than the import target, so a clash of numbers is
            // judged by cue and not by track. Ids come from nextClipId to keep them unique in the
            // session.
            auto clip = test::makeClip (fieldsOf (p).nextClipId++, asset, 0, 100);
            clip.cueId = fx.cueId;
            clip.takeNo = t;
            fieldsOf (p).session.tracks[0].clips.push_back (clip);
        }
        p.cues().findCue (fx.cueId)->activeTake = c.activeBefore;

        std::vector<ProjectCues::TakeFile> items;
        for (int t : { 1, 2, 3 })
            items.push_back ({ track, writeTake ("t" + juce::String (t), 1000), sec, fx.cueId, t, t == c.bestTake });

        const auto [errors, placed] = fx.importTakes (items);
        EXPECT_TRUE (errors.isEmpty()) << c.name;
        EXPECT_EQ (placed, 3) << c.name;

        std::vector<int> numbers;
        for (auto& [take, muted] : fx.mutedByTake())
        {
            numbers.push_back (take);
            EXPECT_EQ (muted, take != c.plays) << c.name << ", take " << take;
        }
        EXPECT_EQ (numbers, c.numbers) << c.name;
        EXPECT_EQ (p.cues().findCue (fx.cueId)->activeTake, c.plays) << c.name;
        EXPECT_EQ (p.cues().findCue (fx.cueId)->status, (int) CueStatus::Recorded) << c.name;
        // A recording selects its new clip; an import leaves the selection empty.
        EXPECT_TRUE (p.selection().clips.empty());
    }
}

TEST (ProjectRecordings, DuplicateTakeNumbersAndNegativeStarts)
{
    RecordingFixture fx;
    auto& p = *fx.f.project;
    const int track = p.session().tracks[0].id;
    auto asset = test::makeAsset ("old", 100);
    for (int t : { 1, 2 })
    {
        auto clip = test::makeClip (fieldsOf (p).nextClipId++, asset, 0, 100);
        clip.cueId = fx.cueId;
        clip.takeNo = t;
        fieldsOf (p).session.tracks[1].clips.push_back (clip);
    }

    const auto [errors, placed] = fx.importTakes ({ { track, writeTake ("dup", 1000), -300, fx.cueId, 2, false },
                                                    { track, writeTake ("new", 1000), 0, fx.cueId, 5, false } });
    EXPECT_EQ (placed, 2);
    auto& clips = fieldsOf (p).session.tracks[0].clips;
    ASSERT_EQ (clips.size(), 2u);
    // Take 5 is free and keeps its number. Take 2 exists already, so it is numbered after the
    // others: with 1, 2 and 5 in use it becomes 6, and its clip follows on the track.
    EXPECT_EQ (clips[0].takeNo, 5) << "new pairs come first";
    EXPECT_EQ (clips[1].takeNo, 6) << "a duplicate lands above every imported number";
    // A start of -300 is cut at 0: the first 300 samples are skipped and 1000 - 300 = 700 remain.
    EXPECT_EQ (clips[1].start, 0);
    EXPECT_EQ (clips[1].offset, 300);
    EXPECT_EQ (clips[1].length, 700);
}
