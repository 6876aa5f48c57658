// The actor's headphones through the engine's callback: the programme on the chosen pair,
// ducking under the talkback, the microphone alone while stopped, the director's mix, the
// countdown beeps, and the output check on a real JACK device.

#include "AudioEngineFixtures.h"
#include "dsp/DbLaw.h"
#include "engine/AudioEngine.h"
#include "support/JackProbe.h"
#include "support/MediaFiles.h"
#include "support/MessageLoop.h"
#include "support/SecondCardFixtures.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace vesk;
using namespace vesk::test;

namespace
{
/** Drives the callback with four outputs and two inputs that hold constant levels. */
struct FourOutputRig
{
    explicit FourOutputRig (std::shared_ptr<Session> session, float micLevel = 0.0f)
    {
        // The device lives only as long as this constructor: it announces 48 kHz, blocks of 512,
        // two inputs and four outputs, and from then on run() plays the driver's part.
        SyntheticDevice device (48000.0, 512, 2, 4);
        engine.audioDeviceAboutToStart (&device);
        engine.setSession (std::move (session));
        mic.assign (512, micLevel);
        silent.assign (512, 0.0f);
    }

    /** Runs blocks of 512; returns the last block's four outputs. */
    juce::AudioBuffer<float> run (int blocks)
    {
        // The buffer starts with undefined contents, so a zero read back from an output means that
        // the callback wrote that zero. Each block overwrites the one before.
        juce::AudioBuffer<float> out (4, 512);
        const float* ins[2] = { mic.data(), silent.data() };
        for (int b = 0; b < blocks; ++b)
            engine.audioDeviceIOCallbackWithContext (ins, 2, out.getArrayOfWritePointers(), 4, 512, {});
        return out;
    }

    AudioEngine engine;
    std::vector<float> mic, silent;
};

// One track, ten seconds long, at a constant level: with no waveform to follow, a single sample
// tells the gain of a whole path.
std::shared_ptr<Session> levelSession (float level)
{
    auto s = std::make_shared<Session>();
    addTrack (*s, levelAsset (48000 * 10, level));
    return s;
}

float sampleAt (const juce::AudioBuffer<float>& b, int ch) { return b.getSample (ch, 400); }
} // namespace

TEST (CueOutputs, ProgrammeOnThePairDuckedUnderTheTalkback)
{
    // Nothing here can be heard from a microphone, since both inputs hold zero. What reaches the
    // headphones is the programme and its gain.
    FourOutputRig rig (levelSession (0.25f));
    CueOutputs::Feed feed;
    // Pairs count from zero: pair 1 is outputs 2 and 3, and the master stays on 0 and 1.
    feed.pair = 1;
    feed.talkbackInput = 5;   // beyond the inputs: no voice, only the ducking
    rig.engine.cue.setFeed (feed);
    rig.engine.cue.setEnabled (true);
    rig.engine.transport.play();

    // Twenty blocks are 10240 samples, enough for the programme to get through the master's delay.
    // The level is asserted, not just expected, because the ratios below divide by it.
    auto out = rig.run (20);
    const float master = sampleAt (out, 0);
    ASSERT_GT (master, 0.2f);
    for (int ch = 0; ch < 4; ++ch)
        EXPECT_FLOAT_EQ (sampleAt (out, ch), master) << "output " << ch + 1;

    // A changed feed counts only once it is handed over again with setFeed. The second block is
    // the one read, which leaves the first for the gain to settle; -6 dB is a factor of about
    // 0.501.
    feed.levelDb = -6.0f;
    rig.engine.cue.setFeed (feed);
    out = rig.run (2);
    EXPECT_NEAR (sampleAt (out, 2) / master, dbToGain (-6.0f), 1e-5);

    // The level goes back to 0 dB so that the ratio shows the ducking alone: 10^(-12/20) is about
    // 0.251.
    feed.levelDb = 0.0f;
    feed.duckDb = -12.0f;
    rig.engine.cue.setFeed (feed);
    rig.engine.cue.holdTalkback (true);
    out = rig.run (2);
    EXPECT_FLOAT_EQ (sampleAt (out, 0), master) << "the control room is not ducked";
    EXPECT_FLOAT_EQ (sampleAt (out, 1), master);
    EXPECT_NEAR (sampleAt (out, 2) / master, std::pow (10.0, -12.0 / 20.0), 1e-5);
    EXPECT_NEAR (sampleAt (out, 3) / master, std::pow (10.0, -12.0 / 20.0), 1e-5);
    EXPECT_GT (rig.engine.cue.takePeaks().first, 0.0f);

    // Pair 0 is never chosen by the panel, but a pair past the device is simply not played.
    feed.pair = 2;
    // Pair 2 would be outputs 4 and 5, which a device of four does not have. The old pair must
    // fall silent and the master must not change.
    rig.engine.cue.setFeed (feed);
    out = rig.run (1);
    EXPECT_FLOAT_EQ (sampleAt (out, 2), 0.0f);
    EXPECT_FLOAT_EQ (sampleAt (out, 0), master);
}

TEST (CueOutputs, StoppedTheActorHearsOnlyTheMicrophone)
{
    // The transport is never started, so the track's 0.25 must stay out of both pairs; the first
    // input holds 0.1.
    FourOutputRig rig (levelSession (0.25f), 0.1f);
    CueOutputs::Feed feed;
    feed.talkbackInput = 0;
    feed.talkbackDb = -6.0f;
    rig.engine.cue.setFeed (feed);
    rig.engine.cue.setEnabled (true);

    rig.engine.cue.holdTalkback (true);
    auto out = rig.run (2);
    // The voice goes to the headphones alone: 0.1 at -6 dB gives about 0.0501 there, and nothing
    // in the master.
    EXPECT_FLOAT_EQ (sampleAt (out, 0), 0.0f);
    EXPECT_NEAR (sampleAt (out, 2), 0.1f * dbToGain (-6.0f), 1e-6);
    EXPECT_NEAR (sampleAt (out, 3), 0.1f * dbToGain (-6.0f), 1e-6);

    rig.engine.cue.holdTalkback (false);
    // Taking the peaks drops those of the talking blocks, so that the next reading covers only the
    // blocks after the release.
    rig.engine.cue.takePeaks();
    out = rig.run (2);
    EXPECT_EQ (out.getMagnitude (2, 0, 512), 0.0f);
    EXPECT_EQ (out.getMagnitude (3, 0, 512), 0.0f);
    EXPECT_EQ (rig.engine.cue.takePeaks().first, 0.0f);

    // Switched off, the pair carries nothing at all, held or not.
    rig.engine.cue.setEnabled (false);
    rig.engine.cue.holdTalkback (true);
    out = rig.run (1);
    EXPECT_EQ (out.getMagnitude (2, 0, 512), 0.0f);
}

TEST (CueOutputs, TheDirectorsMixFollowsEachTracksLevel)
{
    auto s = std::make_shared<Session>();
    // The second track at -80 dB adds about 0.00001 to the headphones, far below the tolerance,
    // while the first gives 0.2 x 0.501, about 0.1. Had the pair carried the master's mix, it
    // would read about 0.3.
    addTrack (*s, levelAsset (48000 * 10, 0.2f)).live->cueDb = -6.0f;
    addTrack (*s, levelAsset (48000 * 10, 0.1f)).live->cueDb = -80.0f;
    FourOutputRig rig (s);
    rig.engine.cue.setEnabled (true);
    rig.engine.cue.setSeparateMix (true);
    rig.engine.transport.play();

    const auto out = rig.run (20);
    // The master ignores the cue levels: 0.2 and 0.1 add up to 0.3, and the first track alone
    // could not pass 0.25.
    EXPECT_GT (sampleAt (out, 0), 0.25f) << "both tracks in the master";
    EXPECT_NEAR (sampleAt (out, 2), 0.2f * dbToGain (-6.0f), 0.01f) << "the first track alone, at its level";
}

TEST (CueOutputs, BeepsSoundTheOutputLatencyAfterTheirPositions)
{
    // An empty session leaves the beeps as the only sound, so the outputs can be compared sample
    // by sample with a computed signal.
    FourOutputRig rig (std::make_shared<Session>());
    CueOutputs::Feed feed;
    feed.beepLevelDb = -6.0f;
    rig.engine.cue.setFeed (feed);
    rig.engine.cue.setEnabled (true);
    // Both positions fall inside a block: 3000 is sample 440 of block 5, and 9000 is sample 296 of
    // block 17. A start rounded to the block would show up as an error.
    const juce::int64 beeps[] = { 3000, 9000 };
    rig.engine.cue.setBeeps (beeps, 2);
    rig.engine.transport.play();

    // The second beep ends at 13800 plus the latency; 15360 samples leave 1560 for that delay.
    const int total = 512 * 30;
    juce::AudioBuffer<float> all (4, total);
    for (int b = 0; b < 30; ++b)
    {
        // One block at a time, because run() keeps only the last block of a longer call.
        const auto out = rig.run (1);
        for (int ch = 0; ch < 4; ++ch)
            all.copyFrom (ch, b * 512, out, ch, 0, 512);
    }

    const int latency = rig.engine.outputLatency();
    EXPECT_GT (latency, 0) << "the master limiter's look-ahead";
    // At 48 kHz a beep lasts 100 ms, with a linear fade of 5 ms at each end.
    const int length = 4800, fade = 240;
    float worst = 0.0f, worstCue = 0.0f;
    for (int i = 0; i < total; ++i)
    {
        double expected = 0.0;
        for (const int at : { 3000, 9000 })
        {
            // The index inside the beep. The same latency is taken off for all outputs compared,
            // so the headphones must sound together with the master.
            const int g = i - at - latency;
            if (g < 0 || g >= length)
                continue;
            // The envelope rises from 0 at g = 0 to 0.5 at g = 120 and 1 at g = 240; at g = 4680
            // it is back to 0.5.
            const double e = g < fade ? (double) g / fade : g > length - fade ? (double) (length - g) / fade : 1.0;
            expected += std::sin (juce::MathConstants<double>::twoPi * 1000.0 * g / 48000.0) * e * 0.35;
        }
        worst = std::max (worst, std::abs (all.getSample (0, i) - (float) expected));
        worst = std::max (worst, std::abs (all.getSample (1, i) - (float) expected));
        // The beep level applies to the headphones only; the master's beeps keep their peak of
        // 0.35.
        worstCue = std::max (worstCue, std::abs (all.getSample (2, i) - (float) expected * dbToGain (-6.0f)));
    }
    EXPECT_LT (worst, 1e-5f);
    EXPECT_LT (worstCue, 1e-5f);
    // A 1 kHz period is 48 samples, so a quarter of it falls exactly on a sample and the full 0.35
    // is reached. This also rules out two silent signals that agree.
    EXPECT_NEAR (all.getMagnitude (0, 0, total), 0.35f, 0.001f);

    rig.engine.cue.clearBeeps();
    EXPECT_EQ (rig.run (1).getMagnitude (0, 0, 512), 0.0f);
}

TEST (CueOutputs, OutputCheckOnTheDevice)
{
    {
        // An engine without a device refuses with a text; this needs no JACK, so it comes before
        // the requirement.
        AudioEngine closed;
        EXPECT_EQ (closed.enableCueOutputs (1), "Nessun dispositivo audio aperto.");
    }

    QUILLORY_REQUIRE_JACK()

    // The probe's inputs make the engine's outputs.
    for (const int outputs : { 2, 4 })
    {
        JackProbe probe (uniqueJackClientName ("qcue"), outputs, 0);
        ASSERT_TRUE (probe.isRunning());
        // The saved setup has the form of JUCE's device manager state, and so picks this probe
        // among the JACK devices.
        juce::XmlElement saved ("DEVICESETUP");
        saved.setAttribute ("deviceType", "JACK");
        saved.setAttribute ("audioOutputDeviceName", probe.getName());

        // Declared after the probe, the engine is destroyed before it.
        AudioEngine engine;
        ASSERT_TRUE (engine.initialise (&saved));
        if (outputs == 2)
        {
            // Pair 1 ends at the fourth output, so a device of two must be refused.
            EXPECT_EQ (engine.enableCueOutputs (1),
                       "La scheda audio ha solo 2 uscite: per le cuffie dell'attore ne servono almeno 4.");
        }
        else
        {
            ASSERT_EQ (engine.enableCueOutputs (1), "");
            // JACK reports each port's connection on its own: the device counts its outputs
            // as they come.
            EXPECT_TRUE (runMessageLoopUntil ([&] { return engine.numOutputs() == 4; }, 30000))
                << "the device has " << engine.numOutputs() << " outputs, not 4";

            auto s = std::make_shared<Session>();
            addTrack (*s, levelAsset (48000 * 20, 0.25f));
            engine.setSession (s);
            CueOutputs::Feed feed;
            feed.levelDb = -12.0f;
            engine.cue.setFeed (feed);
            engine.cue.setEnabled (true);
            engine.transport.play();
            // Drops any earlier peak, so the wait below sees only new sound. The programme arrives
            // at 0.25 x 0.251, about 0.063, just above the limit of 0.05.
            probe.takeInputPeak (2);
            EXPECT_TRUE (runMessageLoopUntil ([&] { return probe.takeInputPeak (2) > 0.05f; }, 30000))
                << "the headphone pair reaches the device's third output";
            engine.transport.stop();
        }
        engine.shutdown();
    }
}

TEST (CueOutputs, OnTheSecondCardTheHeadphonesAndTheMicrophoneUseItsRings)
{
    // The main input holds 0.1 and the card's microphone 0.05, so the level heard at the end tells
    // which one was used.
    FourOutputRig rig (std::make_shared<Session>(), 0.1f);
    auto& card = rig.engine.secondCard;
    card.setRouting ({ true, true, 0, 0 });
    CueOutputs::Feed feed;
    feed.talkbackInput = 0;   // the main input must not be used
    rig.engine.cue.setFeed (feed);
    rig.engine.cue.setEnabled (true);
    rig.engine.cue.holdTalkback (true);

    // The card's side: its microphone delivers 0.05, one block per main block.
    std::vector<float> voice (1024, 0.05f);
    const float* voiceChannels[1] = { voice.data() };
    // Two blocks go in ahead, so the ring has a reserve before the callback first reads it.
    card.fromCard.write (voiceChannels, 1024);

    // The counter runs on from whatever was written before, so only its increase is compared.
    const auto before = card.toCard.written.load();
    juce::AudioBuffer<float> out;
    for (int b = 0; b < 8; ++b)
    {
        // The card's block is written before the main one runs, which keeps the ring supplied at
        // the rate it is emptied.
        card.fromCard.write (voiceChannels, 512);
        out = rig.run (1);
    }
    EXPECT_EQ (card.toCard.written.load() - before, 8 * 512) << "every sub-block reaches the card's ring";
    EXPECT_EQ (out.getMagnitude (2, 0, 512), 0.0f) << "the main device's pair stays silent";
    EXPECT_EQ (out.getMagnitude (3, 0, 512), 0.0f);

    // Both rings answer silence until they are primed; the voice follows.
    std::vector<float> left (512), right (512);
    float* heard[2] = { left.data(), right.data() };
    float peak = 0.0f;
    for (int r = 0; r < 8; ++r)
    {
        card.toCard.read (heard, 512, 1.0);
        // The voice is a positive constant, so the largest sample is its level and no absolute
        // value is needed.
        peak = std::max (peak, *std::max_element (left.begin(), left.end()));
    }
    EXPECT_NEAR (peak, 0.05f, 1e-4f) << "the card's microphone, not the main input";
}
