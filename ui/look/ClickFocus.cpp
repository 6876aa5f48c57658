#include "ui/look/ClickFocus.h"

namespace vesk::theme
{

void clicksKeepNoFocus (juce::Component& root)
{
    if (dynamic_cast<juce::Button*> (&root) != nullptr || dynamic_cast<juce::ComboBox*> (&root) != nullptr)
        root.setMouseClickGrabsKeyboardFocus (false);

    for (auto* child : root.getChildren())
        clicksKeepNoFocus (*child);
}

} // namespace vesk::theme
