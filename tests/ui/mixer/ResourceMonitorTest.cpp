// The toolbar's resource monitor: its stored view, its texts and number format, the
// colours and graph it paints (pixel probes of an off-screen picture), the free space it
// reads every tenth reading, its tabs, and its own 500 ms tick on the live system.

#include "base/Settings.h"
#include "support/MessageLoop.h"
#include "support/Pixels.h"
#include "ui/look/Theme.h"
#include "ui/mixer/ResourceMonitor.h"

#include <gtest/gtest.h>

using namespace vesk;
using namespace vesk::test;

namespace
{
// Gives a valid reading in which the CPU load and the two memory figures are the caller's. The
// process and disk figures are fixed here, so a test that checks those sets them on the returned
// copy.
ResourceSample validSample (float systemCpu, double usedGb = 4.0, double totalGb = 16.0)
{
    ResourceSample s;
    s.systemCpu = systemCpu;
    s.processCpu = 3.0f;
    s.usedMemoryGb = usedGb;
    s.totalMemoryGb = totalGb;
    s.processMemoryGb = 0.5;
    s.diskMbPerSecond = 1.5;
    s.valid = true;
    return s;
}

// Serves both as the ground handed to paintedComponent and as the reference in paintedPixels. The
// two uses must stay the same colour, or untouched pixels would count as painted.
const juce::Colour background = theme::colourTable.bgDeep;

/** A monitor of the toolbar's size. */
struct Monitor
{
    // The view is set after construction because the constructor opens the one in the settings,
    // which an earlier test may have left on another tab.
    explicit Monitor (int mode = 0)
    {
        monitor.setSize (236, 54);
        monitor.setMode (mode);
    }

    // Declared before the monitor, whose callback reaches it through `this`, so it is initialised
    // first and destroyed last.
    int folderCalls = 0;
    ResourceMonitor monitor { [this] {
        // Each request for the session folder marks one reading of the free space, which is how
        // the tests count those readings.
        ++folderCalls;
        return juce::File();
    } };
};

// Glyph edges blend into the background and miss the tolerance of 24, so callers compare the count
// with a low minimum and not with an exact number.
int pixelsNear (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour)
{
    return areaPixelsNear (image, area, colour, 24);
}

/** Pixels of the area that differ clearly from the background. */
int paintedPixels (const juce::Image& image, juce::Rectangle<int> area)
{
    int n = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (! coloursNear (image.getPixelAt (x, y), background, 30))
                ++n;
    return n;
}

// Within the 236 by 54 widget this covers y 19 to 38, and the graph area below it starts at y 40,
// so a probe of one never counts pixels of the other.
const juce::Rectangle<int> largeText { 60, 19, 170, 20 };
const juce::Rectangle<int> graphArea { 60, 40, 170, 12 };
} // namespace

TEST (ResourceMonitor, TheStoredViewIsClampedAndStoredBack)
{
    struct Case
    {
        const char* what;
        juce::var stored;   // void: no key
        int mode;
    };
    const Case cases[] = { { "7 opens DISCO", 7, 2 }, { "no key opens CPU", juce::var(), 0 }, { "1 opens RAM", 1, 1 },
                           { "-3 opens CPU", -3, 0 } };
    for (const auto& c : cases)
    {
        // The key is removed, not set to a void value, so that the case really runs the path of a
        // missing key.
        if (c.stored.isVoid())
            getSettings()->removeValue ("resmon.mode");
        else
            getSettings()->setValue ("resmon.mode", c.stored);
        // Built only after the settings are written, because the stored view is read during
        // construction.
        ResourceMonitor monitor ({});
        EXPECT_EQ (monitor.getMode(), c.mode) << c.what;
        EXPECT_TRUE (getSettings()->containsKey ("resmon.mode")) << c.what;
        // The fallback of -1 is no valid view, so a missing key cannot pass for the stored 0 of
        // the CPU view.
        EXPECT_EQ (getSettings()->getIntValue ("resmon.mode", -1), c.mode) << c.what;
    }
}

TEST (ResourceMonitor, TextsAndNumberFormat)
{
    struct Figure
    {
        double value;
        const char* text;
    };
    // The pairs pin two formats. Below 10 a value has one decimal, and the choice is made before
    // rounding, so 9.96 gives "10.0"; from 10 up it keeps six significant digits without trailing
    // zeros, so 12.34567 gives "12.3457" and 250.0 gives "250".
    for (const auto& f : { Figure { 9.96, "10.0" }, Figure { 10.4, "10.4" }, Figure { 12.34567, "12.3457" },
                           Figure { 0.0, "0.0" }, Figure { 7.94, "7.9" }, Figure { 15.8457, "15.8457" }, Figure { 250.0, "250" } })
        EXPECT_EQ (ResourceMonitor::formatFigure (f.value), f.text) << f.value;

    // 9.96 of 10.4 GB is 95.8 %, which the memory view rounds to "96%"; the load of 42.6 becomes
    // "43%" in the CPU view.
    auto s = validSample (42.6f, 9.96, 10.4);
    s.processCpu = 3.4f;
    s.processMemoryGb = 12.34567;
    s.diskMbPerSecond = 2.5;

    struct Case
    {
        int mode;
        double freeGb;
        const char* large;
        const char* small;
    };
    // A negative free space means that none has been read yet, and the disk view then leaves its
    // small text empty.
    const Case cases[] = {
        { 0, -1.0, "43%", "app 3%" },
        { 1, -1.0, "96%", "10.0 GB / 10.4 GB - app 12.3457 GB" },
        { 2, -1.0, "2.5 MB/s", "" },
        { 2, 123.456, "2.5 MB/s", "liberi 123.456 GB" },
    };
    for (const auto& c : cases)
    {
        const auto texts = ResourceMonitor::textsFor (c.mode, s, c.freeGb);
        EXPECT_EQ (texts.large, c.large) << c.mode;
        EXPECT_EQ (texts.small, c.small) << c.mode;

        // An invalid reading shows "--" and no small text in every view.
        const auto none = ResourceMonitor::textsFor (c.mode, ResourceSample(), c.freeGb);
        EXPECT_EQ (none.large, "--");
        EXPECT_EQ (none.small, "");
    }
}

TEST (ResourceMonitor, TheLargeFigureTakesTheColourOfItsLevel)
{
    const auto& t = theme::colourTable;
    struct Case
    {
        const char* what;
        int mode;
        ResourceSample sample;
        juce::Colour expected;
    };
    // The rows sit on the limits: yellow starts at 60 and the accent at 85. The memory rows carry
    // a CPU load of another level (10 beside 84 %, 90 beside 30 %), so a colour taken from the
    // wrong figure fails. The disk view has one fixed colour, whatever the load.
    const Case cases[] = {
        { "CPU 59 %", 0, validSample (59.0f), t.green },
        { "CPU 60 %", 0, validSample (60.0f), t.yellow },
        { "CPU 85 %", 0, validSample (85.0f), t.accent },
        { "RAM 84 %", 1, validSample (10.0f, 8.4, 10.0), t.yellow },
        { "RAM 30 %", 1, validSample (90.0f, 3.0, 10.0), t.green },
        { "DISCO", 2, validSample (90.0f), t.blue.brighter (0.3f) },
    };
    for (const auto& c : cases)
    {
        Monitor m (c.mode);
        m.monitor.addSample (c.sample);
        const auto image = paintedComponent (m.monitor, background);
        EXPECT_GT (pixelsNear (image, largeText, c.expected), 15) << c.what;
        // The other level colours must be absent altogether; for the disk view that means all
        // three.
        for (auto other : { t.green, t.yellow, t.accent })
            if (other != c.expected)
                EXPECT_EQ (pixelsNear (image, largeText, other), 0) << c.what << " " << argb (other);
    }

    // Before a valid reading the large text is "--" in the dim colour.
    Monitor fresh;
    EXPECT_FALSE (fresh.monitor.lastSample().valid);
    const auto image = paintedComponent (fresh.monitor, background);
    // Two dashes cover few pixels, hence the low minimum.
    EXPECT_GT (pixelsNear (image, largeText, t.dim), 4);
    EXPECT_EQ (pixelsNear (image, largeText, t.green), 0);
}

TEST (ResourceMonitor, TheGraphAppearsWithTwoValidReadingsAndKeepsSixty)
{
    Monitor m;
    m.monitor.addSample (ResourceSample());
    EXPECT_EQ (m.monitor.historyCount(), 0) << "an invalid reading is not stored";
    m.monitor.addSample (validSample (50.0f));
    EXPECT_EQ (m.monitor.historyCount(), 1);
    EXPECT_EQ (paintedPixels (paintedComponent (m.monitor, background), graphArea), 0) << "one point is no graph";

    m.monitor.addSample (validSample (50.0f));
    const auto image = paintedComponent (m.monitor, background);
    EXPECT_GT (paintedPixels (image, graphArea), 0);
    // The newest point is at the right edge (x = 230); two points span one step of 170 / 59 px.
    EXPECT_EQ (paintedPixels (image, { 60, 40, 160, 12 }), 0);
    // One step is about 2.9 px, so the older point lies near x 227 and this probe of x 226 to 230
    // holds the whole line.
    EXPECT_GT (paintedPixels (image, { 226, 40, 5, 12 }), 0);

    // With the two readings above this makes 72, more than the history holds. The sixty that stay
    // are the loads 10 to 69, so the point at the left edge is still a painted one.
    for (int i = 0; i < 70; ++i)
        m.monitor.addSample (validSample ((float) (i % 100)));
    EXPECT_EQ (m.monitor.historyCount(), ResourceMonitor::historySize);
    EXPECT_GT (paintedPixels (paintedComponent (m.monitor, background), { 60, 40, 20, 12 }), 0) << "the graph spans the width";
}

TEST (ResourceMonitor, FreeSpaceIsReadEveryTenthValidReadingForTheWidgetsLife)
{
    Monitor m (2);
    // Negative until the first valid reading fetches a value.
    EXPECT_LT (m.monitor.freeSpaceGb(), 0.0);
    m.monitor.addSample (ResourceSample());
    EXPECT_EQ (m.folderCalls, 0);

    m.monitor.addSample (validSample (10.0f));
    EXPECT_EQ (m.folderCalls, 1) << "the first valid reading";
    // An empty session folder falls back to the home folder's disk.
    EXPECT_GT (m.monitor.freeSpaceGb(), 0.0);
    EXPECT_TRUE (ResourceMonitor::textsFor (2, validSample (1.0f), m.monitor.freeSpaceGb()).small.startsWith ("liberi "));

    // Starts at 1 because the reading above was the first; the loop brings the total to 60.
    for (int i = 1; i < 60; ++i)
        m.monitor.addSample (validSample (10.0f));
    EXPECT_EQ (m.folderCalls, 6) << "readings 1, 11, ..., 51";
    // Readings 61 to 70, of which only the 61st is due. The schedule needs a count of its own,
    // since historyCount() stands still once the history is full.
    for (int i = 0; i < 10; ++i)
        m.monitor.addSample (validSample (10.0f));
    EXPECT_EQ (m.folderCalls, 7) << "the 61st reading, after the history is full, reads it again";
    // Had these counted, sixty of them would have caused six more reads.
    for (int i = 0; i < 60; ++i)
        m.monitor.addSample (ResourceSample());
    EXPECT_EQ (m.folderCalls, 7) << "invalid readings do not count";
}

TEST (ResourceMonitor, TabsChooseTheViewAndTellWhatTheyShow)
{
    // Drops the view left by an earlier test, so the 2 read back below comes from the click.
    getSettings()->removeValue ("resmon.mode");
    Monitor m;
    auto& monitor = m.monitor;
    // The integer division gives 40 / 3 = 13 px, and with a gap of 2 px the tabs start at y 5, 20
    // and 35.
    EXPECT_EQ (monitor.tabArea (0), juce::Rectangle<int> (6, 5, 46, 13)) << "(54 - 14) / 3 px high";
    EXPECT_EQ (monitor.tabArea (1), juce::Rectangle<int> (6, 20, 46, 13));
    EXPECT_EQ (monitor.tabArea (2), juce::Rectangle<int> (6, 35, 46, 13));

    monitor.mouseDown (leftMouseEvent (monitor, monitor.tabArea (2).getCentre()));
    EXPECT_EQ (monitor.getMode(), 2);
    EXPECT_EQ (getSettings()->getIntValue ("resmon.mode", -1), 2);
    // The tabs end at x 52, so this point lies well to their right.
    monitor.mouseDown (leftMouseEvent (monitor, { 150, 30 }));
    EXPECT_EQ (monitor.getMode(), 2) << "a click outside the tabs changes nothing";

    // Hovering changes the tooltip but not the view, which stays on the disk; the last of these
    // three checks relies on that.
    monitor.mouseMove (leftMouseEvent (monitor, monitor.tabArea (1).getCentre()));
    EXPECT_EQ (monitor.getTooltip(), "Memoria usata dal computer (in piccolo: quella di Quillory)");
    monitor.mouseMove (leftMouseEvent (monitor, monitor.tabArea (0).getCentre()));
    EXPECT_EQ (monitor.getTooltip(), "Carico del processore di tutto il computer (in piccolo: la parte di Quillory)");
    monitor.mouseMove (leftMouseEvent (monitor, { 150, 30 }));
    EXPECT_EQ (monitor.getTooltip(),
               "Velocita' di lettura e scrittura su disco di Quillory (in piccolo: spazio libero sul disco della sessione)")
        << "elsewhere: the current view's";

    // The selected tab is yellow, the others are not.
    const auto image = paintedComponent (monitor, background);
    EXPECT_GT (pixelsNear (image, monitor.tabArea (2), theme::colourTable.yellow), 20);
    EXPECT_EQ (pixelsNear (image, monitor.tabArea (0), theme::colourTable.yellow), 0);
}

TEST (ResourceMonitor, ItsOwnTickShowsLiveValuesAfterTheFirstHalfSecond)
{
    Monitor m;
    EXPECT_EQ (ResourceMonitor::textsFor (0, m.monitor.lastSample(), -1.0).large, "--");
    // No reading is fed in here: the monitor's timer delivers it while the message loop runs. The
    // 30 seconds are only an upper limit, as the wait ends with the first valid reading.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return m.monitor.lastSample().valid; }, 30000));
    EXPECT_GE (m.monitor.historyCount(), 1);
    // Live figures differ between machines, so only a loose lower bound is checked.
    EXPECT_GT (m.monitor.lastSample().totalMemoryGb, 0.1);
    EXPECT_NE (ResourceMonitor::textsFor (0, m.monitor.lastSample(), -1.0).large, "--");
}

// The memory view's figures of a large machine stay right of the word "RAM", with a gap.
TEST (ResourceMonitor, TheHeadingsFiguresLeaveTheWordClear)
{
    Monitor m (1);
    auto s = validSample (20.0f, 31.2, 62.5);
    s.processMemoryGb = 1.3;
    m.monitor.addSample (s);
    m.monitor.addSample (s);
    const auto small = ResourceMonitor::textsFor (1, s, -1.0).small;
    ASSERT_EQ (small, "31.2 GB / 62.5 GB - app 1.3 GB");

    const auto image = paintedComponent (m.monitor, background);
    // The word starts at x 60 and its width is measured, since it depends on the font at hand.
    // Adding 0.5 before rounding takes a fraction up, so 23.2 becomes 24 and the word's last
    // column stays out of the gap probed below.
    const int wordEnd = 60 + juce::roundToInt (juce::Font (10.0f, juce::Font::bold).getStringWidthFloat ("RAM") + 0.5f);
    EXPECT_GT (paintedPixels (image, { 60, 5, wordEnd - 60, 14 }), 20) << "the word is drawn";
    EXPECT_EQ (paintedPixels (image, { wordEnd + 1, 5, 4, 14 }), 0) << "nothing between the word and the figures";
    EXPECT_GT (paintedPixels (image, { wordEnd + 6, 5, 230 - wordEnd - 6, 14 }), 40) << "the figures are drawn";

    // Measures the text in the very font and rectangle the layout returns, which shows a cut-off
    // that counting pixels could miss. The limit of 230 leaves 6 px to the widget's right edge.
    const auto heading = ResourceMonitor::headingFor (236, "RAM", small);
    EXPECT_LE (heading.figuresFont.getStringWidthFloat (small), (float) heading.figures.getWidth()) << "they fit whole";
    EXPECT_LE (heading.figures.getRight(), 230);
}
