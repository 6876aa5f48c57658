// The transport icon buttons: icons and colours measured on their pixels, then hovered,
// pressed and clicked with mouse events in a window on the test display.

#include "support/MessageLoop.h"
#include "support/Pixels.h"
#include "support/TestEnvironment.h"
#include "ui/look/IconButton.h"
#include "ui/look/QuilloryLookAndFeel.h"
#include "ui/look/Theme.h"

#include <gtest/gtest.h>

using namespace vesk;
using namespace vesk::theme;
using vesk::test::argb;

namespace
{
// Opaque backdrop for the buttons painted off screen through paintButton. The mouse test does not
// use it: there the pixels come from snapshots of the components themselves.
const juce::Colour background (0xff202020u);

// 40 x 40: the inner area is (1, 1, 38, 36), so the icon box is centred on (20, 19).
juce::Image paintButton (IconButton& button)
{
    // The size has to be set before painting, and every probe in the off-screen tests relies on
    // it: with another size the icon box would no longer be centred on (20, 19).
    button.setSize (40, 40);
    return test::paintedComponent (button, background);
}
} // namespace

TEST (IconButton, IconColours)
{
    struct Case
    {
        const char* name;
        int kind;
        juce::Colour base;
        bool on;
        // Chosen per icon: pause has nothing to measure at (20, 19), so its cases probe the left
        // bar at x = 16 and the right one at x = 23.
        juce::Point<int> probe;   // a pixel well inside the icon
        juce::Colour expected;
    };
    const auto& t = colourTable;
    const Case cases[] = {
        { "return to start", IconButton::returnToStart, t.blue, false, { 20, 19 }, t.text },
        { "play", IconButton::play, t.green, false, { 20, 19 }, juce::Colour (0xffe0e2e4u) },
        { "play, on", IconButton::play, t.green, true, { 20, 19 }, t.green.brighter (0.5f) },
        { "pause (left bar)", IconButton::pause, t.yellow, false, { 16, 19 }, t.text },
        { "pause, on", IconButton::pause, t.yellow, true, { 23, 19 }, t.yellow.brighter (0.5f) },
        { "stop", IconButton::stop, t.blue, false, { 20, 19 }, t.text },
        { "stop, on", IconButton::stop, t.blue, true, { 20, 19 }, t.text },
        { "record", IconButton::record, t.accent, false, { 20, 19 }, juce::Colour (0xffff5a47u) },
        { "record, on", IconButton::record, t.accent, true, { 20, 19 }, juce::Colours::white },
    };
    for (const auto& c : cases)
    {
        IconButton button (c.kind, c.base);
        // Sets the state without notifying listeners, so the case depends on painting alone and
        // not on a click.
        button.setToggleState (c.on, juce::dontSendNotification);
        const auto pixel = paintButton (button).getPixelAt (c.probe.x, c.probe.y);
        // Comparing the argb texts rather than the colours makes a failure print readable hex
        // values next to the case name.
        EXPECT_EQ (argb (pixel), argb (c.expected)) << c.name;
    }

    // Pause: the gap between its bars shows the face.
    IconButton pause (IconButton::pause, t.yellow);
    EXPECT_NE (paintButton (pause).getPixelAt (20, 19), t.text);
}

TEST (IconButton, DisabledIconAtFortyPercent)
{
    IconButton button (IconButton::play, colourTable.green);
    button.setEnabled (false);
    // Blending at 40% gives under + 0.4 x (text - under) in each channel: over a face value of 80,
    // a text value of 224 comes out near 138. The tolerance of 0.02 leaves room for rounding to
    // whole channel values.
    const auto image = paintButton (button);

    // The face is a vertical gradient: the same row beside the icon shows what lies under it.
    for (int y : { 17, 19, 21 })
        EXPECT_NEAR (test::paintedAlpha (image.getPixelAt (20, y), image.getPixelAt (5, y), colourTable.text), 0.4f, 0.02f)
            << "row " << y;
}

TEST (IconButton, FaceTakesTheBaseColourWhileOn)
{
    IconButton off (IconButton::record, colourTable.accent), on (IconButton::record, colourTable.accent);
    on.setToggleState (true, juce::dontSendNotification);
    // (5, 25) is on the face but left of the icon, and below the middle of the inner area (row
    // 19), away from the gloss on the upper half.
    const auto offFace = paintButton (off).getPixelAt (5, 25), onFace = paintButton (on).getPixelAt (5, 25);

    // Off: the grey panelHi; on: the accent's dark red.
    EXPECT_LT (offFace.getSaturation(), 0.2f) << argb (offFace);
    // A grey fails this, since its channels are equal: 80 is not more than 160. Only a clearly red
    // face passes.
    EXPECT_GT (onFace.getRed(), onFace.getGreen() * 2) << argb (onFace);
    EXPECT_LT (onFace.getBrightness(), colourTable.accent.getBrightness()) << argb (onFace);
}

TEST (IconButton, HoverPressAndClickWithTheMouse)
{
    QUILLORY_REQUIRE_DISPLAY()

    QuilloryLookAndFeel lookAndFeel;
    // Declared after the look-and-feel and before the two buttons. Locals are destroyed in reverse
    // order, so the buttons leave the window first and the look-and-feel goes last, even when an
    // ASSERT ends the test early.
    juce::Component window;
    window.setLookAndFeel (&lookAndFeel);
    IconButton record (IconButton::record, colourTable.accent);
    juce::TextButton text ("Applica");
    record.setClickingTogglesState (true);
    int clicks = 0;
    record.onClick = [&] { ++clicks; };
    // The same 40 x 40 as in paintButton, so the pixel positions of the off-screen tests hold here
    // too.
    record.setBounds (10, 10, 40, 40);
    text.setBounds (60, 10, 100, 30);
    window.addAndMakeVisible (record);
    window.addAndMakeVisible (text);
    window.setSize (200, 60);
    window.addToDesktop (juce::ComponentPeer::windowIsTemporary);
    window.setVisible (true);
    // A window may appear only some time after setVisible, so messages are run until it shows, for
    // at most 30 seconds. Without a showing window the mouse steps mean nothing, hence ASSERT.
    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return window.isShowing(); }, 30000));

    const auto snapshot = [] (juce::Component& c) { return c.createComponentSnapshot (c.getLocalBounds()); };
    test::SyntheticMouse mouse;

    // Taken before the mouse first moves, as the reference for both the hovered and the pressed
    // face.
    const auto idle = snapshot (record);
    mouse.moveTo (record, { 20.0f, 20.0f });
    ASSERT_TRUE (record.isOver());
    const auto hovered = snapshot (record);
    EXPECT_GT (hovered.getPixelAt (5, 25).getBrightness(), idle.getPixelAt (5, 25).getBrightness()) << "hovered face is brighter";

    mouse.press();
    ASSERT_TRUE (record.isDown());
    const auto pressed = snapshot (record);
    // The idle face covers rows 1 to 36 with its shadow on rows 37 and 38; pressed, it covers rows
    // 2 to 37, which leaves row 38 unpainted.
    EXPECT_NE (idle.getPixelAt (20, 38), pressed.getPixelAt (20, 38)) << "no shadow under a pressed face";
    EXPECT_EQ (pressed.getPixelAt (20, 1), idle.getPixelAt (0, 0)) << "the pressed face sits 1 px lower";
    // Holding the button down must not count as a click; the click comes with the release below.
    EXPECT_EQ (clicks, 0);

    mouse.release();
    EXPECT_EQ (clicks, 1);
    // The click also flipped the toggle state, because of setClickingTogglesState above, so the
    // icon is now painted in its "on" colour although the mouse is still over it.
    EXPECT_TRUE (record.getToggleState());
    EXPECT_EQ (snapshot (record).getPixelAt (20, 19), juce::Colours::white) << "record, on";

    // The text button next to it: brighter under the mouse, back when it leaves.
    const auto textIdle = snapshot (text);
    mouse.moveTo (text, { 50.0f, 15.0f });
    EXPECT_GT (snapshot (text).getPixelAt (5, 20).getBrightness(), textIdle.getPixelAt (5, 20).getBrightness());
    // (190, 55) is inside the 200 x 60 window but outside both buttons, which end at x = 50 and x
    // = 160.
    mouse.moveTo (window, { 190.0f, 55.0f });
    EXPECT_TRUE (test::samePixels (snapshot (text), textIdle));

    window.removeFromDesktop();
    window.setLookAndFeel (nullptr);
}
