#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vesk
{

/** Runs the command bound to a punctuation key however the keyboard makes its character.
    "?" needs Shift on most layouts (and "+" on many), so the press arrives as Shift+"?"
    and matches no mapping of the plain key: this listener then tries the plain key.
    Letters, digits, blanks and presses with Ctrl or Alt are left to the mappings. */
class CharacterKeys : public juce::KeyListener
{
public:
    explicit CharacterKeys (juce::ApplicationCommandManager& m) : manager (m) {}

    bool keyPressed (const juce::KeyPress& key, juce::Component* origin) override
    {
        const auto c = key.getTextCharacter();
        const auto mods = key.getModifiers();
        if (c <= ' ' || ! juce::CharacterFunctions::isPrintable (c) || juce::CharacterFunctions::isLetterOrDigit (c)
            || ! mods.isShiftDown() || mods.isCtrlDown() || mods.isAltDown() || mods.isCommandDown())
            return false;

        const juce::KeyPress plain ((int) c, juce::ModifierKeys(), c);
        auto* mappings = manager.getKeyMappings();
        if (mappings->findCommandForKeyPress (key) != 0 || mappings->findCommandForKeyPress (plain) == 0)
            return false;
        return mappings->keyPressed (plain, origin);
    }

private:
    juce::ApplicationCommandManager& manager;
};

} // namespace vesk
