// The engine's callback driven directly with synthetic blocks: playback against the
// offline mix-down, fades, loop, locate, timed and automatic stop, snapshot exchange,
// monitoring, meters and outputs.

#include "AudioEngineFixtures.h"
#include "engine/AudioEngine.h"
#include "export/Mixdown.h"
#include "support/MediaFiles.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <mutex>
#include <thread>

using namespace vesk;
using namespace vesk::test;

namespace
{
// Two sine tracks, the second entering at 1000; master limiter on (as new sessions have it).
std::shared_ptr<Session> sineSession (juce::int64 length = 40000)
{
    auto s = std::make_shared<Session>();
    // Periods of 480 and 300 samples keep the waveform smooth: the two sines together move by at
    // most 0.2 x 2pi/480 + 0.15 x 2pi/300 = 0.0058 per sample. The click test relies on that
    // bound, so louder or faster sines here need a new limit there.
    addTrack (*s, sineAsset (length, 0.2f, 480.0));
    addTrack (*s, sineAsset (length, 0.15f, 300.0), 1000);
    return s;
}

// Prepares the engine without opening a device. The synthetic device is a local that is gone when
// this returns, so the blocks run afterwards must not depend on it. Call it before running a
// block, with a block size at least as large as the test will use.
void start (AudioEngine& engine, int block = 512, int ins = 0, int outs = 2)
{
    SyntheticDevice device (48000.0, block, ins, outs);
    engine.audioDeviceAboutToStart (&device);
}

juce::AudioBuffer<float> readWav (const juce::File& file)
{
    juce::WavAudioFormat wav;
    // release() gives up the stream: the reader owns it on success, and the true argument has the
    // format delete it when opening fails.
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));
    juce::AudioBuffer<float> b;
    // An unreadable file comes back as a buffer with 0 samples, so callers have to check the
    // length before they index into it.
    if (reader == nullptr)
        return b;
    b.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&b, 0, (int) reader->lengthInSamples, 0, true, true);
    return b;
}

// Largest jump between neighbouring samples over the channels, for i in [from, to). The loop
// starts at 1 at the earliest because it reads sample i - 1; with from above 0 the step into from
// counts as well.
float largestStep (const juce::AudioBuffer<float>& b, int from, int to)
{
    float step = 0.0f;
    for (int ch = 0; ch < b.getNumChannels(); ++ch)
        for (int i = juce::jmax (1, from); i < to; ++i)
            step = juce::jmax (step, std::abs (b.getSample (ch, i) - b.getSample (ch, i - 1)));
    return step;
}
} // namespace

TEST (AudioEngine, PlaybackMatchesTheMixdownForEveryBlockSize)
{
    const int total = 20000;
    const auto file = scratchFolder().getChildFile ("reference.wav");
    juce::String message;
    ASSERT_TRUE (renderMixdown (*sineSession(), 48000.0, file, {}, message, 0, total)) << message;
    const auto reference = readWav (file);
    // Stops the test here when readWav gave an empty buffer; the loops below would otherwise read
    // outside it.
    ASSERT_EQ (reference.getNumSamples(), total);

    // 20000 is 200 blocks of 100 but no multiple of 512 or 4096, and the position still has to
    // land on exactly 20000 in each case.
    for (const int block : { 100, 512, 4096 })
    {
        AudioEngine engine;
        start (engine, block);
        engine.setSession (sineSession());
        engine.transport.play();
        CallbackDriver driver { engine };
        const auto out = driver.run (total, block);

        const int latency = engine.outputLatency();
        EXPECT_EQ (latency, 143) << "block " << block << ": the master limiter's look-ahead at 48 kHz";
        EXPECT_EQ (engine.transport.playPosition(), total) << "block " << block;

        // Output sample k carries session sample k - latency, so the reference is read 143 samples
        // earlier. The comparison starts at 143 + 256 = 399 because the first 256 played samples
        // are still fading in; they are checked separately below.
        float worst = 0.0f;
        for (int ch = 0; ch < 2; ++ch)
            for (int k = latency + 256; k < total; ++k)
                worst = juce::jmax (worst, std::abs (out.getSample (ch, k) - reference.getSample (ch, k - latency)));
        EXPECT_LT (worst, 1.0e-5f) << "block " << block;

        // The fade-in: sample i of the playback is the reference times i / 256.
        float fadeError = 0.0f;
        // The ramp starts at exactly 0 for i = 0 and reaches 255/256 at the last faded sample, so
        // sample 256 is the first at full level.
        for (int i = 0; i < 256; ++i)
            fadeError = juce::jmax (fadeError, std::abs (out.getSample (0, latency + i)
                                                         - reference.getSample (0, i) * (float) i / 256.0f));
        EXPECT_LT (fadeError, 1.0e-5f) << "block " << block;
        for (int k = 0; k < latency; ++k)
            ASSERT_EQ (out.getSample (0, k), 0.0f) << "block " << block << ": nothing before the latency";
    }
}

TEST (AudioEngine, StopFadesOutOver256SamplesWithoutAClick)
{
    for (const int block : { 100, 512, 4096 })
    {
        AudioEngine engine;
        start (engine, block);
        engine.setSession (sineSession (96000));
        engine.transport.play();
        CallbackDriver driver { engine };
        driver.run (5000, block);
        // Read before stop() so that the distance covered while fading out can be measured from
        // it.
        const auto atStop = engine.transport.playPosition();

        engine.transport.stop();
        const auto out = driver.run (2000, block);
        // The first 143 samples were already inside the look-ahead when stop() was called. The
        // fade then occupies 143 to 399, which leaves 1601 of the 2000 samples that must be
        // exactly 0.
        const int latency = engine.outputLatency();

        // Full level until the fade reaches the output, then a ramp to exact silence.
        EXPECT_GT (out.getMagnitude (0, 0, latency), 0.15f) << "block " << block;
        // The sines step by at most 0.0058 and a ramp over 256 samples adds at most 0.35 / 256 =
        // 0.0014, together 0.0072. A hard cut could jump by up to 0.35.
        EXPECT_LT (largestStep (out, 0, 2000), 0.01f) << "block " << block << ": the stop must not click";
        EXPECT_EQ (out.getMagnitude (0, latency + 256, 2000 - latency - 256), 0.0f) << "block " << block;
        EXPECT_EQ (out.getMagnitude (1, latency + 256, 2000 - latency - 256), 0.0f) << "block " << block;
        EXPECT_FALSE (engine.transport.isPlaying());

        // The position moves on while fading out, then stays.
        const auto stoppedAt = engine.transport.playPosition();
        // The range accepts a halt at the end of the fade or at the end of the block it finishes
        // in. With blocks of 100 it is 256 to 356 samples, and three whole blocks make 300.
        EXPECT_GE (stoppedAt, atStop + 256);
        EXPECT_LE (stoppedAt, atStop + 256 + block);
        driver.run (1000, block);
        EXPECT_EQ (engine.transport.playPosition(), stoppedAt);
    }
}

TEST (AudioEngine, LoopWrapsInsideTheBlock)
{
    // An impulse at 48,000: heard at block offset 1000 after the wrap from 96,000.
    auto s = std::make_shared<Session>();
    addTrack (*s, impulseAsset (200000, 48000, 0.5f));
    // Without the limiter the latency is 0, so an output index equals the offset inside the block.
    s->master->limiter = false;

    AudioEngine engine;
    start (engine, 4096);
    engine.setSession (s);
    engine.transport.setLoop (48000, 96000, true);
    // 1000 samples remain before the loop end, so the wrap falls at offset 1000 of the single 4096
    // block. That is also past the 256-sample fade-in, which is why the impulse arrives at its
    // full 0.5.
    engine.transport.locate (95000);
    engine.transport.play();
    CallbackDriver driver { engine };
    const auto out = driver.run (4096, 4096);

    // 1000 samples are played before the wrap and 3096 after it, giving 51096.
    EXPECT_EQ (engine.transport.playPosition(), 48000 + (4096 - 1000));
    EXPECT_NEAR (out.getSample (0, 1000), 0.5f, 1.0e-6f);
    EXPECT_EQ (out.getMagnitude (0, 0, 1000), 0.0f);
    EXPECT_EQ (engine.outputLatency(), 0);

    // A loop never stops by itself, even far past the last clip.
    engine.transport.setLoop (190000, 200000, true);
    // Needed because the position, 51096, lies outside the new loop. The 144000 samples that
    // follow are 14.4 passes of 10000, while playback without a loop would end 58000 samples after
    // this point, one second past the clip.
    engine.transport.locate (190000);
    driver.run (48000 * 3, 4096);
    EXPECT_TRUE (engine.transport.isPlaying());
}

TEST (AudioEngine, LocateBetweenSubBlocksAndTimedStop)
{
    auto s = std::make_shared<Session>();
    addTrack (*s, levelAsset (100000, 0.25f));
    AudioEngine engine;
    start (engine, 4096);
    engine.setSession (s);

    // A locate written while the audio thread is between the two sub-blocks of a device
    // block takes effect at the second one.
    engine.transport.play();
    CallbackDriver driver { engine };
    driver.run (512, 512);
    // Calls renderBlock directly, since the driver leaves no gap between two halves of one device
    // block in which to write a locate. The last argument is the sub-block's offset in that block:
    // 0 here, 2048 for the second half.
    engine.renderBlock (2048, nullptr, 0, 0);
    EXPECT_EQ (engine.transport.playPosition(), 512 + 2048);
    engine.transport.locate (30000);
    engine.renderBlock (2048, nullptr, 0, 2048);
    EXPECT_EQ (engine.transport.playPosition(), 30000 + 2048);

    // Timed stop: the scrub length, then the fade.
    engine.transport.playFor (4320);
    // 4096 of the 4320 samples are used up, leaving 224. The next block of 512 has room for those
    // and the 256-sample fade, 480 in total.
    driver.run (4096, 512);
    EXPECT_TRUE (engine.transport.isPlaying());
    driver.run (512, 512);
    EXPECT_FALSE (engine.transport.isPlaying()) << "4320 samples played: stopped within the block that reached them";
    EXPECT_EQ (engine.transport.samplesUntilStop(), 0);
}

TEST (AudioEngine, StopsOneSecondAfterTheSessionEnd)
{
    struct Case
    {
        const char* name;
        juce::int64 clipEnd, cueOut;
        double videoSeconds, videoOffset;
        juce::int64 end;   // expected session end
    };
    // The expected end is the latest of clip, cue out and video. For the video, 1.5 s at offset
    // 0.25 s ends at 1.75 x 48000 = 84000; with the offset of -1.0 taken as 0 it ends at 72000,
    // still after the clip.
    const Case cases[] = {
        { "clip", 24000, 0, 0.0, 0.0, 24000 },
        { "cue out later", 24000, 60000, 0.0, 0.0, 60000 },
        { "video later", 24000, 0, 1.5, 0.25, 84000 },
        { "negative video offset counts as 0", 24000, 0, 1.5, -1.0, 72000 },
    };

    for (auto& c : cases)
    {
        auto s = std::make_shared<Session>();
        addTrack (*s, levelAsset (c.clipEnd, 0.1f));
        if (c.cueOut > 0)
        {
            AdrCue cue;
            cue.in = 1000;
            cue.out = c.cueOut;
            s->adrCues.push_back (cue);
        }
        if (c.videoSeconds > 0.0)
        {
            s->video = std::make_shared<VideoAsset>();
            s->video->duration = c.videoSeconds;
            s->video->offset = c.videoOffset;
        }

        AudioEngine engine;
        start (engine, 100);
        engine.setSession (s);
        // Starts 1000 samples before the automatic stop, so the ten blocks below end exactly on
        // the limit and the eleventh is the first to go beyond it.
        engine.transport.locate (c.end + 48000 - 1000);
        engine.transport.play();
        CallbackDriver driver { engine };
        driver.run (1000, 100);
        EXPECT_TRUE (engine.transport.isPlaying()) << c.name << ": exactly one second past the end still plays";
        // isPlaying() has to turn false within these 100 samples, fewer than the 256 of a
        // fade-out, so it cannot wait for a fade to finish.
        driver.run (100, 100);
        EXPECT_FALSE (engine.transport.isPlaying()) << c.name;

        // While recording it never stops by itself.
        engine.transport.locate (c.end + 96000);
        AudioEngine::TestSeam::setRecording (engine, true);
        engine.transport.play();
        driver.run (1000, 100);
        EXPECT_TRUE (engine.transport.isPlaying()) << c.name << ": recording";
    }
}

TEST (AudioEngine, VideoOffsetMovedWhilePlayingMovesTheEnd)
{
    auto s = std::make_shared<Session>();
    addTrack (*s, levelAsset (4800, 0.1f));
    s->video = std::make_shared<VideoAsset>();
    s->video->duration = 1.0;

    AudioEngine engine;
    start (engine, 512);
    engine.setSession (s);
    // With offset 0 the video ends at 48000 and playback stops at 96000, so this position is 100
    // samples too far. Offset 10 moves the stop to 576000. It must be set before the first block
    // runs, or that block would already stop the transport.
    engine.transport.locate (48000 * 2 + 100);
    engine.transport.play();
    s->video->offset = 10.0;   // the same picture object the published copy shares
    CallbackDriver driver { engine };
    driver.run (2048, 512);
    EXPECT_TRUE (engine.transport.isPlaying());
    s->video->offset = 0.0;
    // No setSession() call follows the change of offset, so the end has to be worked out again
    // while playing instead of once when the session is handed over.
    driver.run (512, 512);
    EXPECT_FALSE (engine.transport.isPlaying());
}

TEST (AudioEngine, ReplacedSnapshotsDieOnTheMessageThread)
{
    struct Deaths
    {
        std::mutex lock;
        std::vector<std::pair<int, std::thread::id>> list;
    } deaths;

    auto instrumented = [&deaths] (int tag, float level) {
        auto s = new Session();
        addTrack (*s, levelAsset (100000, level));
        s->master->limiter = false;
        // The custom deleter runs on whichever thread drops the last reference, so the recorded id
        // shows who released the snapshot. It takes the place of the default delete and therefore
        // has to free the session itself.
        return std::shared_ptr<const Session> (s, [&deaths, tag] (const Session* p) {
            {
                const std::lock_guard<std::mutex> g (deaths.lock);
                deaths.list.emplace_back (tag, std::this_thread::get_id());
            }
            delete p;
        });
    };

    // Declared after deaths and so destroyed before it: snapshots the engine still holds at the
    // end run their deleters then, and these write to the list.
    AudioEngine engine;
    start (engine, 512);
    engine.transport.play();

    std::thread::id audioThread;
    // Runs the callback on a thread of its own and joins it. After the join the test can read the
    // list and audioThread without the lock.
    auto runBlocks = [&] (int blocks) {
        juce::AudioBuffer<float> out;
        std::thread t ([&] {
            audioThread = std::this_thread::get_id();
            CallbackDriver driver { engine };
            out = driver.run (512 * blocks, 512);
        });
        t.join();
        return out;
    };

    // Two snapshots before a block: the first is released by the second call, unplayed.
    engine.setSession (instrumented (1, 0.1f));
    engine.setSession (instrumented (2, 0.2f));
    ASSERT_EQ (deaths.list.size(), 1u);
    EXPECT_EQ (deaths.list[0].first, 1);
    EXPECT_EQ (deaths.list[0].second, std::this_thread::get_id());

    const auto out = runBlocks (4);
    EXPECT_NEAR (out.getSample (0, 2047), 0.2f, 1.0e-6f) << "the second snapshot plays";

    // The played one is swapped out by the audio thread and released by the next call.
    engine.setSession (instrumented (3, 0.3f));
    runBlocks (2);
    EXPECT_EQ (deaths.list.size(), 1u) << "the audio thread released nothing";
    // Freeing memory can block, which a real-time callback cannot afford. The audio thread
    // therefore only hands snapshot 2 back, and this call on the test's thread destroys it.
    engine.setSession (instrumented (4, 0.4f));
    ASSERT_EQ (deaths.list.size(), 2u);
    EXPECT_EQ (deaths.list[1].first, 2);
    EXPECT_EQ (deaths.list[1].second, std::this_thread::get_id());

    // An audio thread running all the time while snapshots keep arriving.
    std::atomic<bool> run { true };
    std::thread audio ([&] {
        audioThread = std::this_thread::get_id();
        CallbackDriver driver { engine };
        while (run.load())
            driver.run (512, 512);
    });
    for (int i = 0; i < 300; ++i)
        engine.setSession (instrumented (10 + i, 0.1f));
    // Has to come before join(), since the audio loop ends only when it sees this flag.
    run = false;
    audio.join();

    // The engine is still alive, so snapshots it holds are missing from the list; that is why the
    // number of deaths is not checked.
    for (auto& d : deaths.list)
        EXPECT_NE (d.second, audioThread) << "snapshot " << d.first << " died on the audio thread";
}

TEST (AudioEngine, StoppedTransportMonitorsArmedInputWithoutTheMasterStrip)
{
    auto s = std::make_shared<Session>();
    // The clip would add 0.3 to the output if a stopped transport played it, so the level checked
    // below also shows that clips stay out.
    auto& track = addTrack (*s, levelAsset (100000, 0.3f));
    track.live->inputMode = 11;   // mono input 2
    track.live->armed = true;
    track.live->monitor = true;
    track.live->trim = -6.0f;
    s->master->volumeDb = -80.0f; // the master strip would silence everything

    AudioEngine engine;
    start (engine, 512, 2);
    engine.setSession (s);

    CallbackDriver driver { engine };
    driver.inputs = 2;
    driver.inputData.assign (2, std::vector<float> (4096, 0.0f));
    std::fill (driver.inputData[1].begin(), driver.inputData[1].end(), 0.5f);
    // One negative peak on input 1 shows that the device meter takes absolute values, and that the
    // track set to input 2 does not pick it up.
    driver.inputData[0][10] = -0.8f;
    const auto out = driver.run (1024, 512);

    const float trimmed = 0.5f * std::pow (10.0f, -6.0f / 20.0f);
    EXPECT_NEAR (out.getSample (0, 600), trimmed, 1.0e-5f) << "input 2 through the strip, on both sides, no clips";
    EXPECT_NEAR (out.getSample (1, 600), trimmed, 1.0e-5f);
    EXPECT_EQ (engine.transport.playPosition(), 0);

    // The track meter reads after the trim, 0.5 x 0.501 = 0.251, whereas the device meter below
    // shows the untrimmed 0.5.
    EXPECT_NEAR (StripMeters::take (track.live->meters.inPeakL), trimmed, 1.0e-5f) << "armed-track input meter";
    const auto inputPeaks = engine.takeInputPeaks();
    EXPECT_NEAR (inputPeaks.first, 0.8f, 1.0e-6f) << "device input meter, input 1";
    EXPECT_NEAR (inputPeaks.second, 0.5f, 1.0e-6f) << "device input meter, input 2";

    // Unarmed: nothing is heard while stopped.
    track.live->armed = false;
    // The flag was changed without another setSession(): the engine sees it through the shared
    // live object. The output must be zero from the first sample, with no ramp.
    const auto silent = driver.run (1024, 512);
    EXPECT_EQ (silent.getMagnitude (0, 0, 1024), 0.0f);
}

TEST (AudioEngine, OutputsMonoSumMonoAndDim)
{
    auto s = std::make_shared<Session>();
    addTrack (*s, levelAsset (100000, 0.4f)).live->pan = -1.0f;   // left only
    s->master->limiter = false;

    struct Case { const char* name; int outputs; bool mono, dim; float left, right; };
    // The signal is 0.4 left and 0 right. The mono sum is their mean, (0.4 + 0) / 2 = 0.2, and dim
    // multiplies by 0.1, giving 0.04.
    const Case cases[] = {
        { "stereo", 2, false, false, 0.4f, 0.0f },
        { "one output gets the mono sum", 1, false, false, 0.2f, 0.0f },
        { "mono switch", 2, true, false, 0.2f, 0.2f },
        { "dim", 2, false, true, 0.04f, 0.0f },
    };
    for (auto& c : cases)
    {
        s->master->mono = c.mono;
        s->master->dim = c.dim;
        AudioEngine engine;
        start (engine, 512, 0, c.outputs);
        engine.setSession (s);
        engine.transport.play();
        CallbackDriver driver { engine };
        driver.outputs = c.outputs;
        const auto out = driver.run (2048, 512);
        EXPECT_NEAR (out.getSample (0, 1500), c.left, 1.0e-6f) << c.name;
        if (c.outputs > 1)
            EXPECT_NEAR (out.getSample (1, 1500), c.right, 1.0e-6f) << c.name;

        // Mono and dim leave the master ring and the loudness meter alone.
        float ring[256];
        // The ring holds the mean of both sides, so 0.2 is expected even when dim lowers the
        // output to 0.04. The sample peak above 0.39 covers the mono switch, which would have
        // reduced it to 0.2 had it been applied before the meter.
        ASSERT_EQ (engine.copyLatestMaster (ring, 256), 256);
        EXPECT_NEAR (ring[255], 0.2f, 1.0e-6f) << c.name;
        EXPECT_GT (engine.loudness.samplePeak.load(), 0.39f) << c.name;
    }
}

TEST (AudioEngine, SilenceWithoutASnapshot)
{
    AudioEngine engine;
    start (engine, 512);
    // Playing is requested on purpose, so that the silence comes from the absent session and not
    // from a stopped transport.
    engine.transport.play();
    CallbackDriver driver { engine };
    juce::AudioBuffer<float> out (2, 512);
    out.clear();
    out.setSample (0, 3, 1.0f); // whatever the device left in its buffers is cleared
    // Called without the driver so that the test decides what the output buffer contains
    // beforehand; the 1.0 at sample 3 survives unless the engine overwrites the block.
    engine.audioDeviceIOCallbackWithContext (nullptr, 0, out.getArrayOfWritePointers(), 2, 512, {});
    EXPECT_EQ (out.getMagnitude (0, 512), 0.0f);
}
