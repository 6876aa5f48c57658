// The timeline's painting shortcuts draw what the plain calls draw: a label drawn only by
// the glyphs that can meet the clip region, and gradients copied from strips; marks along
// time as many as the pixels hold.

#include "support/Pixels.h"

#include "ui/timeline/layers/PaintKit.h"

#include <gtest/gtest.h>

using namespace vesk;

namespace
{
const juce::Colour ground { 0xff1c2026u };

/** The pixels of area in a and b that differ. */
int differing (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
{
    int count = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            count += a.getPixelAt (x, y) != b.getPixelAt (x, y) ? 1 : 0;
    return count;
}
} // namespace

TEST (TimelinePaintKit, ALabelCutByTheClipRegionShowsWhatDrawTextShows)
{
    const juce::String text = "#12 Personaggio con un nome lungo che non ci sta";
    const juce::Rectangle<float> box (20.5f, 6.0f, 250.0f, 13.0f);

    // Cuts through the first, middle and last letters, one column, above the text, beside it,
    // and a box narrower than the text (an ellipsis).
    // letters: whether the cut holds some of the label (-1: either).
    const struct { const char* name; juce::Rectangle<int> region; float width; int letters; } cases[] = {
        { "left", { 0, 0, 27, 24 }, 250.0f, 1 },
        { "middle", { 90, 0, 65, 24 }, 250.0f, 1 },
        { "one column", { 140, 0, 1, 24 }, 250.0f, -1 },
        { "right edge", { 230, 0, 60, 24 }, 250.0f, 1 },
        { "top rows", { 0, 0, 300, 9 }, 250.0f, -1 },
        { "beside", { 275, 0, 25, 24 }, 250.0f, 0 },
        { "ellipsis", { 100, 0, 70, 24 }, 120.0f, 1 },
    };
    const auto blank = test::paintedImage (300, 24, ground, [] (juce::Graphics&) {});
    for (auto& c : cases)
    {
        const auto area = box.withWidth (c.width);
        const auto draw = [&] (bool cut)
        {
            return test::paintedImage (300, 24, ground, [&] (juce::Graphics& g)
            {
                g.reduceClipRegion (c.region);
                g.setColour (juce::Colours::white);
                g.setFont (paintkit::boldFont (10.5f));
                if (cut)
                    paintkit::drawTextInRegion (g, text, area, juce::Justification::centredLeft);
                else
                    g.drawText (text, area, juce::Justification::centredLeft, true);
            });
        };
        const auto plain = draw (false);
        EXPECT_EQ (differing (draw (true), plain, { 0, 0, 300, 24 }), 0) << c.name;
        if (c.letters >= 0)
            EXPECT_EQ (differing (plain, blank, c.region) > 0, c.letters == 1) << c.name;
    }
}

TEST (TimelinePaintKit, GradientStripsFillAsAGradientDoes)
{
    paintkit::GradientStrips strips;
    const auto top = juce::Colour (0xffd06040u), bottom = juce::Colour (0xff203050u);

    // Wider than a strip, from a whole row and from a fractional one, opaque and translucent,
    // and the same strip again for another place.
    const struct { const char* name; juce::Rectangle<float> area; juce::Colour to; } cases[] = {
        { "wide", { 10.0f, 4.0f, 300.0f, 88.0f }, bottom },
        { "again lower", { 40.0f, 30.0f, 60.0f, 88.0f }, bottom },
        { "fractional top", { 10.0f, 4.5f, 120.0f, 40.0f }, bottom },
        { "translucent", { 10.0f, 4.0f, 120.0f, 40.0f }, bottom.withAlpha (0.5f) },
    };
    for (auto& c : cases)
    {
        const auto viaStrip = test::paintedImage (330, 130, ground, [&] (juce::Graphics& g)
        {
            g.setColour (juce::Colours::black.withAlpha (0.4f));   // the opacity a stroke left behind
            strips.fill (g, c.area, top, c.to);
        });
        const auto plain = test::paintedImage (330, 130, ground, [&] (juce::Graphics& g)
        {
            g.setGradientFill (juce::ColourGradient (top, 0.0f, c.area.getY(), c.to, 0.0f, c.area.getBottom(), false));
            g.fillRect (c.area);
        });
        EXPECT_EQ (differing (viaStrip, plain, { 0, 0, 330, 130 }), 0) << c.name;
    }
}

// Marks along a time axis: as many as the pixels hold (one more at each end), wherever the
// view lies: past 2^53 adding one to a double changes nothing, and a walk to a time
// never ended there.
TEST (TimelinePaintKit, TimeMarksAreCountedByPixels)
{
    struct Case { const char* name; double first, stepPixels, pixels; int marks; };
    const Case cases[] = {
        { "at zero", 0.0, 90.0, 1000.0, 14 },
        { "past 2^53", 1.0e17, 90.0, 1000.0, 14 },
        { "one a pixel", -5.0, 1.0, 100.0, 102 },
        { "a billionth of a pixel apart", 0.0, 1.0e-9, 1000.0, 0 },
        { "no width", 3.0, 10.0, 0.0, 2 },
        { "not a number", std::nan (""), 10.0, 100.0, 0 },
    };

    for (auto& c : cases)
    {
        std::vector<double> seen;
        paintkit::forEachTimeMark (c.first, c.stepPixels, c.pixels, [&] (double n) { seen.push_back (n); return true; });
        EXPECT_EQ ((int) seen.size(), c.marks) << c.name;
        if (! seen.empty())
            EXPECT_EQ (seen.front(), c.first) << c.name;
    }

    int calls = 0;
    paintkit::forEachTimeMark (0.0, 10.0, 1000.0, [&] (double n) { ++calls; return n < 4.0; });
    EXPECT_EQ (calls, 5) << "mark stops the walk by returning false";
}
