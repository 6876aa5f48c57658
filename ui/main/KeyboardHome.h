#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vesk
{

/** Keeps the main window's keys for its commands. Where the home component is the content
    of a window, a key that arrives while the keyboard focus rests on the window itself or
    on nothing (after the start, after a dialog or chooser closed, after the focused panel
    went away) makes the home component take the focus and goes to it, so that Space,
    Return and the shortcuts reach the command mappings at once instead of after a click.
    A focus held by any other component (a field being typed in) is left where it is.
    Message thread. */
class KeyboardHome : private juce::KeyListener,
                     private juce::ComponentListener
{
public:
    explicit KeyboardHome (juce::Component& home);
    ~KeyboardHome() override;

private:
    bool keyPressed (const juce::KeyPress& key, juce::Component*) override;
    void componentParentHierarchyChanged (juce::Component&) override { listenToWindow(); }
    void listenToWindow();

    juce::Component& home;
    juce::Component::SafePointer<juce::Component> window;

    JUCE_DECLARE_NON_COPYABLE (KeyboardHome)
};

} // namespace vesk
