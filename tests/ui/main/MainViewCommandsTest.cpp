// The view commands of the Vista menu on a real main component: snapping and following from
// the toolbar, the keys and the menu, track heights by key, and the toggles the timeline
// changes itself (a loop dragged on the ruler).

#include "model/Project.h"
#include "support/CommandProbe.h"
#include "support/MainOnScreen.h"
#include "support/MenuItems.h"
#include "support/MessageLoop.h"
#include "support/Pixels.h"
#include "support/SecondCardFixtures.h"
#include "ui/main/MainComponent.h"
#include "ui/main/ToolbarLayout.h"

#include <gtest/gtest.h>

using namespace vesk;
using namespace vesk::test;

namespace
{
// Counts from zero and has to match the main component's menu order: a menu put in before it would
// make the lookups below ask for the wrong one.
constexpr int vistaMenu = 7;

// Asks for the menu again on each call, so the tick and the enabled state are those of that
// moment. An item kept in a variable does not follow later changes; fetch a new one after each
// step.
juce::PopupMenu::Item vistaItem (MainComponent& main, int id)
{
    return commandItem (static_cast<juce::MenuBarModel&> (main).getMenuForIndex (vistaMenu, "Vista"), id);
}
} // namespace

TEST (MainViewCommands, SnapAndFollowFromToolbarKeysAndMenu)
{
    // Declared before the main component, so it is in force while that is built and, as locals are
    // destroyed in reverse order, until it is gone.
    const JackServerSwitch noServer ("quillory-no-server");
    MainOnScreen screen;
    auto& main = *screen.main;
    auto& toolbar = main.getToolbar();
    auto& timeline = main.getTimeline();

    // SNAP and SEGUI in their slots, on at start like the timeline.
    const auto slots = layoutToolbar (main.getWidth(), main.getHeight()).slots;
    struct Button { juce::TextButton* button; ToolbarLayout::Slot slot; const char* text; const char* tip; };
    for (const auto& b : { Button { &toolbar.snapButton, ToolbarLayout::snap, "SNAP", "Aggancio ai bordi dei clip, alla testina e ai fotogrammi (N)" },
                           Button { &toolbar.followButton, ToolbarLayout::follow, "SEGUI", "La vista segue la testina durante la riproduzione (F)" } })
    {
        EXPECT_EQ (toolbar.controlIn (b.slot), b.button) << b.text;
        // The expected bounds come from the layout function, fed with the component's present
        // size, so no pixel positions are fixed here.
        EXPECT_EQ (b.button->getBounds(), slots[(size_t) b.slot]) << b.text;
        EXPECT_TRUE (b.button->isShowing()) << b.text;
        EXPECT_EQ (b.button->getButtonText(), b.text);
        EXPECT_EQ (b.button->getTooltip(), b.tip);
        EXPECT_TRUE (b.button->getToggleState()) << b.text;
        // The button flips its own state on a click, so the later clicks on lit buttons are clicks
        // that switch off.
        EXPECT_TRUE (b.button->getClickingTogglesState()) << b.text;
    }
    EXPECT_TRUE (timeline.isSnapEnabled());
    EXPECT_TRUE (timeline.followsPlayhead());
    EXPECT_TRUE (vistaItem (main, CommandIds::toggleSnap).isTicked);
    EXPECT_TRUE (vistaItem (main, CommandIds::toggleFollow).isTicked);

    // N turns snapping off, unlights SNAP and unticks the item; again turns it back on.
    press (main, juce::KeyPress ('n'));
    EXPECT_FALSE (timeline.isSnapEnabled());
    EXPECT_FALSE (toolbar.snapButton.getToggleState());
    const auto snapItem = vistaItem (main, CommandIds::toggleSnap);
    EXPECT_EQ (snapItem.text, "Aggancio (snap)");
    EXPECT_TRUE (snapItem.isEnabled);
    EXPECT_FALSE (snapItem.isTicked);
    // Must succeed for the rest to mean anything: it turns snapping back on, and the click that
    // follows can then be seen turning it off.
    ASSERT_TRUE (choose (vistaItem (main, CommandIds::toggleSnap)));
    EXPECT_TRUE (timeline.isSnapEnabled());
    EXPECT_TRUE (toolbar.snapButton.getToggleState());
    toolbar.snapButton.triggerClick();
    // triggerClick only posts the click, so the message loop has to run before the timeline can
    // change. A timeout shows up in the check after it.
    runMessageLoopUntil ([&] { return ! timeline.isSnapEnabled(); }, 2000);
    EXPECT_FALSE (timeline.isSnapEnabled()) << "a click on SNAP sets the timeline";

    // While following, the playback running past the right edge scrolls the view.
    auto& engine = main.getEngine();
    timeline.setSamplesPerPixel (480.0);
    engine.transport.play();
    // One and a half lane widths from the view's left edge. With a lane of 1000 pixels that is
    // 1000 * 480 * 1.5 = 720000 samples, 500 pixels past the right edge.
    const auto farRight = (juce::int64) (timeline.getViewStart() + timeline.laneWidth() * 480.0 * 1.5);
    engine.transport.locate (farRight);
    // Called directly, so the view is updated now, without waiting for the timer to fire.
    timeline.timerCallback();
    EXPECT_GT (timeline.getViewStart(), 0.0) << "the view follows the playhead";

    // A click on SEGUI stops the view following.
    toolbar.followButton.triggerClick();
    runMessageLoopUntil ([&] { return ! timeline.followsPlayhead(); }, 2000);
    EXPECT_FALSE (timeline.followsPlayhead());
    EXPECT_FALSE (vistaItem (main, CommandIds::toggleFollow).isTicked);
    const double viewStart = timeline.getViewStart();
    engine.transport.locate (farRight * 3);
    timeline.timerCallback();
    // Exact equality of doubles is right here, since the value must not be written at all between
    // the two reads.
    EXPECT_EQ (timeline.getViewStart(), viewStart) << "the view stays where it is";

    // F switches it on again, SEGUI with it.
    press (main, juce::KeyPress ('f'));
    EXPECT_TRUE (timeline.followsPlayhead());
    EXPECT_TRUE (toolbar.followButton.getToggleState());
    engine.transport.stop();
}

TEST (MainViewCommands, TrackHeightsStepBySixteenAndTheEditBarFollows)
{
    const JackServerSwitch noServer ("quillory-no-server");
    MainOnScreen screen;
    auto& main = *screen.main;
    auto& p = main.getProject();
    p.tracks().addTrack();
    p.tracks().addTrack();
    main.getTimeline().setAllTrackHeights (96);

    // Reads the heights from the session's tracks, not from what is drawn. Comparing with a vector
    // of two also proves that the session holds just the two tracks added above.
    const auto heights = [&] {
        std::vector<int> h;
        for (const auto& track : p.session().tracks)
            h.push_back (track.live->view.height.load());
        return h;
    };
    struct Step { juce::KeyPress key; int expected; };
    // The order matters, as each step starts from the height the last one left: 96 + 16 = 112,
    // then 112 - 16 = 96.
    for (const auto& step : { Step { juce::KeyPress (juce::KeyPress::upKey, juce::ModifierKeys::commandModifier, 0), 112 },
                              Step { juce::KeyPress (juce::KeyPress::downKey, juce::ModifierKeys::commandModifier, 0), 96 } })
    {
        press (main, step.key);
        EXPECT_EQ (heights(), std::vector<int> (2, step.expected));
        // The heights must be right as soon as the key is handled, while the slider is given time
        // on the message loop to catch up.
        EXPECT_TRUE (runMessageLoopUntil ([&] { return (int) main.getEditBar().heightSlider.getValue() == step.expected; }, 30000))
            << "the edit bar shows " << main.getEditBar().heightSlider.getValue();
    }
    for (const int id : { (int) CommandIds::tallerTracks, (int) CommandIds::shorterTracks })
        EXPECT_TRUE (vistaItem (main, id).isEnabled) << id;

    // The timeline's limits hold at both ends.
    main.getTimeline().setAllTrackHeights (400);
    // The item can still be chosen at the limit, but a full step to 416 is held at 400.
    ASSERT_TRUE (choose (vistaItem (main, CommandIds::tallerTracks)));
    EXPECT_EQ (heights(), std::vector<int> (2, 400));
}

TEST (MainViewCommands, ALoopDraggedOnTheRulerLightsLoopAndTicksTheItem)
{
    const JackServerSwitch noServer ("quillory-no-server");
    MainOnScreen screen;
    auto& main = *screen.main;
    auto& timeline = main.getTimeline();
    timeline.setSamplesPerPixel (480.0);
    ASSERT_FALSE (main.getToolbar().loopButton.getToggleState());
    ASSERT_FALSE (isTicked (main, CommandIds::toggleLoop));

    // At 480 samples per pixel and 48000 samples a second, a second is 100 pixels wide, so the
    // drag from 2.0 to 5.0 covers 300.
    const auto x = [&] (double seconds) { return juce::roundToInt (timeline.sampleToX (seconds * 48000.0)); };
    timeline.mouseDown (leftMouseEvent (timeline, { x (2.0), 30 }, juce::ModifierKeys::shiftModifier));
    timeline.mouseDrag (leftMouseEvent (timeline, { x (5.0), 30 }, juce::ModifierKeys::shiftModifier));
    timeline.mouseUp (leftMouseEvent (timeline, { x (5.0), 30 }, juce::ModifierKeys::shiftModifier));

    ASSERT_TRUE (main.getEngine().transport.isLooping());
    // No message loop runs between the mouse release and this check, so the button has to be
    // updated within the mouse calls themselves.
    EXPECT_TRUE (main.getToolbar().loopButton.getToggleState()) << "LOOP lights at once";
    const auto loopItem = commandItem (static_cast<juce::MenuBarModel&> (main).getMenuForIndex (6, "Trasporto"), CommandIds::toggleLoop);
    EXPECT_EQ (loopItem.text, "Loop");
    EXPECT_TRUE (loopItem.isTicked);
}
