#pragma once

#include "ui/shell/QuilloryLookAndFeel.h"

namespace vesk
{

/** The preferences panel. */
class SettingsPanel
{
public:
    /** The look-and-feel of the panel's pages of properties: labels take 45 % of a row, at
        most 330 px, and button texts a fixed 12.5-point bold font. It takes the colours of
        the moment when it is built and never becomes QuilloryLookAndFeel::instance, so
        theme changes go on reaching the application's look-and-feel while it lives. */
    class WideLabels : public theme::QuilloryLookAndFeel
    {
    public:
        WideLabels();

        juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
        juce::Rectangle<int> getPropertyComponentContentPosition (juce::PropertyComponent&) override;
    };
};

} // namespace vesk
