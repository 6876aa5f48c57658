/*
 * Collects plug-in editor windows by walking the desktop's top-level components and keeping those
 * that cast to PluginWindow. The pointers own nothing and hold only while the windows exist.
 */
#pragma once

#include "ui/fx/PluginWindow.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace vesk::test
{

/** The plug-in editor windows on the desktop. */
inline std::vector<PluginWindow*> openPluginWindows()
{
    std::vector<PluginWindow*> found;
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* window = dynamic_cast<PluginWindow*> (desktop.getComponent (i)))
            found.push_back (window);
    return found;
}

} // namespace vesk::test
