#pragma once

#include "ui/main/MainComponent.h"

#include <gtest/gtest.h>

namespace vesk::test
{

/** The command's information as the main component gives it now. */
inline juce::ApplicationCommandInfo infoOf (MainComponent& main, int id)
{
    juce::ApplicationCommandInfo info (id);
    static_cast<juce::ApplicationCommandTarget&> (main).getCommandInfo (id, info);
    return info;
}

inline bool isActive (MainComponent& main, int id) { return (infoOf (main, id).flags & juce::ApplicationCommandInfo::isDisabled) == 0; }
inline bool isTicked (MainComponent& main, int id) { return (infoOf (main, id).flags & juce::ApplicationCommandInfo::isTicked) != 0; }

/** Sends a key press to the focused component of the main window, as the window's peer does. */
inline void press (MainComponent& main, const juce::KeyPress& key)
{
    main.grabKeyboardFocus();
    ASSERT_NE (main.getPeer(), nullptr);
    main.getPeer()->handleKeyPress (key);
}

} // namespace vesk::test
