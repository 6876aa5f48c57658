/*
 * Keeps the table of layouts, finds one by id and applies it: the scale goes to the desktop, the
 * two widths to shared variables and the id to the settings. The track height is not used here.
 */
#include "ui/main/LayoutPresets.h"

#include "base/Settings.h"
#include "ui/mixer/MixerStripWidth.h"
#include "ui/timeline/HeaderWidth.h"

namespace vesk
{

const std::array<LayoutPreset, 3> layoutPresets { {
    { "compact", "Compatto", 232, 96, 60, 0.85 },
    { "standard", "Standard", 264, 108, 96, 1.0 },
    { "large", "Ampio", 320, 136, 150, 1.15 },
} };

int layoutPresetIndex (const juce::String& id)
{
    for (int i = 0; i < (int) layoutPresets.size(); ++i)
        if (id == layoutPresets[(size_t) i].id)
            return i;
    return -1;
}

void applyLayoutPreset (const LayoutPreset& p, juce::Component& mainWindow)
{
    auto& desktop = juce::Desktop::getInstance();
    const double current = desktop.getGlobalScaleFactor();
    double scale = p.scale;
    if (const auto* display = desktop.getDisplays().getPrimaryDisplay())
    {
        // userArea is in scaled units, so multiplying by the current scale undoes it. At scale 1.0
        // an area of 1400 x 560 allows 560 / 700 = 0.8, which replaces a wanted 1.15.
        const auto area = display->userArea;
        scale = juce::jmin (scale, area.getHeight() * current / 700.0, area.getWidth() * current / 1400.0);
    }
    scale = juce::jmax (scale, 0.7);

    if (std::abs (scale - current) > 0.001)
    {
        desktop.setGlobalScaleFactor ((float) scale);
        // At a new scale of 1.15, a window 1200 wide at 1.0 becomes 1043.
        if (auto* top = mainWindow.getTopLevelComponent(); top != &mainWindow && top->getWidth() > 0 && top->getHeight() > 0)
            top->setSize (juce::roundToInt (top->getWidth() * current / scale),
                          juce::roundToInt (top->getHeight() * current / scale));
    }

    trackHeaderWidth = p.trackHeaderWidth;
    mixerStripWidth = p.mixerStripWidth;
    settings::write (settings::layout, juce::String (p.id));
}

} // namespace vesk
