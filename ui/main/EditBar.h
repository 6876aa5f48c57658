#pragma once

#include "ui/timeline/Tool.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

namespace vesk
{

/** A button of one edit tool: an icon, a radio group shared by all tools, no focus. */
class ToolButton : public juce::Button
{
public:
    static constexpr int radioGroup = 4711;

    explicit ToolButton (Tool toolToShow);

    const Tool tool;

    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

    /** The icon of a tool inside square, in colour. */
    static void paintIcon (juce::Graphics& g, Tool tool, juce::Rectangle<float> square, juce::Colour colour);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ToolButton)
};

/** The strip between the toolbar and the timeline: the tool buttons, buttons of the most
    used clip commands and the edit mode, and, when there is room, the zoom and track-height
    sliders and ADATTA. It edits nothing itself: tools, sliders and ADATTA reach the owner
    through the callbacks, the command buttons invoke their commands asynchronously through
    the command manager. Message thread only. */
class EditBar : public juce::Component
{
public:
    explicit EditBar (juce::ApplicationCommandManager& commands);
    ~EditBar() override;

    std::function<void (Tool)> onToolSelected;
    std::function<void (int)> onTrackHeight;
    std::function<void()> onFitHeights;
    std::function<void (double samplesPerPixel)> onZoom;

    static constexpr double zoomMostOut = 100000.0;
    static constexpr double zoomMostIn = 0.05;

    /** Lights the tool's button alone, without notification. */
    void setActiveTool (Tool tool);
    void setEditModeText (const juce::String& text);
    void showTrackHeight (int px);
    /** Moves the zoom slider to a zoom (limited to 0.05..100000) without calling onZoom. */
    void showZoom (double samplesPerPixel);

    /** The samples per pixel of a zoom slider position (0 the widest, 1 the closest). */
    static double zoomForSlider (double position);

    struct CommandButton
    {
        std::unique_ptr<juce::TextButton> button;
        int width = 0;
        int commandId = 0;
    };

    juce::ApplicationCommandManager& commandManager;
    std::vector<std::unique_ptr<ToolButton>> toolButtons;   // in display order
    std::vector<CommandButton> commandButtons;              // in display order, the edit mode last
    juce::Slider heightSlider, zoomSlider;
    juce::TextButton fitButton;
    juce::TextButton* editModeButton = nullptr;
    int separatorX = 0, heightLabelX = 0, zoomLabelX = 0;

    void paint (juce::Graphics& g) override;
    void resized() override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EditBar)
};

} // namespace vesk
