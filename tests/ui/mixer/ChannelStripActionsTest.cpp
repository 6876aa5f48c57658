// What a channel strip's controls do to the model: live values, automation written while
// the transport plays, the output-bus and ceiling menus, and the insert menu's results.

#include "model/Automation.h"
#include "support/ChannelStripParts.h"
#include "support/MessageLoop.h"
#include "support/Pixels.h"
#include "support/PluginWindows.h"
#include "support/StripFixture.h"
#include "support/TestEnvironment.h"
#include "support/ProjectTestAccess.h"
#include "ui/fx/BuiltinEditor.h"
#include "ui/look/Theme.h"

#include <gtest/gtest.h>

using namespace vesk;
using namespace vesk::test;

namespace
{
/** A track strip of a track in the project, on the desktop, with a transport the test runs. */
struct TrackStrip
{
    // The project's track and the strip share one TrackLive, so the values a control stores and
    // the points the project records under id 7 belong to the same track.
    TrackStrip()
    {
        auto& track = fieldsOf (f.project).session.tracks.emplace_back();
        track.id = 7;
        live = track.live;
        live->limiter = false;
        // playing and position are references into the fixture's transport, bound before this body
        // runs, so a test moves the transport by assigning to them.
        playing = true;
        position = 96000;
        strip = f.track (live, 7);
        strip->setSize (108, 500);
        desktop = std::make_unique<OnDesktop> (*strip);
    }

    // Runs before the members are destroyed, so a menu left open by a failed assertion is
    // dismissed while the strip and the project still exist.
    ~TrackStrip() { juce::PopupMenu::dismissAllActiveMenus(); }

    // Looks the track up by id on every call. The indices used here are 0 volume, 1 pan, 2 send A
    // and 3 send B.
    const std::vector<AutoPoint>& lane (int index) { return automationLane (*f.project.findTrack (7), index); }

    /** Presses on the control, drags it up in steps of 8 px while the play position moves
        half a second a step, and lets go. */
    void drag (juce::Component& control, int steps)
    {
        // Each target is measured from the centre of the control, not from the previous step: five
        // steps end 40 px above it, with the position 5 x 24000 = 120000 further on.
        const auto centre = control.getLocalBounds().getCentre().toFloat();
        SyntheticMouse mouse;
        mouse.moveTo (control, centre);
        mouse.press();
        for (int i = 1; i <= steps; ++i)
        {
            // The position moves before the mouse does, so a point written by this step carries
            // the new time and the last point of a drag lies at the final position.
            position += 24000;
            mouse.dragTo (control, centre - juce::Point<float> (0.0f, 8.0f * (float) i));
        }
        mouse.release();
        // A fatal assertion in a helper leaves only the helper; the calling test goes on to its
        // own checks.
        ASSERT_TRUE (runPostedMessages());
    }

    // Declared first and so destroyed last: the strip uses the project, host and windows held in
    // here until it is gone.
    StripFixture f;
    std::shared_ptr<TrackLive> live;
    std::unique_ptr<ChannelStrip> strip;
    std::unique_ptr<OnDesktop> desktop;
    bool& playing = f.transport.playing;
    juce::int64& position = f.transport.position;
};

// triggerClick() only queues the click, so its effect can be checked only after the message loop
// has run. When this returns, the button's handler has been called.
void clickOn (juce::Button& button)
{
    button.triggerClick();
    // The click, then what it posted.
    ASSERT_TRUE (runPostedMessages());
    ASSERT_TRUE (runPostedMessages());
}

/** The component of the popup menu opened last, once it is on the desktop. */
juce::Component* openedMenu (int componentsBefore)
{
    // The count has to be taken before the action that opens the menu. A larger count means
    // something was added, and the last index is then taken as the menu; after ten seconds without
    // one the result is null.
    auto& desktop = juce::Desktop::getInstance();
    if (! runMessageLoopUntil ([&] { return desktop.getNumComponents() > componentsBefore; }, 10000))
        return nullptr;
    return desktop.getComponent (desktop.getNumComponents() - 1);
}

// Hands the keys straight to the menu's window, so the test does not depend on which window the
// system gives the keyboard to. A key that closes the menu has to be the last one, as every key
// goes through the menu's own peer.
void pressKeys (juce::Component& menu, std::initializer_list<int> keys)
{
    for (int key : keys)
        menu.getPeer()->handleKeyPress (juce::KeyPress (key));
    // The menu's result, then what it posted.
    ASSERT_TRUE (runPostedMessages());
    ASSERT_TRUE (runPostedMessages());
}

// Builds the event by hand for a direct call of onInsert(): one undragged press at the centre,
// with the button as both the event's and the original component. No real mouse state changes.
juce::MouseEvent rightPressOn (juce::Component& c)
{
    const auto centre = c.getLocalBounds().getCentre().toFloat();
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), centre,
                             juce::ModifierKeys::rightButtonModifier, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now, centre, now,
                             1, false);
}
} // namespace

//==============================================================================
TEST (ChannelStripActions, AFaderGestureWritesOneUndoStepOfVolumeWhilePlaying)
{
    QUILLORY_REQUIRE_DISPLAY()

    TrackStrip t;
    // Mode 2 is the one in which a gesture writes; the next test shows 1 and 0 writing nothing.
    t.live->autoMode = 2;
    const auto start = t.position;
    t.drag (parts (*t.strip).fader, 5);

    // A reference to the lane itself, so the size read after the second drag and after the undo is
    // the current one.
    const auto& volume = t.lane (0);
    ASSERT_GE (volume.size(), 3u) << "points over the dragged span";
    // The press itself leaves a point, before the first step: the lane runs from 96000 at the
    // press to 96000 + 5 x 24000 = 216000 at the last step.
    EXPECT_EQ (volume.front().time, start);
    EXPECT_EQ (volume.back().time, t.position);
    EXPECT_FLOAT_EQ (volume.back().value, t.live->volumeDb.load());
    EXPECT_GT (volume.back().value, volume.front().value) << "dragged up";
    EXPECT_EQ (t.f.project.undoSteps().size(), 1u);
    EXPECT_TRUE (t.f.project.isModified());
    EXPECT_TRUE (t.live->volumeDb.load() > -80.0f);
    // -1 means that no track is being written.
    EXPECT_EQ (fieldsOf (t.f.project).autoWriteTrack, -1) << "the release ends the gesture";

    // Released and dragged again: a second step; the first gesture's points stay.
    const auto firstCount = volume.size();
    // The gap keeps the gestures apart in time: the first ends at 216000, the second runs from
    // 264000 to 336000, so it has no reason to replace earlier points.
    t.position += 48000;
    t.drag (parts (*t.strip).fader, 3);
    EXPECT_EQ (t.f.project.undoSteps().size(), 2u);
    EXPECT_GT (t.lane (0).size(), firstCount);
    t.f.project.undo();
    EXPECT_EQ (t.lane (0).size(), firstCount) << "one undo takes the second gesture whole";
    // Only the volume lane may hold points after two fader gestures.
    EXPECT_TRUE (t.lane (1).empty() && t.lane (2).empty() && t.lane (3).empty());
}

TEST (ChannelStripActions, NoAutomationIsWrittenStoppedOutOfWriteModeOrWithoutTheMouse)
{
    QUILLORY_REQUIRE_DISPLAY()

    struct Case { const char* what; int mode; bool playing; bool mouse; };
    // Each row breaks exactly one condition for writing: a running transport, write mode, or a
    // mouse gesture on the control. The value must still reach the track in each of them.
    for (const auto c : { Case { "stopped", 2, false, true }, Case { "read mode", 1, true, true },
                          Case { "automation off", 0, true, true }, Case { "moved by the mixer", 2, true, false } })
    {
        // A new strip and project for each row, so undo steps and points cannot carry over from
        // the row before.
        TrackStrip t;
        t.live->autoMode = c.mode;
        t.playing = c.playing;
        // Cleared after the set-up, so that a set flag at the end comes from the fader.
        fieldsOf (t.f.project).modified = false;
        if (c.mouse)
            t.drag (parts (*t.strip).fader, 4);
        else
            parts (*t.strip).fader.setValue (-10.0, juce::sendNotificationSync);

        EXPECT_TRUE (t.lane (0).empty()) << c.what;
        EXPECT_TRUE (t.f.project.undoSteps().empty()) << c.what;
        // Having left 0 dB shows that the fader did reach the model and that the empty lane is not
        // just a control that failed to move.
        EXPECT_NE (t.live->volumeDb.load(), 0.0f) << c.what;
        EXPECT_FLOAT_EQ (t.live->volumeDb.load(), (float) parts (*t.strip).fader.getValue()) << c.what;
        EXPECT_TRUE (t.f.project.isModified()) << c.what;
        EXPECT_EQ (parts (*t.strip).meter.caption, juce::String (t.live->volumeDb.load(), 1)) << c.what;
    }
}

TEST (ChannelStripActions, PanAndSendGesturesWriteTheirOwnLanesAndASendTouchSelectsItsLane)
{
    QUILLORY_REQUIRE_DISPLAY()

    TrackStrip t;
    t.live->autoMode = 2;
    // The track already in the session is made current first, so a later change of the current
    // track to 7 can only come from the strip.
    const int other = fieldsOf (t.f.project).session.tracks.front().id;
    ASSERT_NE (other, 7);
    t.f.project.selector().setCurrentTrack (other);
    t.drag (parts (*t.strip).panKnob, 4);
    ASSERT_FALSE (t.lane (1).empty());
    EXPECT_FLOAT_EQ (t.lane (1).back().value, t.live->pan.load());
    EXPECT_GT (t.live->pan.load(), 0.0f);
    // A pan gesture writes lane 1 but leaves both the shown lane and the current track as they
    // were; a send gesture below changes both.
    EXPECT_EQ (t.live->view.autoParam.load(), 0) << "pan does not change the shown lane";
    EXPECT_EQ (t.f.project.selection().currentTrack, other);

    t.drag (parts (*t.strip).sendKnob[1], 4);
    // The lane of a send is its index plus 2, so send B, index 1, selects lane 3.
    EXPECT_EQ (t.live->view.autoParam.load(), 3);
    EXPECT_EQ (t.f.project.selection().currentTrack, 7);
    // A knob that was never marked has no such property, hence the default of false.
    EXPECT_TRUE ((bool) parts (*t.strip).sendKnob[1].getProperties().getWithDefault ("selected", false));
    EXPECT_FALSE ((bool) parts (*t.strip).sendKnob[0].getProperties().getWithDefault ("selected", false));
    ASSERT_FALSE (t.lane (3).empty());
    EXPECT_FLOAT_EQ (t.lane (3).back().value, t.live->sendB.load());
    EXPECT_TRUE (t.lane (2).empty());
    EXPECT_EQ (t.f.project.undoSteps().size(), 2u) << "one step a gesture";

    // Touching send A while stopped: the lane switches, nothing is written.
    t.playing = false;
    // Selecting the lane does not depend on the transport, only writing does: send A's lane 2 is
    // shown yet stays empty.
    t.drag (parts (*t.strip).sendKnob[0], 2);
    EXPECT_EQ (t.live->view.autoParam.load(), 2);
    EXPECT_TRUE (t.lane (2).empty());
}

TEST (ChannelStripActions, SendsStoreOffBelowTheKnobRangeAndSayItInTheirTooltip)
{
    StripFixture f;
    auto live = std::make_shared<TrackLive>();
    auto strip = f.track (live);
    // The part of the tooltip that both sends share; each row gives only the text in front of it.
    const juce::String tail ("  (post-fader, verso il ritorno FX). Doppio clic: spento");

    struct Case { int send; double knob; float stored; const char* tooltip; };
    // Off is stored as -80 dB. The rows close in on the limit: -59.5 on the knob is already off,
    // while -59.0 is stored as it stands.
    for (const auto c : { Case { 0, -60.0, -80.0f, "Send A: spento" }, Case { 1, -12.5, -12.5f, "Send B: -12.5 dB" },
                          Case { 1, -59.5, -80.0f, "Send B: spento" }, Case { 0, -59.0, -59.0f, "Send A: -59.0 dB" },
                          Case { 0, 0.0, 0.0f, "Send A: 0.0 dB" } })
    {
        fieldsOf (f.project).modified = false;
        auto& knob = parts (*strip).sendKnob[(size_t) c.send];
        // Slider::setValue() notifies nobody when the value does not change, so the knob is first
        // moved elsewhere in silence. It goes to -30, or to -20 should a row ask for -30 itself.
        knob.setValue (c.knob == -30.0 ? -20.0 : -30.0, juce::dontSendNotification);
        knob.setValue (c.knob, juce::sendNotificationSync);
        EXPECT_EQ ((c.send == 0 ? live->sendA : live->sendB).load(), c.stored) << c.knob;
        EXPECT_EQ (knob.getTooltip(), c.tooltip + tail) << c.knob;
        EXPECT_TRUE (f.project.isModified());
    }
    // The shown lane follows a touch on the knob, not a change of its value, as the mouse test
    // above shows for the other side.
    EXPECT_EQ (live->view.autoParam.load(), 0) << "a value change alone selects no lane";
}

TEST (ChannelStripActions, ButtonsAndKnobsWriteOnlyTheirOwnField)
{
    StripFixture f;
    auto track = f.track();
    auto master = f.master();
    auto bus = f.bus (0);
    auto& t = *parts (*track).live;
    auto& m = *parts (*master).live;

    // marks tells whether the click has to flag the project as modified. The rows for MONO and DIM
    // expect false: they switch their flag and leave the project unmodified.
    struct Case { const char* what; juce::Button& button; std::atomic<bool>& field; bool expected; bool marks; };
    // The rows run in order on the same strips, so some depend on earlier ones: LIM starts on,
    // goes off with its first click and on again with the second, and DIM goes on and then off.
    const Case cases[] = { { "M", parts (*track).muteButton, t.mute, true, true },
                           { "S", parts (*track).soloButton, t.solo, true, true },
                           { "phase", parts (*track).phaseButton, t.invert, true, true },
                           { "LIM off", parts (*track).limButton, t.limiter, false, true },
                           { "LIM on again", parts (*track).limButton, t.limiter, true, true },
                           { "LIMITER", parts (*master).masterLimiterButton, m.limiter, false, true },
                           { "MONO", parts (*master).monoButton, m.mono, true, false },
                           { "DIM", parts (*master).dimButton, m.dim, true, false },
                           { "DIM off", parts (*master).dimButton, m.dim, false, false },
                           { "bus M", parts (*bus).muteButton, parts (*bus).live->mute, true, true } };
    for (const auto& c : cases)
    {
        // Cleared for each row; otherwise the first click that marks the project would hide what
        // the later ones do.
        fieldsOf (f.project).modified = false;
        clickOn (c.button);
        EXPECT_EQ (c.field.load(), c.expected) << c.what;
        EXPECT_EQ (f.project.isModified(), c.marks) << c.what;
    }

    // Each wrote only its own flag: nothing reached the other strips.
    EXPECT_FALSE (m.mute.load() || f.project.session().groups[1]->mute.load());
    EXPECT_FALSE (t.mono.load() || t.dim.load());
    EXPECT_FALSE (m.solo.load());

    fieldsOf (f.project).modified = false;
    // -6.5 has an exact binary form and is compared for equality; -0.4 further down has none and
    // is compared within float rounding.
    parts (*master).ceilingKnob.setValue (-6.5, juce::sendNotificationSync);
    EXPECT_EQ (m.ceiling.load(), -6.5f);
    EXPECT_TRUE (f.project.isModified());

    parts (*track).panKnob.setValue (-0.4, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (t.pan.load(), -0.4f);
}

TEST (ChannelStripActions, TheCeilingMenuTicksTheCeilingAndItsChoiceSwitchesTheLimiterOn)
{
    // Returns the texts of the whole menu and those of its ticked items. The iterator stands
    // before the first item, so next() has to come before getItem().
    auto ticked = [] (const juce::PopupMenu& menu) {
        juce::StringArray texts, on;
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            texts.add (it.getItem().text);
            if (it.getItem().isTicked)
                on.add (it.getItem().text);
        }
        return std::pair (texts, on);
    };
    const auto [texts, atOne] = ticked (ChannelStrip::ceilingMenu (-1.0f));
    EXPECT_EQ (texts.joinIntoString ("|"),
               "Tetto -0.1 dB|Tetto -1.0 dB|Tetto -3.0 dB|Tetto -6.0 dB|Tetto -9.0 dB|Tetto -12.0 dB|Tetto -18.0 dB");
    EXPECT_EQ (atOne, juce::StringArray ("Tetto -1.0 dB"));
    // A ceiling that is not in the list, such as -2.0, ticks nothing; -0.96 is 0.04 dB away from
    // -1.0 and still ticks it.
    EXPECT_TRUE (ticked (ChannelStrip::ceilingMenu (-2.0f)).second.isEmpty());
    EXPECT_EQ (ticked (ChannelStrip::ceilingMenu (-0.96f)).second, juce::StringArray ("Tetto -1.0 dB"));

    StripFixture f;
    auto live = std::make_shared<TrackLive>();
    live->limiter = false;
    auto strip = f.track (live);
    // 0 is JUCE's result for a menu closed without a choice, so neither the limiter nor the
    // project may change.
    strip->ceilingMenuResult (0);
    EXPECT_FALSE (live->limiter.load());
    EXPECT_FALSE (f.project.isModified());

    // Results count from 1 in the order of the menu: 4 is the fourth entry, -6.0 dB. The choice
    // also turns on the limiter that was switched off above.
    strip->ceilingMenuResult (4);
    EXPECT_TRUE (live->limiter.load());
    EXPECT_EQ (live->ceiling.load(), -6.0f);
    EXPECT_TRUE (f.project.isModified());
    EXPECT_EQ (parts (*strip).limButton.getButtonText(), "LIM -6");
}

TEST (ChannelStripActions, TheOutputMenuRoutesTheTrackAndALateResultDoesNothing)
{
    QUILLORY_REQUIRE_DISPLAY()

    TrackStrip t;
    const auto before = juce::Desktop::getInstance().getNumComponents();
    clickOn (parts (*t.strip).outButton);
    auto* menu = openedMenu (before);
    ASSERT_NE (menu, nullptr) << "a click opens the output menu";
    // Three steps down reach M&E, which is stored as output bus 2.
    pressKeys (*menu, { juce::KeyPress::downKey, juce::KeyPress::downKey, juce::KeyPress::downKey, juce::KeyPress::returnKey });
    ASSERT_TRUE (runMessageLoopUntil ([&] { return t.live->outBus.load() == 2; }, 30000)) << "M&E chosen";
    EXPECT_EQ (parts (*t.strip).outButton.getButtonText(), "M&E");
    EXPECT_TRUE (t.f.project.isModified());

    // Dismissed: nothing changes.
    const auto again = juce::Desktop::getInstance().getNumComponents();
    clickOn (parts (*t.strip).outButton);
    menu = openedMenu (again);
    ASSERT_NE (menu, nullptr);
    pressKeys (*menu, { juce::KeyPress::escapeKey });
    EXPECT_EQ (t.live->outBus.load(), 2);

    // The insert menu of a strip deleted while it is open: its choice removes nothing.
    const auto slot = addEffect (t.f.host, t.live);
    // The effect came after the strip was built, so the buttons have to be brought up to date
    // before button 0 stands for the new slot.
    t.strip->updateInserts();
    const auto count = juce::Desktop::getInstance().getNumComponents();
    t.strip->onInsert (0, rightPressOn (parts (*t.strip).insertButtons[0]));
    menu = openedMenu (count);
    ASSERT_NE (menu, nullptr);
    // The desktop helper refers to the strip and has to go first. The menu stays open without
    // either of them, and its result then arrives for a strip that no longer exists.
    t.desktop.reset();
    t.strip.reset();
    pressKeys (*menu, { juce::KeyPress::upKey, juce::KeyPress::returnKey });   // "Rimuovi", the last item
    ASSERT_NE (t.live->chain, nullptr);
    EXPECT_EQ (t.live->chain->slots.size(), 1u);
    EXPECT_EQ (t.live->chain->slots[0], slot);
}

TEST (ChannelStripActions, InsertResultsFollowTheSlotWhereverTheChainHasMovedIt)
{
    QUILLORY_REQUIRE_DISPLAY()

    TrackStrip t;
    const auto a = addEffect (t.f.host, t.live, BuiltinFx::Kind::filter);
    const auto b = addEffect (t.f.host, t.live, BuiltinFx::Kind::gate);
    const auto c = addEffect (t.f.host, t.live, BuiltinFx::Kind::delay);
    // Reads the chain anew on each call and returns a copy of its slots, so every check sees the
    // present order.
    auto slots = [&] { return t.live->chain->slots; };

    // "Rimuovi" chosen through the menu on the third slot, after it moved to the second.
    t.strip->updateInserts();
    const auto count = juce::Desktop::getInstance().getNumComponents();
    t.strip->onInsert (2, rightPressOn (parts (*t.strip).insertButtons[2]));
    auto* menu = openedMenu (count);
    ASSERT_NE (menu, nullptr);
    // Moves the third slot one place up while its menu is open: a, b, c becomes a, c, b. A menu
    // that remembered index 2 would now remove b.
    t.f.host.moveInsert (*t.live, 2, -1);
    ASSERT_EQ (slots(), (std::vector<std::shared_ptr<InsertSlot>> { a, c, b }));
    pressKeys (*menu, { juce::KeyPress::upKey, juce::KeyPress::returnKey });
    ASSERT_TRUE (runMessageLoopUntil ([&] { return slots().size() == 2; }, 30000));
    EXPECT_EQ (slots(), (std::vector<std::shared_ptr<InsertSlot>> { a, b })) << "the held slot went, not the one at its old place";

    // Once it is gone, its results change nothing.
    for (int result : { (int) ChannelStrip::removeItem, (int) ChannelStrip::bypassItem, (int) ChannelStrip::moveUpItem })
        t.strip->insertMenuResult (result, c);
    EXPECT_EQ (slots(), (std::vector<std::shared_ptr<InsertSlot>> { a, b }));
    EXPECT_FALSE (a->bypass.load() || b->bypass.load());

    // Bypass and moves act on the slot's present place; 0 does nothing.
    t.f.host.moveInsert (*t.live, 0, 1);   // b, a
    t.strip->insertMenuResult (ChannelStrip::bypassItem, a);
    EXPECT_TRUE (a->bypass.load());
    EXPECT_FALSE (b->bypass.load());
    t.strip->insertMenuResult (ChannelStrip::moveUpItem, a);
    EXPECT_EQ (slots(), (std::vector<std::shared_ptr<InsertSlot>> { a, b }));
    t.strip->insertMenuResult (ChannelStrip::moveDownItem, a);
    EXPECT_EQ (slots(), (std::vector<std::shared_ptr<InsertSlot>> { b, a }));
    t.strip->insertMenuResult (0, a);
    // A result without a slot is ignored, even for removal.
    t.strip->insertMenuResult (ChannelStrip::removeItem, nullptr);
    EXPECT_EQ (slots(), (std::vector<std::shared_ptr<InsertSlot>> { b, a }));
}

// Bypass set in the strip's insert menu shows on the open editor's BYPASS at its next
// tick, and a click there shows on the strip's insert button and tells the host.
TEST (ChannelStripActions, TheEditorsBypassAndTheInsertMenuFollowEachOther)
{
    QUILLORY_REQUIRE_DISPLAY()

    TrackStrip t;
    const auto slot = addEffect (t.f.host, t.live, BuiltinFx::Kind::reverb);
    int changes = 0;
    // Counts what the host reports, so that the click in the editor can be tied to exactly one
    // report.
    t.f.host.onChange = [&] { ++changes; };
    t.strip->updateInserts();
    t.f.windows.openEditor (t.live, slot, "Dialoghi");
    // The window may come up only after the message loop has run; the size check below fails if
    // none arrived in ten seconds.
    runMessageLoopUntil ([] { return ! openPluginWindows().empty(); }, 10000);
    const auto windows = openPluginWindows();
    ASSERT_EQ (windows.size(), 1u);
    auto* editor = dynamic_cast<BuiltinEditor*> (windows[0]->getContentComponent());
    ASSERT_NE (editor, nullptr);
    ASSERT_FALSE (editor->bypassButton.getToggleState());

    const auto count = juce::Desktop::getInstance().getNumComponents();
    t.strip->onInsert (0, rightPressOn (parts (*t.strip).insertButtons[0]));
    auto* menu = openedMenu (count);
    ASSERT_NE (menu, nullptr);
    pressKeys (*menu, { juce::KeyPress::downKey, juce::KeyPress::downKey, juce::KeyPress::returnKey });   // "Bypass"
    ASSERT_TRUE (runMessageLoopUntil ([&] { return slot->bypass.load(); }, 30000));
    // Called directly, so the check does not wait for the editor's timer to come round. The tick
    // is what carries the slot's state to the button.
    editor->timerCallback();
    EXPECT_TRUE (editor->bypassButton.getToggleState()) << "one tick of the editor's timer";

    const juce::Colour darkRed (0xff6b2b2bu);
    const auto face = [&]
    {
        auto& button = parts (*t.strip).insertButtons[0];
        return paintedComponent (button, juce::Colours::black).getPixelAt (button.getWidth() - 10, button.getHeight() / 2);
    };
    ASSERT_TRUE (coloursNear (face(), darkRed, 24)) << argb (face());

    // Taken after the menu's bypass, so that only reports from the click below are counted.
    const int before = changes;
    editor->bypassButton.triggerClick();
    EXPECT_TRUE (runMessageLoopUntil ([&] { return ! slot->bypass.load(); }, 30000)) << "the click never arrived";
    ASSERT_TRUE (runPostedMessages());
    EXPECT_EQ (changes, before + 1) << "the host hears of it, as the mixer does";
    EXPECT_TRUE (coloursNear (face(), theme::colourTable.panelHi, 24)) << argb (face());
    // A tick working from an old state would light the button again; bypass is off now, so it has
    // to stay dark.
    editor->timerCallback();
    EXPECT_FALSE (editor->bypassButton.getToggleState()) << "the tick keeps the user's click";
}
