#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vesk::theme
{

/** The application's look-and-feel: JUCE's standard widgets take their colours from its
    colour ids, which follow the colour table. Message thread. */
class QuilloryLookAndFeel : public juce::LookAndFeel_V4
{
public:
    /** Registers itself in `instance` and takes the table's colours. */
    QuilloryLookAndFeel();
    ~QuilloryLookAndFeel() override;

    /** Sets the JUCE colour ids from the current colour table. */
    void applyColourScheme();

    /** The look-and-feel whose colour ids Palette::apply refreshes; null while there is
        none. */
    static QuilloryLookAndFeel* instance;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuilloryLookAndFeel)
};

} // namespace vesk::theme
