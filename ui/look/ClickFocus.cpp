#include "ui/look/ClickFocus.h"

namespace vesk::theme
{

namespace
{
bool isTextField (const juce::Component& component)
{
    if (dynamic_cast<const juce::TextEditor*> (&component) != nullptr)
        return true;
    auto* label = dynamic_cast<const juce::Label*> (&component);
    return label != nullptr && label->isEditable();
}

/** True when the component is a control or a part of one. */
bool inControl (const juce::Component& component)
{
    // A box's text is a label of its own that takes the press, and so the focus for the box.
    for (auto* c = &component; c != nullptr; c = c->getParentComponent())
        if (dynamic_cast<const juce::Button*> (c) != nullptr || dynamic_cast<const juce::ComboBox*> (c) != nullptr
            || dynamic_cast<const juce::Slider*> (c) != nullptr)
            return true;
    return false;
}

/** True when a click on the component must leave the focus where it is. */
bool keepsNoFocus (const juce::Component& component)
{
    return ! isTextField (component) && inControl (component);
}

/** True when the component is a text field or a part of one (its caret, its text). */
bool inTextField (const juce::Component& component)
{
    for (auto* c = &component; c != nullptr; c = c->getParentComponent())
        if (isTextField (*c))
            return true;
    return false;
}
} // namespace

ClickFocus::ClickFocus()
{
    juce::Desktop::getInstance().addGlobalMouseListener (this);
}

ClickFocus::~ClickFocus()
{
    juce::Desktop::getInstance().removeGlobalMouseListener (this);
}

void ClickFocus::takeFocusFromControls (juce::Component* clicked)
{
    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    if (clicked == nullptr || focused == nullptr || ! clicked->isShowing() || inControl (*clicked) || inTextField (*clicked))
        return;
    // Only in the program's windows and dialogs, and not when the click opened a menu or a
    // box of its own over them.
    auto* window = dynamic_cast<juce::TopLevelWindow*> (clicked->getTopLevelComponent());
    auto* modal = juce::Component::getCurrentlyModalComponent();
    if (window == nullptr || (modal != nullptr && modal != window))
        return;

    // The nearest component around the part that takes the focus itself. JUCE gave it the
    // focus unless the focus was already inside the part's container.
    auto* taker = clicked;
    while (taker != nullptr && ! (taker->getWantsKeyboardFocus() && taker->isEnabled()))
        taker = taker->getParentComponent();
    if (taker == focused)
        return;
    if (taker != nullptr)
        taker->grabKeyboardFocus();
    else
        focused->giveAwayKeyboardFocus();
}

void ClickFocus::mark (juce::Component* component)
{
    if (component != nullptr && component->getMouseClickGrabsKeyboardFocus() && keepsNoFocus (*component))
        component->setMouseClickGrabsKeyboardFocus (false);
}

} // namespace vesk::theme
