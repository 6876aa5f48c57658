#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace vesk
{

/** The keyboard shortcut editor: JUCE's key-mapping editor over the commands' keys and a
    "Ripristina le predefinite" button that puts every default key back without asking.
    Changes act on the command manager at once; the keys that differ from the defaults are
    stored under "keymap" when the panel is deleted (its window closed). 720 x 560.
    Message thread. */
std::unique_ptr<juce::Component> createKeyEditorPanel (juce::ApplicationCommandManager& commands);

} // namespace vesk
