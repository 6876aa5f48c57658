#pragma once

#include "model/InsertChain.h"
#include "ui/look/Window.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>

namespace vesk
{

/** The floating window of one loaded insert: its processor's editor (the built-in editor
    for a built-in effect, the plug-in's own, or JUCE's generic editor when it has none).
    The window keeps the slot, and so the processor, alive while it is open. The insert
    windows own it and alone delete it; the close button only tells them. Message
    thread. */
class PluginWindow : public theme::Window
{
public:
    /** Smallest and largest size of a window around the generic editor. */
    static constexpr int genericMinWidth = 360, genericMinHeight = 160;
    static constexpr int genericMaxWidth = 700, genericMaxHeight = 1000;

    /** Opens the window on the desktop over the main window, clear of its menu bar and
        inside the work area, showing the slot's editor. The slot must be ready.
        setBypass (may be empty) is asked for the flag a click on a built-in editor's BYPASS
        wants; the editor never writes the slot's flag itself. */
    PluginWindow (std::shared_ptr<InsertSlot> slot, const juce::String& title,
                  std::function<void (PluginWindow*)> onClose, std::function<void (bool)> setBypass);
    ~PluginWindow() override;

    /** Calls onClose with this window, nothing else. */
    void closeButtonPressed() override;

    const std::shared_ptr<InsertSlot> slot;
    std::function<void (PluginWindow*)> onClose;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginWindow)
};

} // namespace vesk
