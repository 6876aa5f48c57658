#pragma once

#include "ui/look/Window.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace vesk
{

class InfoLinePanel;
class Project;

/** The window of the clip info line: "Info clip (Info Line)", minimise and close buttons,
    always on top, resizable between 640 x 150 and 1800 x 260 without a corner resizer,
    opened centred on the screen at 860 x 170 around its own InfoLinePanel. Its close
    button only calls onClose. Message thread. */
class InfoLineWindow : public theme::Window
{
public:
    explicit InfoLineWindow (Project& project);
    ~InfoLineWindow() override;

    std::function<void()> onClose;

    InfoLinePanel& getPanel() const noexcept { return *panel; }

    void closeButtonPressed() override;

private:
    InfoLinePanel* panel;   // the content, owned by the window

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InfoLineWindow)
};

} // namespace vesk
