/*
 * Exercises the strip state that a track keeps outside the undoable session: its defaults, insert
 * chains, meters, input labels and the copying of settings from strip to strip. Values are written
 * straight into the atomics and read back with load(), while chains go in through setChain(). A
 * replaced chain lives on until the retire delay has passed and then dies on the message thread,
 * so that test has to run the message loop itself. The last test restores an earlier Session copy
 * and expects the strip to keep its newer values.
 */
#include "model/Retire.h"
#include "model/Session.h"
#include "model/StripFields.h"
#include "support/GainTestProcessor.h"
#include "support/MessageLoop.h"
#include "support/RenderFixtures.h"
#include "support/StripFieldValues.h"

#include <gtest/gtest.h>

#include <thread>

using namespace vesk;
using test::gainSlot;

TEST (TrackLive, Defaults)
{
    TrackLive live;
    EXPECT_TRUE (live.limiter.load());
    EXPECT_EQ (live.ceiling.load(), -1.0f);
    EXPECT_EQ (live.sendA.load(), -80.0f);
    EXPECT_EQ (live.inputMode.load(), -1);
    EXPECT_EQ (live.view.height.load(), 96);
    EXPECT_EQ (live.chain, nullptr);
    EXPECT_EQ (live.meters.peakL.load(), 0.0f);
    EXPECT_EQ (live.meters.limiterGainReduction.load(), 0.0f);

    // Index b reads one band across the three arrays: band 3 is a high shelf at 8000 with a q of
    // 0.7.
    const int types[] = { TrackEq::lowShelf, TrackEq::peak, TrackEq::peak, TrackEq::highShelf };
    const float freqs[] = { 100.0f, 500.0f, 2500.0f, 8000.0f };
    const float qs[] = { 0.7f, 1.0f, 1.0f, 0.7f };
    for (size_t b = 0; b < 4; ++b)
    {
        EXPECT_EQ (live.eq.bands[b].type.load(), types[b]) << "band " << b;
        EXPECT_EQ (live.eq.bands[b].freq.load(), freqs[b]) << "band " << b;
        EXPECT_EQ (live.eq.bands[b].q.load(), qs[b]) << "band " << b;
        EXPECT_TRUE (live.eq.bands[b].on.load());
    }
    // The bands are on while the EQ as a whole is off, so the two kinds of flag have to be kept
    // apart.
    EXPECT_FALSE (live.eq.enabled.load());
    EXPECT_FALSE (live.comp.on.load());
    EXPECT_EQ (live.comp.thr.load(), -18.0f);
    EXPECT_EQ (live.comp.ratio.load(), 3.0f);
}

TEST (TrackLive, SlotStateIsTheRunningProcessorsOrTheOneReadWithIt)
{
    // A processor that keeps a byte of state.
    struct Stateful : test::GainTestProcessor
    {
        Stateful() : GainTestProcessor (1.0f) {}
        void getStateInformation (juce::MemoryBlock& b) override { b.replaceAll ("ab", 2); }
    };

    InsertSlot slot;
    slot.pendingState = "stored";
    EXPECT_EQ (slot.currentState(), "stored") << "no processor yet";

    slot.processor = std::make_unique<Stateful>();
    // Having a processor is not enough: until ready is set, currentState() must go on returning
    // the stored text.
    EXPECT_EQ (slot.currentState(), "stored") << "not ready yet";

    slot.ready = true;
    // MemoryBlock::toBase64Encoding() writes JUCE's own format, not standard Base64, so the
    // expected text is made with the same call.
    juce::MemoryBlock expected ("ab", 2);
    EXPECT_EQ (slot.currentState(), expected.toBase64Encoding());
}

TEST (TrackLive, ReplacedChainDiesAfterTheRetireDelayOnTheMessageThread)
{
    TrackLive live;
    const auto messageThread = std::this_thread::get_id();
    double destroyedAt = 0.0;
    std::thread::id destroyedOn;

    // The custom deleter records when and on which thread the last reference goes; 0.0 in
    // destroyedAt means the chain is still alive.
    auto old = std::shared_ptr<InsertChain> (new InsertChain(), [&] (InsertChain* c)
    {
        destroyedAt = juce::Time::getMillisecondCounterHiRes();
        destroyedOn = std::this_thread::get_id();
        delete c;
    });
    old->slots.push_back (gainSlot (0.5f));
    // Moved in, so that the test keeps no reference that would prolong the chain's life.
    live.setChain (std::move (old));

    // a reader that is half-way through a block keeps its own reference
    std::shared_ptr<InsertChain> audioThreadCopy = live.chain;

    // Read before the replacement, so the measured span covers the whole delay.
    const auto replacedAt = juce::Time::getMillisecondCounterHiRes();
    live.setChain (std::make_shared<InsertChain>());
    // From here only the retiring side can keep the old chain alive; without it the deleter would
    // run on this line.
    audioThreadCopy.reset();

    test::runMessageLoopFor (2500);   // by design: most of the retire delay passes
    EXPECT_EQ (destroyedAt, 0.0) << "destroyed too early";
    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return destroyedAt > 0.0; }, 30000));
    // The timer counts whole milliseconds; the clock here reads fractions of one.
    EXPECT_GE (destroyedAt - replacedAt, (double) retireDelayMs - 1.0);
    EXPECT_EQ (destroyedOn, messageThread);
}

TEST (TrackLive, CopySettingsFromCopiesSettingsOnly)
{
    TrackLive a, b;
    // The two strips start with different values, so the comparison after the copy cannot pass by
    // itself.
    test::setStripFields (a, test::StripList::copy, 1);
    test::setStripFields (b, test::StripList::copy, 2);
    // Set on the source only: b must still show its defaults for these after the copy.
    a.mono = true;
    a.dim = true;
    a.meters.peakL = 0.9f;
    a.pendingInserts.push_back ({ "<x/>", "", false });
    a.setChain (std::make_shared<InsertChain>());

    copyStripSettings (b, a);
    EXPECT_EQ (test::differingStripFields (b, test::StripList::copy, 1), "");

    EXPECT_FALSE (b.mono.load());
    EXPECT_FALSE (b.dim.load());
    EXPECT_EQ (b.meters.peakL.load(), 0.0f);
    EXPECT_TRUE (b.pendingInserts.empty());
    EXPECT_EQ (b.chain, nullptr);
}

TEST (TrackLive, MetersRiseAndAreTakenOnce)
{
    std::atomic<float> meter { 0.0f };
    StripMeters::raise (meter, 0.5f);
    StripMeters::raise (meter, 0.3f);
    EXPECT_EQ (meter.load(), 0.5f);
    StripMeters::raise (meter, 0.8f);
    EXPECT_EQ (StripMeters::take (meter), 0.8f);
    EXPECT_EQ (StripMeters::take (meter), 0.0f);
}

TEST (TrackLive, InputLabels)
{
    struct Case { int choice, fallback; const char* label; };
    // Choice -1 takes the fallback, so fallback 51 reads like choice 51. Choices from 10 are
    // single inputs (12 - 9 = 3), those from 50 are pairs (60 gives 11+12).
    const Case cases[] = {
        { -1, 51, "IN 2+3" }, { -1, -4, "IN 1" }, { 0, 0, "IN 1" }, { 1, 0, "IN 2" }, { 2, 0, "IN 1+2" },
        { 5, 0, "IN 1" }, { 10, 0, "IN 1" }, { 12, 0, "IN 3" }, { 49, 0, "IN 40" },
        { 50, 0, "IN 1+2" }, { 51, 0, "IN 2+3" }, { 60, 0, "IN 11+12" },
    };
    for (auto& c : cases)
        EXPECT_EQ (inputLabel (c.choice, c.fallback), c.label) << "choice " << c.choice << " fallback " << c.fallback;
}

TEST (TrackLive, UndoOfASessionLeavesStripsAlone)
{
    Session s;
    Track t;
    t.id = 1;
    s.tracks.push_back (t);
    const auto before = s;

    s.tracks[0].live->volumeDb = -10.0f;
    s.tracks[0].live->mute = true;
    s.tracks[0].live->setChain (std::make_shared<InsertChain>());
    auto chainNow = s.tracks[0].live->chain;

    s = before;   // what undo does
    EXPECT_EQ (s.tracks[0].live->volumeDb.load(), -10.0f);
    EXPECT_TRUE (s.tracks[0].live->mute.load());
    EXPECT_EQ (s.tracks[0].live->chain, chainNow);
}
