#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vesk
{

/** A key press as the interface names it, in the installed language: "Ctrl + N",
    "Maiusc + Spazio", "Freccia sinistra", "F1", "?". JUCE's own description is English
    ("shift + spacebar", "cursor left") whatever the language. Message thread. */
juce::String keyName (const juce::KeyPress& press);

/** The names of the key presses joined by `separator`, in their order. */
juce::String keyNames (const juce::Array<juce::KeyPress>& presses, const juce::String& separator);

/** A menu item that runs the command as PopupMenu::addCommandItem does, with the command's
    keys named by keyName: JUCE would show its English names, and "shortcut: 'R'" for a key
    that is a single character. */
juce::PopupMenu::Item commandMenuItem (juce::ApplicationCommandManager& commands, juce::CommandID command);

} // namespace vesk
