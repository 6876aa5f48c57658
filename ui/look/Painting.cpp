#include "ui/look/Painting.h"

#include "ui/look/Contrast.h"
#include "ui/look/Theme.h"

namespace vesk::theme
{

namespace
{
constexpr float faceBrighter = 0.26f, faceBrighterOn = 0.2f, faceDarker = 0.3f, glossAlpha = 0.12f;
} // namespace

std::pair<juce::Colour, juce::Colour> buttonFaceEnds (juce::Colour faceColour, bool on)
{
    const auto gloss = juce::Colours::white.withAlpha (glossAlpha);
    return { faceColour.brighter (on ? faceBrighterOn : faceBrighter).overlaidWith (gloss), faceColour.darker (faceDarker) };
}

juce::Colour readableOn (juce::Colour ink, juce::Colour background, float ratio)
{
    return readableOn (ink, background, background, ratio);
}

juce::Colour readableOn (juce::Colour ink, juce::Colour top, juce::Colour bottom, float ratio)
{
    const auto opaque = ink.withAlpha (1.0f);
    const auto middle = top.interpolatedWith (bottom, 0.5f);
    const auto towards = relativeLuminance (middle) > 0.18f ? juce::Colours::black : juce::Colours::white;
    for (int step = 0; step <= 20; ++step)
    {
        const auto candidate = opaque.interpolatedWith (towards, (float) step / 20.0f);
        if (contrastRatio (candidate, top) >= ratio && contrastRatio (candidate, bottom) >= ratio)
            return candidate.withAlpha (ink.getFloatAlpha());
    }
    return towards.withAlpha (ink.getFloatAlpha());
}

RingSurround surroundOf (const juce::Component& control)
{
    // The fader panel runs from stripFixedA to stripFixedB, its top shaded by up to 30 % black.
    const auto& c = colourTable;
    if (control.getProperties().getWithDefault ("onLight", false))
        return { c.stripFixedA, c.stripFixedA.interpolatedWith (juce::Colours::black, 0.3f), c.stripFixedA, c.stripFixedB };
    return { c.bg, c.bg, c.bg, c.bg };
}

void paintRing (juce::Graphics& g, juce::Rectangle<float> area, float cornerRadius, const RingSurround& around)
{
    if (area.getWidth() < 6.0f || area.getHeight() < 6.0f)
        return;
    // A colour moved to stand out goes a little beyond 3 : 1, so that its pixels hold it.
    constexpr float least = 3.0f, moved = 3.2f;
    const auto standsOut = [] (juce::Colour c, juce::Colour top, juce::Colour bottom) {
        return contrastRatio (c, top) >= least && contrastRatio (c, bottom) >= least;
    };
    auto ring = colourTable.blue;
    if (! standsOut (ring, around.outsideTop, around.outsideBottom))
        ring = readableOn (ring, around.outsideTop, around.outsideBottom, moved);

    // The face meets the line and, a pixel further, the ring: one of them stands out from it.
    auto line = colourTable.bgDeep;
    for (const auto face : { around.insideTop, around.insideBottom })
        if (! standsOut (ring, face, face) && ! standsOut (line, face, face))
            line = readableOn (colourTable.bgDeep, around.insideTop, around.insideBottom, moved);

    g.setColour (line);
    g.drawRoundedRectangle (area.reduced (2.5f), juce::jmax (0.0f, cornerRadius - 2.0f), 1.0f);
    g.setColour (ring);
    g.drawRoundedRectangle (area.reduced (1.0f), cornerRadius, 2.0f);
}

void paintFocusRing (juce::Graphics& g, const juce::Component& control, juce::Rectangle<float> area, float cornerRadius,
                     const RingSurround& around, bool orPart)
{
    if (control.hasKeyboardFocus (orPart))
        paintRing (g, area, cornerRadius, around);
}

juce::Rectangle<float> paintButtonFace (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour faceColour,
                                        float cornerRadius, bool on, bool pressed, juce::Colour ringColour)
{
    const auto radius = juce::jmin (cornerRadius, 1.5f);
    const auto innerRadius = juce::jmax (radius - 1.0f, 0.0f);
    const auto h = juce::jmax (area.getHeight() - 2.0f, 0.0f);
    auto inner = juce::Rectangle<float> (area.getX() + 1.0f, area.getY() + 1.0f,
                                         juce::jmax (area.getWidth() - 2.0f, 0.0f), h - juce::jmin (h, 2.0f));

    juce::Colour top, bottom;
    if (pressed)
    {
        inner = inner.translated (0.0f, 1.0f);
        top = faceColour.darker (0.3f);
        bottom = faceColour.brighter (0.04f);
    }
    else
    {
        g.setColour (juce::Colours::black.withAlpha (0.55f));
        g.fillRoundedRectangle (inner.translated (0.0f, 2.0f), radius);
        top = faceColour.brighter (on ? faceBrighterOn : faceBrighter);
        bottom = faceColour.darker (faceDarker);
    }

    const auto x = inner.getX(), y = inner.getY(), w = inner.getWidth(), ih = inner.getHeight();
    g.setGradientFill (juce::ColourGradient::vertical (top, y, bottom, y + ih));
    g.fillRoundedRectangle (inner, radius);

    if (! pressed)
    {
        g.setGradientFill (juce::ColourGradient::vertical (juce::Colours::white.withAlpha (glossAlpha), y,
                                                           juce::Colours::white.withAlpha (0.0f), y + ih / 2.0f));
        g.fillRoundedRectangle ({ x + 1.0f, y + 1.0f, juce::jmax (w - 2.0f, 0.0f), juce::jmax (ih / 2.0f, 0.0f) }, innerRadius);
    }

    g.setGradientFill (pressed ? juce::ColourGradient::vertical (juce::Colours::white.withAlpha (0.05f), y,
                                                                 juce::Colours::black.withAlpha (0.5f), y + ih)
                               : juce::ColourGradient::vertical (juce::Colours::white.withAlpha (0.34f), y,
                                                                 juce::Colours::black.withAlpha (0.35f), y + ih));
    g.drawRoundedRectangle ({ x + 0.5f, y + 0.5f, juce::jmax (w - 1.0f, 0.0f), juce::jmax (ih - 1.0f, 0.0f) }, radius, 1.0f);

    if (on && ! ringColour.isTransparent())
    {
        g.setColour (ringColour.withAlpha (0.55f));
        g.drawRoundedRectangle ({ x + 1.5f, y + 1.5f, juce::jmax (w - 3.0f, 0.0f), juce::jmax (ih - 3.0f, 0.0f) },
                                innerRadius, 1.0f);
    }

    return inner;
}

} // namespace vesk::theme

namespace vesk
{

void drawSmallBoldText (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area,
                        juce::Justification justification, juce::Colour colour)
{
    g.setColour (colour);
    g.setFont (juce::Font (10.0f, juce::Font::bold));
    g.drawText (text.toUpperCase(), area, justification, true);
}

void drawRaisedPanel (juce::Graphics& g, juce::Rectangle<float> r, juce::Colour top, juce::Colour bottom)
{
    const auto& table = theme::colourTable;
    const auto black = juce::Colours::black;

    g.setColour (black.withAlpha (0.55f));
    g.drawRect (r.expanded (4.0f), 1.0f);

    g.setGradientFill (juce::ColourGradient::vertical (table.panelHi.brighter (0.25f), r.getY() - 3.0f,
                                                       table.panel.darker (0.25f), r.getBottom() + 3.0f));
    g.fillRect (r.expanded (3.0f));

    g.setGradientFill (juce::ColourGradient::vertical (top, r.getY(), bottom, r.getBottom()));
    g.fillRect (r);

    g.setGradientFill (juce::ColourGradient::vertical (black.withAlpha (0.6f), r.getY(), black.withAlpha (0.0f), r.getY() + 7.0f));
    g.fillRect (r.withHeight (7.0f));
    g.setGradientFill (juce::ColourGradient::horizontal (black.withAlpha (0.35f), r.getX(), black.withAlpha (0.0f), r.getX() + 5.0f));
    g.fillRect (r.withWidth (5.0f));

    g.setColour (juce::Colours::white.withAlpha (0.08f));
    g.drawHorizontalLine ((int) (r.getY() + r.getHeight()) - 1, r.getX(), r.getRight());

    g.setColour (black.withAlpha (0.8f));
    g.drawRect (r, 1.0f);
}

} // namespace vesk
