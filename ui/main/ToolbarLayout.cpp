/*
 * Computes the toolbar's rectangles from the window size alone, with no components involved. A
 * Span holds the free stretch of the band; groups are cut from its left and right ends, and
 * layGroup() cuts each group into controls the same way. What remains between the groups takes the
 * display and, if it fits, the resource monitor.
 */
#include "ui/main/ToolbarLayout.h"

namespace vesk
{

namespace
{
struct Control
{
    ToolbarLayout::Slot slot;
    int width;
};

// Takes a slice of at most `wanted` px off the left or right of a span, never more than is left.
struct Span
{
    int left, right;

    // Returns the left edge of the slice; the caller gets its width as left minus that. With
    // 12..100 free, asking for 202 gives 12 and a width of 88, and later slices are empty. right
    // never falls below left, which jlimit needs.
    int takeLeft (int wanted)
    {
        const int w = juce::jlimit (0, right - left, wanted);
        left += w;
        return left - w;
    }

    // Returns the new right edge, which is the slice's left edge; the caller must note the old
    // right first to know the width.
    int takeRight (int wanted)
    {
        const int w = juce::jlimit (0, right - left, wanted);
        right -= w;
        return right;
    }
};

// Lays the controls of one group inside its panel: 8 px in, 6 px apart (the meter 8 px).
void layGroup (ToolbarLayout& layout, juce::Rectangle<int> group, std::initializer_list<Control> controls,
               int buttonY, int buttonHeight)
{
    Span span { group.getX(), group.getRight() };
    span.takeLeft (8);
    bool first = true;
    for (const auto& c : controls)
    {
        if (! first)
            span.takeLeft (6);
        first = false;

        const int x = span.takeLeft (c.width);
        const int w = span.left - x;
        if (c.slot == ToolbarLayout::inputMeter)
        {
            // One pixel lower than the buttons and two shorter, so the meter sits centred beside
            // them.
            layout.slots[(size_t) c.slot] = { x, 17, w, juce::jmax (0, buttonHeight - 2) };
            span.takeLeft (2);   // the meter is followed by 8 px, not 6
        }
        else
        {
            layout.slots[(size_t) c.slot] = { x, buttonY, w, buttonHeight };
        }
    }
}
} // namespace

// Relies on the order of the enum: a new slot must be placed inside its group's run, or the
// comparisons give it the wrong group.
int ToolbarLayout::groupOf (Slot slot)
{
    if (slot <= follow)
        return 0;
    if (slot <= preRoll)
        return 1;
    if (slot <= fit)
        return 2;
    if (slot == quit)
        return 3;
    return 4;
}

ToolbarLayout layoutToolbar (int width, int height)
{
    ToolbarLayout layout;
    const int toolbarHeight = juce::jlimit (0, ToolbarLayout::height, height);
    // At the full height of 74 the groups are 54 high from y 10 and the buttons 42 from y 16, 6 px
    // inside at top and bottom.
    const int g = juce::jmax (toolbarHeight - 20, 0);
    const int b = juce::jmax (g - 12, 0);

    Span free { 12, 12 + juce::jmax (width - 24, 0) };

    auto groupLeft = [&] (int groupWidth) {
        const int x = free.takeLeft (groupWidth);
        const juce::Rectangle<int> r { x, 10, free.left - x, g };
        free.takeLeft (10);
        return r;
    };

    // The width is the sum of its parts: 8 + 56 + 6 + 56 + 6 + 62 + 8 = 202. A changed control
    // width must be carried into the group width.
    layout.groups[0] = groupLeft (202);
    layGroup (layout, layout.groups[0], { { ToolbarLayout::loop, 56 }, { ToolbarLayout::snap, 56 }, { ToolbarLayout::follow, 62 } }, 16, b);
    layout.groups[1] = groupLeft (142);
    layGroup (layout, layout.groups[1], { { ToolbarLayout::inputMeter, 16 }, { ToolbarLayout::monitor, 48 }, { ToolbarLayout::preRoll, 48 } }, 16, b);
    layout.groups[2] = groupLeft (154);
    layGroup (layout, layout.groups[2], { { ToolbarLayout::zoomOut, 32 }, { ToolbarLayout::zoomIn, 32 }, { ToolbarLayout::fit, 62 } }, 16, b);
    const int regionLeft = free.left;

    {
        const int right = free.right;
        const int x = free.takeRight (60);
        layout.groups[3] = { x, 10, right - x, g };
        free.takeRight (10);
    }
    layGroup (layout, layout.groups[3], { { ToolbarLayout::quit, 44 } }, 16, b);

    {
        const int right = free.right;
        const int x = free.takeRight (368);
        layout.groups[4] = { x, 10, right - x, g };
    }
    layGroup (layout, layout.groups[4], { { ToolbarLayout::addTrack, 84 }, { ToolbarLayout::import, 66 },
                                          { ToolbarLayout::exportSlot, 66 }, { ToolbarLayout::video, 54 },
                                          { ToolbarLayout::mixer, 58 } }, 16, b);

    // At width 1920 the region is 540..1460 and the display starts at 850. The inner jmax keeps
    // the upper limit from falling below the lower one.
    const int regionRight = layout.groups[4].getX() - 10;
    // Centred on the exact middle: an odd width leaves the display half a pixel right.
    const double displayX = juce::jlimit ((double) regionLeft, (double) juce::jmax (regionLeft, regionRight - 220),
                                          width / 2.0 - 110.0);
    layout.display = { (int) displayX, 10, 220, g };

    // 466 is the 230 px offset plus the monitor's 236. At width 1920 it ends at 1316 and fits; at
    // 1400 it would end at 1056, past 940, and stays empty.
    if (displayX + 466.0 <= regionRight)
        layout.resourceMonitor = { (int) displayX + 230, 10, 236, g };

    return layout;
}

} // namespace vesk
