/*
 * Runs stem separation results and voice segments through the project's track operations and
 * checks the tracks, clips and undo steps that come out. The tests set up the session through
 * fieldsOf, then pass results that name their source clip by id to addStemTracks or splitVoices.
 * Both calls return the number of tracks created, and the new tracks are found by position after
 * the existing ones. The last argument is true wherever the source clip is expected to end up
 * muted. Times are in samples, with sec as one second at 48 kHz.
 */
#include "model/TrackRole.h"
#include "support/SessionFixtures.h"
#include "support/ProjectTestAccess.h"

#include <gtest/gtest.h>

using namespace vesk;

namespace
{
constexpr juce::int64 sec = 48000;

// Start and length count from the clip's own start, not from the timeline: in the voice test a
// segment at 0 in a clip placed at 2 s gives a clip at 2 s.
voices::Segment seg (juce::int64 start, juce::int64 length, bool female, bool uncertain = false)
{
    return { start, length, female, uncertain };
}

// Keeps the session's order, so comparing the result checks where tracks were inserted as well as
// what they are called.
std::vector<juce::String> trackNames (const Project& p)
{
    std::vector<juce::String> names;
    for (auto& t : p.session().tracks)
        names.push_back (t.name);
    return names;
}
} // namespace

TEST (AnalysisTracks, StemTracksInTwoAndThreeStemMode)
{
    for (bool twoStems : { true, false })
    {
        test::PublishingProject fixture;
        auto& p = *fixture.project;
        // Leaves a single track, so the new stem tracks land at indices 1 to 3.
        p.newSession (true);
        fieldsOf (p).session.tracks[0].name = "Dialogo";
        auto source = test::makeAsset ("src", 4 * sec);
        // The clip lies at 1 s to 3 s on the timeline. Its 2 s length is the upper limit for the
        // clips made from the stems.
        auto clip = test::makeClip (fieldsOf (p).nextClipId++, source, sec, 2 * sec);
        clip.fadeIn = 100;
        clip.fadeOut = 200;
        clip.name = "Battuta";
        fieldsOf (p).session.tracks[0].clips.push_back (clip);

        stems::ClipResult result;
        result.clipId = clip.id;
        // The three stems differ in length on purpose: 2 s equals the clip, 3 s is longer and 1 s
        // is shorter.
        result.stems[0] = test::makeAsset ("d", 2 * sec);
        result.stems[1] = test::makeAsset ("m", 3 * sec);
        // In two-stem mode the third entry stays unset, and the second stem becomes the M&E track.
        if (! twoStems)
            result.stems[2] = test::makeAsset ("e", sec);

        const auto count = p.tracks().addStemTracks ({ result }, twoStems, true);
        if (twoStems)
        {
            EXPECT_EQ (count, 2);
            EXPECT_EQ (trackNames (p), (std::vector<juce::String> { "Dialogo", "Dialogo - Dialoghi", "Dialogo - M&E" }));
        }
        else
        {
            EXPECT_EQ (count, 3);
            EXPECT_EQ (trackNames (p), (std::vector<juce::String> { "Dialogo", "Dialogo - Dialoghi", "Dialogo - Musica",
                                                                    "Dialogo - Effetti" }));
            // The source clip is 2 s long but this stem holds only 1 s, so the shorter of the two
            // decides the clip's length.
            auto& fx = fieldsOf (p).session.tracks[3];
            ASSERT_EQ (fx.clips.size(), 1u);
            EXPECT_EQ (fx.clips[0].length, sec) << "limited to the stem's length";
            EXPECT_EQ (fx.live->outBus.load(), 3);
            EXPECT_EQ (fx.colour, roleColours[3]);
        }

        // This track is made in both modes, so the checks from here on hold for either pass of the
        // loop.
        auto& dialogue = fieldsOf (p).session.tracks[1];
        ASSERT_EQ (dialogue.clips.size(), 1u);
        const auto& made = dialogue.clips[0];
        EXPECT_EQ (made.start, sec);
        // The stem's audio begins where the clip began, so the new clip sits at the source's start
        // but reads its own asset from 0.
        EXPECT_EQ (made.offset, 0);
        EXPECT_EQ (made.length, 2 * sec);
        EXPECT_EQ (made.fadeIn, 100);
        EXPECT_EQ (made.fadeOut, 200);
        EXPECT_EQ (made.name, "Battuta");
        EXPECT_EQ (dialogue.live->trackType.load(), (int) roleDialogue);
        EXPECT_EQ (dialogue.live->outBus.load(), 1);
        EXPECT_EQ (p.session().tracks[2].live->outBus.load(), 2);
        EXPECT_TRUE (p.session().tracks[0].clips[0].muted);
        EXPECT_EQ (p.selection().currentTrack, dialogue.id);
        // Adding the tracks, filling them and muting the source together cost one undo step.
        EXPECT_EQ (p.undoSteps().size(), 1u);
    }
}

TEST (AnalysisTracks, StemResultForAGoneClipIsSkippedButCommitted)
{
    test::PublishingProject fixture;
    auto& p = *fixture.project;
    stems::ClipResult result;
    result.clipId = 4242;
    result.stems[0] = test::makeAsset ("d", sec);

    // An empty result list returns before an undo step is made, unlike the list below, whose one
    // entry matches no clip.
    EXPECT_EQ (p.tracks().addStemTracks ({}, true, false), 0);
    EXPECT_TRUE (p.undoSteps().empty());
    EXPECT_EQ (p.tracks().addStemTracks ({ result }, true, false), 0);
    EXPECT_EQ (p.session().tracks.size(), 4u);
    EXPECT_EQ (p.undoSteps().size(), 1u) << "committed even when nothing is created";
}

TEST (AnalysisTracks, VoiceSplitOnlyWithBothGenders)
{
    test::PublishingProject fixture;
    auto& p = *fixture.project;
    auto asset = test::makeAsset ("Voci", 10 * sec);
    // The clip plays the asset from 1 s to 7 s and lies at 2 s to 8 s on the timeline, so start
    // and offset differ and a mix-up of the two would show.
    auto clip = test::makeClip (fieldsOf (p).nextClipId++, asset, 2 * sec, 6 * sec, sec);
    clip.fadeIn = 480;
    clip.fadeOut = 960;
    fieldsOf (p).session.tracks[1].name = "Scena";
    fieldsOf (p).session.tracks[1].clips.push_back (clip);

    // all male: nothing, no undo step
    EXPECT_EQ (p.tracks().splitVoices ({ { clip.id, { seg (0, 3 * sec, false), seg (3 * sec, 3 * sec, false) } } }, true), 0);
    EXPECT_TRUE (p.undoSteps().empty());
    EXPECT_EQ (p.session().tracks.size(), 4u);

    // Relative to the clip: male up to 2 s, 100 uncertain female samples, then a male segment that
    // runs far past the clip's 6 s end.
    const std::vector<voices::Segment> segments { seg (0, 2 * sec, false), seg (2 * sec, 100, true, true),
                                                  seg (2 * sec + 100, 10 * sec, false) };
    EXPECT_EQ (p.tracks().splitVoices ({ { clip.id, segments } }, true), 2);
    ASSERT_EQ (p.session().tracks.size(), 6u);
    // The source is track 1 of four, yet the new tracks are at 4 and 5: they go to the end of the
    // list, the male one first.
    auto& male = fieldsOf (p).session.tracks[4];
    auto& female = fieldsOf (p).session.tracks[5];
    EXPECT_EQ (male.name, "Scena - voce maschile");
    EXPECT_EQ (female.name, "Scena - voce femminile");
    EXPECT_EQ (male.colour.getARGB(), 0xff4aa8ffu);
    EXPECT_EQ (male.live->outBus.load(), 1);
    EXPECT_EQ (female.live->trackType.load(), (int) roleDialogue);
    EXPECT_EQ (p.selection().currentTrack, male.id);

    ASSERT_EQ (male.clips.size(), 2u);
    ASSERT_EQ (female.clips.size(), 1u);
    const auto& first = male.clips[0];
    EXPECT_EQ (first.start, 2 * sec);
    // The clip's own offset of 1 s plus the segment's start of 0.
    EXPECT_EQ (first.offset, sec);
    EXPECT_EQ (first.length, 2 * sec);
    EXPECT_EQ (first.fadeIn, 480) << "the source's fade at the outer start";
    EXPECT_EQ (first.fadeOut, 480) << "10 ms inside";
    EXPECT_EQ (first.name, "Voci");

    const auto& middle = female.clips[0];
    EXPECT_EQ (middle.length, 100);
    // The inner fade would be 480 samples, but two of those don't fit into 100, so each is cut to
    // 100 / 2 = 50.
    EXPECT_EQ (middle.fadeIn, 50) << "at most half the length";
    EXPECT_EQ (middle.fadeOut, 50);
    // The question mark comes from the segment's uncertain flag; the two certain segments keep the
    // plain name.
    EXPECT_EQ (middle.name, "? Voci");

    const auto& last = male.clips[1];
    EXPECT_EQ (last.start, 4 * sec + 100);
    // The segment starts 2 s + 100 into a 6 s clip, which leaves 4 s - 100 of the 10 s it asks
    // for.
    EXPECT_EQ (last.length, 4 * sec - 100) << "limited to the clip's length";
    EXPECT_EQ (last.fadeIn, 480);
    EXPECT_EQ (last.fadeOut, 960);

    EXPECT_TRUE (p.session().tracks[1].clips[0].muted);
    // One undo takes back both new tracks and the muting of the source.
    p.undo();
    EXPECT_EQ (p.session().tracks.size(), 4u);
    EXPECT_FALSE (p.session().tracks[1].clips[0].muted);
}
