#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vesk::theme
{

/** A transport button of the main window: a button face with a drawn icon. While its
    toggle state is on, the face takes a dark shade of its base colour. Message thread. */
class IconButton : public juce::Button
{
public:
    enum Kind
    {
        returnToStart = 0,
        play = 1,
        pause = 2,
        stop = 3,
        record = 4
    };

    /** baseColour is copied: the button keeps the colour it was built with. */
    IconButton (int kind, juce::Colour baseColour);

    const int kind;
    const juce::Colour baseColour;

protected:
    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (IconButton)
};

} // namespace vesk::theme
