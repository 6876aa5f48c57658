/*
 * Overrides two look-and-feel hooks that JUCE calls to choose a button's font and to place a
 * property's value.
 */
#include "ui/shell/SettingsPanel.h"

namespace vesk
{

SettingsPanel::WideLabels::WideLabels()
    : QuilloryLookAndFeel (Unregistered {})
{
}

juce::Font SettingsPanel::WideLabels::getTextButtonFont (juce::TextButton&, int)
{
    return juce::Font (12.5f, juce::Font::bold);
}

juce::Rectangle<int> SettingsPanel::WideLabels::getPropertyComponentContentPosition (juce::PropertyComponent& component)
{
    const auto width = component.getWidth();
    // A 600 px row gives 600 * 9 / 20 = 270 px; from 734 px the cap of 330 holds.
    const auto labelWidth = juce::jmin (width * 9 / 20, 330);
    return { labelWidth, 1, width - labelWidth - 1, component.getHeight() - 3 };
}

} // namespace vesk
