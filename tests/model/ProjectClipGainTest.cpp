/*
 * Tests of a clip's own level: normalising, setting the gain with and without an undo step, its
 * envelope points and its sync point. All work on one clip that starts at 10000 on the timeline
 * and at 2000 in its source, so a timeline position becomes a source position by subtracting 8000.
 * Envelope and sync times are stored as source positions, which is why they stay on the audio when
 * the clip is split or moved. Tests set up or lock the track directly through fieldsOf, then count
 * undo steps to tell edits from refused calls and live drags.
 */
#include "support/SessionFixtures.h"
#include "support/ProjectTestAccess.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace vesk;

namespace
{
constexpr juce::int64 sec = 48000;

using Points = std::vector<std::pair<juce::int64, float>>;

// Turns the envelope into plain pairs, so that whole lists can be compared at once.
Points pointsOf (const Clip& c)
{
    Points p;
    for (auto& pt : c.env)
        p.emplace_back (pt.time, pt.value);
    return p;
}

// Clip 1 on track 0: start 10000, offset 2000, length 1 s, of a 2 s asset.
struct GainFixture
{
    GainFixture()
    {
        asset = test::makeAsset ("a", 2 * sec);
        // The clip covers 2000 to 50000 of the 96000 source samples, leaving audio on both sides
        // that must not count as part of it.
        fieldsOf (project()).session.tracks[0].clips.push_back (test::makeClip (1, asset, 10000, sec, 2000));
        // Well above id 1, so the clip that a split creates gets an id of its own.
        fieldsOf (project()).nextClipId = 10;
    }

    Project& project() { return *f.project; }
    Clip& clip() { return *writableClip (*f.project, 1); }

    test::PublishingProject f;
    std::shared_ptr<Asset> asset;
};
} // namespace

TEST (ProjectClipGain, NormaliseBringsThePeakInsideTheClipToMinusOne)
{
    GainFixture fx;
    auto& buffer = fx.asset->buffer;
    buffer.setSize (2, 2 * sec);
    buffer.clear();
    buffer.setSample (1, 2000 + 300, -0.5f);      // the peak, on the second channel, inside the clip
    buffer.setSample (0, 2000 + 500, 0.25f);
    buffer.setSample (0, 1000, 0.95f);            // louder, but before the clip's offset
    buffer.setSample (0, 2000 + sec, 0.95f);      // and just after its end

    fx.project().clipGain().normalizeClip (1);
    // A peak of 0.5 is -6.0206 dB, so reaching -1 dB takes +5.0206. The louder 0.95 samples
    // outside the clip would have given a negative gain.
    EXPECT_NEAR (fx.clip().gainDb, 5.0206f, 0.001f);
    EXPECT_NEAR (0.5f * juce::Decibels::decibelsToGain (fx.clip().gainDb), juce::Decibels::decibelsToGain (-1.0f), 1e-5f);
    EXPECT_EQ (fx.project().undoSteps().size(), 1u);

    // Silent within the clip, missing or locked: left alone.
    buffer.clear();
    // A gain that normalising would replace, so each refused call below is visible as an unchanged
    // 3.
    fx.clip().gainDb = 3.0f;
    fx.project().clipGain().normalizeClip (1);
    EXPECT_EQ (fx.clip().gainDb, 3.0f);

    // There is a peak again, so only the missing flag, and after it the lock, can stop the next
    // two calls. The flag is taken back first, to try each alone.
    buffer.setSample (0, 2000 + 10, 0.5f);
    fx.asset->missing = true;
    fx.project().clipGain().normalizeClip (1);
    fx.asset->missing = false;
    fieldsOf (fx.project()).session.tracks[0].locked = true;
    fx.project().clipGain().normalizeClip (1);
    EXPECT_EQ (fx.clip().gainDb, 3.0f);
    EXPECT_EQ (fx.project().undoSteps().size(), 1u);
}

TEST (ProjectClipGain, GainIsStoredUnclampedLiveWithoutUndo)
{
    GainFixture fx;
    auto& p = fx.project();

    // 40 dB stays 40: this setter does not apply the +24 dB limit of the batch action.
    p.clipGain().setClipGain (1, 40.0f);
    EXPECT_EQ (fx.clip().gainDb, 40.0f);
    EXPECT_EQ (p.undoSteps().size(), 1u);

    p.clipGain().setClipGainLive (1, -7.5f);
    EXPECT_EQ (fx.clip().gainDb, -7.5f);
    EXPECT_EQ (p.undoSteps().size(), 1u) << "the live gain makes no undo step";
    ASSERT_FALSE (fx.f.published.empty());
    EXPECT_EQ (fx.f.published.back()->tracks[0].clips[0].gainDb, -7.5f) << "published at once";

    fieldsOf (p).session.tracks[0].locked = true;
    p.clipGain().setClipGain (1, 1.0f);
    p.clipGain().setClipGainLive (1, 1.0f);
    EXPECT_EQ (fx.clip().gainDb, -7.5f);
}

TEST (ProjectClipGain, FirstEnvelopePointAddsTheClipEdges)
{
    GainFixture fx;
    auto& p = fx.project();

    // 34000 on the timeline is 26000 in the source. The empty envelope first gets points of 0 dB
    // at both clip edges, so the new point has index 1.
    EXPECT_EQ (p.clipGain().addEnvelopePoint (1, 10000 + 24000, -20.0f), 1);
    EXPECT_EQ (pointsOf (fx.clip()), (Points { { 2000, 0.0f }, { 26000, -20.0f }, { 50000, 0.0f } }))
        << "times are source positions";

    struct Case { const char* name; juce::int64 position; float db; int index; Points expected; };
    // The cases build on each other: each expected list is the start of the next. Values are held
    // to -60..+12 dB. 90000 is past the end and is brought back to 50000, where a point exists, so
    // that one changes and none is added.
    const Case cases[] = {
        { "same place: the value changes", 10000 + 24000, -6.0f, 1, { { 2000, 0.0f }, { 26000, -6.0f }, { 50000, 0.0f } } },
        { "between: inserted, value limited", 10000 + 12000, -100.0f, 1,
          { { 2000, 0.0f }, { 14000, -60.0f }, { 26000, -6.0f }, { 50000, 0.0f } } },
        { "past the clip: on its end", 90000, 30.0f, 3,
          { { 2000, 0.0f }, { 14000, -60.0f }, { 26000, -6.0f }, { 50000, 12.0f } } },
    };
    for (auto& c : cases)
    {
        EXPECT_EQ (p.clipGain().addEnvelopePoint (1, c.position, c.db), c.index) << c.name;
        EXPECT_EQ (pointsOf (fx.clip()), c.expected) << c.name;
    }
    // One for the first point and one for each case, including those that only changed a value.
    EXPECT_EQ (p.undoSteps().size(), 4u);

    fieldsOf (p).session.tracks[0].locked = true;
    EXPECT_EQ (p.clipGain().addEnvelopePoint (1, 10000 + 100, 0.0f), -1);
    EXPECT_EQ (p.clipGain().addEnvelopePoint (99, 10000 + 100, 0.0f), -1);
    EXPECT_EQ (p.undoSteps().size(), 4u);
}

TEST (ProjectClipGain, DraggedPointStopsBeforeItsNeighbours)
{
    GainFixture fx;
    auto& p = fx.project();
    p.clipGain().addEnvelopePoint (1, 10000 + 10000, -10.0f);
    p.clipGain().addEnvelopePoint (1, 10000 + 20000, -20.0f);   // points at 2000, 12000, 22000, 50000
    const auto undoSteps = p.undoSteps().size();

    struct Case { int index; juce::int64 position; float db; juce::int64 time; float value; };
    // Run in this order on the same points. The first asks for 32000 and stops at 21999, one
    // sample before the point at 22000. The second then stops one sample after the moved point,
    // back at 22000. The outer points are held by the clip's edges, 2000 and 50000.
    const Case cases[] = {
        { 1, 10000 + 30000, -3.0f, 21999, -3.0f },     // past the next point
        { 2, 0, 50.0f, 22000, 12.0f },                 // back onto the moved point: one after it
        { 0, 10000 + 5000, 0.0f, 7000, 0.0f },         // the first point moves inside the clip
        { 0, -1000000, 0.0f, 2000, 0.0f },             // but not before its start
        { 3, 10 * sec, -80.0f, 50000, -60.0f },        // the last not past its end
    };
    for (auto& c : cases)
    {
        p.clipGain().moveEnvelopePoint (1, c.index, c.position, c.db);
        EXPECT_EQ (fx.clip().env[(size_t) c.index].time, c.time) << "point " << c.index << " to " << c.position;
        EXPECT_EQ (fx.clip().env[(size_t) c.index].value, c.value) << "point " << c.index << " to " << c.position;
    }
    EXPECT_EQ (p.undoSteps().size(), undoSteps) << "drag steps make no undo step";

    // With four points, 4 and -1 are just outside the list at either end.
    p.clipGain().moveEnvelopePoint (1, 4, 10000, 0.0f);
    p.clipGain().moveEnvelopePoint (1, -1, 10000, 0.0f);
    EXPECT_EQ (fx.clip().env.size(), 4u);
}

TEST (ProjectClipGain, RemovingBackToFlatClearsTheEnvelope)
{
    GainFixture fx;
    auto& p = fx.project();
    p.clipGain().addEnvelopePoint (1, 10000 + 10000, -10.0f);
    p.clipGain().addEnvelopePoint (1, 10000 + 20000, 0.04f);

    // Index 2 is the 0.04 dB point at 22000, since the edge at 2000 is index 0.
    p.clipGain().removeEnvelopePoint (1, 2);
    EXPECT_EQ (fx.clip().env.size(), 3u) << "a -10 dB point remains";
    // Leaves the two edge points at 0 dB, which say nothing, so the list is emptied.
    p.clipGain().removeEnvelopePoint (1, 1);
    EXPECT_TRUE (fx.clip().env.empty()) << "only points within 0.05 dB of 0 were left";

    p.clipGain().addEnvelopePoint (1, 10000 + 10000, -10.0f);
    p.clipGain().addEnvelopePoint (1, 10000 + 20000, 0.05f);
    // Leaves 0, 0.05 and 0 dB. The limit itself counts as not flat, so all three stay.
    p.clipGain().removeEnvelopePoint (1, 1);
    EXPECT_EQ (fx.clip().env.size(), 3u) << "0.05 dB is not flat";

    const auto steps = p.undoSteps().size();
    p.clipGain().removeEnvelopePoint (1, 3);
    EXPECT_EQ (p.undoSteps().size(), steps) << "index out of range";

    p.clipGain().clearEnvelope (1);
    EXPECT_TRUE (fx.clip().env.empty());
    p.clipGain().clearEnvelope (1);
    EXPECT_EQ (p.undoSteps().size(), steps + 1) << "an empty envelope is not cleared again";

    p.undo();
    EXPECT_EQ (fx.clip().env.size(), 3u);
}

TEST (ProjectClipGain, EnvelopeStaysOnTheAudioThroughSplitsAndMoves)
{
    GainFixture fx;
    auto& p = fx.project();
    p.clipGain().addEnvelopePoint (1, 10000 + 10000, -10.0f);
    const auto before = pointsOf (fx.clip());

    // Returns the id of the new right-hand clip, or 0 if there was no split. The cut at 40000 is
    // 32000 in the source.
    const auto right = p.clips().splitClip (1, 10000 + 30000);
    ASSERT_NE (right, 0);
    EXPECT_EQ (pointsOf (fx.clip()), before);
    EXPECT_EQ (pointsOf (*p.findClip (right)), before) << "both pieces carry the whole list";

    p.selector().setSelectedClips ({ 1 });
    p.clips().nudgeSelectedClips (5000);
    EXPECT_EQ (pointsOf (fx.clip()), before) << "moving keeps source positions";
}

TEST (ProjectClipGain, SyncPointInsideTheClipAndAlignment)
{
    GainFixture fx;
    auto& p = fx.project();

    struct Case { const char* name; juce::int64 position; bool done; juce::int64 sync; };
    // A refused position keeps the sync point of the case before. The end position is already
    // outside, as the last sample is at 57999; -1 removes the point and counts as done.
    const Case cases[] = {
        { "first sample", 10000, true, 2000 },
        { "last sample", 10000 + sec - 1, true, 2000 + sec - 1 },
        { "end position", 10000 + sec, false, 2000 + sec - 1 },
        { "before the clip", 9999, false, 2000 + sec - 1 },
        { "removed", -1, true, -1 },
        { "middle", 10000 + 24000, true, 26000 },
    };
    for (auto& c : cases)
    {
        EXPECT_EQ (p.clipGain().setClipSyncPoint (1, c.position), c.done) << c.name;
        EXPECT_EQ (fx.clip().sync, c.sync) << c.name;
    }

    // The sync point lies 24000 samples into the clip, so putting it at 23999 would need a start
    // of -1.
    EXPECT_FALSE (p.clips().alignClipSync (1, 24000 - 1)) << "would start before 0";
    EXPECT_EQ (fx.clip().start, 10000);

    EXPECT_TRUE (p.clips().alignClipSync (1, 100000));
    EXPECT_EQ (fx.clip().start, 100000 - 24000);
    EXPECT_EQ (fx.clip().sync, 26000) << "the sync point stays on its audio";

    EXPECT_TRUE (p.clips().alignClipSync (1, 24000)) << "exactly at 0";
    EXPECT_EQ (fx.clip().start, 0);

    // Trimmed away: the sync point no longer lies in the clip.
    ProjectClips::ClipEdit edit;
    // The clip now covers 2000 to 3000 of the source, and the sync point at 26000 is outside it.
    edit.length = 1000;
    ASSERT_TRUE (p.clips().applyClipEdit (1, edit));
    const auto steps = p.undoSteps().size();
    EXPECT_FALSE (p.clips().alignClipSync (1, 50000));

    fieldsOf (p).session.tracks[0].locked = true;
    // Position 10 is inside the clip, which now starts at 0, so only the lock can refuse it; the
    // next call fails for an unknown id.
    EXPECT_FALSE (p.clipGain().setClipSyncPoint (1, 10));
    EXPECT_FALSE (p.clipGain().setClipSyncPoint (77, 10));
    EXPECT_EQ (p.undoSteps().size(), steps);
}
