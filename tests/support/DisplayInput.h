#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vesk::test
{

/** Key presses and clicks sent through the test display with xdotool, as a user's keyboard
    and mouse make them: they reach whatever window and component the display and the
    program give them to, not a component the test names. Each returns once xdotool has
    sent the events; the test then runs the message loop until what they do shows.
    False when xdotool could not run or failed.

    A key or button is held for 50 ms, as a hand holds it, and typing ends with a tap of
    Shift: JUCE reads the display's events when its connection has new ones, and events
    that arrived while it waited for an answer from the display stay unread until the
    next one comes (a press and release sent at once could wait for ever). */
bool pressKeys (const juce::StringArray& keys);     // xdotool names: "space", "Return", "ctrl+s"
bool typeText (const juce::String& text);
/** A left click at a point of a component that is showing, in its own coordinates (its
    middle unless told). The point is sent relative to the component's window, so it holds
    wherever the window manager has put the window. */
bool clickOn (const juce::Component& component, juce::Point<int> localPoint);
bool clickOn (const juce::Component& component);
/** xdotool's commands as they are, in one run: clicks, keys and moves that must follow each
    other at once. */
bool sendDisplayInput (const juce::StringArray& xdotoolCommands);

} // namespace vesk::test
