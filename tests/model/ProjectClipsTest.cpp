/*
 * Checks how a project's clip operations change a session: splitting, trimming, slicing, silence
 * stripping, crossfading, numeric edits, moving, muting, selecting and default fades. Tests put
 * tracks, clips and assets straight into the session through fieldsOf, run an operation through
 * p.clips(), then read back the clips, the selection, the undo steps and, in some tests, the
 * published list. Direct writes leave no undo step, so the undo counts measure the operation
 * alone. Times and lengths are in samples at 48000 per second. A clip's start is its place on the
 * timeline and its offset is where it begins reading its asset.
 */
#include "model/Automation.h"
#include "support/SessionFixtures.h"
#include "support/ProjectTestAccess.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace vesk;

namespace
{
constexpr juce::int64 sec = 48000;

/** An asset whose first channel is given sample by sample. */
std::shared_ptr<Asset> assetOf (juce::int64 samples, const std::function<float (juce::int64)>& signal, int channels = 1)
{
    auto asset = std::make_shared<Asset>();
    asset->name = "signal";
    asset->buffer.setSize (channels, (int) samples);
    // The signal goes into every channel, not just the first. A test that wants a different second
    // channel overwrites it afterwards.
    for (int ch = 0; ch < channels; ++ch)
        for (juce::int64 i = 0; i < samples; ++i)
            asset->buffer.setSample (ch, (int) i, signal (i));
    return asset;
}

// Peaks at 0.5, about -6 dB, well above the -40 dB threshold of the silence tests. Its dips
// through zero last only a few samples.
float tone (juce::int64 i) { return 0.5f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 440.0 * (double) i / 48000.0); }

// Returns a pointer into a track's clip vector, or null for an unknown id. Look the clip up again
// after an operation, because a move between tracks or a change to the list can leave an old
// pointer dangling.
const Clip* clipById (const Project& p, juce::int64 id)
{
    for (auto& t : p.session().tracks)
        for (auto& c : t.clips)
            if (c.id == id)
                return &c;
    return nullptr;
}

// Track 0 holds clip 1: start 1000, 1 s long, from offset 0 of a 2 s asset.
struct OneClip
{
    OneClip()
    {
        auto& p = *f.project;
        asset = test::makeAsset ("a", 2 * sec);
        auto clip = test::makeClip (1, asset, 1000, sec);
        clip.fadeIn = 100;
        clip.fadeOut = 200;
        fieldsOf (p).session.tracks[0].clips.push_back (clip);
        // Clip 1 was inserted by hand with a fixed id, so the counter is moved well past it to
        // keep ids given to new pieces from colliding with it.
        fieldsOf (p).nextClipId = 10;
    }

    Project& project() { return *f.project; }
    // This is the live vector, not a copy. Tests can alter a clip through it, but a reference to
    // an element must be taken after an operation that adds clips, since growth may move the
    // elements.
    std::vector<Clip>& clips() { return fieldsOf (*f.project).session.tracks[0].clips; }

    test::PublishingProject f;
    std::shared_ptr<Asset> asset;
};
} // namespace

TEST (ProjectClips, SplitNeedsMoreThanSixteenSamplesOnEachSide)
{
    struct Case { juce::int64 position; bool splits; };
    // The clip covers 1000 to 49000. A cut at 1016 would leave a 16 sample left piece and is
    // refused, while 1017 leaves 17 and is made; 48984 and 48983 test the same limit on the right.
    // The last two positions lie outside the clip.
    const Case cases[] = { { 1000 + 16, false }, { 1000 + 17, true }, { 1000 + sec - 16, false }, { 1000 + sec - 17, true },
                           { 500, false }, { 1000 + sec + 5, false } };

    for (auto c : cases)
    {
        OneClip fx;
        auto& p = fx.project();
        const auto rightId = p.clips().splitClip (1, c.position);

        EXPECT_EQ (fx.clips().size(), c.splits ? 2u : 1u) << "at " << c.position;
        EXPECT_EQ (p.undoSteps().size(), c.splits ? 1u : 0u) << "at " << c.position;
        if (! c.splits)
        {
            // An id of 0 tells the caller that no cut was made.
            EXPECT_EQ (rightId, 0);
            continue;
        }

        auto& left = fx.clips()[0];
        auto& right = fx.clips()[1];
        EXPECT_EQ (left.id, 1);
        EXPECT_EQ (right.id, rightId);
        EXPECT_EQ (left.length, c.position - 1000);
        EXPECT_EQ (right.start, c.position);
        EXPECT_EQ (right.offset, c.position - 1000) << "the right piece plays the audio that followed the cut";
        // The two pieces together are as long as the original, so the cut neither drops nor
        // repeats a sample.
        EXPECT_EQ (left.length + right.length, sec);
        EXPECT_EQ (p.selection().clips, std::set<juce::int64> { rightId });
    }
}

TEST (ProjectClips, SnapToZeroLandsOnTheNearestSignChange)
{
    // A square wave of the first channel that changes sign where asked; the second channel
    // changes sign everywhere and must be ignored.
    struct Case
    {
        const char* name;
        // The list must be in samples of the asset, not of the timeline. The cut is expected on
        // the listed sample itself, which still has the old sign.
        std::vector<juce::int64> changes;   // source indices of the last sample before each sign change
        juce::int64 position;
        juce::int64 expected;
    };

    // Source sample i sounds at start + i - offset, so source 20000 is at timeline 18000. A
    // non-zero offset makes the test fail if the two scales are mixed up.
    const juce::int64 start = 1000, offset = 3000;
    // At 48 kHz, 5 ms is 240 samples. Changes at 19961 and 20039 are both 39 away from 20000,
    // which makes the tie, and 19700 and 20300 are 300 away, out of reach. In the last case the
    // change lies at timeline 1005, only 12 from the requested 1017, but a cut there would leave a
    // 5 sample piece, so the cut stays at 1017.
    const Case cases[] = {
        { "after the position", { 20039 }, start + 20000 - offset, start + 20039 - offset },
        { "nearest of two", { 19900, 20030 }, start + 20000 - offset, start + 20030 - offset },
        { "equal distance: the earlier one", { 19961, 20039 }, start + 20000 - offset, start + 19961 - offset },
        { "none within 5 ms", { 19700, 20300 }, start + 20000 - offset, start + 20000 - offset },
        { "never closer than 17 samples to the edge", { offset + 5 }, start + 17, start + 17 },
    };

    for (auto& c : cases)
    {
        test::PublishingProject f;
        auto& p = *f.project;
        p.selector().setSnapZero (true);

        auto asset = assetOf (2 * sec, [&c] (juce::int64 i)
        {
            int sign = 1;
            // The sign flips once for each change already passed. With 19900 and 20030 the signal
            // is positive up to 19900, negative from 19901 to 20030, then positive again.
            for (auto change : c.changes)
                if (i > change)
                    sign = -sign;
            return 0.3f * (float) sign;
        }, 2);
        // This channel flips on every sample, so a search that read it would find a change right
        // beside the requested position and miss the expected one.
        for (int i = 0; i < asset->buffer.getNumSamples(); ++i)
            asset->buffer.setSample (1, i, i % 2 == 0 ? 0.2f : -0.2f);

        fieldsOf (p).session.tracks[0].clips.push_back (test::makeClip (1, asset, start, sec, offset));
        fieldsOf (p).nextClipId = 10;
        p.clips().splitClip (1, c.position);

        auto& clips = fieldsOf (p).session.tracks[0].clips;
        ASSERT_EQ (clips.size(), 2u) << c.name;
        EXPECT_EQ (clips[1].start, c.expected) << c.name;
        EXPECT_EQ (clips[0].length, c.expected - start) << c.name;

        // Off, the cut stays where asked.
        p.undo();
        // The undo has put the single clip back, so the same cut can be repeated with snapping
        // off. The result is read through p.session() again because an undo may replace the data
        // that the earlier reference points to.
        p.selector().setSnapZero (false);
        p.clips().splitClip (1, c.position);
        EXPECT_EQ (p.session().tracks[0].clips[1].start, c.position) << c.name;
    }
}

TEST (ProjectClips, SplitGivesTheCutAutomaticFadesAndKeepsTheOuterOnes)
{
    // cutIn counts from the clip's start, so the timeline position is 1000 + cutIn. The fades are
    // in samples: 10 ms gives 480. A cut at 600 leaves a 600 sample left piece, whose fade stops
    // at 300, and a cut 400 before the end leaves a right piece limited to 200.
    struct Case { int autoFadeMs; juce::int64 cutIn; juce::int64 leftOut, rightIn; };
    const Case cases[] = {
        { 0, sec / 2, 0, 0 },
        { 10, sec / 2, 480, 480 },
        { 10, 600, 300, 480 },                // limited to half of the short left piece
        { 10, sec - 400, 480, 200 },          // and of the short right piece
    };

    for (auto c : cases)
    {
        OneClip fx;
        auto& p = fx.project();
        // The fade length has to be set before the split, which applies it to both sides of the
        // new cut.
        p.selector().setAutoFadeMs (c.autoFadeMs);
        p.clips().splitClip (1, 1000 + c.cutIn);

        auto& left = fx.clips()[0];
        auto& right = fx.clips()[1];
        const auto label = std::to_string (c.autoFadeMs) + " ms at " + std::to_string (c.cutIn);
        EXPECT_EQ (left.fadeOut, c.leftOut) << label;
        EXPECT_EQ (right.fadeIn, c.rightIn) << label;
        EXPECT_EQ (left.fadeIn, 100) << label;
        // The original fade out follows the clip's end onto the right piece. Even the shortest
        // right piece here, 400 samples, has room for all 200.
        EXPECT_EQ (right.fadeOut, std::min<juce::int64> (200, right.length)) << label;
    }

    // Outer fades longer than the piece they end up on are limited to it.
    OneClip fx;
    // The fade in covers the whole one second clip, but the left piece is only 600 samples long,
    // so it must shrink to 600.
    fx.clips()[0].fadeIn = sec;
    fx.project().clips().splitClip (1, 1000 + 600);
    EXPECT_EQ (fx.clips()[0].fadeIn, 600);
}

TEST (ProjectClips, SplitAtCutsSelectedClipsWhenOneIsUnderTheHead)
{
    // Tracks 0..2 each hold one clip over 1000..49000; track 2 is locked. Clip 4 on track 1
    // lies elsewhere.
    auto setUp = [] (test::PublishingProject& f)
    {
        auto& p = *f.project;
        auto a = test::makeAsset ("a", 2 * sec);
        for (int t = 0; t < 3; ++t)
            fieldsOf (p).session.tracks[(size_t) t].clips.push_back (test::makeClip (t + 1, a, 1000, sec));
        fieldsOf (p).session.tracks[1].clips.push_back (test::makeClip (4, a, 3 * sec, sec));
        fieldsOf (p).session.tracks[2].locked = true;
        fieldsOf (p).nextClipId = 10;
    };

    struct Case
    {
        const char* name;
        std::set<juce::int64> selected;
        bool ignoreSelection;
        std::vector<size_t> clipCounts;
        size_t selectionSize;
    };

    // The head is at 24000, inside clips 1, 2 and 3 but before clip 4, which starts at 144000.
    // Selecting clip 3 counts as a selected clip under the head, so the split does not fall back
    // to the other tracks, and the lock then prevents the cut itself: no track changes. In the
    // last case clips 1 and 2 are both cut, but the selection grows only from 1 to 2, because the
    // right piece of the unselected clip 2 does not join.
    const Case cases[] = {
        { "a selected clip under the head: only it", { 1 }, false, { 2, 2, 1 }, 2 },
        { "selected clip elsewhere: every editable track", { 4 }, false, { 2, 3, 1 }, 1 },
        { "a selected clip on the locked track counts but is not cut", { 3 }, false, { 1, 2, 1 }, 1 },
        { "selection ignored", { 1 }, true, { 2, 3, 1 }, 2 },
    };

    for (auto& c : cases)
    {
        test::PublishingProject f;
        setUp (f);
        auto& p = *f.project;
        p.selector().setSelectedClips (c.selected);
        p.clips().splitAt (sec / 2, c.ignoreSelection);

        for (size_t t = 0; t < 3; ++t)
            EXPECT_EQ (p.session().tracks[t].clips.size(), c.clipCounts[t]) << c.name << ", track " << t;
        EXPECT_EQ (p.selection().clips.size(), c.selectionSize) << c.name << ": right pieces of selected clips join";
    }

    // Nothing under the head: no undo step.
    test::PublishingProject f;
    setUp (f);
    // The last clip ends at 4 s, so 10 s is past everything.
    f.project->clips().splitAt (10 * sec, false);
    EXPECT_TRUE (f.project->undoSteps().empty());
}

TEST (ProjectClips, TrimAtThePositionKeepsTheOtherSideInPlace)
{
    for (bool trimStart : { true, false })
    {
        OneClip fx;
        auto& p = fx.project();
        p.clips().trimClipsAt (trimStart, 1000 + 3000);

        ASSERT_EQ (fx.clips().size(), 1u);
        auto& c = fx.clips()[0];
        if (trimStart)
        {
            // Start and offset both move by 3000, so the remaining audio keeps its place on the
            // timeline. The trimmed edge loses its fade and the untouched edge keeps its own.
            EXPECT_EQ (c.start, 4000);
            EXPECT_EQ (c.offset, 3000);
            EXPECT_EQ (c.end(), 1000 + sec);
            EXPECT_EQ (c.fadeIn, 0);
            EXPECT_EQ (c.fadeOut, 200);
        }
        else
        {
            EXPECT_EQ (c.start, 1000);
            EXPECT_EQ (c.length, 3000);
            EXPECT_EQ (c.fadeIn, 100);
            EXPECT_EQ (c.fadeOut, 0);
        }
        EXPECT_EQ (p.undoSteps().size(), 1u);

        // The clip was changed by the first trim. With the start trimmed it now begins at 4000 and
        // 1010 lies before it; with the end trimmed it still begins at 1000 and 1010 is 10 samples
        // inside. Neither call may add an undo step.
        p.clips().trimClipsAt (trimStart, 1000 + 10);
        EXPECT_EQ (p.undoSteps().size(), 1u) << "too close to the edge: nothing";
    }
}

TEST (ProjectClips, SliceCutsAtAcceptedPositionsOnly)
{
    OneClip fx;
    auto& p = fx.project();
    p.selector().setAutoFadeMs (10);

    // Unsorted; one 10 samples after another cut and one outside the clip are skipped.
    const int made = p.clips().sliceClip (1, { 1000 + 30000, 1000 + 10000, 1000 + 10010, 1000 + 20000, 60 * sec });
    EXPECT_EQ (made, 3);

    auto& clips = fx.clips();
    ASSERT_EQ (clips.size(), 4u);
    EXPECT_EQ (clips[0].id, 1) << "the first piece keeps the id and the place";

    juce::int64 total = 0;
    for (size_t i = 0; i < clips.size(); ++i)
    {
        auto& c = clips[i];
        total += c.length;
        // The original offset was 0 at start 1000, so each piece must read the asset at its own
        // distance from 1000. Otherwise the audio would shift at a cut.
        EXPECT_EQ (c.offset, c.start - 1000) << "piece " << i;
        // Inner edges get the automatic 10 ms, 480 samples; the outer edges keep the clip's 100
        // and 200. The shortest piece is 10000 samples, so the half-length limit does not come
        // into play.
        EXPECT_EQ (c.fadeIn, i == 0 ? 100 : 480) << "piece " << i;
        EXPECT_EQ (c.fadeOut, i == 3 ? 200 : 480) << "piece " << i;
        // Slicing selects all the pieces, whereas splitClip selects just the right one.
        EXPECT_EQ (p.selection().clips.count (c.id), 1u) << "piece " << i;
    }
    EXPECT_EQ (total, sec);
    EXPECT_EQ (clips[3].start, 1000 + 30000);

    EXPECT_EQ (p.clips().sliceClip (1, { 5 }), 0);
    // All three cuts share one undo step, and the refused slice at 5, before the clip, adds none.
    EXPECT_EQ (p.undoSteps().size(), 1u);
}

TEST (ProjectClips, StripSilenceCutsToneSilenceTone)
{
    // The asset: 0.5 s silence, 1 s tone, 1 s silence, 1 s tone. The clip skips the first
    // half second (offset) and starts at 10 s.
    auto asset = assetOf (sec / 2 + 3 * sec, [] (juce::int64 i)
    {
        // t is counted from the first sample the clip plays, so the tone covers 0 to 1 s and 2 to
        // 3 s of the clip, with silence between.
        const auto t = i - sec / 2;
        return (t >= 0 && t < sec) || t >= 2 * sec ? tone (i) : 0.0f;
    });

    for (bool removeSilence : { true, false })
    {
        test::PublishingProject f;
        auto& p = *f.project;
        auto clip = test::makeClip (1, asset, 10 * sec, 3 * sec, sec / 2);
        clip.fadeIn = 50;
        clip.fadeOut = 70;
        fieldsOf (p).session.tracks[0].clips.push_back (clip);
        fieldsOf (p).nextClipId = 10;

        // The result counts clips that were changed, not pieces made: it is 1 whether the clip
        // ends up as two pieces or three.
        EXPECT_EQ (p.clips().stripSilence ({ 1 }, -40.0f, 0.2, 0.0, removeSilence), 1);

        // A copy, so sorting it leaves the session's own order alone. The test makes no demand on
        // the order in which pieces are stored.
        auto clips = p.session().tracks[0].clips;
        std::sort (clips.begin(), clips.end(), [] (auto& a, auto& b) { return a.start < b.start; });

        struct Piece { juce::int64 from, to, fadeIn, fadeOut; };
        // from and to are relative to the clip's start. Removing the silence leaves a gap from 1 s
        // to 2 s and the later tone does not slide forward. New edges get 192 samples, 4 ms at 48
        // kHz, while the clip's own 50 and 70 stay on the outermost edges.
        const std::vector<Piece> expected = removeSilence
            ? std::vector<Piece> { { 0, sec, 50, 192 }, { 2 * sec, 3 * sec, 192, 70 } }
            : std::vector<Piece> { { 0, sec, 50, 192 }, { sec, 2 * sec, 192, 192 }, { 2 * sec, 3 * sec, 192, 70 } };

        ASSERT_EQ (clips.size(), expected.size()) << "removeSilence " << removeSilence;
        for (size_t i = 0; i < clips.size(); ++i)
        {
            const auto& c = clips[i];
            const auto& e = expected[i];
            EXPECT_EQ (c.start, 10 * sec + e.from) << "piece " << i;
            EXPECT_EQ (c.offset, sec / 2 + e.from) << "piece " << i;
            EXPECT_EQ (c.length, e.to - e.from) << "piece " << i;
            EXPECT_EQ (c.fadeIn, e.fadeIn) << "piece " << i;
            EXPECT_EQ (c.fadeOut, e.fadeOut) << "piece " << i;
            EXPECT_EQ (p.selection().clips.count (c.id), 1u);
        }
        EXPECT_EQ (clips[0].id, 1);

        // One undo must bring back the single clip, however many pieces were made.
        p.undo();
        EXPECT_EQ (p.session().tracks[0].clips.size(), 1u);
    }
}

TEST (ProjectClips, StripSilenceLeavesClipsWithNothingToCut)
{
    test::PublishingProject f;
    auto& p = *f.project;
    auto sound = assetOf (sec, tone);
    auto silent = assetOf (sec, [] (juce::int64) { return 0.0f; });
    // A live reference to the track's list, so the size checks below see what stripSilence
    // removed.
    auto& clips = fieldsOf (p).session.tracks[0].clips;
    clips.push_back (test::makeClip (1, sound, 0, sec));
    clips.push_back (test::makeClip (2, silent, 2 * sec, sec));
    auto muted = test::makeClip (3, silent, 4 * sec, sec);
    muted.muted = true;
    clips.push_back (muted);
    fieldsOf (p).session.tracks[1].clips.push_back (test::makeClip (4, silent, 0, sec));
    fieldsOf (p).session.tracks[1].locked = true;

    // The tone passes through zero all the time, but such short dips must not count as silence.
    EXPECT_EQ (p.clips().stripSilence ({ 1 }, -40.0f, 0.2, 0.0, true), 0) << "sound throughout";
    EXPECT_EQ (p.clips().stripSilence ({ 2 }, -40.0f, 0.2, 0.0, false), 0) << "silence kept: nothing to split";
    EXPECT_EQ (p.clips().stripSilence ({ 3, 4, 99 }, -40.0f, 0.2, 0.0, true), 0) << "muted, locked, unknown";
    EXPECT_TRUE (p.undoSteps().empty());
    EXPECT_EQ (clips.size(), 3u);

    // The id is given twice but the clip is handled and counted once. The sounding clip and the
    // muted one remain.
    EXPECT_EQ (p.clips().stripSilence ({ 2, 2 }, -40.0f, 0.2, 0.0, true), 1) << "a silent clip disappears";
    EXPECT_EQ (clips.size(), 2u);
}

TEST (ProjectClips, CrossfadeOverlapsTheClipsAroundTheCut)
{
    struct Case
    {
        const char* name;
        juce::int64 earlyOffset, lateStart, lateOffset;
        double seconds;
        bool applied;
        juce::int64 earlyLength, newLateStart;
    };

    // Early clip at 0, 1 s of a 3 s asset; the late clip 1 s long.
    const Case cases[] = {
        { "butting, 20 ms", 0, sec, sec, 0.02, true, sec + 480, sec - 480 },
        { "gap closed from the right", 0, sec + 8000, sec, 0.02, true, sec + 480, sec - 480 },
        { "later clip at offset 0", 0, sec, 0, 0.02, false, sec, sec },
        { "no audio after the early clip", 2 * sec, sec, sec, 0.02, false, sec, sec },
        { "would start before the timeline", 0, sec, 2 * sec, 2.5, false, sec, sec },
    };

    for (auto& c : cases)
    {
        test::PublishingProject f;
        auto& p = *f.project;
        auto a = test::makeAsset ("a", 3 * sec);
        auto& clips = fieldsOf (p).session.tracks[0].clips;
        // The late clip is stored first and also passed first below, so the operation has to find
        // out from the times which clip comes earlier.
        clips.push_back (test::makeClip (2, a, c.lateStart, sec, c.lateOffset));
        clips.push_back (test::makeClip (1, a, 0, sec, c.earlyOffset));
        const auto lateEnd = clips[0].end();
        const auto lateSourceEnd = clips[0].offset + clips[0].length;

        EXPECT_EQ (p.clips().crossfadeClips (2, 1, c.seconds, 7), c.applied) << c.name;
        EXPECT_EQ (p.undoSteps().size(), c.applied ? 1u : 0u) << c.name;

        const auto& late = clips[0];
        const auto& early = clips[1];
        EXPECT_EQ (early.length, c.applied ? c.earlyLength : sec) << c.name;
        EXPECT_EQ (late.start, c.applied ? c.newLateStart : c.lateStart) << c.name;
        EXPECT_EQ (late.end(), lateEnd) << c.name << ": the late clip's end stays";
        // The start and the offset must move back together. If just one of them moved, the late
        // clip would play different audio at the same time.
        EXPECT_EQ (late.offset + late.length, lateSourceEnd) << c.name << ": on the same audio";
        if (c.applied)
        {
            EXPECT_EQ (early.end() - late.start, 960) << c.name;
            EXPECT_EQ (late.xShape, 2) << c.name << ": shape limited to 0..2";
        }
    }

    // Different tracks, a locked track, one clip twice: refused.
    test::PublishingProject f;
    auto& p = *f.project;
    auto a = test::makeAsset ("a", 3 * sec);
    fieldsOf (p).session.tracks[0].clips.push_back (test::makeClip (1, a, 0, sec));
    fieldsOf (p).session.tracks[0].clips.push_back (test::makeClip (2, a, sec, sec, sec));
    fieldsOf (p).session.tracks[1].clips.push_back (test::makeClip (3, a, sec, sec, sec));
    EXPECT_FALSE (p.clips().crossfadeClips (1, 3, 0.02, 0));
    EXPECT_FALSE (p.clips().crossfadeClips (1, 1, 0.02, 0));
    fieldsOf (p).session.tracks[0].locked = true;
    EXPECT_FALSE (p.clips().crossfadeClips (1, 2, 0.02, 0));
    // The lock is lifted so that the missing asset is the sole remaining reason to refuse. Its
    // length is set to the full 3 s, so the refusal cannot come from too little audio.
    fieldsOf (p).session.tracks[0].locked = false;
    a->missing = true;
    a->length = 3 * sec;
    EXPECT_FALSE (p.clips().crossfadeClips (1, 2, 0.02, 0));
    EXPECT_TRUE (p.undoSteps().empty());
}

TEST (ProjectClips, ApplyClipEditChecksBeforeTheUndoStep)
{
    struct Case
    {
        const char* name;
        ProjectClips::ClipEdit edit;
        bool applied;
    };

    // Builds an edit with just the named fields set. The others stay empty, which means leave the
    // clip's value alone.
    auto edit = [] (auto fill) { ProjectClips::ClipEdit e; fill (e); return e; };
    const Case cases[] = {
        { "length 15", edit ([] (auto& e) { e.length = 15; }), false },
        { "length 16", edit ([] (auto& e) { e.length = 16; }), true },
        { "beyond the source", edit ([] (auto& e) { e.offset = sec; e.length = sec + 1; }), false },
        { "to the source end", edit ([] (auto& e) { e.offset = sec; e.length = sec; }), true },
    };

    for (auto& c : cases)
    {
        OneClip fx;
        auto& p = fx.project();
        EXPECT_EQ (p.clips().applyClipEdit (1, c.edit), c.applied) << c.name;
        EXPECT_EQ (p.undoSteps().size(), c.applied ? 1u : 0u) << c.name;
        // An accepted edit publishes once and a refused one not at all, in step with the undo
        // count.
        EXPECT_EQ (fx.f.published.size(), c.applied ? 1u : 0u) << c.name;
        EXPECT_EQ (fx.clips()[0].length, c.applied ? *c.edit.length : sec) << c.name;
    }

    // Clamping of the other fields.
    OneClip fx;
    auto& p = fx.project();
    ProjectClips::ClipEdit e;
    e.start = -500;
    e.length = 1000;
    e.fadeIn = 5000;
    e.fadeOut = -3;
    e.gainDb = 40.0f;
    e.muted = true;
    e.invert = true;
    ASSERT_TRUE (p.clips().applyClipEdit (1, e));
    const auto& c = fx.clips()[0];
    EXPECT_EQ (c.start, 0);
    // The fade is limited by the new length of 1000 from the same edit, not by the old length of
    // one second.
    EXPECT_EQ (c.fadeIn, 1000);
    EXPECT_EQ (c.fadeOut, 0);
    EXPECT_EQ (c.gainDb, 24.0f);
    EXPECT_TRUE (c.muted && c.invert);

    // A shorter length pulls the untouched fades in with it.
    ProjectClips::ClipEdit shorter;
    shorter.length = 150;
    // Set directly so that both fades, 1000 and 900, are longer than the coming length of 150. The
    // edit names neither of them, yet both must shrink.
    fx.clips()[0].fadeOut = 900;
    ASSERT_TRUE (p.clips().applyClipEdit (1, shorter));
    EXPECT_EQ (fx.clips()[0].fadeIn, 150);
    EXPECT_EQ (fx.clips()[0].fadeOut, 150);

    // No asset, locked track, unknown id.
    fx.clips()[0].asset = nullptr;
    EXPECT_FALSE (p.clips().applyClipEdit (1, shorter));
    // The asset is put back before the track is locked, so each refusal has a single cause.
    fx.clips()[0].asset = fx.asset;
    fieldsOf (p).session.tracks[0].locked = true;
    EXPECT_FALSE (p.clips().applyClipEdit (1, shorter));
    EXPECT_FALSE (p.clips().applyClipEdit (77, shorter));
    // The two accepted edits account for both steps, so the refusals added nothing.
    EXPECT_EQ (p.undoSteps().size(), 2u);
}

TEST (ProjectClips, NudgeStopsAtTheTimelineStartAndCarriesAutomation)
{
    test::PublishingProject f;
    auto& p = *f.project;
    auto a = test::makeAsset ("a", sec);
    fieldsOf (p).session.tracks[0].clips.push_back (test::makeClip (1, a, 1000, sec));
    fieldsOf (p).session.tracks[0].clips.push_back (test::makeClip (2, a, 5 * sec, sec));
    fieldsOf (p).session.tracks[1].clips.push_back (test::makeClip (3, a, 3 * sec, sec));
    fieldsOf (p).session.tracks[2].clips.push_back (test::makeClip (4, a, 500, sec));
    fieldsOf (p).session.tracks[2].locked = true;
    fieldsOf (p).session.tracks[0].volAuto = { { 1, 1000 + sec / 2, -12.0f } };
    p.selector().setSelectedClips ({ 1, 3, 4 });

    // The whole selection moves by one shared amount, which keeps the spacing between clips. Clip
    // 1 at 1000 limits -5000 to -1000, so clip 3 also moves by 1000. The locked clip 4 at 500 must
    // not count, or the shift would stop at -500.
    p.clips().nudgeSelectedClips (-5000);
    EXPECT_EQ (clipById (p, 1)->start, 0) << "the earliest editable clip stops at 0";
    EXPECT_EQ (clipById (p, 3)->start, 3 * sec - 1000);
    EXPECT_EQ (clipById (p, 2)->start, 5 * sec) << "not selected";
    EXPECT_EQ (clipById (p, 4)->start, 500) << "locked";
    const auto& lane = p.session().tracks[0].volAuto;
    // The point was at 25000, inside clip 1, and must arrive at 24000 with its value unchanged.
    // The search allows for other points in the lane.
    EXPECT_TRUE (std::any_of (lane.begin(), lane.end(), [] (const AutoPoint& pt) { return pt.time == sec / 2 && pt.value == -12.0f; }))
        << "the point under the clip moved with it";

    // Clip 3 could still move, but clip 1 at 0 brings the shared shift down to 0.
    p.clips().nudgeSelectedClips (-10);
    EXPECT_EQ (p.undoSteps().size(), 1u) << "already at 0: nothing to do";
}

TEST (ProjectClips, DragMovesBetweenEditableTracksOnly)
{
    test::PublishingProject f;
    auto& p = *f.project;
    auto a = test::makeAsset ("a", sec);
    fieldsOf (p).session.tracks[0].clips.push_back (test::makeClip (1, a, 1000, sec));
    fieldsOf (p).session.tracks[1].clips.push_back (test::makeClip (2, a, 0, sec));
    fieldsOf (p).session.tracks[2].clips.push_back (test::makeClip (3, a, 0, sec));
    fieldsOf (p).session.tracks[2].locked = true;

    // Track and time are handled separately: the locked target is refused but the new start of
    // 7000 is still taken.
    p.clips().dragClip (1, 2, 7000);
    EXPECT_EQ (p.session().tracks[0].clips.size(), 1u) << "a locked target keeps the clip on its track";
    EXPECT_EQ (clipById (p, 1)->start, 7000);

    p.clips().dragClip (1, 99, -40);
    ASSERT_EQ (p.session().tracks[3].clips.size(), 1u) << "index limited to the last track";
    EXPECT_EQ (p.session().tracks[3].clips[0].start, 0);

    p.clips().dragClip (1, 1, 2000);
    ASSERT_EQ (p.session().tracks[1].clips.size(), 2u);
    EXPECT_EQ (fieldsOf (p).session.tracks[1].clips.back().id, 1) << "appended to the target's list";

    p.clips().dragClip (3, 0, 9000);
    EXPECT_EQ (clipById (p, 3)->start, 0) << "a clip on a locked track does not move";

    // None of the drags leaves an undo step or publishes, even those that moved the clip. A caller
    // cannot rely on dragClip for either.
    EXPECT_TRUE (p.undoSteps().empty());
    EXPECT_TRUE (f.published.empty());
}

TEST (ProjectClips, DragEditSetsTheGivenFieldsWithoutAnUndoStep)
{
    OneClip fx;
    auto& p = fx.project();

    ProjectClips::ClipEdit trim;
    trim.start = 3000;
    trim.offset = 2000;
    trim.length = 500;
    trim.fadeOut = 90;
    p.clips().dragClipEdit (1, trim);
    const auto& c = fx.clips()[0];
    EXPECT_EQ (c.start, 3000);
    EXPECT_EQ (c.offset, 2000);
    EXPECT_EQ (c.length, 500);
    EXPECT_EQ (c.fadeOut, 90);
    EXPECT_EQ (c.fadeIn, 100) << "absent: kept";
    EXPECT_FALSE (c.muted) << "absent: kept";

    // A copy of the list, so the comparison is with the state before the call for the unknown id.
    const auto before = fx.clips();
    p.clips().dragClipEdit (77, trim);
    EXPECT_EQ (fx.clips().size(), before.size());
    EXPECT_EQ (fx.clips()[0].start, 3000) << "an unknown clip changes nothing";

    EXPECT_TRUE (p.undoSteps().empty());
    EXPECT_TRUE (fx.f.published.empty());
}

TEST (ProjectClips, MuteToggleMakesAnUnmutedTakeActive)
{
    test::PublishingProject f;
    auto& p = *f.project;
    AdrCue cue;
    cue.id = 5;
    // The cue starts on take 1 while the clip is take 2 of the same cue, so a change of the active
    // take is visible.
    cue.activeTake = 1;
    fieldsOf (p).session.adrCues.push_back (cue);
    auto take = test::makeClip (1, test::makeAsset ("t", sec), 0, sec);
    take.cueId = 5;
    take.takeNo = 2;
    take.muted = true;
    fieldsOf (p).session.tracks[0].clips.push_back (take);

    p.clips().toggleClipMute (1);
    EXPECT_FALSE (clipById (p, 1)->muted);
    EXPECT_EQ (p.session().adrCues[0].activeTake, 2);

    p.clips().toggleClipMute (1);
    EXPECT_TRUE (clipById (p, 1)->muted);
    EXPECT_EQ (p.session().adrCues[0].activeTake, 2) << "muting leaves the active take";
    EXPECT_EQ (p.undoSteps().size(), 2u);

    // The clip is muted at this point, so a toggle that ignored the frozen track would unmute it
    // and fail the check.
    fieldsOf (p).session.tracks[0].frozen = test::makeAsset ("frozen", sec);
    p.clips().toggleClipMute (1);
    EXPECT_TRUE (clipById (p, 1)->muted) << "frozen track";
}

TEST (ProjectClips, SelectAllIsNotAnEdit)
{
    test::PublishingProject f;
    auto& p = *f.project;
    auto a = test::makeAsset ("a", sec);
    fieldsOf (p).session.tracks[0].clips.push_back (test::makeClip (1, a, 0, sec));
    fieldsOf (p).session.tracks[1].clips.push_back (test::makeClip (2, a, 0, sec));
    fieldsOf (p).session.tracks[1].locked = true;
    fieldsOf (p).session.tracks[1].hidden = true;

    p.clips().selectAllClips();
    // Selecting all includes clips on locked and hidden tracks, although editing operations leave
    // locked ones alone.
    EXPECT_EQ (p.selection().clips, (std::set<juce::int64> { 1, 2 }));
    EXPECT_FALSE (p.isModified());
    EXPECT_TRUE (f.published.empty());
    EXPECT_TRUE (p.undoSteps().empty());
}

TEST (ProjectClips, DefaultFadesOfNewTakes)
{
    struct Case { int takeIn, takeOut, autoMs; juce::int64 length, fadeIn, fadeOut; };
    // Milliseconds become samples at 48 per ms: 10 gives 480 and 20 gives 960. For a 600 sample
    // clip the 480 take fades stop at 300. For a 1000 sample clip the 480 automatic fade stops at
    // 250.
    const Case cases[] = {
        { 10, 20, 0, sec, 480, 960 },
        { 10, 0, 5, sec, 480, 240 },            // the fade out falls back to the automatic fade
        { 10, 10, 0, 600, 300, 300 },           // at most half the clip
        { 0, 0, 10, 1000, 250, 250 },           // the automatic fade: at most a quarter
        { 0, 0, 0, sec, 0, 0 },
    };

    test::PublishingProject f;
    auto& p = *f.project;
    for (auto& c : cases)
    {
        // The setter takes both fades at once, so each call changes one and passes the current
        // value of the other back. After the two calls both belong to this case, with nothing left
        // from the one before.
        p.selector().setTakeFades (c.takeIn, p.selection().takeFadeOutMs);
        p.selector().setTakeFades (p.selection().takeFadeInMs, c.takeOut);
        p.selector().setAutoFadeMs (c.autoMs);
        Clip clip;
        clip.length = c.length;
        // Leftover values that no case expects, so the last case shows that a fade of 0 is really
        // written and not just skipped.
        clip.fadeIn = clip.fadeOut = 7;
        p.clips().applyDefaultFades (clip);
        EXPECT_EQ (clip.fadeIn, c.fadeIn) << c.takeIn << "/" << c.takeOut << "/" << c.autoMs;
        EXPECT_EQ (clip.fadeOut, c.fadeOut) << c.takeIn << "/" << c.takeOut << "/" << c.autoMs;
    }
    EXPECT_TRUE (p.undoSteps().empty());
}
