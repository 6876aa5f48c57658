#pragma once

#include "ui/look/Window.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace vesk
{

/** The window of one track's EQ and compressor editor, owned by the mixer. Its close
    button only calls onClose: the owner deletes the window later, never inside the
    window's own callback. Message thread only. */
class EqWindow : public theme::Window
{
public:
    EqWindow (const juce::String& title, juce::Colour background);

    void closeButtonPressed() override;

    std::function<void()> onClose;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EqWindow)
};

} // namespace vesk
