// The level meter: its ballistics, when it repaints, its two looks and its clip lamp.

#include "support/MessageLoop.h"
#include "support/Pixels.h"
#include "support/RepaintRequests.h"
#include "support/TestEnvironment.h"
#include "ui/look/Theme.h"
#include "ui/mixer/LevelMeter.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace vesk;
using namespace vesk::test;

namespace
{
// Drives level meters with known peaks and checks their state, their repaint requests and the
// pixels they paint. Decibel values are turned into linear peaks for setLevels, which moves bar,
// hold and maximum by one update per call; no timer is involved, so the tests count time in calls.
// The two tests of the looks write levelDb directly and so bypass the ballistics. CountingMeter
// serves the tests that need a visible component, for repaint requests and for the mouse click.
float linear (float db)
{
    return std::pow (10.0f, db / 20.0f);
}

bool near (juce::Colour seen, juce::Colour expected, int tolerance = 12)
{
    return coloursNear (seen, expected, tolerance);
}

/** A meter in a window of its own that counts the repaints it asks for. */
struct CountingMeter : LevelMeter
{
    CountingMeter()
    {
        juce::Desktop::getInstance().setGlobalScaleFactor (1.0f);
        setSize (40, 300);
        addToDesktop (0);
        // JUCE passes repaint requests on to a cached image only while the component is visible; a
        // hidden meter would count none.
        setVisible (true);
    }
    // The window is taken down here, while the LevelMeter base is still whole.
    ~CountingMeter() override { removeFromDesktop(); }

    /** Feeds one update of both channels and says whether it asked for a repaint (it asks
        at once, from the update). */
    bool painted (float db)
    {
        auto* counter = new RepaintRequests();
        setCachedComponentImage (counter);   // owned by the meter; installing it asks for one
        counter->requests = 0;
        setLevels (linear (db), linear (db));
        const bool asked = counter->requests > 0;
        // Deletes the counter, so the result has to be read before this line.
        setCachedComponentImage (nullptr);
        return asked;
    }
};
} // namespace

TEST (LevelMeter, APeakIsHeldFortyFourUpdatesThenFallsAndTheBarFallsAtOnce)
{
    LevelMeter meter;
    meter.setLevels (linear (-10.0f), linear (-10.0f));
    EXPECT_NEAR (meter.levelDb[0], -10.0f, 1e-4f);
    EXPECT_NEAR (meter.maxDb, -10.0f, 1e-4f);

    for (int update = 1; update <= 200; ++update)
    {
        meter.setLevels (0.0f, 0.0f);
        // Both formulas stop at the floor of -80 dB. The hold is still -10 at update 44, -11 at 45
        // and reaches -80 at 114. The bar loses 1.6 dB per update: -78.8 at 43, then -80 from 44
        // on. 200 updates therefore cover both falls and the rest at the floor.
        const float hold = update <= 44 ? -10.0f : juce::jmax (-80.0f, -10.0f - (float) (update - 44));
        const float bar = juce::jmax (-80.0f, -10.0f - 1.6f * (float) update);
        ASSERT_NEAR (meter.holdDb[0], hold, 1e-3f) << "update " << update;
        ASSERT_NEAR (meter.holdDb[1], hold, 1e-3f) << "update " << update;
        ASSERT_NEAR (meter.levelDb[0], bar, 1e-3f) << "update " << update;
    }
    EXPECT_NEAR (meter.maxDb, -10.0f, 1e-4f) << "silence keeps the maximum";

    // A new peak rises at once and restarts the hold.
    meter.setLevels (linear (-20.0f), 0.0f);
    EXPECT_NEAR (meter.levelDb[0], -20.0f, 1e-3f);
    EXPECT_NEAR (meter.holdDb[0], -20.0f, 1e-3f);
    // The count starts at 45 for 44 held updates: the 45th silent update is the first one that
    // lowers the hold.
    EXPECT_EQ (meter.holdCount[0], 45);
    EXPECT_EQ (meter.levelDb[1], -80.0f);
}

TEST (LevelMeter, PeaksOfZeroOrBelowReadAsSilence)
{
    // The logarithm of 0 is minus infinity and that of a negative number is NaN, so these peaks
    // need the floor to become a usable level.
    for (const float peak : { 0.0f, -0.5f, -1.0f, std::nanf ("") })
    {
        LevelMeter meter;
        meter.setLevels (peak, peak);
        EXPECT_EQ (meter.levelDb[0], -80.0f) << "peak " << peak;
        EXPECT_EQ (meter.holdDb[1], -80.0f) << "peak " << peak;
        EXPECT_EQ (meter.maxDb, -80.0f) << "peak " << peak;
    }
}

TEST (LevelMeter, RepaintsOnlyWhenAShownValueMovesVisibly)
{
    QUILLORY_REQUIRE_DISPLAY()
    CountingMeter meter;
    meter.maxDb = 0.0f;   // a maximum far above keeps it out of the way

    EXPECT_TRUE (meter.painted (-70.0f)) << "the first update always paints";
    EXPECT_FALSE (meter.painted (-75.0f)) << "bar and hold move below -61 dB";
    EXPECT_FALSE (meter.painted (-62.0f)) << "still below -61 dB";
    EXPECT_TRUE (meter.painted (-60.5f)) << "0.5 dB above -61";
    EXPECT_FALSE (meter.painted (-60.5f)) << "steady";

    // Back at the floor, the maximum follows the next peaks again: -30 and then -29.9 raise it,
    // -30.1 does not.
    meter.maxDb = -80.0f;
    EXPECT_TRUE (meter.painted (-30.0f));
    EXPECT_TRUE (meter.painted (-29.9f)) << "the maximum moved by 0.1 dB";
    EXPECT_FALSE (meter.painted (-30.1f)) << "the bar fell by 0.2 dB, the hold and the maximum stayed";
}

// Plain look, 16 x 200: bars from y 1.5 over 197 px; the left bar spans x 1.5 to 7.5.
TEST (LevelMeter, PlainLookIsFullFromPlusSixDecibels)
{
    const auto& colours = theme::colourTable;
    struct Case { float db; bool topLit; bool bottomLit; };
    // A linear scale from -60 to +6 dB over 197 px has about 3 px per dB. At 5 dB the bar then
    // ends near y 4.5, just below the upper probe at y 3; at -59 dB it starts near y 195.5, just
    // above the lower probe at y 196.
    const Case cases[] = { { 12.0f, true, true }, { 6.0f, true, true }, { 5.0f, false, true }, { -59.0f, false, true }, { -60.0f, false, false } };
    for (const auto& c : cases)
    {
        LevelMeter meter;
        meter.setSize (16, 200);
        meter.levelDb = { c.db, -80.0f };
        const auto image = paintedComponent (meter, juce::Colours::black);
        const auto top = image.getPixelAt (4, 3), bottom = image.getPixelAt (4, 196);
        EXPECT_EQ (near (top, colours.accent, 20), c.topLit) << c.db << " dB, top " << argb (top);
        // Together with the check above, this makes the pixel match one of two colours; a third
        // colour fails in either case.
        EXPECT_EQ (near (top, colours.bgDeep), ! c.topLit) << c.db << " dB, top " << argb (top);
        EXPECT_EQ (near (bottom, colours.green, 20), c.bottomLit) << c.db << " dB, bottom " << argb (bottom);
        EXPECT_TRUE (near (image.getPixelAt (11, 100), colours.bgDeep)) << c.db << " dB: the right bar is silent";
    }
}

// Strip look, 40 x 300: lamp at y 7 to 12, bar column from y 15 to 272, left bar x 6 to 11.
TEST (LevelMeter, StripLookIsFullAtZeroAndEmptyFromMinusSixty)
{
    const juce::Colour background (0xff1d2b1du), top (0xffff4a3au), bottom (0xff36c24au);
    struct Case { float db; bool topLit; bool bottomLit; };
    // Over 60 dB the 257 px column has about 4.3 px per dB: -0.5 dB leaves some 2 px free at the
    // top, which uncovers y 16, and -58 dB fills some 8 px, which covers y 270.
    const Case cases[] = { { 3.0f, true, true }, { 0.0f, true, true }, { -0.5f, false, true }, { -58.0f, false, true },
                           { -60.0f, false, false }, { -80.0f, false, false } };
    for (const auto& c : cases)
    {
        LevelMeter meter;
        meter.classicLook = true;
        meter.setSize (40, 300);
        meter.levelDb = { c.db, c.db };
        const auto image = paintedComponent (meter, juce::Colours::black);
        const auto high = image.getPixelAt (8, 16), low = image.getPixelAt (8, 270);
        EXPECT_TRUE (near (high, c.topLit ? top : background, 20)) << c.db << " dB, top " << argb (high);
        EXPECT_TRUE (near (low, c.bottomLit ? bottom : background, 20)) << c.db << " dB, bottom " << argb (low);
    }
}

TEST (LevelMeter, ClipLampStaysLitUntilTheMeterIsClicked)
{
    QUILLORY_REQUIRE_DISPLAY()
    CountingMeter meter;
    meter.classicLook = true;
    const juce::Colour dark (0xff3a1d1bu);
    const auto lamp = [&] { return paintedComponent (meter, juce::Colours::black).getPixelAt (8, 9); };

    meter.setLevels (1.0f, 0.9f);
    EXPECT_TRUE (near (lamp(), dark)) << "0 dBFS is not a clip: " << argb (lamp());

    meter.setLevels (1.2f, 0.0f);
    // A peak of 1.2 is about +1.6 dB. Its hold is back at -80 dB after some 126 silent updates, so
    // after 300 neither bar nor hold can be what keeps the lamp lit.
    for (int i = 0; i < 300; ++i)
        meter.setLevels (0.0f, 0.0f);
    EXPECT_TRUE (near (lamp(), theme::colourTable.accent)) << argb (lamp());

    SyntheticMouse mouse;
    // The click lands at y 100, well below the lamp: it need not hit the lamp to clear it.
    mouse.moveTo (meter, { 20.0f, 100.0f });
    mouse.press();
    mouse.release();
    EXPECT_EQ (meter.maxDb, -80.0f);
    EXPECT_TRUE (near (lamp(), dark)) << argb (lamp());
}
