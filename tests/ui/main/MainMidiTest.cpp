// The MTC and control-surface windows of a real main component on the test display, the
// objects behind them, their commands, the surface at start and the surface's buttons
// driving the window (commands handed to Surface::apply as the MIDI thread posts them;
// there is no MIDI device on these machines).

#include "base/Settings.h"
#include "dsp/Timecode.h"
#include "model/Project.h"
#include "support/JackLoopback.h"
#include "support/JackProbe.h"
#include "support/MainStart.h"
#include "support/MessageLoop.h"
#include "support/SecondCardFixtures.h"
#include "support/SessionFixtures.h"
#include "support/TestEnvironment.h"
#include "support/ProjectTestAccess.h"
#include "ui/dialogs/Dialogs.h"
#include "ui/dialogs/MtcPanel.h"
#include "ui/dialogs/SurfacePanel.h"
#include "ui/main/MainComponent.h"

#include <gtest/gtest.h>

using namespace vesk;
using namespace vesk::test;
using vesk::surface::Command;

namespace
{
bool ticked (MainComponent& main, int command)
{
    juce::ApplicationCommandInfo info (command);
    static_cast<juce::ApplicationCommandTarget&> (main).getCommandInfo (command, info);
    return (info.flags & juce::ApplicationCommandInfo::isTicked) != 0;
}
} // namespace

TEST (MainMidi, WindowsToggleOnObjectsThatStayAndGoWithTheWindow)
{
    QUILLORY_REQUIRE_DISPLAY()
    freshSettings();
    const JackServerSwitch noServer ("quillory-no-server");
    auto main = std::make_unique<MainComponent>();
    juce::Desktop::getInstance().setGlobalScaleFactor (1.0f);
    main->setBounds (0, 0, 1200, 760);
    auto& midi = main->getMidiWindows();
    EXPECT_EQ (midi.mtcSync, nullptr) << "made at the first opening";
    EXPECT_EQ (midi.surface, nullptr) << "nothing stored, nothing made";

    struct Case
    {
        const char* title;
        ToolWindow<BoothWindow> MidiWindows::*slot;
        int command;
        std::function<const void*()> object;
        std::function<bool (juce::Component*)> holdsItsPanel;
        int width, height;
    };
    const Case cases[] = {
        { "Sincronia esterna (MTC) - Quillory", &MidiWindows::mtcWindow, CommandIds::toggleMtcSync,
          [&] { return (const void*) midi.mtcSync.get(); },
          [] (juce::Component* c) { return dynamic_cast<mtc::Panel*> (c) != nullptr; }, 520, 330 },
        { "Controller MIDI (mixer) - Quillory", &MidiWindows::surfaceWindow, CommandIds::toggleMidiController,
          [&] { return (const void*) midi.surface.get(); },
          [] (juce::Component* c) { return dynamic_cast<surface::Panel*> (c) != nullptr; }, 520, 300 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.title);
        auto& window = midi.*c.slot;
        main->getCommandManager().invokeDirectly (c.command, false);
        ASSERT_NE (window.get(), nullptr);
        EXPECT_EQ (window->getName(), c.title);
        EXPECT_TRUE (c.holdsItsPanel (window->getContentComponent()));
        EXPECT_TRUE (window->isVisible());
        EXPECT_FALSE (window->isResizable());
        EXPECT_EQ (window->getWidth(), c.width);
        EXPECT_EQ (window->getHeight(), c.height);
        EXPECT_EQ (window->getScreenBounds().getCentre(), main->getScreenBounds().getCentre());
        const auto* object = c.object();
        ASSERT_NE (object, nullptr);

        // The second call closes it; the object stays and the next window shows the same one.
        main->getCommandManager().invokeDirectly (c.command, false);
        EXPECT_EQ (window.get(), nullptr);
        EXPECT_EQ (c.object(), object);
        main->getCommandManager().invokeDirectly (c.command, false);
        ASSERT_NE (window.get(), nullptr);
        EXPECT_EQ (c.object(), object);

        // The close button deletes it on a posted message.
        window->closeButtonPressed();
        EXPECT_NE (window.get(), nullptr) << "not deleted inside the close button";
        ASSERT_TRUE (runPostedMessages()) << "the close button's message was never handled";
        EXPECT_EQ (window.get(), nullptr);
        EXPECT_EQ (c.object(), object);
    }

    // Ticked while the chase is on; the surface here opens no input and stays unticked.
    EXPECT_FALSE (ticked (*main, CommandIds::toggleMtcSync));
    midi.mtcSync->setEnabled (true);
    EXPECT_TRUE (ticked (*main, CommandIds::toggleMtcSync));
    midi.mtcSync->setEnabled (false);
    EXPECT_FALSE (ticked (*main, CommandIds::toggleMtcSync));
    EXPECT_NE (midi.surface->open ("*"), "");
    EXPECT_FALSE (ticked (*main, CommandIds::toggleMidiController));

    // Closing the main window with both windows open takes them with it; their close
    // messages and a surface command still queued find nothing to do.
    main->getMidiWindows().toggleMtcWindow();
    main->getMidiWindows().toggleSurfaceWindow();
    juce::Component::SafePointer<BoothWindow> mtcWindow (midi.mtcWindow.get()), surfaceWindow (midi.surfaceWindow.get());
    ASSERT_NE (mtcWindow, nullptr);
    ASSERT_NE (surfaceWindow, nullptr);
    mtcWindow->closeButtonPressed();
    surfaceWindow->closeButtonPressed();
    midi.surface->receive (nullptr, juce::MidiMessage::noteOn (1, 0x5e, (juce::uint8) 127), juce::Time::getMillisecondCounterHiRes());
    main.reset();
    EXPECT_EQ (mtcWindow, nullptr);
    EXPECT_EQ (surfaceWindow, nullptr);
    EXPECT_TRUE (runPostedMessages()) << "what the surface posted after the main component went was never handled";
}

TEST (MainMidi, StoredSurfaceIsMadeAtStartWithoutABox)
{
    QUILLORY_REQUIRE_DISPLAY()
    const JackServerSwitch noServer ("quillory-no-server");
    for (const juce::String stored : { "*", "" })
    {
        SCOPED_TRACE (stored);
        freshSettings();
        settings::write (settings::surfaceDevice, stored);
        dialogs::TestSeam seam;
        MainComponent main;
        ASSERT_TRUE (runPostedMessages()) << "what the start posted was never handled";
        EXPECT_EQ (main.getMidiWindows().surface != nullptr, stored.isNotEmpty());
        EXPECT_FALSE (main.getMidiWindows().surfaceListening()) << "no MIDI input here";
        EXPECT_TRUE (seam.boxes.empty());
        EXPECT_TRUE (seam.questions.empty());
        EXPECT_EQ (main.getMidiWindows().surfaceWindow.get(), nullptr);
    }
}

TEST (MainMidi, SurfaceButtonsDriveTransportRecordingMarkersCuesAndArming)
{
    QUILLORY_REQUIRE_DISPLAY()
    QUILLORY_REQUIRE_JACK()
    freshSettings();
    JackLoopback loop (uniqueJackClientName ("qsurf"), 600, 300);
    ASSERT_TRUE (loop.isRunning());
    saveDeviceState (loop.getName());

    MainComponent main;
    auto& p = main.getProject();
    auto& e = main.getEngine();
    p.selector().setCurrentTrack (p.tracks().addTrack());
    test::setSetting (p, &SessionSettings::recPreRoll, false);

    main.getMidiWindows().ensureSurface();
    auto* surface = main.getMidiWindows().surface.get();
    ASSERT_NE (surface, nullptr);
    main.getMidiWindows().ensureSurface();
    EXPECT_EQ (main.getMidiWindows().surface.get(), surface) << "made once";
    const auto press = [surface] (int kind, int strip = 0) { surface->apply ({ kind, strip, 0.0f }); };

    // Arm: the track's live flag flips, the input opens, the session is modified.
    auto& track = fieldsOf (p).session.tracks[0];
    fieldsOf (p).modified = false;
    press (Command::rec);
    EXPECT_TRUE (track.live->armed.load());
    EXPECT_GT (e.activeInputs(), 0);
    EXPECT_TRUE (p.isModified());
    fieldsOf (p).modified = false;
    press (Command::rec);
    EXPECT_FALSE (track.live->armed.load());
    EXPECT_TRUE (p.isModified());
    press (Command::rec);

    // Play starts playback while stopped and never stops it.
    press (Command::play);
    EXPECT_TRUE (e.transport.isPlaying());
    press (Command::play);
    EXPECT_TRUE (e.transport.isPlaying());
    press (Command::stop);
    EXPECT_FALSE (e.transport.isPlaying());

    // Record starts a free recording; the second press ends it with its take.
    e.transport.locate (0);
    press (Command::record);
    ASSERT_TRUE (e.recording.isRecording());
    EXPECT_EQ (main.getRecording().recordingCue(), 0) << "not a cue's recording";
    // Half a second of take.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return e.recording.firstSample() >= 0 && e.transport.playPosition() > e.recording.firstSample() + 24000; }, 30000))
        << "the take never grew to half a second";
    press (Command::record);
    EXPECT_FALSE (e.recording.isRecording());
    EXPECT_TRUE (runMessageLoopUntil ([&] { return p.session().tracks[0].clips.size() == 1; }, 30000)) << "the take is placed";

    // Previous and next step through the markers while there is no cue, the strip's marker
    // field following; through the cues as soon as one exists.
    const auto second = [&p] (double s) { return (juce::int64) (s * p.getSampleRate()); };
    for (double s : { 1.0, 3.0, 5.0 })
        p.markers().addMarker (second (s), {});
    e.transport.locate (second (4.0));
    struct Step
    {
        int kind;
        double seconds;
        const char* markerField;
    };
    for (const auto& step : { Step { Command::rew, 3.0, "2" }, Step { Command::rew, 1.0, "1" }, Step { Command::ff, 3.0, "2" } })
    {
        press (step.kind);
        EXPECT_EQ (currentPosition (e), second (step.seconds)) << step.seconds;
        EXPECT_EQ (main.getStrip().markerEntry.getText(), step.markerField) << step.seconds;
    }

    AdrCue first, later;
    first.in = second (10.0);
    first.out = second (12.0);
    later.in = second (20.0);
    later.out = second (22.0);
    const int firstId = p.cues().addCue (first);
    const int laterId = p.cues().addCue (later);
    p.selector().setCurrentCue (firstId);
    const auto cueStart = [&] (int id) { return std::max<juce::int64> (0, p.cues().findCue (id)->in - (juce::int64) (p.settings().adrPreRoll * p.getSampleRate())); };
    press (Command::ff);
    EXPECT_EQ (p.selection().currentCue, laterId);
    EXPECT_EQ (currentPosition (e), cueStart (laterId));
    EXPECT_EQ (main.getStrip().timecodeEntry.getText(),
               secondsToTimecode ((double) cueStart (laterId) / p.getSampleRate() + p.settings().tcStart, p.timecodeFormat()));
    press (Command::rew);
    EXPECT_EQ (p.selection().currentCue, firstId);
    EXPECT_EQ (currentPosition (e), cueStart (firstId));
}
