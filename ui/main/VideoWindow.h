#pragma once

#include "ui/look/Window.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace vesk
{

/** The window the video viewer is detached into: always on top, resizable, on the
    desktop from the start. Its close button only calls onClose (the opener docks the
    viewer at once); Escape leaves full screen. Message thread. */
class VideoWindow : public theme::Window
{
public:
    explicit VideoWindow (std::function<void()> closeCallback);

    std::function<void()> onClose;

    void closeButtonPressed() override;

    /** Escape while full screen switches full screen off; every other key is left to
        the key mappings. */
    bool keyPressed (const juce::KeyPress& key) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VideoWindow)
};

} // namespace vesk
