// The faders and knobs of QuilloryLookAndFeel.

#include "ui/look/QuilloryLookAndFeel.h"

#include "ui/look/Painting.h"
#include "ui/look/SliderScales.h"
#include "ui/look/Theme.h"

#include <cmath>

namespace vesk::theme
{
namespace
{
const juce::Colour black = juce::Colours::black;
const juce::Colour white = juce::Colours::white;

// A property that was never set counts as false, so plain sliders need none of them.
bool property (const juce::Component& c, const char* name)
{
    return c.getProperties().getWithDefault (name, false);
}

// The drop shadows under a fader cap or a knob, the darkest (n = 1) drawn last.
template <typename Shape>
void fillShadows (juce::Graphics& g, float alphaStep, Shape&& shapeFor)
{
    // The largest and faintest shape comes first. With a step of 0.1 the alphas are 0.1, 0.2 and
    // 0.3 for n = 3, 2 and 1, and as the shapes overlap the shadow darkens towards the middle.
    // shapeFor has to fill with the colour already set and grow with n.
    for (int n = 3; n >= 1; --n)
    {
        g.setColour (black.withAlpha ((float) (4 - n) * alphaStep));
        shapeFor ((float) n);
    }
}

// Angles run clockwise from the top, as JUCE's rotary angles do: 0 gives the point straight above
// the centre, a quarter turn (pi / 2) the one to its right.
juce::Point<float> onCircle (float cx, float cy, float radius, float angle)
{
    return { cx + radius * std::sin (angle), cy - radius * std::cos (angle) };
}

void fillCircle (juce::Graphics& g, float cx, float cy, float radius)
{
    g.fillEllipse (cx - radius, cy - radius, 2.0f * radius, 2.0f * radius);
}

// Both halves of a scale line, left and right of the slot.
void drawScaleLines (juce::Graphics& g, int row, float cx, float inner, float outer)
{
    // Takes distances from the centre, so inner must be the smaller one. The gap between the
    // halves is 2 * inner wide.
    g.drawHorizontalLine (row, cx - outer, cx - inner);
    g.drawHorizontalLine (row, cx + inner, cx + outer);
}
} // namespace

int QuilloryLookAndFeel::getSliderThumbRadius (juce::Slider& slider)
{
    // JUCE shortens the fader's travel by this radius at both ends. The light cap reaches 22 px
    // above and below its position, so 25 keeps it inside the component at either end; a taller
    // cap needs a larger value here.
    if (slider.getSliderStyle() == juce::Slider::LinearVertical && property (slider, "onLight"))
        return 25;
    return LookAndFeel_V4::getSliderThumbRadius (slider);
}

void QuilloryLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                            float minSliderPos, float maxSliderPos,
                                            juce::Slider::SliderStyle style, juce::Slider& slider)
{
    // Only LinearVertical is a fader. Bars, horizontal sliders and sliders with two or three
    // values keep JUCE's drawing, yet still get the ring below.
    if (style != juce::Slider::LinearVertical)
        LookAndFeel_V4::drawLinearSlider (g, x, y, width, height, sliderPos, minSliderPos, maxSliderPos, style, slider);
    else if (property (slider, "onLight"))
        drawLightFader (g, x, y, width, height, sliderPos, slider);
    else
        drawDarkFader (g, x, y, width, height, sliderPos, slider);
    paintFocusRing (g, slider, slider.getLocalBounds().toFloat(), 3.0f, true);
}

void QuilloryLookAndFeel::drawDarkFader (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                         juce::Slider& slider)
{
    const auto& table = colourTable;
    const auto fy = (float) y, fh = (float) height;
    const auto cx = (float) x + (float) width / 2.0f;
    // Asks the slider for the proportion, so the marks follow any skew it has and line up with the
    // cap. Proportion 1 is the top row and 0 the bottom: with y = 10 and height = 200, a
    // proportion of 0.75 gives row 60.
    const auto rowOf = [&] (double db) { return fy + (1.0f - (float) slider.valueToProportionOfLength (db)) * fh; };

    // Slot.
    const juce::Rectangle<float> slot (cx - 3.5f, fy - 2.0f, 7.0f, fh + 4.0f);
    // The light rim is drawn first, shifted right and down; the slot then covers most of it and
    // leaves a thin edge.
    g.setColour (white.withAlpha (0.08f));
    g.drawRoundedRectangle (slot.translated (0.5f, 1.0f), 2.0f, 1.0f);
    g.setColour (black.withAlpha (0.85f));
    g.fillRoundedRectangle (slot, 2.0f);
    // The shade runs over the top 10 px only, from fy - 2 to fy + 8; below that the gradient holds
    // its end colour.
    g.setGradientFill (juce::ColourGradient::vertical (black, fy - 2.0f, table.bgDeep.brighter (0.15f), fy + 8.0f));
    g.fillRoundedRectangle ({ slot.getX() + 1.0f, slot.getY() + 1.0f, 5.0f, juce::jmax (slot.getHeight() - 2.0f, 0.0f) }, 1.5f);

    // Level.
    g.setColour (table.blue.withAlpha (0.55f));
    // sliderPos is the row of the cap's centre, so the bar fills from there down to the bottom of
    // the travel and has no height at the minimum.
    g.fillRoundedRectangle ({ cx - 1.5f, sliderPos, 3.0f, fy + fh - sliderPos }, 1.5f);

    // Scale.
    g.setColour (table.dim.withAlpha (0.45f));
    // The lines start 5.5 px from the centre, 2 px clear of the slot's edge at 3.5.
    for (const auto& mark : darkFaderMinorMarks (rowOf))
        drawScaleLines (g, (int) mark.row, cx, 5.5f, 8.0f);

    g.setFont (juce::Font (9.0f, juce::Font::bold));
    for (const auto& mark : darkFaderLabelledMarks (rowOf))
    {
        // The 0 dB mark takes the brighter text colour to stand out as the reference.
        const auto colour = mark.db == 0.0 ? table.text : table.dim;
        g.setColour (colour.withAlpha (mark.db == 0.0 ? 0.95f : 0.85f));
        drawScaleLines (g, (int) mark.row, cx, 5.5f, 12.0f);
        g.setColour (colour);
        // The labels start 13 px right of the centre, just past the scale lines that end at 12.
        // The box is 12 px high and begins 6 px above the row, which centres the text on its line.
        g.drawText (mark.label, juce::Rectangle<float> ((float) ((int) cx + 13), mark.row - 6.0f, 24.0f, 12.0f),
                    juce::Justification::centredLeft, true);
    }

    // Cap.
    const auto capX = cx - 16.0f, capY = sliderPos - 10.0f;
    const juce::Rectangle<float> cap (capX, capY, 32.0f, 20.0f);
    // For n = 3 the shadow is 36.8 px wide and starts 2.4 px left of the cap, so it spreads evenly
    // sideways; it starts 2.8 px lower and ends 7.6 px below the cap.
    fillShadows (g, 0.1f, [&] (float n) {
        g.fillRoundedRectangle ({ capX - 0.8f * n, capY + 0.6f * n + 1.0f, 32.0f + 1.6f * n, 20.0f + 1.6f * n }, 3.0f);
    });
    g.setGradientFill (juce::ColourGradient::vertical (table.sliderFaceA, capY, table.sliderFaceB, capY + 20.0f));
    g.fillRoundedRectangle (cap, 2.0f);
    g.setColour (white.withAlpha (0.7f));
    g.drawHorizontalLine ((int) capY + 1, capX + 2.0f, capX + 30.0f);
    g.setColour (black.withAlpha (0.7f));
    g.drawRoundedRectangle (cap, 2.0f, 1.0f);
    g.setColour (black.withAlpha (0.22f));
    g.drawHorizontalLine ((int) (capY + 5.5f), capX + 4.0f, capX + 28.0f);
    g.drawHorizontalLine ((int) (capY + 14.5f), capX + 4.0f, capX + 28.0f);
    g.setColour (table.controlDark);
    // The bar covers capY + 9 to capY + 11, so its middle is exactly sliderPos: this is the line
    // to read against the scale. A change to the cap's height has to keep that.
    g.fillRect (capX + 3.0f, capY + 9.0f, 26.0f, 2.0f);
}

void QuilloryLookAndFeel::drawLightFader (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                          juce::Slider& slider)
{
    const auto& table = colourTable;
    const auto fy = (float) y, fh = (float) height;
    // The slot stays at most 15 px from the left edge, so extra width goes to the scale on its
    // right. A slider narrower than 30 px has it in the middle instead.
    const auto tx = (float) x + juce::jmin ((float) width / 2.0f, 15.0f);
    const auto rowOf = [&] (double db) { return fy + (1.0f - (float) slider.valueToProportionOfLength (db)) * fh; };

    // Slot.
    g.setColour (black.withAlpha (0.9f));
    g.fillRoundedRectangle (tx - 2.5f, fy - 4.0f, 5.0f, fh + 8.0f, 2.5f);
    g.setColour (white.withAlpha (0.35f));
    g.drawVerticalLine ((int) (tx + 2.5f), fy - 2.0f, fy + fh + 2.0f);

    // Scale.
    const auto drawTick = [&] (float row) { g.fillRect (tx + 11.0f, row - 0.6f, 4.0f, 1.2f); };
    g.setColour (table.controlDark.withAlpha (0.9f));
    g.setFont (juce::Font (10.0f, juce::Font::plain));
    // The ticks begin 11 px from the slot's centre, exactly where the cap's right edge is, so the
    // cap never hides them.
    for (const auto& mark : lightFaderMarks (rowOf))
    {
        drawTick (mark.row);
        g.drawText (mark.label, juce::Rectangle<float> (tx + 18.0f, mark.row - 6.0f, 20.0f, 12.0f).toNearestInt(),
                    juce::Justification::centredLeft, false);
    }

    // Foot.
    const auto yb = fy + fh + 2.0f;
    // The foot has a fixed place 2 px below the travel instead of a row from rowOf, since minus
    // infinity has no position on the slider's scale.
    g.setColour (table.controlDark.withAlpha (0.85f));
    g.drawVerticalLine ((int) tx, fy + fh + 4.0f, yb + 5.0f);
    g.drawHorizontalLine ((int) (yb + 5.0f), tx, tx + 14.0f);
    drawTick (yb);
    g.setFont (juce::Font (13.0f, juce::Font::bold));
    g.drawText (minusInfinityLabel(), juce::Rectangle<float> (tx + 18.0f, yb - 8.0f, 24.0f, 16.0f).toNearestInt(),
                juce::Justification::centredLeft, false);

    // Cap.
    const auto capX = tx - 11.0f, capY = sliderPos - 22.0f;
    const juce::Rectangle<float> cap (capX, capY, 22.0f, 44.0f);
    // Unlike the dark fader's, this shadow falls to one side: for n = 3 it starts 3.7 px right of
    // and below the cap's corner and is 4.2 px larger.
    fillShadows (g, 0.15f, [&] (float n) {
        g.fillRoundedRectangle ({ capX + 0.9f * n + 1.0f, capY + 0.9f * n + 1.0f, 22.0f + 1.4f * n, 44.0f + 1.4f * n }, 1.0f);
    });

    // These greys are fixed, so the cap looks the same in every theme. The jump from dark at 0.47
    // to near white at 0.51 falls at about 21 to 22 px of the 44, which puts a bright line at the
    // cap's centre, where the value is read.
    juce::ColourGradient body = juce::ColourGradient::vertical (juce::Colour (0xffe9e9e9u), capY,
                                                                juce::Colour (0xff858585u), capY + 44.0f);
    for (const auto& [at, argb] : { std::pair<double, juce::uint32> { 0.10, 0xffffffffu }, { 0.32, 0xffcfcfcfu },
                                    { 0.40, 0xff8a8a8au }, { 0.47, 0xff3c3c3cu }, { 0.51, 0xfff4f4f4u },
                                    { 0.55, 0xff6a6a6au }, { 0.64, 0xffcdcdcdu }, { 0.86, 0xfff2f2f2u } })
        body.addColour (at, juce::Colour (argb));
    g.setGradientFill (body);
    g.fillRoundedRectangle (cap, 1.0f);

    // A second pass over the body darkens both sides; between 0.3 and 0.62 of the width it is
    // fully transparent and leaves the body as it is.
    juce::ColourGradient sides = juce::ColourGradient::horizontal (black.withAlpha (0.28f), capX,
                                                                   black.withAlpha (0.38f), capX + 22.0f);
    sides.addColour (0.3, black.withAlpha (0.0f));
    sides.addColour (0.62, black.withAlpha (0.0f));
    g.setGradientFill (sides);
    g.fillRoundedRectangle (cap, 1.0f);

    g.setColour (black.withAlpha (0.75f));
    g.drawRoundedRectangle (cap, 1.0f, 1.0f);
    g.setColour (white.withAlpha (0.8f));
    g.drawHorizontalLine ((int) capY + 1, capX + 1.5f, capX + 20.5f);
}

void QuilloryLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                                            float sliderPosProportional, float rotaryStartAngle, float rotaryEndAngle,
                                            juce::Slider& slider)
{
    const auto& table = colourTable;
    const auto& props = slider.getProperties();
    const bool onLight = property (slider, "onLight");
    const bool centered = property (slider, "centered");
    const auto lblMin = props.getWithDefault ("lblMin", juce::String()).toString();
    const auto lblMax = props.getWithDefault ("lblMax", juce::String()).toString();
    const auto markColour = onLight ? table.controlDark.withAlpha (0.8f) : table.dim;

    const auto w = (float) juce::jmax (width - 4, 0);
    auto h = (float) juce::jmax (height - 4, 0);
    // Captions take up to 9 px from the height, and the jmin keeps it from going below 0. In a 60
    // x 60 area the outer radius is 28 without captions and 23.5 with them, and the centre moves
    // up by 4.5 px.
    if (lblMin.isNotEmpty() || lblMax.isNotEmpty())
        h -= juce::jmin (h, 9.0f);
    const auto outer = juce::jmin (w, h) / 2.0f;
    const auto cx = (float) x + 2.0f + w / 2.0f;
    const auto cy = (float) y + 2.0f + h / 2.0f;
    // A position of 0.5 gives the angle midway between the two ends; the pointer below is turned
    // by this angle.
    const auto value = rotaryStartAngle + sliderPosProportional * (rotaryEndAngle - rotaryStartAngle);

    for (const auto& tick : knobTicks (props.getWithDefault ("ticks", 11), props.getWithDefault ("majorEvery", 5),
                                       centered, slider.isEnabled(), rotaryStartAngle, rotaryEndAngle,
                                       sliderPosProportional))
    {
        // Lit wins over major, so a lit major tick differs from its lit neighbours only by length
        // and thickness.
        g.setColour (tick.lit ? table.blue : tick.major ? markColour : markColour.withAlpha (0.55f));
        const auto length = tick.major ? 5.0f : 3.0f;
        g.drawLine ({ onCircle (cx, cy, outer - length, tick.angle), onCircle (cx, cy, outer, tick.angle) },
                    tick.major ? 1.6f : 1.0f);
    }

    // Body, face, highlight and outline.
    const auto r = juce::jmax (outer - 8.0f, 0.0f);
    // The body's radius is 8 px less than the tick ring's. Major ticks reach 5 px inwards, which
    // leaves 3 px free between them and the body.
    fillShadows (g, 0.12f, [&] (float n) { fillCircle (g, cx, cy + 1.2f * n + 1.0f, r + 0.9f * n); });
    g.setGradientFill (juce::ColourGradient::vertical (table.knobFaceA.brighter (0.5f), cy - r,
                                                       table.knobFaceB.darker (0.4f), cy + r));
    fillCircle (g, cx, cy, r);
    const auto face = 0.8f * r;
    // The face runs from B to A where the rim around it runs from A to B. The opposite shading is
    // what sets the two apart, as their colours are otherwise the same pair.
    g.setGradientFill (juce::ColourGradient::vertical (table.knobFaceB, cy - face, table.knobFaceA, cy + face));
    fillCircle (g, cx, cy, face);
    // A radial highlight centred to the upper left, which has faded to nothing at the distance of
    // the knob's centre.
    g.setGradientFill (juce::ColourGradient (white.withAlpha (0.22f), cx - 0.4f * face, cy - 0.7f * face,
                                             white.withAlpha (0.0f), cx, cy, true));
    fillCircle (g, cx, cy, face);
    g.setColour (black.withAlpha (0.7f));
    g.drawEllipse (cx - r, cy - r, 2.0f * r, 2.0f * r, 1.0f);

    if (property (slider, "selected"))
    {
        g.setColour (table.yellow);
        // Centred 2.5 px outside the body, in the gap before the major ticks.
        g.drawEllipse (cx - r - 2.5f, cy - r - 2.5f, 2.0f * (r + 2.5f), 2.0f * (r + 2.5f), 1.6f);
    }

    juce::Path pointer;
    // The pointer is built upright around the origin, pointing to angle 0. With r = 20 it spans
    // -17.5 to -6.5, so it stays off both the rim and the centre.
    pointer.addRoundedRectangle (-1.3f, 2.5f - r, 2.6f, 0.55f * r, 1.2f);
    g.setColour (slider.isEnabled() ? white : table.dim);
    // The rotation has to come before the move to the centre; the other way round the pointer
    // would swing about the component's origin.
    g.fillPath (pointer, juce::AffineTransform::rotation (value).translated (cx, cy));

    if (lblMin.isNotEmpty() || lblMax.isNotEmpty())
    {
        const auto half = (float) width / 2.0f;
        // The captions' row begins 10 px above the bottom edge. With the 9 px taken off above and
        // the 2 px margin, the tick ring ends at least 1 px higher.
        const auto top = (float) (y + height) - 10.0f;
        g.setFont (juce::Font (9.0f, juce::Font::bold));
        g.setColour (markColour);
        g.drawText (lblMin, juce::Rectangle<float> ((float) x, top, half, 10.0f).toNearestInt(),
                    juce::Justification::centredLeft, true);
        g.drawText (lblMax, juce::Rectangle<float> ((float) x + half, top, half, 10.0f).toNearestInt(),
                    juce::Justification::centredRight, true);
    }
    // The square encloses the tick ring with 1 px to spare, and outer + 1 is half its side, so the
    // ring comes out round.
    paintFocusRing (g, slider, juce::Rectangle<float> (cx - outer, cy - outer, 2.0f * outer, 2.0f * outer).expanded (1.0f),
                    outer + 1.0f, true);
}

} // namespace vesk::theme
