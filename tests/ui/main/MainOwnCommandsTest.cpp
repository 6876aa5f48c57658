// The commands with logic of their own on a real main component: playhead steps through
// real key presses (no audio device, so no block takes the pending locate), cycles and
// toggles written to the settings, the range loop, A/B and the reference track, sync
// points, the strip's marker buttons and the session notes window.

#include "base/Settings.h"
#include "model/EditMode.h"
#include "model/Project.h"
#include "support/CommandProbe.h"
#include "support/MainStart.h"
#include "support/MessageLoop.h"
#include "support/Pixels.h"
#include "support/SecondCardFixtures.h"
#include "support/SessionFixtures.h"
#include "support/TestEnvironment.h"
#include "support/ProjectTestAccess.h"
#include "ui/dialogs/Dialogs.h"
#include "ui/main/CommandTable.h"
#include "ui/main/MainComponent.h"

#include <gtest/gtest.h>

using namespace vesk;
using namespace vesk::test;

namespace
{
// Runs the window's commands and compares what they leave in the project, the engine's transport,
// the settings and the recorded message boxes. A test first resets the settings and switches the
// JACK server name, and only then builds the MainComponent. With no audio running, a locate stays
// pending in the transport, so the tests read their results there and clear it between independent
// cases. run() calls perform() directly without asking whether the command is active, which lets a
// test run an inactive command and check that it changes nothing.
bool run (MainComponent& main, int id)
{
    return static_cast<juce::ApplicationCommandTarget&> (main).perform (juce::ApplicationCommandTarget::InvocationInfo (id));
}

/** A silent clip on the first track (created when missing); returns its id. */
juce::int64 addClip (Project& p, juce::int64 start, juce::int64 length)
{
    // An existing first track is reused, so a second call adds its clip beside the first one.
    if (p.session().tracks.empty())
        p.tracks().addTrack();
    // The asset lives in memory only, with no file behind it. The length is cast to int for the
    // buffer, so it has to fit in one.
    auto silence = std::make_shared<Asset>();
    silence->buffer.setSize (1, (int) length);
    silence->buffer.clear();
    Clip clip;
    clip.id = fieldsOf (p).nextClipId++;
    clip.asset = silence;
    clip.start = start;
    clip.length = length;
    // The clip is written straight into the session's fields, so the commit has to follow, once
    // the clip is complete and in its track.
    fieldsOf (p).session.tracks[0].clips.push_back (clip);
    p.commit();
    return clip.id;
}

// Suite and name of the test that is run again in a child process. It must match the TEST line
// below, so rename both together.
const char* const settingsChild = "OwnCommands.CyclesAndTogglesAreStoredAtOnce";
} // namespace

//==============================================================================
TEST (OwnCommands, PlayheadStepsStartFromThePendingLocate)
{
    freshSettings();
    const JackServerSwitch noServer ("quillory-no-server");
    MainComponent main;
    main.addToDesktop (0);
    main.setVisible (true);
    auto& p = main.getProject();
    // The sample counts below hold only at this rate: one second is 48000 samples.
    ASSERT_EQ (p.getSampleRate(), 48000.0);

    struct Case { int format; juce::int64 frame; };
    // Samples per frame at 48000 Hz, with the fraction dropped: 48000 / 25 = 1920, 48000 * 1001 /
    // 30000 = 1601.6 gives 1601, and 48000 * 1001 / 24000 = 2002.
    for (const auto c : { Case { 2, 1920 }, Case { 3, 1601 }, Case { 0, 2002 } })   // 25, 29.97, 23.976 fps
    {
        test::setSetting (p, &SessionSettings::tcFormat, c.format);
        // Both the position and the pending locate are reset, otherwise a format would start from
        // where the one before it ended.
        AudioEngine::TestSeam::setPlayPosition (main.getEngine(), 480000);
        AudioEngine::TestSeam::clearLocate (main.getEngine());
        // The play position stays at 480000 throughout, so three presses add up only if each
        // starts from the locate left by the one before. Steps taken from the play position would
        // all end one frame back.
        for (int i = 0; i < 3; ++i)
            press (main, juce::KeyPress (juce::KeyPress::leftKey));
        EXPECT_EQ (main.getEngine().transport.pendingLocate(), 480000 - 3 * c.frame) << c.format;
        // One frame forward from there leaves two frames back: 480000 - 3840 = 476160 at 25 fps.
        press (main, juce::KeyPress (juce::KeyPress::rightKey));
        EXPECT_EQ (main.getEngine().transport.pendingLocate(), 480000 - 2 * c.frame) << c.format;
    }

    // With shift a step is one second. Nothing is reset after the loop, so this goes on from its
    // last case: 480000 - 4004 + 96000 = 571996.
    press (main, juce::KeyPress (juce::KeyPress::rightKey, juce::ModifierKeys::shiftModifier, 0));
    press (main, juce::KeyPress (juce::KeyPress::rightKey, juce::ModifierKeys::shiftModifier, 0));
    EXPECT_EQ (main.getEngine().transport.pendingLocate(), 480000 - 2 * 2002 + 2 * 48000);

    // At the start a step back stays at 0.
    AudioEngine::TestSeam::clearLocate (main.getEngine());
    AudioEngine::TestSeam::setPlayPosition (main.getEngine(), 0);
    press (main, juce::KeyPress (juce::KeyPress::leftKey));
    EXPECT_EQ (main.getEngine().transport.pendingLocate(), 0);
    press (main, juce::KeyPress (juce::KeyPress::leftKey, juce::ModifierKeys::shiftModifier, 0));
    EXPECT_EQ (main.getEngine().transport.pendingLocate(), 0);

    // The clip ends at 96000 + 48000 = 144000, so End has to leave the pending 0, and Home then
    // has a way back to go.
    addClip (p, 96000, 48000);
    press (main, juce::KeyPress (juce::KeyPress::endKey));
    EXPECT_EQ (main.getEngine().transport.pendingLocate(), p.contentEndSample());
    press (main, juce::KeyPress (juce::KeyPress::homeKey));
    EXPECT_EQ (main.getEngine().transport.pendingLocate(), 0);
}

TEST (OwnCommands, MarkerStepsAndTheStripButtons)
{
    freshSettings();
    const JackServerSwitch noServer ("quillory-no-server");
    MainComponent main;
    main.addToDesktop (0);
    main.setVisible (true);
    // The mouse is aimed at component coordinates and the strip's layout is compared below, so
    // scale and window size are fixed first.
    juce::Desktop::getInstance().setGlobalScaleFactor (1.0f);
    main.setBounds (0, 0, 1440, 900);
    // A component takes the keyboard focus only inside the focused window; the window system
    // gives it late on a busy machine.
    main.getPeer()->grabFocus();
    runMessageLoopUntil ([&] { return main.getPeer()->isFocused(); }, 5000);
    auto& p = main.getProject();

    for (const juce::int64 at : { 48000, 96000, 144000 })
    {
        // The locate is still pending when the marker is added, so the command has to place it at
        // the pending position, not at the play position.
        main.getEngine().transport.locate (at);
        run (main, CommandIds::addMarker);
    }
    ASSERT_EQ (p.session().markers.size(), 3u);
    EXPECT_EQ (p.session().markers[1].name, "Marker 2");

    struct Case { juce::int64 from; int command; juce::int64 expected; };
    // Stepping back skips a marker passed less than 50 ms ago, which is 2400 samples here: 1440
    // past 96000 goes to 48000, while 2401 past it goes to 96000 itself. An expected -1 means that
    // no locate is pending.
    const Case cases[] = {
        { 96000 + 1440, CommandIds::previousMarker, 48000 },   // 30 ms after a marker: the one before
        { 96000, CommandIds::previousMarker, 48000 },          // exactly on it
        { 96000 + 2401, CommandIds::previousMarker, 96000 },   // past 50 ms: that marker
        { 96000, CommandIds::nextMarker, 144000 },
        { 144000, CommandIds::nextMarker, -1 },                // none after: no locate
        { 48000, CommandIds::previousMarker, -1 },
    };
    for (const auto& c : cases)
    {
        // Without this the cases that expect -1 would read the locate of the case before.
        AudioEngine::TestSeam::clearLocate (main.getEngine());
        AudioEngine::TestSeam::setPlayPosition (main.getEngine(), c.from);
        run (main, c.command);
        EXPECT_EQ (main.getEngine().transport.pendingLocate(), c.expected) << c.from << " " << c.command;
    }

    // The strip's buttons run the same commands at once and refresh the marker field.
    ASSERT_EQ (main.getStrip().prevMarkerButton.getButtonText(), juce::String::fromUTF8 ("\xe2\x97\x80"));
    ASSERT_TRUE (main.getStrip().nextMarkerButton.isShowing());
    AudioEngine::TestSeam::clearLocate (main.getEngine());
    // Between the second marker and the third, so the next one is at 144000 and the field shows
    // its number, 3.
    AudioEngine::TestSeam::setPlayPosition (main.getEngine(), 100000);
    SyntheticMouse mouse;
    mouse.moveTo (main.getStrip().nextMarkerButton, main.getStrip().nextMarkerButton.getLocalBounds().getCentre().toFloat());
    mouse.press();
    mouse.release();
    EXPECT_EQ (main.getEngine().transport.pendingLocate(), 144000);
    EXPECT_EQ (main.getStrip().markerEntry.getText(), "3");
    // The click must leave the keyboard focus on the main component, so that its key commands go
    // on working.
    EXPECT_TRUE (main.hasKeyboardFocus (false));
    mouse.moveTo (main.getStrip().prevMarkerButton, main.getStrip().prevMarkerButton.getLocalBounds().getCentre().toFloat());
    mouse.press();
    mouse.release();
    EXPECT_EQ (main.getEngine().transport.pendingLocate(), 96000);
    // The field sits between the two buttons, the previous one on its left and the next one on its
    // right.
    EXPECT_GT (main.getStrip().nextMarkerButton.getX(), main.getStrip().markerEntry.getRight());
    EXPECT_LT (main.getStrip().prevMarkerButton.getRight(), main.getStrip().markerEntry.getX());
}

TEST (OwnCommands, CyclesAndTogglesAreStoredAtOnce)
{
    // The child process only reports what it finds stored. It returns before freshSettings(),
    // which would take away the values written by the parent.
    if (isChildProcess())
    {
        // The words around the values let the parent cut them out of the test runner's own output.
        std::cout << "keys:\n" << settings::read (settings::autoFadeMs) << " " << (int) settings::read (settings::snapZero)
                  << " " << (int) settings::read (settings::returnToStart) << "\nend" << std::endl;
        return;
    }

    freshSettings();
    const JackServerSwitch noServer ("quillory-no-server");
    MainComponent main;
    auto& p = main.getProject();

    struct Step { int stored; const char* name; };
    // The cycle starts from off and runs 5, 10, 25 and off again. After each step the selection,
    // the stored setting and the command's name must agree.
    const Step fades[] = { { 5, "Dissolvenze automatiche: 5 ms (clic per cambiare)" },
                           { 10, "Dissolvenze automatiche: 10 ms (clic per cambiare)" },
                           { 25, "Dissolvenze automatiche: 25 ms (clic per cambiare)" },
                           { 0, "Dissolvenze automatiche: spente (clic per cambiare)" } };
    EXPECT_EQ (infoOf (main, CommandIds::cycleAutoFades).shortName, "Dissolvenze automatiche: spente (clic per cambiare)");
    for (const auto& step : fades)
    {
        run (main, CommandIds::cycleAutoFades);
        EXPECT_EQ (p.selection().autoFadeMs, step.stored);
        EXPECT_EQ (settings::read (settings::autoFadeMs), step.stored);
        EXPECT_EQ (infoOf (main, CommandIds::cycleAutoFades).shortName, step.name);
    }
    // 7 is not one of the cycle's lengths. The 5 that follows is also the value the child process
    // reads at the end.
    p.selector().setAutoFadeMs (7);
    run (main, CommandIds::cycleAutoFades);
    EXPECT_EQ (settings::read (settings::autoFadeMs), 5) << "an odd length starts again at 5";

    juce::StringArray modes;
    // The name is read before each step, so four reads over three modes show the return to the
    // first.
    for (int i = 0; i < 4; ++i)
    {
        modes.add (editModeName (p.selection().editMode));
        run (main, CommandIds::cycleEditMode);
    }
    EXPECT_EQ (modes.joinIntoString (" "), "NORMALE RIPPLE SHUFFLE NORMALE");
    // A mode outside the cycle goes back to 0 rather than on to 10.
    p.selector().setEditMode (9);
    run (main, CommandIds::cycleEditMode);
    EXPECT_EQ (p.selection().editMode, 0);

    run (main, CommandIds::toggleSnapToZero);
    EXPECT_TRUE (p.selection().snapZero && isTicked (main, CommandIds::toggleSnapToZero));
    EXPECT_TRUE (main.getTransport().returnsToStart());
    run (main, CommandIds::toggleReturnToStart);
    EXPECT_FALSE (main.getTransport().returnsToStart() || isTicked (main, CommandIds::toggleReturnToStart));

    // The starting value is read, not assumed, and the checks only ask for its opposite.
    const bool pdc = main.getEngine().listening.delayCompensation();
    run (main, CommandIds::togglePluginDelayCompensation);
    EXPECT_NE (main.getEngine().listening.delayCompensation(), pdc);
    EXPECT_EQ (isTicked (main, CommandIds::togglePluginDelayCompensation), ! pdc);

    const bool ruler = p.settings().rulerTimecode;
    // Cleared so that only the toggle can have set it again: the ruler's format belongs to the
    // session, and changing it marks the session as modified.
    fieldsOf (p).modified = false;
    run (main, CommandIds::toggleTimecodeRuler);
    EXPECT_NE (p.settings().rulerTimecode, ruler);
    EXPECT_TRUE (p.isModified());

    // The child runs while this window is still open, so it finds the values only if the commands
    // wrote them at once and not on closing.
    const auto read = runChildTest (settingsChild).fromFirstOccurrenceOf ("keys:", false, false)
                                                   .upToFirstOccurrenceOf ("end", false, false).trim();
    // Fades of 5 ms, snap to zero switched on, return to start switched off.
    EXPECT_EQ (read, "5 1 0");
}

TEST (OwnCommands, RangeLoopAndCycleMarker)
{
    freshSettings();
    const JackServerSwitch noServer ("quillory-no-server");
    MainComponent main;
    auto& p = main.getProject();
    p.tracks().addTrack();

    // A recognisable loop, switched off, that the refused command must leave as it is.
    main.getEngine().transport.setLoop (10, 20, false);
    p.selector().setRange (p.selection().rangeStart, 48000, p.selection().rangeFirstTrack, p.selection().rangeLastTrack); p.selector().setRange (48000, p.selection().rangeEnd, p.selection().rangeFirstTrack, p.selection().rangeLastTrack);   // empty
    // The range covers the first track only, from track 0 to track 0. It stays inactive because
    // its start and end are both 48000.
    p.selector().setRange (p.selection().rangeStart, p.selection().rangeEnd, p.selection().rangeFirstTrack, 0); p.selector().setRange (p.selection().rangeStart, p.selection().rangeEnd, 0, p.selection().rangeLastTrack);
    EXPECT_FALSE (isActive (main, CommandIds::rangeLoop));
    run (main, CommandIds::rangeLoop);
    EXPECT_FALSE (main.getEngine().transport.isLooping());
    EXPECT_EQ (main.getEngine().transport.loopStart(), 10);
    EXPECT_EQ (main.getEngine().transport.loopEnd(), 20);

    // Only the end moves, which makes the range 48000 to 96000 and the command active.
    p.selector().setRange (p.selection().rangeStart, 96000, p.selection().rangeFirstTrack, p.selection().rangeLastTrack);
    ASSERT_TRUE (isActive (main, CommandIds::rangeLoop));
    run (main, CommandIds::rangeLoop);
    EXPECT_TRUE (main.getEngine().transport.isLooping());
    EXPECT_EQ (main.getEngine().transport.loopStart(), 48000);
    EXPECT_EQ (main.getEngine().transport.loopEnd(), 96000);
    EXPECT_TRUE (main.getToolbar().loopButton.getToggleState());

    ASSERT_TRUE (isActive (main, CommandIds::cycleMarkerFromLoop));
    // The marker takes both ends of the loop, so it has an end as well as a position.
    run (main, CommandIds::cycleMarkerFromLoop);
    ASSERT_EQ (p.session().markers.size(), 1u);
    EXPECT_EQ (p.session().markers[0].pos, 48000);
    EXPECT_EQ (p.session().markers[0].end, 96000);

    // A loop whose start equals its end gives no cycle marker: the command is inactive, and
    // running it anyway adds nothing.
    main.getEngine().transport.setLoop (48000, 48000, false);
    EXPECT_FALSE (isActive (main, CommandIds::cycleMarkerFromLoop));
    run (main, CommandIds::cycleMarkerFromLoop);
    EXPECT_EQ (p.session().markers.size(), 1u);
}

TEST (OwnCommands, AbCompareNeedsAReferenceTrack)
{
    freshSettings();
    const JackServerSwitch noServer ("quillory-no-server");
    const dialogs::TestSeam seam;
    MainComponent main;
    auto& p = main.getProject();
    p.tracks().addTrack();
    p.tracks().addTrack();

    // With no track flagged, A/B stays off and a box tells the user how to flag one.
    run (main, CommandIds::toggleAbCompare);
    EXPECT_FALSE (main.getEngine().listening.referenceOnly());
    ASSERT_EQ (seam.boxes.size(), 1u);
    EXPECT_EQ (seam.boxes[0].message, "Nessuna traccia di riferimento: importa il mix di confronto su una traccia e segnala con Traccia > Traccia di riferimento.");

    // The reference flag goes on the current track, or on the selection holding it.
    p.selector().setCurrentTrack (-1);
    EXPECT_FALSE (isActive (main, CommandIds::toggleReferenceTrack));
    p.selector().setCurrentTrack (p.session().tracks[1].id);
    run (main, CommandIds::toggleReferenceTrack);
    EXPECT_TRUE (p.session().tracks[1].reference && ! p.session().tracks[0].reference);
    EXPECT_TRUE (isTicked (main, CommandIds::toggleReferenceTrack));

    run (main, CommandIds::toggleAbCompare);
    EXPECT_TRUE (main.getEngine().listening.referenceOnly());
    EXPECT_TRUE (isTicked (main, CommandIds::toggleAbCompare));

    // The second track is current and flagged, the first is not. Both end up unflagged, so the
    // command sets one value for the whole selection; flipping each track would have flagged the
    // first.
    p.selector().setSelectedTracks ({ p.session().tracks[0].id, p.session().tracks[1].id });
    run (main, CommandIds::toggleReferenceTrack);
    EXPECT_FALSE (p.session().tracks[0].reference || p.session().tracks[1].reference);

    run (main, CommandIds::toggleAbCompare);   // no reference left, but it can always be switched off
    EXPECT_FALSE (main.getEngine().listening.referenceOnly());
    EXPECT_EQ (seam.boxes.size(), 1u);
}

TEST (OwnCommands, SyncPointsOfTheSingleSelectedClip)
{
    freshSettings();
    const JackServerSwitch noServer ("quillory-no-server");
    const dialogs::TestSeam seam;
    MainComponent main;
    auto& p = main.getProject();
    // The clip covers 48000 to 96000; the other lies well after it on the same track.
    const auto id = addClip (p, 48000, 48000);
    const auto other = addClip (p, 200000, 48000);

    p.selector().setSelectedClips ({ id, other });
    EXPECT_FALSE (isActive (main, CommandIds::moveSyncPointToCue)) << "two clips selected";
    p.selector().setSelectedClips ({ id });
    ASSERT_TRUE (isActive (main, CommandIds::moveSyncPointToCue));

    // The command is active for a single clip even without a sync point, and then explains in a
    // box what has to be set first.
    run (main, CommandIds::moveSyncPointToCue);
    ASSERT_EQ (seam.boxes.size(), 1u);
    EXPECT_TRUE (seam.boxes[0].message.startsWith ("Prima imposta il punto di sincronia")) << seam.boxes[0].message;

    main.getEngine().transport.locate (10);   // outside the clip
    run (main, CommandIds::setSyncPoint);
    ASSERT_EQ (seam.boxes.size(), 2u);
    EXPECT_EQ (seam.boxes[1].message, "Metti la testina dentro il clip, su una traccia non bloccata.");

    // The sync point is kept as an offset from the clip's start: 52800 - 48000 = 4800.
    main.getEngine().transport.locate (48000 + 4800);
    run (main, CommandIds::setSyncPoint);
    EXPECT_EQ (p.findClip (id)->sync, 4800);

    // A take whose cue is gone goes to the playhead; one with its cue to the cue's in point.
    writableClip (p, id)->cueId = 77;
    // The sync point lands on the playhead, not the clip's start: 120000 - 4800 = 115200. No cue
    // has been added yet, so id 77 finds none.
    main.getEngine().transport.locate (120000);
    run (main, CommandIds::moveSyncPointToCue);
    EXPECT_EQ (p.findClip (id)->start, 120000 - 4800);

    AdrCue cue;
    cue.in = 300000;
    cue.out = 400000;
    const int cueId = p.cues().addCue (cue);
    writableClip (p, id)->cueId = cueId;
    // The playhead is still at 120000, so a start of 300000 - 4800 = 295200 shows that an existing
    // cue comes before it.
    run (main, CommandIds::moveSyncPointToCue);
    EXPECT_EQ (p.findClip (id)->start, 300000 - 4800);
    EXPECT_EQ (seam.boxes.size(), 2u);

    run (main, CommandIds::removeSyncPoint);
    // -1 stands for a clip without a sync point.
    EXPECT_EQ (p.findClip (id)->sync, -1);
}

TEST (OwnCommands, NotesWindowMarksTheSessionWhenLeftOrClosed)
{
    QUILLORY_REQUIRE_DISPLAY()
    freshSettings();
    const JackServerSwitch noServer ("quillory-no-server");
    MainComponent main;
    main.addToDesktop (0);
    main.setVisible (true);
    auto& p = main.getProject();
    test::setSetting (p, &SessionSettings::notes, "Scena 1");

    run (main, CommandIds::toggleSessionNotes);
    ASSERT_NE (main.getToolWindows().notes.get(), nullptr);
    EXPECT_TRUE (isTicked (main, CommandIds::toggleSessionNotes));
    // The text editor is expected as the first child of the window's content; a change to that
    // layout breaks this lookup.
    auto* editor = dynamic_cast<juce::TextEditor*> (main.getToolWindows().notes.get()->getContentComponent()->getChildComponent (0));
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getText(), "Scena 1");

    fieldsOf (p).modified = false;
    editor->grabKeyboardFocus();
    // The typed text has to follow "Scena 1", so the caret goes to its end first.
    editor->moveCaretToEnd();
    ASSERT_TRUE (editor->hasKeyboardFocus (false));
    for (const auto c : juce::String ("\nOK"))
    {
        // A line break is sent as the return key, other characters as keys that carry their own
        // text.
        const auto key = c == '\n' ? juce::KeyPress (juce::KeyPress::returnKey) : juce::KeyPress (c, {}, c);
        main.getToolWindows().notes.get()->getPeer()->handleKeyPress (key);
    }
    // The notes reach the session through the message loop, so the test waits for the text before
    // it checks the modified flag.
    EXPECT_TRUE (runMessageLoopUntil ([&] { return p.settings().notes == "Scena 1\nOK"; }, 30000)) << p.settings().notes;
    EXPECT_FALSE (p.isModified()) << "typing alone does not mark the session";

    main.grabKeyboardFocus();
    EXPECT_TRUE (runMessageLoopUntil ([&] { return p.isModified(); }, 30000)) << "leaving the editor does";

    // Closing marks it too, once the posted close has run.
    fieldsOf (p).modified = false;
    main.getToolWindows().notes.get()->closeButtonPressed();
    // The window must outlive its own button callback, so it is still there right after the call.
    EXPECT_NE (main.getToolWindows().notes.get(), nullptr);
    EXPECT_TRUE (runMessageLoopUntil ([&] { return main.getToolWindows().notes.get() == nullptr; }, 30000));
    EXPECT_TRUE (p.isModified());
    EXPECT_FALSE (isTicked (main, CommandIds::toggleSessionNotes));

    run (main, CommandIds::toggleSessionNotes);
    ASSERT_NE (main.getToolWindows().notes.get(), nullptr);
    // Unlike the close button, the command closes the window at once, without the message loop
    // having to run.
    run (main, CommandIds::toggleSessionNotes);
    EXPECT_EQ (main.getToolWindows().notes.get(), nullptr);
}
