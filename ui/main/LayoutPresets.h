#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

namespace vesk
{

/** One of the main window's three layouts: its id in the settings, its menu label
    (Italian), the track header and mixer strip widths, the track height it gives every
    track and the interface scale. */
struct LayoutPreset
{
    const char* id;
    const char* label;
    int trackHeaderWidth;
    int mixerStripWidth;
    int trackHeight;
    double scale;
};

/** Compact, standard, large. */
extern const std::array<LayoutPreset, 3> layoutPresets;

/** The preset whose id is exactly id, or -1. */
int layoutPresetIndex (const juce::String& id);

/** Applies the preset's interface scale (limited so that 1400 x 700 fit the primary
    display, at least 0.7; the top-level window around mainWindow keeps its size on
    screen) and its header and strip widths, and stores its id in the settings.
    Message thread. */
void applyLayoutPreset (const LayoutPreset& preset, juce::Component& mainWindow);

} // namespace vesk
