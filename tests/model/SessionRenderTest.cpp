/*
 * Fills a session with non-default strip values, two overlapping clips, bus inserts and a master
 * chain of three kinds of insert, then copies it with cloneForRender. The checks sort the result
 * into what must be carried over, what must be left out or reset, and what must be a separate
 * object. Live objects are then changed and two further copies taken, one from the first copy and
 * one from the live session, to show at which moment plug-in state is captured.
 */
#include "model/Session.h"
#include "support/RenderFixtures.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace vesk;
using namespace vesk::test;

namespace
{
// A processor whose state is one text, as a plug-in's knob would be.
struct Knob : GainTestProcessor
{
    Knob() : GainTestProcessor (1.0f) {}
    juce::String value { "one" };
    // The bytes go in without a terminating zero, which getNumBytesAsUTF8 does not count; stateOf
    // leaves it out too, so the two Base64 texts can be equal.
    void getStateInformation (juce::MemoryBlock& b) override { b.replaceAll (value.toRawUTF8(), value.getNumBytesAsUTF8()); }
};

// Uses JUCE's MemoryBlock format, which puts the byte count and a dot before the encoded
// characters: "one" gives a text that starts with "3.".
juce::String stateOf (const char* text)
{
    return juce::MemoryBlock (text, strlen (text)).toBase64Encoding();
}
} // namespace

TEST (SessionRender, CloneHasFreshStripsWithTheSameSettingsAndInsertsAsDescriptions)
{
    Session s;
    s.sampleRate = 44100.0;
    auto& track = addTrack (s, levelAsset (1000, 0.5f));
    track.live->volumeDb = -7.0f;
    track.live->sendB = -3.0f;
    // Mono, the peak and the pending insert are set away from what the copy must show, so the
    // checks below can tell a reset from a field that was left alone.
    track.live->mono = true;
    track.live->meters.peakL = 0.7f;
    track.live->pendingInserts.push_back ({ "<x/>", "", false });
    addInsert (*track.live, 0.5f, 10);
    Clip later = track.clips[0];
    later.id = 2;
    later.start = 600; // overlaps the first clip by 400 samples
    track.clips.push_back (later);
    s.master->ceiling = -3.0f;
    addInsert (*s.groups[3], 1.0f, 20);
    s.trackGroups.push_back ({ 1, "Gruppo", false });
    s.video = std::make_shared<VideoAsset>();
    s.markers.push_back ({});
    s.adrCues.push_back ({});

    // The master: a running insert with a state, a bypassed one and one that failed.
    auto knob = std::make_shared<InsertSlot>();
    knob->name = "Knob";
    knob->processor = std::make_unique<Knob>();
    knob->maker = &GainTestMaker::shared();
    // This slot gets no pendingState, so the state text expected in the copy has to come from the
    // processor's getStateInformation.
    knob->ready = true;
    auto bypassed = std::make_shared<InsertSlot>();
    bypassed->pendingState = stateOf ("kept");
    bypassed->bypass = true;
    auto failed = std::make_shared<InsertSlot>();
    failed->error = "missing";
    auto chain = std::make_shared<InsertChain>();
    chain->slots = { knob, bypassed, failed };
    s.master->setChain (chain);

    Session clone;
    s.cloneForRender (clone);

    EXPECT_EQ (clone.sampleRate, 44100.0);
    ASSERT_EQ (clone.tracks.size(), 1u);
    EXPECT_EQ (clone.markers.size(), 1u);
    EXPECT_EQ (clone.adrCues.size(), 1u);
    EXPECT_TRUE (clone.trackGroups.empty());
    EXPECT_EQ (clone.video, nullptr);

    const auto& live = *clone.tracks[0].live;
    EXPECT_NE (clone.tracks[0].live, s.tracks[0].live);
    EXPECT_EQ (live.volumeDb.load(), -7.0f);
    EXPECT_EQ (live.sendB.load(), -3.0f);
    EXPECT_FALSE (live.mono.load());
    EXPECT_EQ (live.meters.peakL.load(), 0.0f);
    EXPECT_TRUE (live.pendingInserts.empty());
    // The same pointer is expected here: the copy shares the audio data although its strips are
    // its own.
    EXPECT_EQ (clone.tracks[0].clips[0].asset, s.tracks[0].clips[0].asset);

    // Inserts: the same descriptions and makers, no processor of the live session.
    ASSERT_NE (live.chain, nullptr);
    EXPECT_NE (live.chain, s.tracks[0].live->chain);
    ASSERT_EQ (live.chain->slots.size(), 1u);
    const auto& copied = *live.chain->slots[0];
    const auto& original = *s.tracks[0].live->chain->slots[0];
    EXPECT_NE (&copied, &original);
    EXPECT_EQ (copied.processor, nullptr);
    EXPECT_EQ (copied.description.fileOrIdentifier, original.description.fileOrIdentifier);
    EXPECT_EQ (copied.maker, original.maker);

    // The first clip covers 0 to 1000 and the second starts at 600, which gives a fade of 1000 -
    // 600 = 400 samples.
    EXPECT_EQ (clone.tracks[0].clips[1].xfadeIn, 400) << "crossfades recomputed on the clone";
    EXPECT_EQ (clone.tracks[0].clips[1].lane, 1) << "lanes recomputed on the clone";

    for (size_t b = 0; b < 4; ++b)
        EXPECT_NE (clone.groups[b], s.groups[b]);
    ASSERT_NE (clone.groups[3]->chain, nullptr);
    EXPECT_EQ (clone.groups[3]->chain->slots.size(), 1u);
    EXPECT_NE (clone.master, s.master);
    EXPECT_EQ (clone.master->ceiling.load(), -3.0f);

    const auto& masterSlots = clone.master->chain->slots;
    ASSERT_EQ (masterSlots.size(), 3u);
    EXPECT_EQ (masterSlots[0]->name, "Knob");
    EXPECT_EQ (masterSlots[0]->pendingState, stateOf ("one")) << "the running instance's state";
    EXPECT_TRUE (masterSlots[1]->bypass.load());
    EXPECT_EQ (masterSlots[1]->pendingState, stateOf ("kept"));
    EXPECT_EQ (masterSlots[2]->error, "missing");

    // What the user changes afterwards stays out of the copy, and a copy of the copy keeps it.
    static_cast<Knob&> (*knob->processor).value = "two";
    clone.tracks[0].live->volumeDb = 0.0f;
    EXPECT_EQ (s.tracks[0].live->volumeDb.load(), -7.0f);
    EXPECT_EQ (masterSlots[0]->pendingState, stateOf ("one"));

    // The source is now a copy, whose slot carries its state as pendingState text, so that text
    // has to be passed on unchanged.
    Session second;
    clone.cloneForRender (second);
    EXPECT_EQ (second.master->chain->slots[0]->pendingState, stateOf ("one"));

    // A new copy of the live session asks the running knob again and gets "two": state is captured
    // at each call, not kept from the first one.
    Session third;
    s.cloneForRender (third);
    EXPECT_EQ (third.master->chain->slots[0]->pendingState, stateOf ("two"));
}
