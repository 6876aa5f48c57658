#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vesk
{

/** Lets Escape and Return go by in silence when every command they are mapped to is
    inactive: both keys are pressed often with nothing to do (no Time Warp edit pending),
    where the key mappings would sound the alert. Put it on a component after the key
    mappings, so that it hears the key first. Message thread. */
class QuietKeys : public juce::KeyListener
{
public:
    explicit QuietKeys (juce::ApplicationCommandManager& commands) : commands (commands) {}

    /** True (the key is used up) for Escape or Return when some command is mapped to it
        and none of those is active; false otherwise, so the key mappings run it. */
    bool keyPressed (const juce::KeyPress& key, juce::Component* originator) override;

private:
    juce::ApplicationCommandManager& commands;

    JUCE_DECLARE_NON_COPYABLE (QuietKeys)
};

} // namespace vesk
