/*
 * Paints a transport button in one pass: the toggle state picks the face colour, paintButtonFace
 * lays the face and returns its inner area, and the icon is sized and centred in that area. The
 * kind and the base colour are fixed at construction.
 */
#include "ui/look/IconButton.h"

#include "ui/look/Painting.h"
#include "ui/look/Theme.h"

namespace vesk::theme
{

IconButton::IconButton (int kindToShow, juce::Colour colour)
    : juce::Button ({}), kind (kindToShow), baseColour (colour)
{
}

void IconButton::paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    const bool on = getToggleState();
    auto face = on ? baseColour.darker (0.45f) : colourTable.panelHi;
    if (shouldDrawButtonAsHighlighted && ! shouldDrawButtonAsDown)
        face = face.brighter (0.1f);

    // A pressed face comes back 1 px lower, so an icon built from the returned area sinks with it.
    const auto inner = paintButtonFace (g, getLocalBounds().toFloat(), face, 1.5f, on, shouldDrawButtonAsDown, baseColour);

    // The icon is laid out on a square of side s: a button 30 px high has an inner height of 26,
    // so s is about 9.9.
    const auto s = 0.38f * inner.getHeight();
    const auto ox = inner.getCentreX() - s / 2.0f;
    const auto oy = inner.getCentreY() - s / 2.0f;

    juce::Colour colour;
    switch (kind)
    {
        case record: colour = on ? juce::Colours::white : colourTable.accent; break;
        case play:
        case pause:  colour = on ? baseColour.brighter (0.5f) : colourTable.text; break;
        default:     colour = colourTable.text; break;
    }

    juce::Path icon;
    switch (kind)
    {
        case returnToStart:
            icon.addRectangle (ox - 1.0f, oy, 0.18f * s, s);
            icon.addTriangle (ox + s, oy, ox + s, oy + s, ox + 0.28f * s, oy + 0.5f * s);
            break;
        case play:
            // Shifted right by a tenth of s, since a triangle's weight lies towards its flat side.
            icon.addTriangle (ox + 0.1f * s, oy, ox + 0.1f * s, oy + s, ox + 1.1f * s, oy + 0.5f * s);
            break;
        case pause:
            icon.addRectangle (ox + 0.08f * s, oy, 0.3f * s, s);
            icon.addRectangle (ox + 0.62f * s, oy, 0.3f * s, s);
            break;
        case stop:
            icon.addRoundedRectangle (ox, oy, s, s, 1.5f);
            break;
        case record:
            // The circle is 1.1 s wide, so it starts 0.05 s early on both axes to stay centred on
            // the square.
            icon.addEllipse (ox - 0.05f * s, oy - 0.05f * s, 1.1f * s, 1.1f * s);
            break;
        default:
            break;
    }

    g.setColour (colour.withAlpha (isEnabled() ? 1.0f : 0.4f));
    g.fillPath (icon);
}

} // namespace vesk::theme
