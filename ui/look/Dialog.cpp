/*
 * Routes the keys of a dialog and finds the button that Return presses. The mark is a property on
 * the button itself, so the dialog keeps no pointer to it and searches its content afresh at each
 * Return. Tab is tried first, then Return, and other keys go on to JUCE's DialogWindow.
 */
#include "ui/look/Dialog.h"

#include "ui/look/Window.h"

namespace vesk::theme
{

namespace
{
const juce::Identifier defaultMark ("dialogDefault");

juce::Button* markedIn (juce::Component& component)
{
    // A marked button that is hidden or disabled does not end the search; the first usable one in
    // child order wins.
    if (auto* button = dynamic_cast<juce::Button*> (&component);
        button != nullptr && button->getProperties()[defaultMark] && button->isShowing() && button->isEnabled())
        return button;
    for (auto* child : component.getChildren())
        if (auto* found = markedIn (*child))
            return found;
    return nullptr;
}
} // namespace

Dialog::Dialog (const juce::String& title, juce::Colour background, bool escapeCloses, float scale)
    : juce::DialogWindow (title, background, escapeCloses, false, scale)
{
}

void Dialog::markDefault (juce::Button& button)
{
    button.getProperties().set (defaultMark, true);
}

juce::Button* Dialog::defaultButton() const
{
    auto* content = getContentComponent();
    return content != nullptr ? markedIn (*content) : nullptr;
}

bool Dialog::keyPressed (const juce::KeyPress& key)
{
    if (tabIntoWindow (*this, key))
        return true;
    if (key != juce::KeyPress (juce::KeyPress::returnKey))
        return juce::DialogWindow::keyPressed (key);

    // One press a click: a key held down repeats before the posted click has run.
    if (auto* button = defaultButton(); button != nullptr && ! clickOnItsWay)
    {
        clickOnItsWay = true;
        button->triggerClick();
        // Posted after the click's own message, so the flag falls only once that click has run.
        // The safe pointer covers a click that deletes the dialog.
        juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<Dialog> (this)] {
            if (safe != nullptr)
                safe->clickOnItsWay = false;
        });
    }
    return true;
}

void Dialog::closeButtonPressed()
{
    setVisible (false);
}

std::unique_ptr<juce::ComponentTraverser> Dialog::createKeyboardFocusTraverser()
{
    return makeFocusHandedUp();
}

} // namespace vesk::theme
