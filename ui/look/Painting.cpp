/*
 * Paints the shared button faces, focus rings and display panels, and picks text colours that stay
 * legible on them. Faces and panels are built from layers painted back to front, so the order of
 * the fills decides what stays visible. The colour functions paint nothing: buttonFaceEnds
 * predicts the two ends of an unpressed face, which can be passed to readableOn as the ends of its
 * gradient.
 */
#include "ui/look/Painting.h"

#include "ui/look/Contrast.h"
#include "ui/look/Theme.h"

namespace vesk::theme
{

namespace
{
// Shared by buttonFaceEnds and paintButtonFace. A shade changed in only one of them would make the
// predicted ends differ from the painted face.
constexpr float faceBrighter = 0.26f, faceBrighterOn = 0.2f, faceDarker = 0.3f, glossAlpha = 0.12f;
} // namespace

std::pair<juce::Colour, juce::Colour> buttonFaceEnds (juce::Colour faceColour, bool on)
{
    const auto gloss = juce::Colours::white.withAlpha (glossAlpha);
    // Only the top end carries the gloss: paintButtonFace fades it to nothing by the middle of the
    // face.
    return { faceColour.brighter (on ? faceBrighterOn : faceBrighter).overlaidWith (gloss), faceColour.darker (faceDarker) };
}

juce::Colour readableOn (juce::Colour ink, juce::Colour background, float ratio)
{
    return readableOn (ink, background, background, ratio);
}

juce::Colour readableOn (juce::Colour ink, juce::Colour top, juce::Colour bottom, float ratio)
{
    // Contrast is measured on opaque ink; the ink's own alpha is put back on the result.
    const auto opaque = ink.withAlpha (1.0f);
    const auto middle = top.interpolatedWith (bottom, 0.5f);
    // At a luminance near 0.18 black and white contrast about equally: 0.23 / 0.05 = 4.6 against
    // 1.05 / 0.23 = 4.57. Above it black has more room, below it white. The gradient's middle
    // settles one direction for both ends.
    const auto towards = relativeLuminance (middle) > 0.18f ? juce::Colours::black : juce::Colours::white;
    // Step 0 tries the ink unchanged; each further step moves it 5% of the way, so the first match
    // is the closest to the ink on this scale.
    for (int step = 0; step <= 20; ++step)
    {
        const auto candidate = opaque.interpolatedWith (towards, (float) step / 20.0f);
        if (contrastRatio (candidate, top) >= ratio && contrastRatio (candidate, bottom) >= ratio)
            return candidate.withAlpha (ink.getFloatAlpha());
    }
    // Reached when even pure black or white misses the ratio at one end, as a wide gradient or a
    // high ratio can cause; the result is then that extreme.
    return towards.withAlpha (ink.getFloatAlpha());
}

RingColours ringColoursOf (juce::Colour focus)
{
    const auto dark = juce::Colours::black;
    auto light = focus.withAlpha (1.0f);
    // Against black, 9 : 1 needs a luminance of 0.40, since 0.45 / 0.05 = 9. A neighbour between
    // the two colours has contrasts with them that multiply to at least 9, so one of them is at
    // least 3. White gives 21, so the loop always gets there.
    for (int step = 1; step <= 20 && contrastRatio (light, dark) < 9.0f; ++step)
        light = focus.withAlpha (1.0f).interpolatedWith (juce::Colours::white, (float) step / 20.0f);
    return { light, dark };
}

void paintRing (juce::Graphics& g, juce::Rectangle<float> area, float cornerRadius, juce::Colour focus)
{
    // The ring takes 4 px from each side, so 10 px leaves only 2 px of the control visible in the
    // middle.
    if (area.getWidth() < 10.0f || area.getHeight() < 10.0f)
        return;
    // Both strokes run along the same line, 2 px in: the dark one 4 px wide, the light one
    // 2 px over its middle.
    const auto colours = ringColoursOf (focus);
    const auto line = area.reduced (2.0f);
    // The stroke's centre line lies 2 px in, so its radius shrinks by 2 to keep the outer edge on
    // the control's own corner.
    const auto radius = juce::jmax (0.0f, cornerRadius - 2.0f);
    g.setColour (colours.dark);
    g.drawRoundedRectangle (line, radius, 4.0f);
    g.setColour (colours.light);
    g.drawRoundedRectangle (line, radius, 2.0f);
}

void paintFocusRing (juce::Graphics& g, const juce::Component& control, juce::Rectangle<float> area, float cornerRadius,
                     bool orPart)
{
    if (control.hasKeyboardFocus (orPart))
        paintRing (g, area, cornerRadius, colourTable.blue);
}

juce::Rectangle<float> paintButtonFace (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour faceColour,
                                        float cornerRadius, bool on, bool pressed, juce::Colour ringColour)
{
    const auto radius = juce::jmin (cornerRadius, 1.5f);
    const auto innerRadius = juce::jmax (radius - 1.0f, 0.0f);
    const auto h = juce::jmax (area.getHeight() - 2.0f, 0.0f);
    // For an area 30 px high, h is 28 and the inner height 26, covering 1 to 27 px from the top.
    // The clamps keep the sizes from going negative on tiny areas.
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
        // Painted before the face, which then covers all but the lowest 2 px and slivers at the
        // corners.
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

    // The outline is inset by half a pixel so that a 1 px stroke fills whole pixels instead of
    // blurring over two.
    g.setGradientFill (pressed ? juce::ColourGradient::vertical (juce::Colours::white.withAlpha (0.05f), y,
                                                                 juce::Colours::black.withAlpha (0.5f), y + ih)
                               : juce::ColourGradient::vertical (juce::Colours::white.withAlpha (0.34f), y,
                                                                 juce::Colours::black.withAlpha (0.35f), y + ih));
    g.drawRoundedRectangle ({ x + 0.5f, y + 0.5f, juce::jmax (w - 1.0f, 0.0f), juce::jmax (ih - 1.0f, 0.0f) }, radius, 1.0f);

    // A transparent ring colour turns the ring off. Any other has its alpha replaced by 0.55, and
    // the ring lies just inside the outline.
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

    // The frame and bezel reach up to 4 px outside r, so the caller needs that much unclipped room
    // around it.
    g.setColour (black.withAlpha (0.55f));
    g.drawRect (r.expanded (4.0f), 1.0f);

    g.setGradientFill (juce::ColourGradient::vertical (table.panelHi.brighter (0.25f), r.getY() - 3.0f,
                                                       table.panel.darker (0.25f), r.getBottom() + 3.0f));
    // Fills the middle too; the body painted next covers it, leaving a 3 px rim.
    g.fillRect (r.expanded (3.0f));

    g.setGradientFill (juce::ColourGradient::vertical (top, r.getY(), bottom, r.getBottom()));
    g.fillRect (r);

    // Each shadow fades to nothing exactly where its strip ends, 7 px down and 5 px across, so no
    // edge shows.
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
