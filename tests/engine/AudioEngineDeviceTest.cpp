// The engine on a real JACK server with the dummy driver: output-only start from a saved
// state, the input on demand, closing a stalled input, and the device rate report.

#include "AudioEngineFixtures.h"
#include "engine/AudioEngine.h"
#include "support/MediaFiles.h"
#include "support/MessageLoop.h"
#include "support/PrivateJackServer.h"
#include "support/SecondCardFixtures.h"
#include "ui/main/DeviceStateFile.h"

#include <gtest/gtest.h>


using namespace vesk;
using namespace vesk::test;

TEST (AudioEngineDevice, SavedInputOpensOutputOnlyThenOnDemand)
{
    QUILLORY_REQUIRE_JACK()

    // The probe's inputs make an output device, its outputs an input device.
    JackProbe probe (uniqueJackClientName ("qeng"), 2, 2);
    ASSERT_TRUE (probe.isRunning());

    juce::XmlElement saved ("DEVICESETUP");
    saved.setAttribute ("deviceType", "JACK");
    saved.setAttribute ("audioOutputDeviceName", probe.getName());
    saved.setAttribute ("audioInputDeviceName", "system");
    saved.setAttribute ("audioDeviceInChans", "11");

    AudioEngine engine;
    ASSERT_TRUE (engine.initialise (&saved));
    ASSERT_NE (engine.deviceManager.getCurrentAudioDevice(), nullptr);
    EXPECT_EQ (engine.deviceManager.getAudioDeviceSetup().outputDeviceName, probe.getName());
    EXPECT_TRUE (engine.deviceManager.getAudioDeviceSetup().inputDeviceName.isEmpty()) << "opens output-only";
    EXPECT_EQ (engine.activeInputs(), 0);
    EXPECT_EQ (engine.preferredInput, "system");

    // The engine plays into the device.
    auto s = std::make_shared<Session>();
    addTrack (*s, levelAsset (48000 * 20, 0.25f));
    engine.setSession (s);
    engine.transport.play();
    probe.takeInputPeak (0);
    EXPECT_TRUE (runMessageLoopUntil ([&] { return probe.takeInputPeak (0) > 0.2f; }, 30000))
        << "the session does not reach the device's output";
    engine.transport.stop();

    ASSERT_TRUE (engine.ensureInputOpen());
    EXPECT_EQ (engine.deviceManager.getAudioDeviceSetup().inputDeviceName, "system") << "the preferred input";
    EXPECT_GT (engine.activeInputs(), 0);

    juce::XmlElement state ("DEVICESETUP");
    engine.storePreferredInput (state);
    EXPECT_EQ (state.getStringAttribute ("preferredInput"), "system");

    // Closed for stalling: the next request skips it and takes the device named like the output.
    EXPECT_EQ (engine.closeInput(), "system");
    EXPECT_EQ (engine.activeInputs(), 0);
    EXPECT_EQ (engine.closeInput(), "") << "nothing left to close";
    juce::XmlElement afterClose ("DEVICESETUP");
    engine.storePreferredInput (afterClose);
    EXPECT_FALSE (afterClose.hasAttribute ("preferredInput")) << "a stalled input is not kept as the preference";

    ASSERT_TRUE (engine.ensureInputOpen());
    EXPECT_EQ (engine.deviceManager.getAudioDeviceSetup().inputDeviceName, probe.getName());
    EXPECT_GT (engine.activeInputs(), 0);

    // "audio.xml" keeps the device and the input in use as the preference; the next
    // start opens output-only again.
    const auto file = scratchFolder().getChildFile ("state/audio.xml");
    ASSERT_EQ (writeDeviceState (engine, file), "");
    const auto written = readDeviceState (file);
    ASSERT_NE (written, nullptr);
    EXPECT_EQ (written->getStringAttribute ("preferredInput"), probe.getName());
    EXPECT_EQ (written->getStringAttribute ("audioOutputDeviceName"), probe.getName());

    const auto blocked = scratchFolder().getChildFile ("blocker");
    ASSERT_TRUE (blocked.replaceWithText ("a file where the folder should be"));
    EXPECT_EQ (writeDeviceState (engine, blocked.getChildFile ("audio.xml")),
               "Impossibile creare " + blocked.getFullPathName());

    engine.shutdown();
    EXPECT_EQ (engine.deviceManager.getCurrentAudioDevice(), nullptr);

    AudioEngine again;
    ASSERT_TRUE (again.initialise (written.get()));
    EXPECT_TRUE (again.deviceManager.getAudioDeviceSetup().inputDeviceName.isEmpty());
    EXPECT_EQ (again.preferredInput, probe.getName());
    again.shutdown();
    engine.shutdown(); // a second call is harmless
}

TEST (AudioEngineDevice, RateOfA44kDeviceIsReportedOnTheMessageThread)
{
    QUILLORY_REQUIRE_JACK()

    PrivateJackServer server ("quillory-rate", 44100, 256, 2, 2);
    ASSERT_TRUE (server.running) << "jackd at 44100 did not start";
    const JackServerSwitch useServer (server.name);

    AudioEngine engine;
    std::vector<double> reported;
    bool onMessageThread = true;
    double changedTo = 0.0;
    AudioEngine::TestSeam::setPlayPosition (engine, 96000);
    engine.transport.setLoop (48000, 96000, true);
    engine.onDeviceRate = [&] (double rate) {
        onMessageThread = onMessageThread && juce::MessageManager::getInstance()->isThisTheMessageThread();
        reported.push_back (rate);
        engine.transport.followDeviceRate (rate, 48000.0, [&] (double r) { changedTo = r; });
    };

    ASSERT_TRUE (engine.initialise (nullptr));
    ASSERT_NE (engine.deviceManager.getCurrentAudioDevice(), nullptr);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return ! reported.empty(); }, 30000)) << "no rate report";
    EXPECT_EQ (reported.front(), 44100.0);
    EXPECT_TRUE (onMessageThread);
    EXPECT_EQ (engine.sampleRate(), 44100.0);

    // The handler changed the session's rate and moved the transport with it.
    EXPECT_EQ (changedTo, 44100.0);
    EXPECT_EQ (engine.transport.loopStart(), 44100);
    EXPECT_EQ (engine.transport.loopEnd(), 88200);
    EXPECT_TRUE (engine.transport.isLooping());

    // The master limiter's look-ahead follows the device: 132 samples at 44.1 kHz.
    engine.transport.setLoop (0, 0, false);
    auto s = std::make_shared<Session>();
    s->sampleRate = 44100.0;
    addTrack (*s, levelAsset (44100 * 20, 0.1f));
    engine.setSession (s);
    engine.transport.play();
    EXPECT_TRUE (runMessageLoopUntil ([&] { return engine.outputLatency() == 131; }, 30000))
        << "output latency " << engine.outputLatency();
    EXPECT_GE (engine.transport.playPosition(), 88200) << "the converted position is where playback went on";

    engine.shutdown();
}
