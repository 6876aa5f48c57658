#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

namespace vesk::test
{

/** What the X server holds of a window of the program, read on a connection of its own, not
    from JUCE: the area of the window's client (the window the program paints in, inside the
    window manager's frame) on the screen, whether it is viewable, the frame the window
    manager says it drew around it, and the least and largest sizes the program told the
    window manager. */
struct ServerWindow
{
    bool found = false;
    bool viewable = false;
    juce::Rectangle<int> area;
    std::optional<juce::BorderSize<int>> frame;           // _NET_FRAME_EXTENTS, once the manager set it
    std::optional<juce::Point<int>> minimum, maximum;     // WM_NORMAL_HINTS, where given
    std::optional<juce::Rectangle<int>> workArea;         // the root's _NET_WORKAREA, once the manager set it

    /** True when the hints let the client have that size. */
    bool hintsAllow (juce::Point<int> size) const;
    /** The client with the frame around it (the client alone while no frame is known). */
    juce::Rectangle<int> framed() const;
    juce::String describe() const;
};

/** Reads the X server's view of the component's window (its peer's native window). */
ServerWindow readServerWindow (const juce::Component& window);

} // namespace vesk::test
