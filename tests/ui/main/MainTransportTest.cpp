// Transport and recording control, the main timer, the cue overlay and the buffer advice,
// on a real main component: recordings on the JACK dummy server with the output wired
// back into the input, the timer on a device of the test's own that reports xruns and
// buffer sizes, boxes answered through the dialog seam.

#include "base/Settings.h"
#include "model/Project.h"
#include "support/JackLoopback.h"
#include "support/JackProbe.h"
#include "support/MainStart.h"
#include "support/MessageLoop.h"
#include "support/SecondCardFixtures.h"
#include "support/SyntheticDevice.h"
#include "support/TestEnvironment.h"
#include "support/TestPlugin.h"
#include "ui/dialogs/Dialogs.h"
#include "ui/main/CueOverlayValues.h"
#include "ui/main/DeviceStateFile.h"
#include "ui/main/MainComponent.h"

#include <gtest/gtest.h>

using namespace vesk;
using namespace vesk::test;

namespace
{
int addCue (Project& p, int number, double in, double out, const juce::String& character = "Sam")
{
    AdrCue cue;
    cue.number = number;
    cue.character = character;
    cue.in = (juce::int64) (in * p.sampleRate);
    cue.out = (juce::int64) (out * p.sampleRate);
    cue.dialogue = "Dove sei stato?";
    return p.addCue (cue);
}

Clip clipAt (juce::int64 id, double start, double end)
{
    Clip c;
    c.id = id;
    c.start = (juce::int64) (start * 48000);
    c.length = (juce::int64) ((end - start) * 48000);
    return c;
}

/** A main component started with no audio server, then given the test's own device. */
SyntheticDevice* useSyntheticDevice (MainComponent& main, int block)
{
    main.engine.deviceManager.addAudioDeviceType (std::make_unique<SyntheticDeviceType> (48000.0, block, 2, 2));
    main.engine.deviceManager.setCurrentAudioDeviceType ("synthetic", true);
    return dynamic_cast<SyntheticDevice*> (main.engine.deviceManager.getCurrentAudioDevice());
}
} // namespace

//==============================================================================
TEST (MainRecording, CueRecordingPunchesAndEndsAtTheStopPoint)
{
    QUILLORY_REQUIRE_JACK()
    freshSettings();
    JackLoopback loop (uniqueJackClientName ("qmain"), 600, 300);
    ASSERT_TRUE (loop.isRunning());
    saveDeviceState (loop.getName());

    MainComponent main;
    dialogs::TestSeam seam;
    auto& p = *main.project;
    ASSERT_EQ (p.sampleRate, 48000.0);
    p.currentTrack = p.addTrack();
    const int cueId = addCue (p, 4, 10.0, 12.0);
    ASSERT_TRUE (main.engine.ensureInputOpen());
    const auto latency = main.engine.recordLatencySamples();

    main.recordCue (cueId);
    EXPECT_EQ (main.currentPosition(), 336000) << "pre-roll start";
    ASSERT_EQ (main.engine.cue.beepCountNow(), 3);
    EXPECT_EQ (main.engine.cue.beepAt (0), 336000);
    EXPECT_EQ (main.engine.cue.beepAt (1), 384000);
    EXPECT_EQ (main.engine.cue.beepAt (2), 432000);
    EXPECT_EQ (main.engine.recording.punchIn(), 456000);
    EXPECT_EQ (main.engine.recording.punchOut(), 600000 + latency);
    EXPECT_EQ (main.stopPoint, 648000 + latency);
    EXPECT_EQ (main.recordingCueId, cueId);
    EXPECT_TRUE (main.engine.listening.takesAreMuted());
    EXPECT_TRUE (main.engine.transport.isPlaying());
    EXPECT_TRUE (p.session.tracks[0].live->armed.load());

    ASSERT_TRUE (runMessageLoopUntil ([&] { return ! main.engine.recording.isRecording(); }, 20000)) << "the timer ends the take";
    EXPECT_GE (main.engine.transport.playPosition(), 648000 + latency);
    EXPECT_LT (main.engine.transport.playPosition(), 648000 + latency + 48000) << "within a few ticks of the stop point";
    EXPECT_FALSE (main.engine.transport.isPlaying());
    EXPECT_FALSE (main.engine.listening.takesAreMuted());
    EXPECT_EQ (main.engine.recording.punchIn(), -1);
    EXPECT_EQ (main.recordingCueId, 0);

    ASSERT_TRUE (runMessageLoopUntil ([&] { return p.findCue (cueId)->activeTake == 1; }, 20000)) << "the take joins its cue";
    EXPECT_EQ (p.findCue (cueId)->status, (int) CueStatus::Recorded);
    ASSERT_EQ (p.session.tracks[0].clips.size(), 1u);
    EXPECT_EQ (p.session.tracks[0].clips[0].length, 600000 + latency - 456000) << "written inside the punch only";
    EXPECT_TRUE (seam.boxes.empty());

    // A cue 0.3 s into the session: the punch opens at 0 and the take ends at the punch-out.
    const int early = addCue (p, 5, 0.3, 1.0);
    main.recordCue (early);
    EXPECT_EQ (main.engine.recording.punchIn(), 0);
    EXPECT_EQ (main.engine.recording.punchOut(), 72000 + latency);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return ! main.engine.recording.isRecording(); }, 20000));
    ASSERT_TRUE (runMessageLoopUntil ([&] { return p.findCue (early)->activeTake == 1; }, 20000));
    const auto& clips = p.session.tracks[0].clips;
    const auto take = std::find_if (clips.begin(), clips.end(), [&] (const Clip& c) { return c.cueId == early; });
    ASSERT_NE (take, clips.end());
    EXPECT_EQ (take->start + take->length, 72000) << "the take ends at the punch-out (1.5 s), without the post-roll";
    EXPECT_TRUE (seam.boxes.empty());
}

TEST (MainRecording, FreeRecordingsInOneSecondKeepBothTakes)
{
    QUILLORY_REQUIRE_JACK()
    freshSettings();
    JackLoopback loop (uniqueJackClientName ("qfree"), 600, 300);
    ASSERT_TRUE (loop.isRunning());
    saveDeviceState (loop.getName());

    MainComponent main;
    dialogs::TestSeam seam;
    auto& p = *main.project;
    p.currentTrack = p.addTrack();
    p.recPreRoll = false;
    ASSERT_TRUE (main.engine.ensureInputOpen());

    // Both start within the same second of the clock, so both want the same file name.
    runMessageLoopUntil ([] { return juce::Time::getCurrentTime().getMilliseconds() < 100; }, 2000);
    for (int i = 0; i < 2; ++i)
    {
        main.startRecording();
        ASSERT_TRUE (main.engine.recording.isRecording()) << i;
        runMessageLoopFor (250);
        main.stop();
        EXPECT_FALSE (main.engine.recording.isRecording());
    }
    ASSERT_TRUE (runMessageLoopUntil ([&] { return p.session.tracks[0].clips.size() == 2; }, 20000)) << "two clips";
    const auto& clips = p.session.tracks[0].clips;
    const auto a = clips[0].asset->file, b = clips[1].asset->file;
    EXPECT_NE (a, b);
    EXPECT_TRUE (a.existsAsFile() && b.existsAsFile());
    EXPECT_TRUE (a.getFileName().startsWith ("Sessione_" + p.session.tracks[0].name + "_")) << a.getFileName();
    EXPECT_EQ (a.getParentDirectory().getFileName(), "Registrazioni");
    EXPECT_TRUE (seam.boxes.empty());
}

TEST (MainRecording, RefusalsChangeNothing)
{
    freshSettings();
    const JackServerSwitch noServer ("quillory-no-server");
    MainComponent main;
    dialogs::TestSeam seam;
    auto& p = *main.project;
    p.currentTrack = p.addTrack();
    const int cueId = addCue (p, 1, 10.0, 12.0);

    main.recordCue (cueId + 100);
    ASSERT_EQ (seam.boxes.size(), 1u);
    EXPECT_EQ (seam.boxes[0].message, "Seleziona un cue nell'elenco ZEV.");

    main.recordCue (cueId);
    ASSERT_EQ (seam.boxes.size(), 2u);
    EXPECT_TRUE (seam.boxes[1].message.startsWith ("Non riesco ad aprire un ingresso audio.\n\n")) << seam.boxes[1].message;
    EXPECT_FALSE (main.engine.recording.isRecording());
    EXPECT_FALSE (main.engine.transport.isPlaying());
    EXPECT_FALSE (p.session.tracks[0].live->armed.load());
    EXPECT_EQ (main.currentPosition(), 0);

    p.currentTrack = -1;
    p.adrTargetTrack = -1;
    main.recordCue (cueId);
    ASSERT_EQ (seam.boxes.size(), 3u);
    EXPECT_EQ (seam.boxes[2].message, "Crea o seleziona la traccia su cui registrare l'ZEV.");
}

//==============================================================================
TEST (MainTransport, PlayStopPauseAndLoop)
{
    freshSettings();
    const JackServerSwitch noServer ("quillory-no-server");
    MainComponent main;
    auto& e = main.engine;

    // Stop after play returns to where play started only with "returnToStart" and no audition.
    struct Case
    {
        bool returnToStart;
        juce::int64 audition;
        juce::int64 expected;
    };
    for (const auto c : { Case { true, 0, 48000 }, Case { false, 0, 96000 }, Case { true, 7, 96000 } })
    {
        main.returnToStart = c.returnToStart;
        e.transport.locate (48000);
        main.togglePlay();
        EXPECT_TRUE (e.transport.isPlaying());
        e.transport.locate (96000);   // where the play head got to
        e.listening.audition (c.audition);
        main.stop();
        EXPECT_FALSE (e.transport.isPlaying());
        EXPECT_EQ (main.currentPosition(), c.expected) << c.returnToStart << " " << c.audition;
        e.listening.audition (0);
    }

    // Pause twice resumes where it paused; the timer lights the pause button meanwhile.
    main.returnToStart = true;
    e.transport.locate (1000);
    main.togglePlay();
    e.transport.locate (5000);
    main.pauseResume();
    EXPECT_FALSE (e.transport.isPlaying());
    EXPECT_TRUE (main.paused);
    main.timerCallback();
    EXPECT_TRUE (main.pauseButton.getToggleState());
    EXPECT_EQ (main.currentPosition(), 5000) << "the play head stays";
    main.pauseResume();
    EXPECT_TRUE (e.transport.isPlaying());
    EXPECT_FALSE (main.paused);
    EXPECT_EQ (main.playStart, 5000);
    main.timerCallback();
    EXPECT_FALSE (main.pauseButton.getToggleState());
    EXPECT_TRUE (main.playButton.getToggleState());
    main.stop();

    // Loop: nothing to loop leaves it off; selected clips give their range; else the whole session.
    main.toggleLoop();
    EXPECT_FALSE (e.transport.isLooping());
    EXPECT_FALSE (main.loopButton.getToggleState());

    auto& p = *main.project;
    p.addTrack();
    p.session.tracks[0].clips = { clipAt (1, 1.0, 3.0), clipAt (2, 5.0, 6.0), clipAt (3, 8.0, 9.0) };
    p.selectedClips = { 1, 2 };
    main.toggleLoop();
    EXPECT_TRUE (e.transport.isLooping());
    EXPECT_EQ (e.transport.loopStart(), 48000);
    EXPECT_EQ (e.transport.loopEnd(), 288000);
    EXPECT_TRUE (main.loopButton.getToggleState());
    main.toggleLoop();
    EXPECT_FALSE (e.transport.isLooping()) << "off, the range kept";
    main.toggleLoop();
    EXPECT_TRUE (e.transport.isLooping());
    EXPECT_EQ (e.transport.loopEnd(), 288000);

    p.selectedClips.clear();
    main.loopFromSelection();
    EXPECT_EQ (e.transport.loopStart(), 0);
    EXPECT_EQ (e.transport.loopEnd(), 432000);
}

//==============================================================================
TEST (MainTimer, StalledInputIsClosedOnceAndNeverWhileRecording)
{
    freshSettings();
    const JackServerSwitch noServer ("quillory-no-server");
    MainComponent main;
    dialogs::TestSeam seam;
    ASSERT_NE (useSyntheticDevice (main, 512), nullptr);
    auto setup = main.engine.deviceManager.getAudioDeviceSetup();   // the input side open
    setup.inputDeviceName = "synthetic";
    setup.useDefaultInputChannels = true;
    ASSERT_EQ (main.engine.deviceManager.setAudioDeviceSetup (setup, true), "");
    ASSERT_EQ (main.engine.deviceManager.getAudioDeviceSetup().inputDeviceName, "synthetic");

    main.engine.transport.play();   // the device never runs: the position stays frozen
    AudioEngine::TestSeam::setActiveInputs (main.engine, 2);

    AudioEngine::TestSeam::setRecording (main.engine, true);
    for (int i = 0; i < 100; ++i)
        main.timerCallback();
    EXPECT_TRUE (seam.boxes.empty()) << "a recording never closes the input";
    AudioEngine::TestSeam::setRecording (main.engine, false);

    // The first tick notes the position; the input is closed after 45 more that find it unchanged.
    for (int i = 0; i < 45; ++i)
        main.timerCallback();
    EXPECT_TRUE (seam.boxes.empty()) << "44 frozen ticks are not enough";
    main.timerCallback();
    ASSERT_EQ (seam.boxes.size(), 1u);
    EXPECT_EQ (seam.boxes[0].message, "L'ingresso audio \"synthetic\" non risponde e ferma la riproduzione: l'ho disattivato. "
                                      "Si riapre da solo quando registri; se serve un altro ingresso sceglilo in File > Impostazioni audio.");
    AudioEngine::TestSeam::setActiveInputs (main.engine, 2);
    for (int i = 0; i < 100; ++i)
        main.timerCallback();
    EXPECT_EQ (seam.boxes.size(), 1u) << "once until the position moves";
    main.engine.transport.stop();
}

TEST (MainTimer, XrunsWithAnExternalPluginAdviseALargerBufferOnce)
{
    freshSettings();
    const JackServerSwitch noServer ("quillory-no-server");
    MainComponent main;
    dialogs::TestSeam seam;
    auto* device = useSyntheticDevice (main, 1024);
    ASSERT_NE (device, nullptr);
    device->bufferSizes = { 64, 128, 256, 512, 1024 };

    auto& p = *main.project;
    p.addTrack();
    const auto checkOnce = [&] (int xruns) {
        device->xruns = xruns;
        for (int i = 0; i < 30; ++i)
            main.timerCallback();
    };

    // Without an external insert xruns never bring the advice.
    main.engine.transport.play();
    for (const int x : { 5, 8, 11, 14 })
        checkOnce (x);
    EXPECT_TRUE (seam.questions.empty());

    ASSERT_NE (addTestPluginInsert (*p.session.tracks[0].live, *main.pluginHost), nullptr);
    for (const int x : { 15, 17, 20 })
        checkOnce (x);
    EXPECT_TRUE (seam.questions.empty()) << "5, 7, 10: one rising check is not enough";
    checkOnce (23);
    ASSERT_EQ (seam.questions.size(), 1u) << "the second rising check in a row";
    EXPECT_EQ (seam.questions[0].title, "Buffer audio");
    EXPECT_EQ (seam.questions[0].buttons, juce::StringArray ({ "Usa 2048 campioni", "Lascia cosi'" }));
    EXPECT_TRUE (seam.questions[0].message.startsWith ("La riproduzione salta")) << seam.questions[0].message;
    EXPECT_TRUE (seam.questions[0].message.contains ("(1024 campioni, 21.3 ms)")) << seam.questions[0].message;

    runMessageLoopFor (50);   // answered "Lascia cosi'"
    for (const int x : { 30, 40, 50 })
        checkOnce (x);
    EXPECT_EQ (seam.questions.size(), 1u) << "shown once";

    // Stopped, the watch never counts.
    main.engine.transport.stop();
    main.bufferAdviceGiven = {};
    for (const int x : { 60, 70, 80 })
        checkOnce (x);
    EXPECT_EQ (seam.questions.size(), 1u);

    // The plug-in kind: a small buffer offers the first size from 512 up, once.
    main.bufferAdviceGiven = {};
    device->setBufferSize (128);
    main.adviseBuffer (false);
    ASSERT_EQ (seam.questions.size(), 2u);
    EXPECT_EQ (seam.questions[1].buttons[0], "Usa 512 campioni");
    main.adviseBuffer (false);
    EXPECT_EQ (seam.questions.size(), 2u);
}

//==============================================================================
TEST (MainCueOverlay, HeaderLineAndWhichCue)
{
    freshSettings();
    const JackServerSwitch noServer ("quillory-no-server");
    MainComponent main;
    auto& p = *main.project;

    EXPECT_FALSE (cueOverlayFor (p, 0, 0).visible) << "no cues: nothing shown";
    const int first = addCue (p, 12, 10.0, 12.0, "");
    const int second = addCue (p, 13, 20.0, 22.0, "Anna");
    EXPECT_TRUE (cueOverlayFor (p, 0, 0).visible) << "an empty box once the session has cues";
    EXPECT_TRUE (cueOverlayFor (p, 0, 0).header.isEmpty());

    struct Case
    {
        int mask, cue, recording;
        const char* header;
        const char* line;
    };
    const Case cases[] = {
        { 0, first, 0, "", "" },
        { 0, first, first, "REGISTRAZIONE", "" },
        { 11, first, 0, "ZEV #12      00:00:10:00 - 00:00:12:00", "" },
        { 31, second, 0, "ZEV #13   ANNA   00:00:20:00 - 00:00:22:00", "Dove sei stato?" },
    };
    for (const auto& c : cases)
    {
        p.adrOverlay = c.mask;
        const auto v = cueOverlayFor (p, c.cue, c.recording);
        EXPECT_EQ (v.header, c.header) << c.mask;
        EXPECT_EQ (v.line, c.line) << c.mask;
        EXPECT_EQ (v.recording, c.recording != 0);
    }

    // While playing the overlay follows the play head: the running cue, else the next one
    // within the beeps' lead; a change of the beep count alone keeps the signature.
    p.adrOverlay = 31;
    p.currentCue = second;
    main.engine.transport.play();
    main.engine.transport.locate (48000 * 11);
    EXPECT_EQ (main.cueAtPlayhead(), first);
    main.engine.transport.locate (48000 * 16);
    EXPECT_EQ (main.cueAtPlayhead(), 0) << "4 s before the next cue, beyond 3 beeps";
    main.engine.transport.locate (48000 * 18);
    EXPECT_EQ (main.cueAtPlayhead(), second);
    main.updateCueOverlay();
    const auto signature = main.overlaySignature;
    EXPECT_EQ (main.cueOverlay.beeps, 3);
    p.adrBeeps = 5;
    main.updateCueOverlay();
    EXPECT_EQ (main.overlaySignature, signature);
    EXPECT_EQ (main.cueOverlay.beeps, 3) << "not pushed again";

    main.engine.transport.stop();
    p.currentCue = first;
    main.updateCueOverlay();
    EXPECT_EQ (main.cueOverlay.beeps, 5);
    EXPECT_TRUE (main.cueOverlay.header.startsWith ("ZEV #12"));
}

TEST (MainTimer, AudioSettingsWindowShowsTheDeviceSelector)
{
    QUILLORY_REQUIRE_DISPLAY()
    freshSettings();
    const JackServerSwitch noServer ("quillory-no-server");
    MainComponent main;
    ASSERT_NE (useSyntheticDevice (main, 512), nullptr);

    main.showAudioSettings();
    juce::DialogWindow* window = nullptr;
    ASSERT_TRUE (runMessageLoopUntil ([&] {
        for (int i = 0; i < juce::TopLevelWindow::getNumTopLevelWindows(); ++i)
            if (auto* w = dynamic_cast<juce::DialogWindow*> (juce::TopLevelWindow::getTopLevelWindow (i)))
                if (w->getName() == "Impostazioni audio")
                    window = w;
        return window != nullptr;
    }, 10000));
    auto* selector = dynamic_cast<juce::AudioDeviceSelectorComponent*> (window->getContentComponent());
    ASSERT_NE (selector, nullptr);
    EXPECT_TRUE (window->isCurrentlyModal());
    EXPECT_FALSE (window->isResizable());

    window->getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::escapeKey));
    EXPECT_TRUE (runMessageLoopUntil ([&] { return main.audioSettingsDialog == nullptr; }, 10000))
        << "Escape closes and deletes it";

    // A dialog still open when the main window goes is closed first: it works on the engine's devices.
    main.showAudioSettings();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return main.audioSettingsDialog != nullptr; }, 10000));
}
