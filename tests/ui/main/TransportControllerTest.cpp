// Play and stop as the main window gives them, with the engine's callback driven by the
// test in real blocks: where the play head stands after each stop, and what the fade-out
// after a stop plays.

#include "engine/AudioEngine.h"
#include "model/Project.h"
#include "support/CallbackDriver.h"
#include "support/ClipMaker.h"
#include "support/SessionFixtures.h"
#include "support/SyntheticDevice.h"
#include "ui/main/MainUi.h"
#include "ui/main/PlayHead.h"
#include "ui/main/RecordingController.h"
#include "ui/main/TransportController.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace vesk;
using namespace vesk::test;

namespace
{
constexpr double rate = 48000.0;

/** A mono asset whose level rises with its position, 0.1 at its start and 0.05 more every
    second, so that a sample's level tells where in the clip it was played from. */
std::shared_ptr<Asset> risingLevel (int seconds)
{
    auto asset = std::make_shared<Asset>();
    asset->name = "rising";
    const int length = seconds * (int) rate;
    asset->buffer.setSize (1, length);
    for (int i = 0; i < length; ++i)
        asset->buffer.setSample (0, i, 0.1f + 0.05f * (float) i / (float) rate);
    return asset;
}

/** The main window's transport without the window, on an engine whose device never runs:
    the test drives its callback in blocks of the device's size. */
struct TransportRooms
{
    explicit TransportRooms (int block) : device (rate, block, 0, 2)
    {
        formats.registerBasicFormats();
        engine.audioDeviceAboutToStart (&device);
        listener.onPublished = [this] (std::shared_ptr<const Session> s) { engine.setSession (std::move (s)); };
        project = std::make_unique<Project> (formats, rate, ProjectLinks { &listener, &engine.transport, nullptr });
        project->newSession (true);
        recording = std::make_unique<RecordingController> (*project, engine, ui);
        transport = std::make_unique<TransportController> (*project, engine, ui, *recording);
    }

    ~TransportRooms()
    {
        transport.reset();
        recording.reset();
        project.reset();
        engine.audioDeviceStopped();
    }

    juce::AudioFormatManager formats;
    AudioEngine engine;
    SyntheticDevice device;
    SessionFunctions listener;
    std::unique_ptr<Project> project;
    MainUi ui;
    std::unique_ptr<RecordingController> recording;
    std::unique_ptr<TransportController> transport;
};

/** The largest difference between two neighbouring samples of the first channel. */
float largestStep (const juce::AudioBuffer<float>& audio)
{
    float largest = 0.0f;
    const float* d = audio.getReadPointer (0);
    for (int i = 1; i < audio.getNumSamples(); ++i)
        largest = std::max (largest, std::abs (d[i] - d[i - 1]));
    return largest;
}

/** first followed by second, first channel only. */
juce::AudioBuffer<float> joined (const juce::AudioBuffer<float>& first, const juce::AudioBuffer<float>& second)
{
    juce::AudioBuffer<float> both (1, first.getNumSamples() + second.getNumSamples());
    both.copyFrom (0, 0, first, 0, 0, first.getNumSamples());
    both.copyFrom (0, first.getNumSamples(), second, 0, 0, second.getNumSamples());
    return both;
}

int wholeBlocks (int samples, int block)
{
    return (samples + block - 1) / block * block;
}
} // namespace

//==============================================================================
// Space, about a second, Space, six times over: with return to start the play head is back
// where play started after every stop, at every buffer size; without it, it stands where
// the fade-out ended. The fade-out goes on from the audio that was playing: the output
// never jumps from one level of the rising clip to another.
TEST (TransportController, EveryStopReturnsToThePlayStartAndItsFadeOutContinuesTheAudio)
{
    for (const bool returnToStart : { true, false })
        for (const int block : { 64, 512, 4096 })
        {
            TransportRooms rooms (block);
            rooms.transport->setReturnToStart (returnToStart);
            rooms.project->clips().replaceTrackClips (0, { makeClip (1, risingLevel (10), 0, 10 * (juce::int64) rate) });
            const juce::int64 playStart = 24000;
            rooms.engine.transport.locate (playStart);
            CallbackDriver driver { rooms.engine };
            driver.run (block, block);
            ASSERT_EQ (rooms.engine.transport.playPosition(), playStart);

            juce::int64 expected = playStart;
            for (int cycle = 1; cycle <= 6; ++cycle)
            {
                const auto name = juce::String (returnToStart ? "return to start" : "plain stop") + ", block "
                                  + juce::String (block) + ", cycle " + juce::String (cycle);
                rooms.transport->togglePlay();
                EXPECT_EQ (rooms.transport->playStartPosition(), expected) << name;
                const auto played = driver.run (wholeBlocks (48000, block), block);
                const auto stoppedAt = currentPosition (rooms.engine);
                rooms.transport->togglePlay();
                EXPECT_FALSE (rooms.engine.transport.isPlaying()) << name;
                const auto after = driver.run (wholeBlocks (12000, block), block);

                EXPECT_EQ (rooms.engine.transport.pendingLocate(), -1) << name;
                const auto position = rooms.engine.transport.playPosition();
                if (returnToStart)
                {
                    EXPECT_EQ (position, playStart) << name;
                }
                else
                {
                    // The fade plays 256 samples on, in whole sub-blocks.
                    EXPECT_GE (position, stoppedAt + 256) << name;
                    EXPECT_LE (position, stoppedAt + std::max (256, std::min (block, 2048))) << name;
                    expected = position;
                }

                // Playing, the level moves by 0.05 a second; fading, by what is playing / 256 a
                // sample. A fade from another place of the clip jumps by hundredths or more.
                const float lastPlayed = std::abs (played.getSample (0, played.getNumSamples() - 1));
                EXPECT_GT (lastPlayed, 0.1f) << name;
                EXPECT_LT (largestStep (joined (played, after)), lastPlayed / 64.0f) << name;
                EXPECT_GT (after.getMagnitude (0, 0, std::min (64, after.getNumSamples())), 0.9f * lastPlayed)
                    << name << ": the fade-out starts at the level that was playing";
                EXPECT_EQ (after.getMagnitude (0, after.getNumSamples() - block, block), 0.0f) << name << ": then silence";
            }
        }
}
