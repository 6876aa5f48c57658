#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace vesk::theme
{

/** A dialog of the program: every dialog the dialogs helper shows (dialogs::launchWindow) is
    one. Its keys follow what the user chose, as in every window of the program:
    - a part that takes no focus hands it up, never to the first control (as Window), so a
      click on a label or the background, then Return or Space, presses nothing;
    - Return, when no control holds the focus, presses the dialog's default button once, when
      the key goes down, and does nothing in a dialog without one. The default button is the
      one its content marked (markDefault). A button's shortcut would press it when the key
      goes up, which a list opened meanwhile, or a later key such as Escape, can hand it;
    - Escape closes an open list (the list's own), or else closes the dialog as its close
      button does, when it closes on Escape: it never presses a button.
    - Tab and Shift+Tab while the dialog itself holds the focus (it opened, or its background
      was clicked) go to its first and last control (tabIntoWindow).
    It is made off the desktop: its maker puts it there once it has its size and place, so
    that the display never sees the sizes it passed through (as Window). Message thread. */
class Dialog : public juce::DialogWindow
{
public:
    Dialog (const juce::String& title, juce::Colour background, bool escapeCloses, float scale);

    /** Makes the button the default button of the dialog it is shown in. */
    static void markDefault (juce::Button& button);

    /** The showing, enabled button marked default in the dialog's content, or null. */
    juce::Button* defaultButton() const;

    bool keyPressed (const juce::KeyPress& key) override;
    void closeButtonPressed() override;
    std::unique_ptr<juce::ComponentTraverser> createKeyboardFocusTraverser() override;

private:
    bool clickOnItsWay = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Dialog)
};

} // namespace vesk::theme
