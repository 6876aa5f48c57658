// Recording with real parts: a punch on the JACK dummy server through an interface whose
// output comes back into its input, the take handed to the project, and a recording
// process killed while it records.

#include "AudioEngineFixtures.h"
#include "engine/AudioEngine.h"
#include "export/Mixdown.h"
#include "engine/RecordingFileWriter.h"
#include "media/AssetLoader.h"
#include "support/JackLoopback.h"
#include "support/JackProbe.h"
#include "support/MediaFiles.h"
#include "support/MessageLoop.h"
#include "support/SecondCardFixtures.h"
#include "support/SessionFixtures.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <thread>

using namespace vesk;
using namespace vesk::test;

namespace
{
// Exact in a 24-bit file, and quiet enough to pass the master limiter untouched.
float ramp (juce::int64 i)
{
    return (float) ((i % 2000) - 1000) / 4096.0f;
}

std::shared_ptr<Asset> rampAsset (int length)
{
    auto asset = std::make_shared<Asset>();
    asset->name = "ramp";
    asset->buffer.setSize (1, length);
    for (int i = 0; i < length; ++i)
        asset->buffer.setSample (0, i, ramp (i));
    return asset;
}

juce::AudioBuffer<float> readWav (const juce::File& file)
{
    juce::WavAudioFormat wav;
    juce::AudioBuffer<float> b;
    auto stream = file.createInputStream();
    if (stream == nullptr)
        return b;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (stream.release(), true));
    if (reader == nullptr)
        return b;
    b.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&b, 0, (int) reader->lengthInSamples, 0, true, true);
    return b;
}

juce::File crashTake() { return testHome().getChildFile ("crash").getChildFile ("take.wav"); }
} // namespace

TEST (RecordingDevice, PunchOnACueLandsWhereItWasPlayed)
{
    QUILLORY_REQUIRE_JACK()

    // An interface whose speaker the microphone hears, with uneven latencies so that no
    // whole number of periods can stand in for them.
    const int playLatency = 1000, micLatency = 300;
    JackLoopback loop (uniqueJackClientName ("qloop"), playLatency, micLatency);
    ASSERT_TRUE (loop.isRunning());

    juce::XmlElement saved ("DEVICESETUP");
    saved.setAttribute ("deviceType", "JACK");
    saved.setAttribute ("audioOutputDeviceName", loop.getName());
    saved.setAttribute ("audioInputDeviceName", loop.getName());
    AudioEngine engine;
    ASSERT_TRUE (engine.initialise (&saved));
    ASSERT_TRUE (engine.ensureInputOpen());
    ASSERT_EQ (engine.sampleRate(), 48000.0);
    const int period = engine.deviceManager.getCurrentAudioDevice()->getCurrentBufferSizeSamples();

    // What the engine plays, rendered offline for the comparison.
    const int length = 48000 * 6;
    auto session = std::make_shared<Session>();
    addTrack (*session, rampAsset (length));
    const auto referenceFile = scratchFolder().getChildFile ("reference.wav");
    juce::String message;
    ASSERT_TRUE (renderMixdown (*session, 48000.0, referenceFile, {}, message, 0, length)) << message;
    const auto reference = readWav (referenceFile);
    ASSERT_EQ (reference.getNumSamples(), length);

    // Nothing has played yet, so the latency comes from the snapshot (the master limiter's
    // look-ahead) and the device's declared latencies.
    engine.setSession (session);
    const auto latencyBeforePlaying = engine.recordLatencySamples();

    // The punch the main window sets for a cue: half a second either side, and the
    // latency after it so that the cue's last sound still comes back in. A take during
    // which the server reported an xrun (a machine too loaded to keep up) no longer lines
    // up with what was played, so that take is recorded again.
    const juce::int64 cueIn = 72000, cueOut = 120000;
    const auto file = scratchFolder().getChildFile ("Registrazioni/loop.wav");
    std::vector<RecordedTake> takes;
    int dropped = 0, outputLatency = 0, xruns = 0;
    for (int attempt = 0; attempt < 5; ++attempt)
    {
        for (auto& old : takes)
            old.file.deleteFile();
        engine.transport.locate (0);
        engine.recording.setPunch (cueIn - 24000, cueOut + 24000 + engine.recordLatencySamples());
        ASSERT_EQ (engine.startRecording ({ { 1, file, 0 } }), "");
        const int xrunsBefore = loop.getXruns();
        engine.transport.play();
        const auto end = engine.recording.punchOut() + 4 * period;
        // The position the locate to 0 asked for, not the end of an earlier attempt that
        // the audio thread has yet to move from.
        ASSERT_TRUE (runMessageLoopUntil ([&] { return engine.transport.nextPosition() > end; }, 30000));
        engine.transport.stop();
        engine.recording.clearPunch();
        dropped = engine.recording.droppedWrites();
        outputLatency = engine.outputLatency();
        takes = engine.stopRecording();
        xruns = loop.getXruns() - xrunsBefore;
        if (xruns == 0)
            break;
        runPostedMessageChain();
    }
    engine.shutdown();
    if (xruns != 0)
        GTEST_SKIP() << "the machine could not keep real time: the JACK server reported an xrun in each of the 5 takes";

    EXPECT_EQ (dropped, 0);
    EXPECT_GT (outputLatency, 0);
    EXPECT_EQ (latencyBeforePlaying, playLatency + micLatency + outputLatency);
    ASSERT_EQ (takes.size(), 1u);
    const auto& take = takes[0];
    EXPECT_EQ (take.latency, latencyBeforePlaying);
    EXPECT_EQ (take.firstSample, cueIn - 24000);
    EXPECT_EQ (take.samplesWritten, cueOut + 24000 + take.latency - (cueIn - 24000));

    // The take joins the project on the cue.
    PublishingProject f;
    auto& p = *f.project;
    AdrCue cue;
    cue.number = 7;
    cue.character = "Sam";
    cue.in = cueIn;
    cue.out = cueOut;
    const int cueId = p.cues().addCue (cue);
    const int trackId = p.session().tracks[0].id;
    bool finished = false;
    juce::StringArray errors;
    p.cues().addRecordings ({ { trackId, take.file, take.firstSample, take.latency, cueId, "Sam_7_T{take}" } },
                     [&] (juce::StringArray e) { errors = e; finished = true; });
    ASSERT_TRUE (runMessageLoopUntil ([&] { return finished; }, 30000));
    EXPECT_TRUE (errors.isEmpty()) << errors.joinIntoString ("\n");

    ASSERT_NE (p.cues().findCue (cueId), nullptr);
    EXPECT_EQ (p.cues().findCue (cueId)->status, (int) CueStatus::Recorded);
    EXPECT_EQ (p.cues().findCue (cueId)->activeTake, 1);
    ASSERT_EQ (p.session().tracks[0].clips.size(), 1u);
    const auto& clip = p.session().tracks[0].clips[0];
    EXPECT_EQ (clip.takeNo, 1);
    EXPECT_FALSE (clip.muted);
    EXPECT_EQ (clip.length, take.samplesWritten);
    ASSERT_NE (clip.asset, nullptr);

    // Every sample of the clip sits on the timeline where the engine played it.
    float worst = 0.0f;
    juce::int64 worstAt = -1;
    for (juce::int64 k = 0; k < clip.length; ++k)
    {
        const auto at = clip.start + k;
        const float expected = at >= 0 && at < length ? reference.getSample (0, (int) at) : 0.0f;
        const float got = clip.asset->buffer.getSample (0, (int) (clip.offset + k));
        if (std::abs (got - expected) > worst)
        {
            worst = std::abs (got - expected);
            worstAt = at;
        }
    }
    EXPECT_LT (worst, 1.0e-6f) << "at timeline sample " << worstAt;
}

// Runs only as the second process of the test below: records, says how far it got and
// waits to be killed.
TEST (RecordingDevice, ChildRecordsUntilKilled)
{
    if (! isChildProcess())
        GTEST_SKIP() << "the second process of KilledWhileRecordingTheTakeStillLoads";

    AudioEngine engine;
    SyntheticDevice device (48000.0, 512, 1, 2);
    engine.audioDeviceAboutToStart (&device);
    engine.setSession (std::make_shared<Session>());
    const int total = 512 * 240;
    CallbackDriver driver { engine };
    driver.inputs = 1;
    driver.inputData.assign (1, std::vector<float> ((size_t) total));
    for (int i = 0; i < total; ++i)
        driver.inputData[0][(size_t) i] = ramp (i);

    ASSERT_EQ (engine.startRecording ({ { 1, crashTake(), 0 } }), "");
    engine.transport.play();
    // Paced like a device, so that the writer thread drains the FIFO as it fills.
    for (int done = 0; done < total; done += 512)
    {
        driver.run (512, 512);
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }

    // Wait until the writer thread has taken everything from the FIFO.
    auto* fileWriter = engine.streams[0]->fileWriter;
    while (fileWriter->drained.load() < total)
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    std::printf ("RECORDED %d\n", total);
    std::fflush (stdout);
    std::this_thread::sleep_for (std::chrono::seconds (60));
}

TEST (RecordingDevice, KilledWhileRecordingTheTakeStillLoads)
{
    if (isChildProcess())
        GTEST_SKIP();

    crashTake().getParentDirectory().createDirectory();
    const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile);
    setenv (childProcessVariable, "1", 1);
    juce::ChildProcess child;
    const bool started = child.start (juce::StringArray { self.getFullPathName(),
                                                          "--gtest_filter=RecordingDevice.ChildRecordsUntilKilled" },
                                      juce::ChildProcess::wantStdOut);
    unsetenv (childProcessVariable);
    ASSERT_TRUE (started);

    juce::String said;
    const auto deadline = juce::Time::getMillisecondCounter() + 20000;
    while (! said.contains ("RECORDED") && juce::Time::getMillisecondCounter() < deadline && child.isRunning())
    {
        // One byte a read: a larger read waits until it is filled.
        char buffer[1];
        const int got = child.readProcessOutput (buffer, sizeof (buffer));
        if (got > 0)
            said += juce::String (buffer, (size_t) got);
    }
    ASSERT_TRUE (said.contains ("RECORDED")) << said;
    ASSERT_TRUE (child.kill());
    child.waitForProcessToFinish (5000);

    // The header still tells an older length; the loader takes every whole sample on disk.
    const int recorded = 512 * 240;
    const int headerLength = readWav (crashTake()).getNumSamples();
    EXPECT_LT (headerLength, recorded);

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    juce::String error;
    const auto asset = loadAsset (formats, crashTake(), 48000.0, error, {});
    ASSERT_NE (asset, nullptr) << error;
    const int loaded = asset->buffer.getNumSamples();
    EXPECT_GT (loaded, headerLength);
    EXPECT_GT (loaded, recorded - 32768 / 3) << "at most the file stream's buffer is lost";
    EXPECT_LE (loaded, recorded);
    for (int i = 0; i < loaded; ++i)
        ASSERT_EQ (asset->buffer.getSample (0, i), ramp (i)) << i;
}
