// The ZEV window opened by a real main component (no JACK server) on the test display.

#include "base/Settings.h"
#include "model/Project.h"
#include "support/AdrPanelParts.h"
#include "support/ChannelStripParts.h"
#include "support/MainStart.h"
#include "support/MessageLoop.h"
#include "support/SecondCardFixtures.h"
#include "support/SessionFixtures.h"
#include "support/TestEnvironment.h"
#include "support/ProjectTestAccess.h"
#include "ui/adr/AdrPanel.h"
#include "ui/main/CommandTable.h"
#include "ui/main/MainComponent.h"
#include "ui/mixer/MixerView.h"

#include <gtest/gtest.h>

using namespace vesk;
using namespace vesk::test;

// Opens the cue window from a real main component and checks its life, the cue commands and the
// auditions it starts. The first test builds its own component; the others share the CueActions
// fixture, whose helpers add cues and takes by seconds and run commands synchronously. What the
// window and its panel do through messages is awaited by running the message loop. No audio device
// moves the transport, so tests place it by hand, and recording is a flag set through a seam. For
// auditions, clip 0 stands for none, -1 for the original sound, and other values for a take's
// clip.
TEST (AdrWindow, OpensOnceAndClosesOnAPostedMessage)
{
    QUILLORY_REQUIRE_DISPLAY()
    getSettings()->clear();
    acceptTerms();
    const JackServerSwitch noServer ("quillory-no-server");
    MainComponent main;
    juce::Desktop::getInstance().setGlobalScaleFactor (1.0f);

    AdrCue cue;
    cue.in = 48000;
    cue.out = 96000;
    cue.character = "Anna";
    // addCue returns the id of the new cue, which is what the selection is kept by.
    main.getProject().selector().setCurrentCue (main.getProject().cues().addCue (cue));

    main.showAdrWindow();
    ASSERT_NE (main.getToolWindows().adr.get(), nullptr);
    ASSERT_NE (main.getToolWindows().adrPanel(), nullptr);
    auto* window = main.getToolWindows().adr.get();
    auto* panel = main.getToolWindows().adrPanel();
    EXPECT_EQ (window->getName(), "Cue ZEV - Quillory");
    EXPECT_EQ (window->getContentComponent(), panel);
    EXPECT_TRUE (window->isVisible());
    EXPECT_EQ (window->getWidth(), 1060);
    EXPECT_EQ (window->getHeight(), 640);
    auto* limits = window->getConstrainer();
    ASSERT_NE (limits, nullptr);
    EXPECT_EQ (limits->getMinimumWidth(), 860);
    EXPECT_EQ (limits->getMinimumHeight(), 600);
    EXPECT_EQ (limits->getMaximumWidth(), 4000);
    EXPECT_EQ (limits->getMaximumHeight(), 3000);
    EXPECT_EQ (panel->getNumRows(), 1) << "the panel reads the main window's project";

    // A second opening keeps the window and its panel with its state.
    parts (*panel).stateBox.setSelectedId (3, juce::sendNotificationSync);
    main.showAdrWindow();
    EXPECT_EQ (main.getToolWindows().adr.get(), window);
    EXPECT_EQ (main.getToolWindows().adrPanel(), panel);
    EXPECT_EQ (parts (*panel).stateFilter, 1);

    // The panel follows the project while open.
    main.getProject().cues().editCue (main.getProject().selection().currentCue, [] (AdrCue& c) { c.status = CueStatus::Recorded; });
    // Filter 1 is still set, so the row counted here belongs to a cue that passes it with the
    // status Recorded.
    EXPECT_TRUE (runMessageLoopUntil ([&] { return panel->getNumRows() == 1; }, 30000)) << "the panel never followed the edit";
    EXPECT_EQ (panel->getNumRows(), 1);

    // Closing: deleted only after the posted message has run.
    window->closeButtonPressed();
    // Deleting the window here would destroy it while its own close handler is still running, so
    // the handler only posts the request.
    EXPECT_NE (main.getToolWindows().adr.get(), nullptr) << "not deleted inside the close button";
    ASSERT_TRUE (runPostedMessages()) << "the close button's message was never handled";
    EXPECT_EQ (main.getToolWindows().adr.get(), nullptr);
    EXPECT_EQ (main.getToolWindows().adrPanel(), nullptr);

    // Reopening builds a new panel: the filters start afresh.
    main.showAdrWindow();
    ASSERT_NE (main.getToolWindows().adrPanel(), nullptr);
    EXPECT_EQ (parts (*main.getToolWindows().adrPanel()).stateFilter, -1);
}

namespace
{
// A main component with empty settings and two tracks. The server switch is declared before the
// component and so outlives it.
struct CueActions : ::testing::Test
{
    CueActions()
    {
        getSettings()->clear();
        acceptTerms();
        main = std::make_unique<MainComponent>();
        juce::Desktop::getInstance().setGlobalScaleFactor (1.0f);
        // Two tracks, because addTake indexes them directly with 0 or 1 and does not check the
        // range.
        main->getProject().tracks().addTrack();
        main->getProject().tracks().addTrack();
    }

    ~CueActions() override
    {
        // Tests may leave the recording flag set; it is taken back while the engine still exists,
        // so the component is not torn down in a recording state.
        AudioEngine::TestSeam::setRecording (main->getEngine(), false);
    }

    // Takes the range in seconds and returns the id, not the number: 10.0 to 12.0 become samples
    // 480000 to 576000.
    int addCue (int number, double in, double out)
    {
        AdrCue cue;
        cue.number = number;
        cue.in = (juce::int64) (in * rate);
        cue.out = (juce::int64) (out * rate);
        return main->getProject().cues().addCue (cue);
    }

    // Puts a clip of one second straight into the session's fields, without a file or an import,
    // and returns its id for comparison with the auditioned clip.
    juce::int64 addTake (size_t track, int cueId, int take, double start)
    {
        auto& p = main->getProject();
        // Taking the id from the project's own counter keeps it from clashing with clips the
        // project makes later.
        auto clip = makeClip (fieldsOf (p).nextClipId++, makeAsset ("take", (juce::int64) rate), (juce::int64) (start * rate), (juce::int64) rate);
        clip.cueId = cueId;
        clip.takeNo = take;
        fieldsOf (p).session.tracks[track].clips.push_back (clip);
        return clip.id;
    }

    void invoke (int command)
    {
        // The false asks for a synchronous call, so the command has done its work before the next
        // line of the test.
        EXPECT_TRUE (main->getCommandManager().invokeDirectly (command, false)) << command;
    }

    const JackServerSwitch noServer { "quillory-no-server" };
    std::unique_ptr<MainComponent> main;
    const double rate = 48000.0;
};
} // namespace

TEST_F (CueActions, TheCommandTogglesTheWindowAtOnce)
{
    QUILLORY_REQUIRE_DISPLAY()
    invoke (CommandIds::showAdrWindow);
    ASSERT_NE (main->getToolWindows().adr.get(), nullptr);
    EXPECT_NE (main->getToolWindows().adrPanel(), nullptr);
    // Unlike the close button, the command does not run inside the window, so it can delete it
    // before returning.
    invoke (CommandIds::showAdrWindow);
    EXPECT_EQ (main->getToolWindows().adr.get(), nullptr) << "closed without waiting for a message";
    EXPECT_EQ (main->getToolWindows().adrPanel(), nullptr);
}

TEST_F (CueActions, NewCueFromThePlayheadOrTheStoredLoop)
{
    QUILLORY_REQUIRE_DISPLAY()
    auto& p = main->getProject();
    main->getEngine().transport.locate ((juce::int64) (10 * rate));
    invoke (CommandIds::newCue);
    ASSERT_EQ (p.session().adrCues.size(), 1u);
    const auto& first = p.session().adrCues[0];
    EXPECT_EQ (first.in, 10 * 48000);
    // Without a stored loop the cue starts at the playhead and gets four seconds: 10 s to 14 s.
    EXPECT_EQ (first.out, 14 * 48000);
    EXPECT_EQ (first.character, "Personaggio");
    EXPECT_EQ (first.status, CueStatus::ToRecord);
    EXPECT_EQ (first.number, 1);
    EXPECT_EQ (p.selection().currentCue, first.id);
    EXPECT_NE (main->getToolWindows().adr.get(), nullptr);

    // A loop range stored but switched off still gives the range.
    main->getEngine().transport.setLoop (20 * 48000, 22 * 48000, true);
    main->getEngine().transport.setLooping (false);
    main->getAdr().newCue();
    ASSERT_EQ (p.session().adrCues.size(), 2u);
    // The playhead was put at 10 s and the stored loop starts at 20 s, so the in shows that the
    // loop takes precedence.
    EXPECT_EQ (p.session().adrCues[1].in, 20 * 48000);
    EXPECT_EQ (p.session().adrCues[1].out, 22 * 48000);
    EXPECT_EQ (p.selection().currentCue, p.session().adrCues[1].id);
}

TEST_F (CueActions, GoToCueLocatesThePreRollAndRevealsTheRange)
{
    QUILLORY_REQUIRE_DISPLAY()
    auto& p = main->getProject();
    test::setSetting (p, &SessionSettings::adrPreRoll, 3.0);
    test::setSetting (p, &SessionSettings::adrPostRoll, 1.0);
    const int early = addCue (1, 2.0, 4.0);
    const int late = addCue (2, 300.0, 302.0);
    // The timeline needs a width before it can work out which range to show.
    main->getTimeline().setSize (1000, 400);

    main->getAdr().goToCue (late);
    EXPECT_EQ (p.selection().currentCue, late);
    // The in at 300 s less the pre-roll of 3 s.
    EXPECT_EQ (currentPosition (main->getEngine()), 297 * 48000);
    EXPECT_GT (TimelineView::TestSeam::viewStart (main->getTimeline()), 200.0 * rate);

    // A running audition ends; the start before 0 puts the playhead at 0 and shows from 0.
    main->getTransport().listenOriginal (late);
    ASSERT_EQ (main->getEngine().listening.auditionedClip(), -1);
    main->getAdr().goToCue (early);
    EXPECT_EQ (main->getEngine().listening.auditionedClip(), 0);
    EXPECT_FALSE (main->getEngine().transport.isPlaying());
    // The in at 2 s less 3 s of pre-roll would be -1 s, so the position is held at 0.
    EXPECT_EQ (currentPosition (main->getEngine()), 0);
    EXPECT_EQ (TimelineView::TestSeam::viewStart (main->getTimeline()), 0.0);

    // An unknown id does nothing; during a recording the cue is only selected.
    main->getAdr().goToCue (9999);
    EXPECT_EQ (p.selection().currentCue, early);
    AudioEngine::TestSeam::setRecording (main->getEngine(), true);
    main->getAdr().goToCue (late);
    EXPECT_EQ (p.selection().currentCue, late);
    // The late cue would put the playhead at 297 s; it stays at 0, so a recording is not moved.
    EXPECT_EQ (currentPosition (main->getEngine()), 0);
}

TEST_F (CueActions, CueSteppingIsClampedToTheList)
{
    QUILLORY_REQUIRE_DISPLAY()
    auto& p = main->getProject();
    const int a = addCue (1, 10.0, 11.0), b = addCue (2, 20.0, 21.0), c = addCue (3, 30.0, 31.0);
    struct Step { int command; int expected; };
    // The steps run in order and each starts from the cue the one before has chosen. The second
    // nextCue from the last cue stays there instead of wrapping round.
    const Step steps[] = {
        { CommandIds::previousCue, a },   // no current cue: the first
        { CommandIds::nextCue, b },
        { CommandIds::nextCue, c },
        { CommandIds::nextCue, c },
        { CommandIds::previousCue, b },
    };
    for (auto& step : steps)
    {
        invoke (step.command);
        EXPECT_EQ (p.selection().currentCue, step.expected);
    }
    // 0 is the value for no current cue.
    p.selector().setCurrentCue (0);
    invoke (CommandIds::nextCue);
    EXPECT_EQ (p.selection().currentCue, a) << "with no current cue the next is the first";
}

TEST_F (CueActions, AuditionsOfATakeAndOfTheScene)
{
    QUILLORY_REQUIRE_DISPLAY()
    auto& e = main->getEngine();
    const int cue = addCue (1, 10.0, 12.0);
    addTake (0, cue, 1, 10.0);
    addTake (0, cue, 2, 10.5);
    // Take 2 now has two clips, at 10.5 s on the first track and at 11.0 s on the second. The
    // second one is muted below, and the audition has to pick it all the same.
    const auto later = addTake (1, cue, 2, 11.0);
    fieldsOf (main->getProject()).session.tracks[1].clips.back().muted = true;

    // An audition starts with the mixer's peak holds cleared.
    ASSERT_NE (main->getMixerPane().mixer, nullptr);
    auto& master = *main->getMixerPane().mixer->masterStrip;
    // A peak of 0.5 is about -6 dB. The timer callback carries it into the meter's hold, above the
    // -10 dB asked for, so that there is something to clear.
    parts (master).live->meters.peakL = 0.5f;
    main->getMixerPane().mixer->timerCallback();
    ASSERT_GT (parts (master).meter.maxDb, -10.0f);

    main->getTransport().listenTake (cue, 2);
    EXPECT_EQ (parts (master).meter.maxDb, -80.0f);
    EXPECT_EQ (e.listening.auditionedClip(), later) << "the last match in track order";
    EXPECT_TRUE (e.transport.isPlaying());
    EXPECT_EQ (currentPosition (main->getEngine()), (juce::int64) (10.3 * rate));
    // The clip starts at 11 s and lasts one second; 0.3 s more give an end at sample 576000 +
    // 14400 = 590400.
    EXPECT_EQ (main->getTransport().auditionEndPosition(), (juce::int64) (12.0 * rate) + (juce::int64) (0.3 * rate));

    main->getTransport().listenTake (cue, 7);
    EXPECT_EQ (e.listening.auditionedClip(), later) << "no such take: nothing changes";

    main->getTransport().listenOriginal (cue);
    EXPECT_EQ (e.listening.auditionedClip(), -1);
    // The original is heard from one second before the cue's in, 9 s, to 0.3 s after its out.
    EXPECT_EQ (currentPosition (main->getEngine()), 9 * 48000);
    EXPECT_EQ (main->getTransport().auditionEndPosition(), 12 * 48000 + (juce::int64) (0.3 * rate));

    main->getTransport().stopListening();
    EXPECT_FALSE (e.transport.isPlaying());
    EXPECT_EQ (e.listening.auditionedClip(), 0);

    // Ordinary playback stops too; during a recording nothing is auditioned.
    e.transport.play();
    main->getTransport().stopListening();
    EXPECT_FALSE (e.transport.isPlaying());
    AudioEngine::TestSeam::setRecording (e, true);
    main->getTransport().listenTake (cue, 1);
    main->getTransport().listenOriginal (cue);
    // Still 0, the value left by stopListening, so neither of the two calls began an audition.
    EXPECT_EQ (e.listening.auditionedClip(), 0);
}

TEST_F (CueActions, ThePanelsActionsReachTheMainWindow)
{
    QUILLORY_REQUIRE_DISPLAY()
    const int cue = addCue (1, 10.0, 12.0);
    const auto take = addTake (0, cue, 1, 10.0);
    main->showAdrWindow();
    ASSERT_NE (main->getToolWindows().adrPanel(), nullptr);
    // The callbacks the panel was given are called directly, which tests their way into the main
    // window without going through the buttons.
    auto& actions = parts (*main->getToolWindows().adrPanel()).actions;

    EXPECT_FALSE (actions.isListening());
    actions.listenTake (cue, 1);
    EXPECT_EQ (main->getEngine().listening.auditionedClip(), take);
    EXPECT_TRUE (actions.isListening());
    actions.stopListening();
    EXPECT_FALSE (actions.isListening());

    actions.locateCue (cue);
    EXPECT_EQ (main->getProject().selection().currentCue, cue);

    // A free recording is neither reported nor stopped by the panel.
    AudioEngine::TestSeam::setRecording (main->getEngine(), true);
    EXPECT_FALSE (actions.isRecording());
    actions.stopRecording();
    EXPECT_TRUE (main->getEngine().recording.isRecording());

    actions.newCue();
    // One cue from the start of the test and one more: a new cue can be made while the recording
    // flag is set.
    EXPECT_EQ (main->getProject().session().adrCues.size(), 2u);
}

TEST_F (CueActions, AnAuditionThatEndsByItselfGivesThePanelItsButtonsBack)
{
    QUILLORY_REQUIRE_DISPLAY()
    auto& p = main->getProject();
    const int cue = addCue (1, 10.0, 12.0);
    addTake (0, cue, 1, 10.0);
    p.selector().setCurrentCue (cue);
    main->showAdrWindow();
    auto* panel = main->getToolWindows().adrPanel();
    ASSERT_NE (panel, nullptr);
    // Called directly, so that the buttons match the chosen cue and its take without waiting for a
    // message.
    panel->refresh();

    // One button to press, the other one that must be locked meanwhile, and the text the pressed
    // one has to return to.
    struct Case
    {
        const char* name;
        juce::TextButton* button;
        juce::TextButton* other;
        const char* label;
    };
    const Case cases[] = {
        { "ORIGINALE", &parts (*panel).originalButton, &parts (*panel).listenButton, "ORIGINALE" },
        { "ASCOLTA", &parts (*panel).listenButton, &parts (*panel).originalButton, "ASCOLTA" },
    };
    for (const auto& c : cases)
    {
        // On the second pass this also shows that the audition before it has left the button
        // usable.
        ASSERT_TRUE (c.button->isEnabled()) << c.name;
        c.button->triggerClick();
        ASSERT_TRUE (runMessageLoopUntil ([&] { return c.button->getButtonText() == "STOP"; }, 30000)) << c.name;
        ASSERT_FALSE (c.other->isEnabled()) << c.name;

        // No device runs here: the play position is put past the audition's end, as a
        // running transport would carry it, and the main timer ends the audition.
        main->getEngine().transport.locate (main->getTransport().auditionEndPosition() + 1);
        EXPECT_TRUE (runMessageLoopUntil ([&] { return main->getEngine().listening.auditionedClip() == 0; }, 30000))
            << c.name << ": the audition never ended";
        // The panel catches up after the engine has stopped, so its buttons get a wait of their
        // own: the label must be back and the other button enabled.
        EXPECT_TRUE (runMessageLoopUntil ([&] { return c.button->getButtonText() == c.label && c.other->isEnabled(); }, 30000))
            << c.name << " reads " << c.button->getButtonText() << " and the other button is "
            << (c.other->isEnabled() ? "enabled" : "disabled") << " after the audition ended by itself";
        EXPECT_FALSE (main->getEngine().transport.isPlaying()) << c.name;
    }
}
