#include "ui/look/ClickFocus.h"

namespace vesk::theme
{

namespace
{
/** True when a click on the component must leave the focus where it is. */
bool keepsNoFocus (const juce::Component& component)
{
    if (dynamic_cast<const juce::TextEditor*> (&component) != nullptr)
        return false;
    if (auto* label = dynamic_cast<const juce::Label*> (&component); label != nullptr && label->isEditable())
        return false;

    // A box's text is a label of its own that takes the press, and so the focus for the box.
    for (auto* c = &component; c != nullptr; c = c->getParentComponent())
        if (dynamic_cast<const juce::Button*> (c) != nullptr || dynamic_cast<const juce::ComboBox*> (c) != nullptr
            || dynamic_cast<const juce::Slider*> (c) != nullptr)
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

void ClickFocus::mark (juce::Component* component)
{
    if (component != nullptr && component->getMouseClickGrabsKeyboardFocus() && keepsNoFocus (*component))
        component->setMouseClickGrabsKeyboardFocus (false);
}

} // namespace vesk::theme
