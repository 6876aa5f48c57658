// Transport control, the main timer, the cue overlay and the buffer advice on a real main
// component: the timer on a device of the test's own that reports xruns and buffer sizes,
// boxes answered through the dialog seam. The recording's own cases are the recording
// controller's (RecordingControllerTest.cpp).

#include "base/Settings.h"
#include "model/Project.h"
#include "support/MainStart.h"
#include "support/MessageLoop.h"
#include "support/SecondCardFixtures.h"
#include "support/SessionFixtures.h"
#include "support/SyntheticDevice.h"
#include "support/TestEnvironment.h"
#include "support/TestPlugin.h"
#include "support/ProjectTestAccess.h"
#include "ui/dialogs/Dialogs.h"
#include "ui/main/CueOverlayValues.h"
#include "ui/main/DeviceStateFile.h"
#include "ui/main/MainComponent.h"

#include <gtest/gtest.h>

using namespace vesk;
using namespace vesk::test;

namespace
{
// Turns seconds into samples at 48000 per second and stores a length, not an end: clipAt (1, 1.0,
// 3.0) starts at 48000 and is 96000 long. No asset is set, so such a clip serves for range
// calculations.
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
    // The type has to be added before it can be chosen by its name. The device manager owns both
    // type and device, so the returned pointer is borrowed. It is null when the current device is
    // not the synthetic one, which callers check with an ASSERT.
    main.getEngine().deviceManager.addAudioDeviceType (std::make_unique<SyntheticDeviceType> (48000.0, block, 2, 2));
    main.getEngine().deviceManager.setCurrentAudioDeviceType ("synthetic", true);
    return dynamic_cast<SyntheticDevice*> (main.getEngine().deviceManager.getCurrentAudioDevice());
}
} // namespace

//==============================================================================
TEST (MainTransport, PlayStopPauseAndLoop)
{
    freshSettings();
    // Declared before the main component so that it already exists while that starts. Locals are
    // destroyed in reverse order, so it also outlasts the component.
    const JackServerSwitch noServer ("quillory-no-server");
    MainComponent main;
    auto& e = main.getEngine();

    // Stop after play returns to where play started only with "returnToStart" and no audition.
    struct Case
    {
        bool returnToStart;
        juce::int64 audition;
        juce::int64 expected;
    };
    for (const auto c : { Case { true, 0, 48000 }, Case { false, 0, 96000 }, Case { true, 7, 96000 } })
    {
        main.getTransport().setReturnToStart (c.returnToStart);
        e.transport.locate (48000);
        main.getTransport().togglePlay();
        EXPECT_TRUE (e.transport.isPlaying());
        // No device renders blocks in this test, so locate stands in for the passing of time and
        // the positions compared below are exact.
        e.transport.locate (96000);   // where the play head got to
        e.listening.audition (c.audition);
        main.getTransport().stop();
        EXPECT_FALSE (e.transport.isPlaying());
        EXPECT_EQ (currentPosition (main.getEngine()), c.expected) << c.returnToStart << " " << c.audition;
        // Cleared after each pass, otherwise the 7 of the last case would still be set during the
        // pause steps, where it could change what a stop does.
        e.listening.audition (0);
    }

    // Pause twice resumes where it paused; the timer lights the pause button meanwhile.
    main.getTransport().setReturnToStart (true);
    e.transport.locate (1000);
    main.getTransport().togglePlay();
    e.transport.locate (5000);
    main.getTransport().pauseResume();
    EXPECT_FALSE (e.transport.isPlaying());
    EXPECT_TRUE (main.getTransport().isPaused());
    // The tick is called by hand because no message loop runs here to fire the timer. The button
    // states are read after it, since the tick is what brings them up to date.
    main.getTick().tick();
    EXPECT_TRUE (main.getStrip().pauseButton.getToggleState());
    // Play started at 1000 and returning to the start is on, so a pause handled like a stop would
    // give 1000 here.
    EXPECT_EQ (currentPosition (main.getEngine()), 5000) << "the play head stays";
    main.getTransport().pauseResume();
    EXPECT_TRUE (e.transport.isPlaying());
    EXPECT_FALSE (main.getTransport().isPaused());
    // Resuming counts as a new start: a later stop with returnToStart goes back to 5000, no longer
    // to 1000.
    EXPECT_EQ (main.getTransport().playStartPosition(), 5000);
    main.getTick().tick();
    EXPECT_FALSE (main.getStrip().pauseButton.getToggleState());
    EXPECT_TRUE (main.getStrip().playButton.getToggleState());
    main.getTransport().stop();

    // Loop: nothing to loop leaves it off; selected clips give their range; else the whole session.
    main.getTransport().toggleLoop();
    EXPECT_FALSE (e.transport.isLooping());
    EXPECT_FALSE (main.getToolbar().loopButton.getToggleState());

    auto& p = main.getProject();
    p.tracks().addTrack();
    // In samples the clips cover 48000 to 144000, 240000 to 288000 and 384000 to 432000, with a
    // gap after each of the first two.
    fieldsOf (p).session.tracks[0].clips = { clipAt (1, 1.0, 3.0), clipAt (2, 5.0, 6.0), clipAt (3, 8.0, 9.0) };
    p.selector().setSelectedClips ({ 1, 2 });
    main.getTransport().toggleLoop();
    EXPECT_TRUE (e.transport.isLooping());
    EXPECT_EQ (e.transport.loopStart(), 48000);
    // The range runs from the earliest start to the latest end of the selected clips, the gap
    // between them included: 6 s times 48000 is 288000. The third clip is not selected and does
    // not extend it.
    EXPECT_EQ (e.transport.loopEnd(), 288000);
    EXPECT_TRUE (main.getToolbar().loopButton.getToggleState());
    main.getTransport().toggleLoop();
    EXPECT_FALSE (e.transport.isLooping()) << "off, the range kept";
    main.getTransport().toggleLoop();
    EXPECT_TRUE (e.transport.isLooping());
    EXPECT_EQ (e.transport.loopEnd(), 288000);

    p.selector().setSelectedClips ({});
    // Looping is already on here, so this checks that the range is replaced without switching the
    // loop off and on again.
    main.getTransport().loopFromSelection();
    // The whole session counts from 0, not from the first clip at 48000, up to the end of the last
    // clip at 9 s, which is 432000.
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
    // The pointer is checked but not kept, because choosing another input name below makes the
    // device manager replace its device.
    ASSERT_NE (useSyntheticDevice (main, 512), nullptr);
    auto setup = main.getEngine().deviceManager.getAudioDeviceSetup();   // the input side open
    setup.inputDeviceName = "synthetic";
    setup.useDefaultInputChannels = true;
    // The device manager returns an error text, empty on success. The existing setup was read and
    // changed in two fields, so the rest of the configuration stays as it was.
    ASSERT_EQ (main.getEngine().deviceManager.setAudioDeviceSetup (setup, true), "");
    ASSERT_EQ (main.getEngine().deviceManager.getAudioDeviceSetup().inputDeviceName, "synthetic");

    main.getEngine().transport.play();   // the device never runs: the position stays frozen
    AudioEngine::TestSeam::setActiveInputs (main.getEngine(), 2);

    // The 100 ticks are more than twice what closes the input below, so the empty list can be put
    // down to the recording and not to a wait that was too short.
    AudioEngine::TestSeam::setRecording (main.getEngine(), true);
    for (int i = 0; i < 100; ++i)
        main.getTick().tick();
    EXPECT_TRUE (seam.boxes.empty()) << "a recording never closes the input";
    // The ticks made while recording must leave no count behind. If they did, the box would appear
    // during the 45 ticks that follow.
    AudioEngine::TestSeam::setRecording (main.getEngine(), false);

    // The first tick notes the position; the input is closed after 45 more that find it unchanged.
    for (int i = 0; i < 45; ++i)
        main.getTick().tick();
    EXPECT_TRUE (seam.boxes.empty()) << "44 frozen ticks are not enough";
    // Tick 1 notes the position, ticks 2 to 45 find it unchanged 44 times, and this 46th tick
    // makes it 45.
    main.getTick().tick();
    ASSERT_EQ (seam.boxes.size(), 1u);
    EXPECT_EQ (seam.boxes[0].message, "L'ingresso audio \"synthetic\" non risponde e ferma la riproduzione: l'ho disattivato. "
                                      "Si riapre da solo quando registri; se serve un altro ingresso sceglilo in File > Impostazioni audio.");
    // The inputs are made active again so that the quiet of the next 100 ticks comes from the
    // once-only rule and not from there being no input left to close.
    AudioEngine::TestSeam::setActiveInputs (main.getEngine(), 2);
    for (int i = 0; i < 100; ++i)
        main.getTick().tick();
    EXPECT_EQ (seam.boxes.size(), 1u) << "once until the position moves";
    main.getEngine().transport.stop();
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

    auto& p = main.getProject();
    p.tracks().addTrack();
    // The argument is the device's running total, not the number of new xruns. Thirty ticks make
    // up one check, so each call lets the watch compare the total once with the one before.
    const auto checkOnce = [&] (int xruns) {
        device->xruns = xruns;
        for (int i = 0; i < 30; ++i)
            main.getTick().tick();
    };

    // Without an external insert xruns never bring the advice.
    main.getEngine().transport.play();
    // The total rises by 3 between these checks, the same step that brings the advice further
    // down. The missing insert is therefore the reason for the silence.
    for (const int x : { 5, 8, 11, 14 })
        checkOnce (x);
    EXPECT_TRUE (seam.questions.empty());

    ASSERT_NE (addTestPluginInsert (*p.session().tracks[0].live, main.getPluginHost()), nullptr);
    for (const int x : { 15, 17, 20 })
        checkOnce (x);
    EXPECT_TRUE (seam.questions.empty()) << "5, 7, 10: one rising check is not enough";
    // From 14 the totals went up by 1, 2 and 3, and that last step was the first to count as
    // rising. Going from 20 to 23 is another step of 3, directly after it, and completes the pair.
    checkOnce (23);
    ASSERT_EQ (seam.questions.size(), 1u) << "the second rising check in a row";
    EXPECT_EQ (seam.questions[0].title, "Buffer audio");
    // The size offered is twice the current 1024 and is not taken from the device's list, which
    // ends at 1024.
    EXPECT_EQ (seam.questions[0].buttons, juce::StringArray ({ "Usa 2048 campioni", "Lascia cosi'" }));
    EXPECT_TRUE (seam.questions[0].message.startsWith ("La riproduzione salta")) << seam.questions[0].message;
    EXPECT_TRUE (seam.questions[0].message.contains ("(1024 campioni, 21.3 ms)")) << seam.questions[0].message;

    // The answer arrives as a posted message. It is run first so that the checks below meet a
    // question already answered and not one still open.
    ASSERT_TRUE (runPostedMessages()) << "the answer \"Lascia cosi'\" was never handled";
    for (const int x : { 30, 40, 50 })
        checkOnce (x);
    EXPECT_EQ (seam.questions.size(), 1u) << "shown once";

    // Stopped, the watch never counts.
    main.getEngine().transport.stop();
    // Forgets that the advice was already given. Without this the checks below would stay quiet
    // for that reason and would prove nothing about the stopped transport.
    main.getTick().resetBufferAdvice();
    for (const int x : { 60, 70, 80 })
        checkOnce (x);
    EXPECT_EQ (seam.questions.size(), 1u);

    // The plug-in kind: a small buffer offers the first size from 512 up, once.
    main.getTick().resetBufferAdvice();
    // Below 512 the offer is not simply the next size: from 128 it passes over 256 and takes 512,
    // the first entry of the list that is large enough.
    device->setBufferSize (128);
    main.getTick().adviseBuffer (false);
    ASSERT_EQ (seam.questions.size(), 2u);
    EXPECT_EQ (seam.questions[1].buttons[0], "Usa 512 campioni");
    main.getTick().adviseBuffer (false);
    EXPECT_EQ (seam.questions.size(), 2u);
}

TEST (MainTimer, CpuAboveTheLimitWhilePlayingWithAnExternalPluginAdvisesOnce)
{
    freshSettings();
    const JackServerSwitch noServer ("quillory-no-server");
    MainComponent main;
    dialogs::TestSeam seam;
    auto* device = useSyntheticDevice (main, 1024);
    ASSERT_NE (device, nullptr);
    // The test drives the engine by calling this callback itself, so the device manager must have
    // registered one with the device.
    ASSERT_NE (device->callback, nullptr);

    // A callback beside the engine's that takes longer than a block of 1024 samples
    // (21.3 ms): the device manager measures the load above 0.95.
    struct SlowCallback : juce::AudioIODeviceCallback
    {
        void audioDeviceIOCallbackWithContext (const float* const*, int, float* const*, int, int,
                                               const juce::AudioIODeviceCallbackContext&) override
        {
            juce::Thread::sleep (30);   // slow by design: longer than the block
        }
        void audioDeviceAboutToStart (juce::AudioIODevice*) override {}
        void audioDeviceStopped() override {}
    } slow;
    auto& devices = main.getEngine().deviceManager;
    device->callback->audioDeviceAboutToStart (device);   // as a running device would: the load meter learns the block
    devices.addAudioCallback (&slow);
    std::vector<float> left (1024), right (1024);
    float* outputs[] = { left.data(), right.data() };
    // The load is averaged over blocks, so one slow block would not lift it far enough. Each takes
    // at least 30 ms where 21.3 ms are available, about 1.4 times the block, and twelve in a row
    // bring the average above 0.95.
    for (int block = 0; block < 12; ++block)
        device->callback->audioDeviceIOCallbackWithContext (nullptr, 0, outputs, 2, 1024, {});
    // The slow callback is a local object and has to be unregistered before it goes. No block is
    // rendered after this, so the measured load stays put and every check below sees the same high
    // value.
    devices.removeAudioCallback (&slow);
    ASSERT_GT (devices.getCpuUsage(), 0.95);

    // Thirty ticks again make one check. The device's xrun count is left alone in this test, so
    // the load is what brings the advice.
    const auto checkOnce = [&] {
        for (int i = 0; i < 30; ++i)
            main.getTick().tick();
    };
    auto& p = main.getProject();
    p.tracks().addTrack();

    // Playing without an external insert the load is no plug-in's doing.
    main.getEngine().transport.play();
    for (int i = 0; i < 3; ++i)
        checkOnce();
    EXPECT_TRUE (seam.questions.empty()) << "no external insert";
    // Stopped before the insert is added, so that at no moment are playback and an external insert
    // present together ahead of the case meant to test them.
    main.getEngine().transport.stop();

    // Stopped, with an external insert: never.
    ASSERT_NE (addTestPluginInsert (*p.session().tracks[0].live, main.getPluginHost()), nullptr);
    for (int i = 0; i < 3; ++i)
        checkOnce();
    EXPECT_TRUE (seam.questions.empty()) << "never while stopped";

    // Playing: the second check in a row brings the advice, once.
    main.getEngine().transport.play();
    // Had the three checks made while stopped been counted, the advice would already come with
    // this one.
    checkOnce();
    EXPECT_TRUE (seam.questions.empty()) << "one check is not enough";
    checkOnce();
    ASSERT_EQ (seam.questions.size(), 1u);
    EXPECT_EQ (seam.questions[0].title, "Buffer audio");
    EXPECT_TRUE (seam.questions[0].message.startsWith ("La riproduzione salta")) << seam.questions[0].message;
    ASSERT_TRUE (runPostedMessages()) << "the answer was never handled";
    for (int i = 0; i < 3; ++i)
        checkOnce();
    EXPECT_EQ (seam.questions.size(), 1u) << "shown once";
    main.getEngine().transport.stop();
}

//==============================================================================
TEST (MainCueOverlay, HeaderLineAndWhichCue)
{
    freshSettings();
    const JackServerSwitch noServer ("quillory-no-server");
    MainComponent main;
    auto& p = main.getProject();

    EXPECT_FALSE (cueOverlayFor (p, 0, 0).visible) << "no cues: nothing shown";
    const int first = addSecondsCue (p, 12, 10.0, 12.0, "");
    const int second = addSecondsCue (p, 13, 20.0, 22.0, "Anna");
    EXPECT_TRUE (cueOverlayFor (p, 0, 0).visible) << "an empty box once the session has cues";
    EXPECT_TRUE (cueOverlayFor (p, 0, 0).header.isEmpty());

    struct Case
    {
        int mask, cue, recording;
        const char* header;
        const char* line;
    };
    // Mask 0 hides the details, yet a recording still gets its title. With 31, which is 11 plus 4
    // and 16, the name appears in capitals and the line is shown. The first cue has no name, so
    // its number and times are separated by six spaces, three from either side of the empty name.
    const Case cases[] = {
        { 0, first, 0, "", "" },
        { 0, first, first, "REGISTRAZIONE", "" },
        { 11, first, 0, "ZEV #12      00:00:10:00 - 00:00:12:00", "" },
        { 31, second, 0, "ZEV #13   ANNA   00:00:20:00 - 00:00:22:00", "Dove sei stato?" },
    };
    for (const auto& c : cases)
    {
        test::setSetting (p, &SessionSettings::adrOverlay, c.mask);
        const auto v = cueOverlayFor (p, c.cue, c.recording);
        EXPECT_EQ (v.header, c.header) << c.mask;
        EXPECT_EQ (v.line, c.line) << c.mask;
        EXPECT_EQ (v.recording, c.recording != 0);
    }

    // While playing the overlay follows the play head: the running cue, else the next one
    // within the beeps' lead; a change of the beep count alone keeps the signature.
    test::setSetting (p, &SessionSettings::adrOverlay, 31);
    // The second cue is selected on purpose: at 11 s the answer is the first one, which shows that
    // the play head and not the selection decides while playing.
    p.selector().setCurrentCue (second);
    main.getEngine().transport.play();
    main.getEngine().transport.locate (48000 * 11);
    EXPECT_EQ (main.getVideoPane().cueAtPlayhead(), first);
    main.getEngine().transport.locate (48000 * 16);
    EXPECT_EQ (main.getVideoPane().cueAtPlayhead(), 0) << "4 s before the next cue, beyond 3 beeps";
    main.getEngine().transport.locate (48000 * 18);
    // At 18 s no cue is running, but the second starts in 2 s, within the lead of 3 beeps, so it
    // is shown ahead of its start.
    EXPECT_EQ (main.getVideoPane().cueAtPlayhead(), second);
    main.getVideoPane().updateCueOverlay (main.getRecording().recordingCue());
    const auto signature = main.getVideoPane().cueOverlaySignature();
    EXPECT_EQ (main.getVideoPane().cueOverlay().beeps, 3);
    test::setSetting (p, &SessionSettings::adrBeeps, 5);
    main.getVideoPane().updateCueOverlay (main.getRecording().recordingCue());
    // The signature decides whether the overlay's values are handed over again. Since it leaves
    // out the beep count, the pane keeps the 3 it was given although the setting is now 5.
    EXPECT_EQ (main.getVideoPane().cueOverlaySignature(), signature);
    EXPECT_EQ (main.getVideoPane().cueOverlay().beeps, 3) << "not pushed again";

    main.getEngine().transport.stop();
    p.selector().setCurrentCue (first);
    main.getVideoPane().updateCueOverlay (main.getRecording().recordingCue());
    // Once stopped, the overlay follows the selected cue. The change to the first cue alters the
    // signature, the values are pushed again, and the new beep count goes with them.
    EXPECT_EQ (main.getVideoPane().cueOverlay().beeps, 5);
    EXPECT_TRUE (main.getVideoPane().cueOverlay().header.startsWith ("ZEV #12"));
}

TEST (MainTimer, AudioSettingsWindowShowsTheDeviceSelector)
{
    QUILLORY_REQUIRE_DISPLAY()
    freshSettings();
    const JackServerSwitch noServer ("quillory-no-server");
    MainComponent main;
    ASSERT_NE (useSyntheticDevice (main, 512), nullptr);

    main.getDialogs().showAudioSettings();
    juce::DialogWindow* window = nullptr;
    // The window is looked up by type and name on each pass of the message loop, because other
    // top-level windows may exist and this one need not be there as soon as the call returns.
    ASSERT_TRUE (runMessageLoopUntil ([&] {
        for (int i = 0; i < juce::TopLevelWindow::getNumTopLevelWindows(); ++i)
            if (auto* w = dynamic_cast<juce::DialogWindow*> (juce::TopLevelWindow::getTopLevelWindow (i)))
                if (w->getName() == "Impostazioni audio")
                    window = w;
        return window != nullptr;
    }, 30000));
    auto* selector = dynamic_cast<juce::AudioDeviceSelectorComponent*> (window->getContentComponent());
    ASSERT_NE (selector, nullptr);
    EXPECT_TRUE (window->isCurrentlyModal());
    EXPECT_FALSE (window->isResizable());

    // The buffer sizes in Italian, the chosen one too.
    std::vector<juce::ComboBox*> boxes;
    // A std::function because the lambda has to call itself. The selector nests its controls in
    // child components, so looking at its direct children alone could miss combo boxes.
    std::function<void (juce::Component&)> collect = [&] (juce::Component& parent) {
        for (auto* child : parent.getChildren())
        {
            if (auto* box = dynamic_cast<juce::ComboBox*> (child))
                boxes.push_back (box);
            collect (*child);
        }
    };
    collect (*selector);
    juce::StringArray texts;
    for (auto* box : boxes)
    {
        // The text a box displays can be set apart from its items, so both are gathered and an
        // untranslated text in either would be found.
        texts.add (box->getText());
        for (int i = 0; i < box->getNumItems(); ++i)
            texts.add (box->getItemText (i));
    }
    // 512 samples at 48000 per second last 10.67 ms, rounded to 10.7.
    EXPECT_TRUE (texts.contains ("512 campioni (10.7 ms)")) << texts.joinIntoString ("|");
    EXPECT_FALSE (texts.joinIntoString ("|").contains ("samples")) << texts.joinIntoString ("|");

    // The key goes in through the window's peer, the way a real key press arrives, so the whole
    // route from key to closing is exercised. The window pointer must not be used after this.
    window->getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::escapeKey));
    EXPECT_TRUE (runMessageLoopUntil ([&] { return main.getDialogs().audioSettingsDialog() == nullptr; }, 30000))
        << "Escape closes and deletes it";

    // A dialog still open when the main window goes is closed first: it works on the engine's devices.
    main.getDialogs().showAudioSettings();
    // The test ends with the dialog open on purpose. The main component's destruction at the
    // closing brace is the step being tried, and it passes by finishing without a crash.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return main.getDialogs().audioSettingsDialog() != nullptr; }, 30000));
}
