/*
 * Draws one insert position from the state of its slot and builds the matching tooltip. Painting
 * reads the slot afresh each time but does not watch it, so a state change shows only after a
 * repaint. Presses are handed on through onClick without being interpreted.
 */
#include "ui/mixer/InsertButton.h"

#include "ui/look/Theme.h"

namespace vesk
{

void InsertButton::paint (juce::Graphics& g)
{
    const auto& colours = theme::colourTable;
    const auto bounds = getLocalBounds().toFloat();
    const juce::Rectangle<float> box (bounds.getX() + 1.0f, bounds.getY() + 0.5f,
                                      juce::jmax (0.0f, bounds.getWidth() - 2.0f), juce::jmax (0.0f, bounds.getHeight() - 1.0f));

    if (slot == nullptr)
    {
        g.setColour (colours.bgDeep);
        g.fillRect (box);
        g.setColour (juce::Colours::black.withAlpha (0.6f));
        g.fillRect (box.withHeight (1.0f));
        g.setColour (juce::Colours::white.withAlpha (0.06f));
        g.fillRect (box.withTop (box.getBottom() - 1.0f));
        g.setColour (colours.dim.withAlpha (0.6f));
        g.setFont (juce::Font (12.0f));
        g.drawText ("+", box, juce::Justification::centred, false);
        return;
    }

    const bool failed = slot->error.isNotEmpty();
    const bool bypassed = slot->bypass.load();
    const bool ready = slot->ready.load();

    const auto base = bypassed ? juce::Colour (0xff6b2b2bu) : colours.panelHi;
    g.setGradientFill (juce::ColourGradient::vertical (base.brighter (0.12f), box.getY(), base, box.getBottom()));
    g.fillRect (box);
    g.setColour (failed ? colours.accent.withAlpha (0.7f) : colours.border);
    g.drawRect (box, 1.0f);

    // The first match wins: failed, then loading, then bypassed, then running. A slot bypassed
    // while still loading therefore has a yellow lamp on the dark red face, because the face looks
    // at bypass alone.
    const auto lamp = failed ? colours.accent : ! ready ? colours.yellow : bypassed ? colours.dim : colours.green;
    g.setColour (lamp);
    g.fillEllipse (bounds.getX() + 6.0f, bounds.getCentreY() - 3.0f, 6.0f, 6.0f);

    g.setColour (failed ? colours.dim : bypassed ? colours.text.withAlpha (0.6f) : colours.text);
    g.setFont (juce::Font (10.5f, juce::Font::bold));
    g.drawText (slot->name, juce::Rectangle<float> (bounds.getX() + 18.0f, bounds.getY(), juce::jmax (0.0f, bounds.getWidth() - 22.0f), bounds.getHeight()),
                juce::Justification::centredLeft, true);
}

void InsertButton::mouseDown (const juce::MouseEvent& e)
{
    if (onClick)
        onClick (e);
}

juce::String insertTooltip (const InsertSlot* slot, double sessionRate)
{
    if (slot == nullptr)
        return TRANS ("Clic per aggiungere un effetto o un plug-in VST3");
    // An error text replaces the whole tooltip, including the click hints.
    if (slot->error.isNotEmpty())
        return slot->error;

    auto text = slot->name;
    if (slot->description.manufacturerName.isNotEmpty())
        text << " (" << slot->description.manufacturerName << ")";

    // The processor is touched only once ready is set and the pointer is non-null; otherwise the
    // latency counts as 0 and its line is left out.
    const int latency = slot->ready.load() && slot->processor != nullptr ? slot->processor->getLatencySamples() : 0;
    if (latency >= 1)
    {
        // 480 samples at 48000 Hz give 10.0 ms. The floor of 1 avoids dividing by a zero rate.
        const double ms = latency * 1000.0 / juce::jmax (1.0, sessionRate);
        text << TRANS ("\nLatenza: ") << latency << TRANS (" campioni (") << juce::String (ms, 1) << TRANS (" ms), compensata");
    }
    return text + TRANS ("\nClic: apre l'editor.  Clic destro: bypass, sposta, rimuovi");
}

} // namespace vesk
