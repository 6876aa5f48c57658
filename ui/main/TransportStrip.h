#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace vesk
{

/** The bar that holds the transport controls. It draws and lays out nothing itself: the
    main window does both through the callbacks. Message thread. */
class TransportStrip : public juce::Component
{
public:
    TransportStrip() = default;

    std::function<void (juce::Graphics&)> onPaint;
    std::function<void()> onResized;
    std::function<void()> onRightClick;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent& event) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TransportStrip)
};

/** The splitter between the timeline and the mixer: reports where a vertical drag went
    and draws a grip that lights up while the mouse is over it. Message thread. */
class PanelResizer : public juce::Component
{
public:
    PanelResizer();

    std::function<void()> onDragStart;
    std::function<void (int)> onDrag;   // vertical distance from the drag start, downwards positive
    bool hover = false;

    void paint (juce::Graphics& g) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent& event) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PanelResizer)
};

} // namespace vesk
