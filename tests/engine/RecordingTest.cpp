// Recording driven through the engine's callback with synthetic input blocks: the punch
// range, the input channel, the live waveform, the start and stop rules, blocks that miss
// the stream lock, a full writer FIFO and takes that never overwrite each other.

#include "AudioEngineFixtures.h"
#include "engine/AudioEngine.h"
#include "support/MediaFiles.h"

#include <gtest/gtest.h>

using namespace vesk;
using namespace vesk::test;

namespace
{
// Exact in a 24-bit file: multiples of 1/4096 within +-0.5.
float ramp (juce::int64 i)
{
    // The cycle runs from -0.5 at i = 0 through 0 at i = 2048 to 2047/4096 at i = 4095, then
    // wraps. A take shifted by less than 4096 samples therefore differs from the expected values,
    // which the exact comparisons below rely on.
    return (float) ((i % 4096) - 2048) / 4096.0f;
}

// An engine opened at 48 kHz with an empty session, plus the driver that feeds its callback, so a
// test has to set only the input, the punch and the targets.
struct Rig
{
    explicit Rig (int block = 512, int ins = 2) : driver { engine }
    {
        // The device is a local and is gone when the constructor returns; after that, blocks reach
        // the engine through the driver.
        SyntheticDevice device (48000.0, block, ins, 2);
        engine.audioDeviceAboutToStart (&device);
        engine.setSession (std::make_shared<Session>());
        driver.inputs = ins;
    }

    // Input channel 0 carries the ramp, channel 1 its negation, for `length` samples.
    void feedRamp (int length)
    {
        // Two channels are filled even when the rig was opened with fewer inputs. The opposite
        // signs tell which input a take was recorded from.
        driver.inputData.assign (2, std::vector<float> ((size_t) length));
        for (int i = 0; i < length; ++i)
        {
            driver.inputData[0][(size_t) i] = ramp (i);
            driver.inputData[1][(size_t) i] = -ramp (i);
        }
    }

    // Declared before the driver because the driver is constructed with it; destruction in reverse
    // order then removes the driver first.
    AudioEngine engine;
    CallbackDriver driver;
};

// Keeps the channel count the file really has, so that a caller can check that it is mono. A file
// that is no readable WAV gives an empty buffer, which fails the callers' size checks.
juce::AudioBuffer<float> readMono (const juce::File& file, double* rate = nullptr)
{
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));
    juce::AudioBuffer<float> b;
    if (reader == nullptr)
        return b;
    if (rate != nullptr)
        *rate = reader->sampleRate;
    b.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&b, 0, (int) reader->lengthInSamples, 0, true, true);
    return b;
}

juce::File takeFile (const juce::String& name)
{
    return scratchFolder().getChildFile ("takes").getChildFile (name);
}
} // namespace

TEST (Recording, PunchRangeIsWrittenSampleExactFromTheChosenChannel)
{
    Rig rig;
    // This is 128 samples before the punch-in, and the run is 95 blocks of 512. The punch-in thus
    // falls inside the first block, the punch-out at 96000 coincides with the end of block 94, and
    // the last block lies wholly outside the range.
    const juce::int64 from = 47872;
    const int total = 96512 - (int) from;
    rig.feedRamp (total);

    // Choice 2 is the stereo pair 1+2 (recorded from its left channel), choice 1 input 2.
    const std::vector<AudioEngine::RecordTarget> targets {
        { 1, takeFile ("punch_stereo.wav"), 2 },
        { 2, takeFile ("punch_input2.wav"), 1 },
    };
    rig.engine.recording.setPunch (48000, 96000);
    ASSERT_EQ (rig.engine.startRecording (targets), "");
    ASSERT_EQ (rig.engine.livePeaks.size(), 2u);
    const auto peaks = rig.engine.livePeaks[0];
    // 3 * 3600 * 48000 / 256 = 2025000 buckets, plus one.
    EXPECT_EQ (peaks->mins.size(), 2025001u) << "three hours of 256-sample buckets at 48 kHz";

    AudioEngine::TestSeam::setPlayPosition (rig.engine, from);
    rig.engine.transport.play();
    rig.driver.run (total, 512);

    EXPECT_EQ (rig.engine.recording.firstSample(), 48000);
    EXPECT_EQ (peaks->firstSample.load(), 48000);
    // 48000 / 256 is 187.5: 187 full buckets are counted, and the remaining 128 samples do not
    // make another.
    ASSERT_EQ (peaks->count.load(), 48000 / 256);
    // Bucket 5 covers timeline 49280..49535, i.e. ramp indices from 1408 on.
    float lo = 1.0f, hi = -1.0f;
    for (int i = 0; i < 256; ++i)
    {
        lo = std::min (lo, ramp (48000 - from + 5 * 256 + i));
        hi = std::max (hi, ramp (48000 - from + 5 * 256 + i));
    }
    // The cast truncates towards zero. The lowest value here is -640/4096, which times 32767 is
    // -5119.8 and is expected as -5119; rounding would give -5120.
    EXPECT_EQ (peaks->mins[5], (juce::int16) (int) (lo * 32767.0f));
    EXPECT_EQ (peaks->maxs[5], (juce::int16) (int) (hi * 32767.0f));

    // A second start is refused and leaves the first recording running.
    EXPECT_EQ (rig.engine.startRecording ({ { 3, takeFile ("other.wav"), 0 } }), "Registrazione gia' in corso.");
    EXPECT_TRUE (rig.engine.recording.isRecording());
    EXPECT_EQ (rig.engine.streams.size(), 2u);

    rig.engine.transport.stop();
    // The takes come back in the order of the targets, which the loop below depends on when it
    // pairs them by index.
    const auto takes = rig.engine.stopRecording();
    EXPECT_FALSE (rig.engine.recording.isRecording());
    EXPECT_EQ (rig.engine.recording.firstSample(), -1);
    EXPECT_TRUE (rig.engine.livePeaks.empty());
    ASSERT_EQ (takes.size(), 2u);
    EXPECT_FALSE (takeFile ("other.wav").exists());

    for (size_t t = 0; t < 2; ++t)
    {
        SCOPED_TRACE (takes[t].file.getFileName());
        EXPECT_EQ (takes[t].trackId, targets[t].trackId);
        EXPECT_EQ (takes[t].file, targets[t].file);
        EXPECT_EQ (takes[t].firstSample, 48000);
        EXPECT_EQ (takes[t].samplesWritten, 48000);
        EXPECT_EQ (takes[t].latency, Limiter::lookaheadFor (48000.0) - 1)
            << "a device without latency, no plug-ins: only the master limiter's look-ahead";

        const auto audio = readMono (takes[t].file);
        ASSERT_EQ (audio.getNumChannels(), 1) << "recordings are mono";
        ASSERT_EQ (audio.getNumSamples(), 48000);
        const float sign = t == 0 ? 1.0f : -1.0f;
        // Mismatches are counted, so a shifted take gives one failure instead of up to 48000.
        // Exact comparison works because the ramp's values survive the 24-bit file unchanged.
        int mismatches = 0;
        for (int i = 0; i < 48000; ++i)
            if (audio.getSample (0, i) != sign * ramp (48000 - from + i))
                ++mismatches;
        EXPECT_EQ (mismatches, 0);
    }
}

TEST (Recording, StartFailuresAndTakesWithoutSamples)
{
    {
        Rig noInput (512, 0);
        EXPECT_EQ (noInput.engine.startRecording ({ { 1, takeFile ("x.wav"), 0 } }),
                   "Nessun ingresso audio attivo: controlla Impostazioni audio e il permesso del microfono.");
    }

    Rig rig;
    EXPECT_EQ (rig.engine.startRecording ({}), "Nessuna traccia armata.");

    // A plain file stands where the second take needs a folder, so creating that take must fail.
    const auto blocker = scratchFolder().getChildFile ("not_a_folder");
    ASSERT_TRUE (blocker.replaceWithText ("x"));
    // Listed ahead of the bad target, so it has already been opened when the failure comes and has
    // to be undone.
    const auto good = takeFile ("made_first.wav");
    const auto bad = blocker.getChildFile ("take.wav");
    EXPECT_EQ (rig.engine.startRecording ({ { 1, good, 0 }, { 2, bad, 0 } }), "Impossibile creare " + bad.getFullPathName());
    EXPECT_FALSE (rig.engine.recording.isRecording());
    EXPECT_TRUE (rig.engine.streams.empty());
    EXPECT_FALSE (good.exists()) << "the file opened before the failure is removed";

    // Stopped before the transport reached the punch-in: no take, no file.
    const auto early = takeFile ("early.wav");
    rig.feedRamp (4096);
    rig.engine.recording.setPunch (48000, 96000);
    ASSERT_EQ (rig.engine.startRecording ({ { 1, early, 0 } }), "");
    // The file is made by the start itself, before a sample arrives, so a take that stays empty
    // has a file to remove. The 4096 samples played end far short of the punch-in at 48000.
    EXPECT_TRUE (early.existsAsFile());
    rig.engine.transport.play();
    rig.driver.run (4096, 512);
    rig.engine.transport.stop();
    EXPECT_TRUE (rig.engine.stopRecording().empty());
    EXPECT_FALSE (early.exists());
}

TEST (Recording, ATakeNeverReplacesAnExistingFile)
{
    Rig rig;
    rig.feedRamp (2048);
    const auto wanted = takeFile ("cue1_T1.wav");
    ASSERT_TRUE (wanted.getParentDirectory().createDirectory());
    ASSERT_TRUE (wanted.replaceWithText ("an earlier take"));

    ASSERT_EQ (rig.engine.startRecording ({ { 1, wanted, 0 } }), "");
    rig.engine.transport.play();
    rig.driver.run (2048, 512);
    const auto takes = rig.engine.stopRecording();

    ASSERT_EQ (takes.size(), 1u);
    // The engine picks another name in the same folder, so callers must use the file in the
    // returned take and not the one they asked for.
    EXPECT_NE (takes[0].file, wanted);
    EXPECT_EQ (takes[0].file.getParentDirectory(), wanted.getParentDirectory());
    EXPECT_EQ (wanted.loadFileAsString(), "an earlier take");
    EXPECT_EQ (readMono (takes[0].file).getNumSamples(), 2048);
}

TEST (Recording, ASubBlockThatMissesTheLockIsPaddedWithSilence)
{
    Rig rig;
    rig.feedRamp (1536);
    ASSERT_EQ (rig.engine.startRecording ({ { 1, takeFile ("locked.wav"), 0 } }), "");
    rig.engine.transport.play();

    rig.driver.run (512, 512);
    // The lock is held for exactly one block. The callback has to give up on it rather than wait,
    // as it is released only after the run returns.
    rig.engine.streamLock.enter();
    rig.driver.run (512, 512);
    rig.engine.streamLock.exit();
    rig.driver.run (512, 512);

    EXPECT_EQ (rig.engine.recording.lockedOutBlocks(), 1);
    EXPECT_EQ (rig.engine.recording.droppedWrites(), 1) << "counted, so that the user is warned";
    const auto takes = rig.engine.stopRecording();
    ASSERT_EQ (takes.size(), 1u);
    // Three blocks of 512: the missed one counts as written because silence takes its place.
    EXPECT_EQ (takes[0].samplesWritten, 1536);

    const auto audio = readMono (takes[0].file);
    ASSERT_EQ (audio.getNumSamples(), 1536);
    for (int i = 0; i < 1536; ++i)
    {
        // Over these 1536 samples the ramp stays between -0.5 and -513/4096, so a zero can only be
        // padding. Without the padding, index 512 would hold ramp (1024) = -0.25.
        const float expected = i >= 512 && i < 1024 ? 0.0f : ramp (i);
        ASSERT_EQ (audio.getSample (0, i), expected) << "sample " << i << " keeps its place";
    }
}

TEST (Recording, ASubBlockMissedAtTheStopIsNotPutIntoTheNextRecording)
{
    Rig rig;
    rig.feedRamp (4096);
    ASSERT_EQ (rig.engine.startRecording ({ { 1, takeFile ("first.wav"), 0 } }), "");
    rig.engine.transport.play();
    rig.driver.run (512, 512);
    // The missed block is the last one before the stop, so no later block of this recording can
    // make up for it.
    rig.engine.streamLock.enter();
    rig.driver.run (512, 512);
    rig.engine.streamLock.exit();
    ASSERT_EQ (rig.engine.stopRecording().size(), 1u);

    ASSERT_EQ (rig.engine.startRecording ({ { 1, takeFile ("second.wav"), 0 } }), "");
    rig.driver.run (512, 512);
    const auto takes = rig.engine.stopRecording();
    ASSERT_EQ (takes.size(), 1u);
    // The transport was not stopped, so the second take starts after the two blocks already
    // played, at 2 * 512. Silence left over from the first recording would make it longer than 512
    // samples.
    EXPECT_EQ (takes[0].firstSample, 1024);
    EXPECT_EQ (takes[0].samplesWritten, 512);
}

TEST (Recording, AFullWriterFifoCountsDroppedWrites)
{
    Rig rig (2048);
    const int blocks = 130;
    rig.feedRamp (blocks * 2048);
    ASSERT_EQ (rig.engine.startRecording ({ { 1, takeFile ("full.wav"), 0 } }), "");

    // With the writer thread held, nothing leaves the FIFO.
    rig.engine.writerThread.stopThread (2000);
    rig.engine.transport.play();
    rig.driver.run (blocks * 2048, 2048);

    // The FIFO holds one sample less than its size, and a block that does not fit whole is
    // dropped. With a size of 8192, for example, 8191 / 2048 would let 3 blocks in, not 4.
    const int accepted = (AudioEngine::recordFifoSamples - 1) / 2048;
    EXPECT_EQ (rig.engine.recording.droppedWrites(), blocks - accepted);
    EXPECT_GE (rig.engine.recording.writerHighWater(), accepted * 2048);
    const auto takes = rig.engine.stopRecording();
    ASSERT_EQ (takes.size(), 1u);
    // Unlike a block that missed the lock, the blocks dropped here are not made up with silence,
    // so the take is shorter than what was played.
    EXPECT_EQ (takes[0].samplesWritten, accepted * 2048);
    EXPECT_EQ (readMono (takes[0].file).getNumSamples(), accepted * 2048) << "what the FIFO held reaches the file";
}

// The latency a recording starts with is the one the engine will play with, even when the
// transport has not played since the device opened or since the mix changed.
TEST (Recording, LatencyIsTheSnapshotsBeforeItHasPlayed)
{
    Rig rig;
    rig.feedRamp (48000);
    auto session = std::make_shared<Session>();
    addTrack (*session, sineAsset (48000 * 10, 0.1f, 100.0));
    rig.engine.setSession (session);
    auto& master = *session->master;
    auto& track = *session->tracks[0].live;

    struct Row
    {
        bool masterLimiter, trackLimiter, pdc;
    };
    // The order matters: each row is reached from the mix of the row before it, so a latency left
    // over from the previous playback would show as a difference.
    const Row rows[] = {
        { true, false, true },  // the first take after the device opened
        { true, true, true },   // a track's limiter adds its compensation
        { true, true, false },  // without compensation it does not
        { false, false, true },
        { false, true, true },
        { true, false, true },
    };

    for (const auto& row : rows)
    {
        rig.engine.transport.stop();
        rig.driver.run (2048, 512);
        master.limiter = row.masterLimiter;
        track.limiter = row.trackLimiter;
        rig.engine.listening.setDelayCompensation (row.pdc);
        rig.engine.setSession (session);

        // Read after the publish and before play. Read any later, it would no longer show what a
        // recording gets when started from a stopped transport.
        const auto before = rig.engine.recordLatencySamples();
        rig.engine.transport.play();
        rig.driver.run (2048, 512);
        EXPECT_EQ (before, rig.engine.outputLatency())
            << row.masterLimiter << row.trackLimiter << row.pdc;
    }
}
