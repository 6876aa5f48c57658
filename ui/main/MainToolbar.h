#pragma once

#include "ui/main/ToolbarLayout.h"
#include "ui/mixer/LevelMeter.h"
#include "ui/mixer/ResourceMonitor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <vector>

namespace vesk
{

/** The toolbar band at the top of the main window: its buttons and the audio input's
    meter, each in its slot of ToolbarLayout, the groups painted as raised panels once
    they hold a control, the area of the time-code display, and the resource monitor
    where the band has room for it. The main window gives the buttons their actions.
    Message thread. */
class MainToolbar
{
public:
    /** sessionFolder gives the resource monitor the folder whose disk it measures. */
    explicit MainToolbar (std::function<juce::File()> sessionFolder);
    ~MainToolbar();

    /** Texts, tool tips and looks of the controls; adds them to window in their slots. */
    void setUp (juce::Component& window);
    /** Puts another control of the band (a pane's button) in its slot. */
    void put (ToolbarLayout::Slot slot, juce::Component& control);
    /** Places the controls for a window of that size. */
    void layout (int width, int height);
    /** The band and its groups, across width. */
    void paint (juce::Graphics& g, int width) const;

    /** The control in a slot, null while the slot is empty. */
    juce::Component* controlIn (ToolbarLayout::Slot slot) const noexcept { return controls[(size_t) slot]; }
    juce::Rectangle<int> displayArea() const noexcept { return displayRect; }

    juce::TextButton loopButton { "LOOP" }, snapButton { "SNAP" }, followButton, monitorButton { "MON" }, preRollButton { "PRE" };
    juce::TextButton addTrackButton, exportButton, importButton, quitButton;
    LevelMeter inputMeter;   // the audio input's level, plain look, fed by the timer
    ResourceMonitor resourceMonitor;   // shown only where the band has room

private:
    std::array<juce::Component*, ToolbarLayout::numSlots> controls {};
    std::vector<juce::Rectangle<int>> groupRects;
    juce::Rectangle<int> displayRect, resourceMonitorRect;

    JUCE_DECLARE_NON_COPYABLE (MainToolbar)
};

} // namespace vesk
