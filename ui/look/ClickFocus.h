#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vesk::theme
{

/** The program's rule for the keyboard focus and the mouse: a click on a button, a toggle,
    a combo box or a slider, in any window, leaves the keyboard focus where it was, so that a
    later Space or Return goes to the window's commands instead of clicking the button again
    or opening the box. Text fields (a TextEditor, an editable label, an editable box's text)
    keep taking the focus from a click. A click on a part that takes no focus (a panel's
    background, a label, a meter, a read-out) takes it from whatever held it, a control
    reached with Tab or a text field (which ends its editing, as leaving a field does), and
    gives it to the nearest component around the part that takes it itself: the window's
    commands (the main component, the window), or a table. theme::Window and theme::Dialog
    see that such a click gives it to no control either.

    While the object lives it hears every mouse movement of the desktop and marks each
    such control the pointer reaches, before it can be pressed (JUCE moves the focus on the
    press itself); windows and panels made later follow without a call of their own. A
    pointer that moves over a control while a modal box blocks it marks it as well.
    Message thread. */
class ClickFocus : private juce::MouseListener
{
public:
    ClickFocus();
    ~ClickFocus() override;

private:
    void mouseEnter (const juce::MouseEvent& e) override { mark (e.eventComponent); }
    void mouseMove (const juce::MouseEvent& e) override { mark (e.eventComponent); }
    void mouseDown (const juce::MouseEvent& e) override { takeFocusFromControls (e.eventComponent); }
    static void mark (juce::Component* component);
    static void takeFocusFromControls (juce::Component* clicked);

    JUCE_DECLARE_NON_COPYABLE (ClickFocus)
};

} // namespace vesk::theme
