#include "ui/main/TransportStrip.h"
#include "ui/look/Theme.h"

namespace vesk
{

void TransportStrip::paint (juce::Graphics& g)
{
    if (onPaint != nullptr)
        onPaint (g);
}

void TransportStrip::resized()
{
    if (onResized != nullptr)
        onResized();
}

void TransportStrip::mouseDown (const juce::MouseEvent& event)
{
    if (event.mods.isRightButtonDown() && onRightClick != nullptr)
        onRightClick();
}

//==============================================================================
PanelResizer::PanelResizer()
{
    setMouseCursor (juce::MouseCursor::UpDownResizeCursor);
}

void PanelResizer::paint (juce::Graphics& g)
{
    g.fillAll (theme::colourTable.bg);
    const auto grip = juce::Rectangle<float> (48.0f, 3.0f).withCentre (getLocalBounds().toFloat().getCentre());
    g.setColour (hover ? theme::colourTable.blue : theme::colourTable.border);
    g.fillRoundedRectangle (grip, 1.5f);
}

void PanelResizer::mouseEnter (const juce::MouseEvent&)
{
    hover = true;
    repaint();
}

void PanelResizer::mouseExit (const juce::MouseEvent&)
{
    hover = false;
    repaint();
}

void PanelResizer::mouseDown (const juce::MouseEvent&)
{
    if (onDragStart != nullptr)
        onDragStart();
}

void PanelResizer::mouseDrag (const juce::MouseEvent& event)
{
    if (onDrag != nullptr)
        onDrag (event.getDistanceFromDragStartY());
}

} // namespace vesk
