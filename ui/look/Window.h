#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace vesk::theme
{

/** A window of the program: the main window and every floating window derive from it, so
    that the keyboard focus follows one rule in all of them. JUCE hands the focus of a part
    that takes none itself (a panel's or a strip's background clicked, a meter, a read-out,
    a focused field that went away) to the first component inside the part's container that
    takes it, often a button, whose Return then presses it. Here it goes up instead, to the
    nearest enclosing component that takes the focus itself (the main component, a table,
    the window): no button, toggle, combo box or slider comes to hold the focus unless the
    user moved it there with Tab, and Return and Space reach the window's commands. Tab and
    Shift+Tab still go through every control; a click on a control keeps no focus
    (ClickFocus). Message thread. */
class Window : public juce::DocumentWindow
{
public:
    using juce::DocumentWindow::DocumentWindow;

    std::unique_ptr<juce::ComponentTraverser> createKeyboardFocusTraverser() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Window)
};

} // namespace vesk::theme
