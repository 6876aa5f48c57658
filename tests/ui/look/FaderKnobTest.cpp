// Faders and knobs: which scale marks and ticks are drawn, and the painted sliders
// measured on their pixels.

#include "support/Pixels.h"
#include "ui/look/QuilloryLookAndFeel.h"
#include "ui/look/SliderScales.h"
#include "ui/look/Theme.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

using namespace vesk;
using namespace vesk::theme;
using vesk::test::argb;

namespace
{
// A scale of so many pixels a dB, 0 dB on row 0.
FaderRowOfLevel pixelsPerDb (float scale)
{
    // Rows grow downwards, hence the minus: at 2 px a dB, +6 dB is on row -12 and -80 dB on row
    // 160.
    return [scale] (double db) { return -(float) db * scale; };
}

// Keeps the order in which the marks were chosen, so the tests compare that order as well as the
// set.
std::vector<double> levels (const std::vector<FaderMark>& marks)
{
    std::vector<double> result;
    for (const auto& m : marks)
        result.push_back (m.db);
    return result;
}

juce::StringArray labels (const std::vector<FaderMark>& marks)
{
    juce::StringArray result;
    for (const auto& m : marks)
        result.add (m.label);
    return result;
}

// A fader painted by the look-and-feel over the table's background.
struct PaintedFader
{
    // Everything the painting depends on, from the "onLight" property to the size, is set before
    // the one call that paints. The image is not refreshed later, so a test that needs another
    // value builds another fader.
    PaintedFader (int width, int height, double minDb, double maxDb, double value, bool onLight, double skew = 1.0)
        : slider (juce::Slider::LinearVertical, juce::Slider::NoTextBox)
    {
        slider.getProperties().set ("onLight", onLight);
        slider.setLookAndFeel (&lookAndFeel);
        slider.setRange (minDb, maxDb);
        slider.setSkewFactor (skew);
        slider.setValue (value, juce::dontSendNotification);
        slider.setSize (width, height);
        image = test::paintedComponent (slider, colourTable.bg);
    }

    // A JUCE look-and-feel must not be destroyed while a component still uses it, so the slider is
    // detached before any member goes.
    ~PaintedFader() { slider.setLookAndFeel (nullptr); }

    // Cuts the position to a whole row. The tests cut the marks' rows the same way, so both land
    // on the same pixel.
    int rowOf (double db) { return (int) slider.getPositionOfValue (db); }
    // Any difference from the background counts, including the faint edge of a smoothed line.
    bool painted (int x, int y) const { return image.getPixelAt (x, y) != colourTable.bg; }

    QuilloryLookAndFeel lookAndFeel;
    juce::Slider slider;
    juce::Image image;
};

// A knob painted by drawRotarySlider on black, so that its drop shadows do not show.
struct PaintedKnob
{
    // Radians clockwise from the top, as JUCE measures rotary angles. The sweep is 4.8 radians,
    // about 275 degrees, with its gap at the bottom.
    static constexpr float start = -2.4f, end = 2.4f;
    static constexpr int size = 120;

    // The slider is never painted as a component. It only carries the properties and the enabled
    // state that drawRotarySlider reads; the proportion and the angles are passed directly, so the
    // slider needs neither a value nor a size.
    explicit PaintedKnob (float proportion, std::initializer_list<std::pair<const char*, juce::var>> properties = {},
                          bool enabled = true)
    {
        for (const auto& [name, value] : properties)
            slider.getProperties().set (name, value);
        slider.setEnabled (enabled);
        image = test::paintedImage (size, size, juce::Colours::black, [&] (juce::Graphics& g) {
            lookAndFeel.drawRotarySlider (g, 0, 0, size, size, proportion, start, end, slider);
        });
    }

    // The ticks met along a circle round the centre (60, 60): the angle of each run of
    // lit pixels and its brightest colour.
    struct Run
    {
        float angle;
        juce::Colour colour;
    };

    // Walks the circle from the bottom, clockwise, and joins neighbouring lit samples into runs.
    // The bottom lies in the gap of the sweep, so no tick is split between the first and the last
    // sample. The runs come out in order of angle, from the minimum to the maximum.
    std::vector<Run> ticksAtRadius (float radius) const
    {
        std::vector<Run> runs;
        bool inRun = false;
        float first = 0.0f;
        juce::Colour brightest;
        // A run is placed at the middle between its first and last lit sample, which is the centre
        // line of the tick.
        const auto close = [&] (float last) { runs.push_back ({ (first + last) / 2.0f, brightest }); };

        // An eighth of a degree a step: about 0.12 px at radius 56.5, so no pixel on the circle is
        // jumped over.
        constexpr int steps = 2880;
        const auto from = -juce::MathConstants<float>::pi;
        float previous = from;
        for (int i = 0; i <= steps; ++i)
        {
            const auto a = from + juce::MathConstants<float>::twoPi * (float) i / (float) steps;
            // Angle 0 points up, so x takes the sine and y the negative cosine: a quarter turn
            // clockwise at radius 50 reads the pixel at (110, 60).
            const auto p = image.getPixelAt ((int) (60.0f + radius * std::sin (a)), (int) (60.0f - radius * std::cos (a)));
            // The background is pure black, so a low threshold is enough to find dim ticks while
            // leaving out the faintest smoothing.
            const bool lit = p.getBrightness() > 0.06f;
            if (lit && ! inRun)
            {
                inRun = true;
                first = a;
                // The edges of a tick are smoothed towards black. The brightest sample of the run
                // is the closest to the colour it was drawn with.
                brightest = p;
            }
            else if (lit && p.getBrightness() > brightest.getBrightness())
                brightest = p;
            else if (! lit && inRun)
            {
                inRun = false;
                // The run ended one sample ago; the current one is already dark.
                close (previous);
            }
            previous = a;
        }
        if (inRun)
            close (previous);
        return runs;
    }

    // No grey can pass, however bright: with equal channels of 200 the test asks for 200 > 310. A
    // colour with red 50 and blue 200 passes, as 200 > 85.
    static bool isBlue (juce::Colour c) { return c.getBlue() > 1.5f * c.getRed() + 10.0f; }

    QuilloryLookAndFeel lookAndFeel;
    juce::Slider slider { juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox };
    juce::Image image;
};

// Between 53 and 55, so this circle crosses major ticks and misses the minor ones.
constexpr float majorProbe = 53.8f;   // major ticks run from radius 53 to 58, minor ones from 55
// Inside the length shared by both kinds, so this circle meets every tick.
constexpr float anyProbe = 56.5f;
} // namespace

TEST (FaderScale, DarkFaderMinorMarksKeepThreePixels)
{
    // Chosen from the top down against the last mark kept: at 1 px a dB, +4 and +3 lie 1 and 2 px
    // below +5 and are dropped, while +2 lies 3 px below it and stays.
    EXPECT_EQ (levels (darkFaderMinorMarks (pixelsPerDb (1.0f))),
               (std::vector<double> { 5, 2, -1, -4, -7, -12, -16, -25, -35, -45, -55, -70 }));
    EXPECT_EQ (darkFaderMinorMarks (pixelsPerDb (3.0f)).size(), 22u) << "3 px apart: all drawn";
    EXPECT_EQ (levels (darkFaderMinorMarks (pixelsPerDb (0.0f))), (std::vector<double> { 5 })) << "all on one row";
    for (const auto& mark : darkFaderMinorMarks (pixelsPerDb (1.0f)))
        EXPECT_TRUE (mark.label.isEmpty());
}

TEST (FaderScale, DarkFaderLabelsKeepElevenPixelsFromEachOtherAndFromSilence)
{
    struct Case
    {
        float scale;
        std::vector<double> drawn;
    };
    // The order is one of priority, not of level: 0 dB is placed first and a later label must keep
    // clear of those already there. At 1 px a dB, +6 is 6 px and -10 is 10 px from 0, so both go;
    // -20 and -40 stay, and -30, 10 px from each, goes. Silence comes last in the list but its row
    // is reserved from the start: at 0 px a dB even 0 dB gives way to it.
    const Case cases[] = {
        { 2.0f, { 0, 6, -10, -20, -40, -30, -60, -50, -80 } },
        { 1.0f, { 0, -20, -40, -60, -80 } },
        { 0.6f, { 0, -20, -40, -60, -80 } },   // -60 lies 12 px from -80
        { 0.5f, { 0, -40, -80 } },              // -60 lies 10 px from -80; -20 10 px from 0
        { 0.0f, { -80 } },
    };
    for (const auto& c : cases)
    {
        const auto marks = darkFaderLabelledMarks (pixelsPerDb (c.scale));
        EXPECT_EQ (levels (marks), c.drawn) << c.scale << " px/dB";
        EXPECT_EQ (marks.back().label, juce::String::fromUTF8 ("-\xe2\x88\x9e")) << "\"-inf\" is always drawn";
    }
    EXPECT_EQ (labels (darkFaderLabelledMarks (pixelsPerDb (2.0f))).joinIntoString (" "),
               juce::String::fromUTF8 ("0 +6 -10 -20 -40 -30 -60 -50 -\xe2\x88\x9e"));
}

TEST (FaderScale, LightFaderLabelsCarrySigns)
{
    const auto all = lightFaderMarks (pixelsPerDb (2.0f));
    EXPECT_EQ (levels (all), (std::vector<double> { 12, 6, 0, -6, -12, -20, -32, -56 }));
    EXPECT_EQ (labels (all).joinIntoString (" "), "+12 +6 0 -6 -12 -20 -32 -56");
    // The light fader draws them 20 px wide at 10 points.
    const juce::Font font (10.0f, juce::Font::plain);
    // A label wider than its 20 px box would not fit beside the scale, so the signs have to be
    // counted in the width.
    for (const auto& mark : all)
        EXPECT_LE (font.getStringWidthFloat (mark.label), 20.0f) << mark.label;

    // From the top at 1 px a dB: +6 is 6 px below +12 and goes, 0 is 12 px below it and stays, -6
    // goes, -12 stays, -20 is only 8 px further and goes, -32 is 20 px further and stays.
    EXPECT_EQ (levels (lightFaderMarks (pixelsPerDb (1.0f))), (std::vector<double> { 12, 0, -12, -32, -56 }))
        << "each mark at least 11 px from the last one drawn";
}

TEST (KnobTicks, CountsMajorsAndLitRange)
{
    constexpr float start = -2.4f, end = 2.4f;
    struct Case
    {
        const char* name;
        int ticks, majorEvery;
        bool centered, enabled;
        float proportion;
        const char* majors;   // one letter a tick: M major, m minor
        const char* lit;      // one letter a tick: x lit, . not
    };
    // Ticks are spread evenly, the first and the last both on the ends of the sweep, so n ticks
    // make n - 1 steps. With 5 ticks the steps are 0.25 of the travel, and a proportion of 0.3
    // lights the ticks at 0 and 0.25. Centered knobs light from the middle tick to the value: with
    // 11 ticks, 0.2 is tick 2, so 2 to 5 are lit. With 6 ticks and every second one major, 0, 2
    // and 4 are major by count and 5 because it is the last.
    const Case cases[] = {
        { "default", 11, 5, false, true, 0.5f, "MmmmmMmmmmM", "xxxxxx....." },
        { "1 tick counts as 2", 1, 5, false, true, 0.0f, "MM", "x." },
        { "-3 ticks count as 2", -3, 5, false, true, 1.0f, "MM", "xx" },
        { "majorEvery 0: all major", 5, 0, false, true, 0.3f, "MMMMM", "xx..." },
        { "majorEvery 2, last major too", 6, 2, false, true, 1.0f, "MmMmMM", "xxxxxx" },
        { "at the minimum only the first", 11, 5, false, true, 0.0f, "MmmmmMmmmmM", "x.........." },
        { "centered at mid travel", 11, 5, true, true, 0.5f, "MmmmmMmmmmM", ".....x....." },
        { "centered below the middle", 11, 5, true, true, 0.2f, "MmmmmMmmmmM", "..xxxx....." },
        { "centered at the top", 11, 5, true, true, 1.0f, "MmmmmMmmmmM", ".....xxxxxx" },
        { "disabled", 11, 5, false, false, 0.7f, "MmmmmMmmmmM", "..........." },
        { "disabled, centered", 11, 5, true, false, 1.0f, "MmmmmMmmmmM", "..........." },
    };
    for (const auto& c : cases)
    {
        const auto ticks = knobTicks (c.ticks, c.majorEvery, c.centered, c.enabled, start, end, c.proportion);
        juce::String majors, lit;
        for (const auto& t : ticks)
        {
            majors << (t.major ? "M" : "m");
            lit << (t.lit ? "x" : ".");
        }
        EXPECT_EQ (majors, c.majors) << c.name;
        EXPECT_EQ (lit, c.lit) << c.name;
        // Exact ends matter because the first and last ticks mark the limits of the pointer's
        // travel.
        EXPECT_FLOAT_EQ (ticks.front().angle, start) << c.name;
        EXPECT_FLOAT_EQ (ticks.back().angle, end) << c.name;
    }
}

TEST (FaderPainting, DarkFaderDrawsOnlyTheFirstOfTwoCloseMinorMarks)
{
    // 176 px for 86 dB: about 2 px a dB, so +4 dB lies 2 px from +5 dB.
    PaintedFader fader (80, 200, -80.0, 6.0, -80.0, false);
    const int minorColumn = 40 - 7, labelColumn = 40 - 10;   // cx - 7 has every mark, cx - 10 only labelled ones

    EXPECT_TRUE (fader.painted (minorColumn, fader.rowOf (5)));
    EXPECT_FALSE (fader.painted (minorColumn, fader.rowOf (4))) << "2 px below +5 dB";
    // About 4 px below +5 dB. The distance counts from the last mark drawn, so the dropped +4 does
    // not push +3 out as well.
    EXPECT_TRUE (fader.painted (minorColumn, fader.rowOf (3)));

    // Every row: a minor mark where the selection puts one (beside the rows of the labels).
    std::set<int> minorRows, labelRows;
    const auto rowOf = [&] (double db) { return (float) fader.slider.getPositionOfValue (db); };
    // The expected rows come from the same selection functions, fed with this slider's own
    // positions. The selection is tested above; here the question is whether the painting follows
    // it.
    for (const auto& m : darkFaderMinorMarks (rowOf))
        minorRows.insert ((int) m.row);
    for (const auto& m : darkFaderLabelledMarks (rowOf))
        labelRows.insert ((int) m.row);

    // Stops just below -70 dB, the lowest minor mark, and so short of the thumb resting at -80 dB.
    for (int y = 0; y < fader.rowOf (-70) + 3; ++y)
    {
        // The line of a label crosses the minor column too, so on its row the comparison with the
        // minor marks would fail. Only the label column is checked there.
        if (labelRows.count (y) > 0)
        {
            EXPECT_TRUE (fader.painted (labelColumn, y)) << "label line on row " << y;
            continue;
        }
        EXPECT_FALSE (fader.painted (labelColumn, y)) << "row " << y;
        EXPECT_EQ (fader.painted (minorColumn, y), minorRows.count (y) > 0) << "row " << y;
    }

    // The marks are dim at 0.45 over the background.
    const auto mark = fader.image.getPixelAt (minorColumn, fader.rowOf (5));
    // Works back from the mixed colour to the opacity of dim over the background. The tolerance
    // covers the rounding of 8-bit channels.
    EXPECT_NEAR (test::paintedAlpha (mark, colourTable.bg, colourTable.dim), 0.45f, 0.02f) << argb (mark);
}

TEST (FaderPainting, DarkFaderLeavesOutLabelsNearSilenceButAlwaysDrawsMinusInfinity)
{
    // A skewed scale, 300 px high: -60 dB lies 4 px above -80 dB but 26 px below -40 dB
    // and 9 px below -50 dB, so only the row of silence rules it out.
    PaintedFader fader (80, 324, -80.0, 6.0, 6.0, false, 3.0);
    const int labelColumn = 40 - 10;
    const auto silence = fader.rowOf (-80);
    // The travel leaves 12 px free at each end: 324 - 12 = 312. The distances given above hold
    // only for this geometry, so the test stops if it changes.
    ASSERT_EQ (silence, 312);

    EXPECT_TRUE (fader.painted (labelColumn, silence));
    EXPECT_FALSE (fader.painted (labelColumn, fader.rowOf (-60)));
    EXPECT_TRUE (fader.painted (labelColumn, fader.rowOf (-50)));
    EXPECT_TRUE (fader.painted (labelColumn, fader.rowOf (-40)));

    // "-∞" in full dim to the right of the scale.
    int labelPixels = 0;
    // Looks only to the right of the scale. The 0.9 threshold leaves out anything drawn at the
    // 0.45 of the minor marks and the smoothed edges of the glyphs.
    for (int y = silence - 6; y < silence + 6; ++y)
        for (int x = 53; x < 77; ++x)
            labelPixels += test::paintedAlpha (fader.image.getPixelAt (x, y), colourTable.bg, colourTable.dim) > 0.9f ? 1 : 0;
    EXPECT_GT (labelPixels, 3);
}

TEST (FaderPainting, LightStripFaderReadsSixAboveAndBelowZero)
{
    // 180 px for 72 dB: 2.5 px a dB, every mark drawn, +6 and -6 dB on whole rows.
    PaintedFader fader (100, 230, -60.0, 12.0, -60.0, true);
    EXPECT_EQ (fader.lookAndFeel.getSliderThumbRadius (fader.slider), 25);

    const auto labelBox = [&] (double db) {
        const auto row = juce::roundToInt (fader.slider.getPositionOfValue (db));   // boxes are rounded
        // The clipped image is a view of the fader's pixels; the copy makes a separate 20 x 12
        // picture that can be compared and read from (0, 0).
        return fader.image.getClippedImage ({ 15 + 18, row - 6, 20, 12 }).createCopy();
    };
    const auto plus6 = labelBox (6), minus6 = labelBox (-6), plus12 = labelBox (12);

    EXPECT_FALSE (test::samePixels (plus6, minus6)) << "\"+6\" and \"-6\" read apart";
    EXPECT_FALSE (test::samePixels (plus6, plus12));

    int ink = 0;
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 20; ++x)
            ink += plus6.getPixelAt (x, y) != colourTable.bg ? 1 : 0;
    // Guards the comparisons above, which say nothing about whether "+6" itself was drawn in its
    // box.
    EXPECT_GT (ink, 5);
}

TEST (FaderPainting, OtherSlidersAreLookAndFeelV4s)
{
    QuilloryLookAndFeel ours;
    // V4's own painting with the theme's colour scheme, which ours follows.
    juce::LookAndFeel_V4 plain (ours.getCurrentColourScheme());

    struct Case
    {
        const char* name;
        juce::Slider::SliderStyle style;
    };
    for (const auto& c : { Case { "horizontal", juce::Slider::LinearHorizontal },
                           Case { "two values", juce::Slider::TwoValueHorizontal } })
    {
        // One slider is painted twice with only the look-and-feel exchanged, so range, values and
        // size are the same in both pictures.
        juce::Slider slider (c.style, juce::Slider::NoTextBox);
        slider.setRange (0.0, 1.0);
        // A two-value slider has a minimum and a maximum thumb in place of the single value, so
        // they are set through their own call.
        if (c.style == juce::Slider::TwoValueHorizontal)
            slider.setMinAndMaxValues (0.2, 0.7, juce::dontSendNotification);
        else
            slider.setValue (0.3, juce::dontSendNotification);
        slider.setSize (200, 40);

        slider.setLookAndFeel (&ours);
        const auto withOurs = test::paintedComponent (slider, colourTable.bg);
        slider.setLookAndFeel (&plain);
        const auto withPlain = test::paintedComponent (slider, colourTable.bg);
        slider.setLookAndFeel (nullptr);

        EXPECT_TRUE (test::samePixels (withOurs, withPlain)) << c.name;
        // Two blank pictures would also be equal. The pixel lies on the middle row, where the
        // track runs.
        EXPECT_NE (withOurs.getPixelAt (60, 20), colourTable.bg) << c.name << ": something was painted";
    }
}

TEST (KnobPainting, TickCountAndMajorTicks)
{
    struct Case
    {
        const char* name;
        std::initializer_list<std::pair<const char*, juce::var>> properties;
        size_t ticks, majors;
    };
    // Majors are counted from the first tick: 7 ticks with every third major gives 0, 3 and 6, and
    // the default 11 with every fifth gives 0, 5 and 10. A count of 1 is raised to 2, both of them
    // major.
    const Case cases[] = {
        { "default", {}, 11, 3 },
        { "\"ticks\" 1", { { "ticks", 1 } }, 2, 2 },
        { "\"majorEvery\" 0", { { "majorEvery", 0 } }, 11, 11 },
        { "7 ticks, every third major", { { "ticks", 7 }, { "majorEvery", 3 } }, 7, 3 },
    };
    for (const auto& c : cases)
    {
        const PaintedKnob knob (0.0f, c.properties);
        const auto all = knob.ticksAtRadius (anyProbe);
        EXPECT_EQ (all.size(), c.ticks) << c.name;
        EXPECT_EQ (knob.ticksAtRadius (majorProbe).size(), c.majors) << c.name;
        // The count above is only an EXPECT, so the test goes on after a failure, and front() and
        // back() of an empty list are undefined.
        if (! all.empty())
        {
            // 0.03 radians is about 1.7 px at this radius, room for the tick's width falling
            // unevenly on the pixel grid.
            EXPECT_NEAR (all.front().angle, PaintedKnob::start, 0.03f) << c.name;
            EXPECT_NEAR (all.back().angle, PaintedKnob::end, 0.03f) << c.name;
        }
    }
}

TEST (KnobPainting, LitTicks)
{
    struct Case
    {
        const char* name;
        float proportion;
        bool centered, enabled;
        std::vector<float> litAngles;
    };
    // Eleven ticks over 4.8 radians stand 0.48 apart. A proportion of 0.2 reaches the third tick,
    // so -2.4, -1.92 and -1.44 are lit. Centered at mid travel, the lit range shrinks to the
    // middle tick at angle 0.
    const Case cases[] = {
        { "centered at mid travel", 0.5f, true, true, { 0.0f } },
        { "from the start", 0.2f, false, true, { -2.4f, -1.92f, -1.44f } },
        { "disabled", 0.5f, false, false, {} },
    };
    for (const auto& c : cases)
    {
        const PaintedKnob knob (c.proportion, { { "centered", c.centered } }, c.enabled);
        std::vector<float> lit;
        // Unlit ticks are found on the circle as well, so lit ones are picked out by their colour
        // and not by being visible.
        for (const auto& run : knob.ticksAtRadius (anyProbe))
            if (PaintedKnob::isBlue (run.colour))
                lit.push_back (run.angle);
        // Has to stop the test on a mismatch, as the loop below indexes both lists with one
        // counter.
        ASSERT_EQ (lit.size(), c.litAngles.size()) << c.name;
        for (size_t i = 0; i < lit.size(); ++i)
            EXPECT_NEAR (lit[i], c.litAngles[i], 0.03f) << c.name;
    }
}

TEST (KnobPainting, PointerIsWhiteOrDimWhenDisabled)
{
    // At mid travel the pointer stands straight up from the centre (60, 60).
    const PaintedKnob enabled (0.5f, {}, true), disabled (0.5f, {}, false);
    // Column 59 is next to the centre line at x = 60, well inside the pointer's width, so the
    // colour is pure and not mixed with the body by smoothing.
    for (int y : { 20, 30, 36 })
    {
        EXPECT_EQ (enabled.image.getPixelAt (59, y), juce::Colours::white) << "row " << y;
        EXPECT_EQ (disabled.image.getPixelAt (59, y), colourTable.dim) << "row " << y;
    }
    EXPECT_NE (enabled.image.getPixelAt (59, 45), juce::Colours::white) << "the pointer ends before the centre";
}

TEST (KnobPainting, CaptionsTakeNinePixels)
{
    // Value and size are the same for both knobs, so the captions alone account for the
    // difference.
    const PaintedKnob plain (0.5f), captioned (0.5f, { { "lblMin", "L" }, { "lblMax", "R" } });

    // The body reaches row 110 without captions; with them the knob is 9 px shorter.
    EXPECT_NE (plain.image.getPixelAt (60, 106), juce::Colours::black);
    EXPECT_EQ (captioned.image.getPixelAt (60, 106), juce::Colours::black);

    // Counts bright pixels in the bottom ten rows, 110 to 119, between two columns. That band is
    // below the body, and the 0.3 threshold leaves out faint smoothing.
    const auto inkIn = [&] (const juce::Image& image, int x0, int x1) {
        int n = 0;
        for (int y = 110; y < 120; ++y)
            for (int x = x0; x < x1; ++x)
                n += image.getPixelAt (x, y).getBrightness() > 0.3f ? 1 : 0;
        return n;
    };
    EXPECT_GT (inkIn (captioned.image, 0, 20), 3) << "\"L\" at the left";
    EXPECT_GT (inkIn (captioned.image, 100, 120), 3) << "\"R\" at the right";
    // The captions keep to the sides and nothing spills into the middle.
    EXPECT_EQ (inkIn (captioned.image, 40, 80), 0);
    EXPECT_EQ (inkIn (plain.image, 0, 120), 0);
}

TEST (KnobPainting, SelectedKnobHasAYellowRing)
{
    const PaintedKnob plain (0.5f), selected (0.5f, { { "selected", true } });
    // Body radius 50; the ring at 52.5 covers row 7 near the top, beside the top tick.
    EXPECT_EQ (plain.image.getPixelAt (57, 7), juce::Colours::black);
    // The centre of this pixel is 2.5 px left of and 52.5 px above the knob's centre, a distance
    // of about 52.6, so it falls on the ring and must show its full colour.
    EXPECT_EQ (selected.image.getPixelAt (57, 7), colourTable.yellow);
}
