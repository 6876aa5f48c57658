#include "ui/main/KeyboardHome.h"

namespace vesk
{

KeyboardHome::KeyboardHome (juce::Component& homeComponent) : home (homeComponent)
{
    home.addComponentListener (this);
    listenToWindow();
}

KeyboardHome::~KeyboardHome()
{
    home.removeComponentListener (this);
    if (window != nullptr)
        window->removeKeyListener (this);
}

void KeyboardHome::listenToWindow()
{
    auto* top = home.getTopLevelComponent();
    if (top == &home)
        top = nullptr;   // on the desktop itself, the home component gets the window's keys
    if (top == window.getComponent())
        return;
    if (window != nullptr)
        window->removeKeyListener (this);
    window = top;
    if (window != nullptr)
        window->addKeyListener (this);
}

bool KeyboardHome::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    // The window's own component holds the focus when no child wants it; its key listeners
    // are not the mappings, so such a key would go nowhere.
    const auto* focused = juce::Component::getCurrentlyFocusedComponent();
    if ((focused != nullptr && focused != window.getComponent()) || ! home.isShowing()
        || home.isCurrentlyBlockedByAnotherModalComponent())
        return false;

    home.grabKeyboardFocus();
    auto* peer = home.getPeer();
    return home.hasKeyboardFocus (false) && peer != nullptr && peer->handleKeyPress (key);
}

} // namespace vesk
