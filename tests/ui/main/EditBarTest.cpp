// The edit bar on its own: the layout at several widths, the zoom slider's scale both ways,
// the tools as a radio group, and the lit tool's face seen in the bar's pixels.

#include "support/MessageLoop.h"
#include "ui/look/Theme.h"
#include "ui/main/EditBar.h"

#include <gtest/gtest.h>

using namespace vesk;
using vesk::test::runMessageLoopUntil;

namespace
{
// Joins nothing itself: it gives the texts of the visible command buttons in the bar's own order,
// so a test can compare both which ones fit and how they are ordered.
juce::StringArray shownCommandTexts (const EditBar& bar)
{
    juce::StringArray texts;
    for (auto& entry : bar.commandButtons)
        if (entry.button->isVisible())
            texts.add (entry.button->getButtonText());
    return texts;
}
} // namespace

TEST (EditBar, LayoutHidesTheRightGroupAndCommandsThatDoNotFit)
{
    juce::ApplicationCommandManager commands;
    EditBar bar (commands);

    // 14 tools of 32 + 4 px from x 10 end at 514; the separator at 520, the commands at 532,
    // so the width left is W - 542.
    const struct
    {
        int width;
        bool group;
        const char* commands;
    } cases[] = {
        { 1600, true, "DIVIDI DUPLICA ELIMINA RIPPLE TAGLIA IN TAGLIA OUT NORMALE" },
        { 1503, true, "DIVIDI DUPLICA ELIMINA RIPPLE TAGLIA IN TAGLIA OUT" },   // the group takes 436 px
        { 1502, false, "DIVIDI DUPLICA ELIMINA RIPPLE TAGLIA IN TAGLIA OUT NORMALE" },
        { 542 + 134, false, "DIVIDI RIPPLE" },   // DUPLICA and ELIMINA do not fit, the narrower RIPPLE does
        { 542 + 61, false, "" },
        { 300, false, "" },
    };

    // Traced on the group's threshold: 1503 leaves 1503 - 542 = 961 px, the group shows and the
    // commands get 961 - 436 = 525, too little for NORMALE. At 1502 the group goes and the
    // commands have all 960 px, so NORMALE is back. With 134 px, DIVIDI takes 62 and a gap of 6,
    // leaving 66 for the next one that fits; 61 px is one short of DIVIDI itself.
    for (auto& c : cases)
    {
        bar.setSize (c.width, 40);
        EXPECT_EQ (bar.zoomSlider.isVisible(), c.group) << c.width;
        EXPECT_EQ (bar.heightSlider.isVisible(), c.group) << c.width;
        EXPECT_EQ (bar.fitButton.isVisible(), c.group) << c.width;
        // The height label has no component to ask here: a position above 0 stands for shown, so
        // hiding the group has to reset it too.
        EXPECT_EQ (bar.heightLabelX > 0, c.group) << c.width;
        EXPECT_EQ (shownCommandTexts (bar).joinIntoString (" "), juce::String (c.commands)) << c.width;
        // The separator stays at 520 until the bar gets too narrow, then keeps 10 px from the
        // right edge: at width 300 it sits at 290. The inner max holds it at 10 or more.
        EXPECT_EQ (bar.separatorX, std::min (520, std::max (10, c.width - 10))) << c.width;
    }

    // The loop ended at width 300, so the exact positions need a new layout with everything
    // visible.
    bar.setSize (1600, 40);
    EXPECT_EQ (bar.toolButtons[3]->getBounds(), juce::Rectangle<int> (10 + 3 * 36, 5, 32, 30));
    EXPECT_EQ (bar.fitButton.getBounds(), juce::Rectangle<int> (1600 - 10 - 64, 5, 64, 30));
    EXPECT_EQ (bar.heightSlider.getRight(), 1600 - 10 - 64 - 8);
    EXPECT_EQ (bar.zoomSlider.getWidth(), 120);
    EXPECT_EQ (bar.commandButtons[0].button->getBounds(), juce::Rectangle<int> (532, 5, 62, 30));
    // Each command starts 6 px after the one before: 532 + 62 + 6 = 600.
    EXPECT_EQ (bar.commandButtons[1].button->getX(), 532 + 62 + 6);
}

TEST (EditBar, ZoomSliderScaleAndQuietUpdates)
{
    juce::ApplicationCommandManager commands;
    EditBar bar (commands);
    std::vector<double> zooms;
    bar.onZoom = [&] (double spp) { zooms.push_back (spp); };

    // The synchronous notification runs onZoom before setValue returns, so no message loop is
    // needed. A JUCE slider notifies only when its value changes, so the count of three also needs
    // a slider that does not start at 0.
    bar.zoomSlider.setValue (0.0, juce::sendNotificationSync);
    bar.zoomSlider.setValue (1.0, juce::sendNotificationSync);
    bar.zoomSlider.setValue (0.5, juce::sendNotificationSync);
    ASSERT_EQ (zooms.size(), 3u);
    EXPECT_NEAR (zooms[0], 100000.0, 1e-6);
    EXPECT_NEAR (zooms[1], 0.05, 1e-9);
    // The scale is geometric: each equal step of the slider multiplies the samples per pixel by
    // the same factor. Halfway lies the geometric mean of the ends, sqrt (5000), about 70.7, and
    // not the arithmetic mean of about 50000.
    EXPECT_NEAR (zooms[2], std::sqrt (100000.0 * 0.05), 1e-6);

    zooms.clear();
    // The way back from a zoom to a position: values beyond either end are held at the end, as
    // 400000 at 0 and 0.001 at 1, and sqrt (5000) returns to the middle.
    const struct { double spp, position; } cases[] = { { 400000.0, 0.0 }, { 0.05, 1.0 }, { 0.001, 1.0 }, { std::sqrt (5000.0), 0.5 } };
    for (auto& c : cases)
    {
        bar.showZoom (c.spp);
        EXPECT_NEAR (bar.zoomSlider.getValue(), c.position, 1e-9) << c.spp;
    }
    // showZoom only displays a zoom decided elsewhere. If it called onZoom, showing a zoom would
    // set it again, and a clamped 400000 would come back as 100000.
    EXPECT_TRUE (zooms.empty());

    std::vector<int> heights;
    bar.onTrackHeight = [&] (int px) { heights.push_back (px); };
    // The callback is set before this call on purpose: the list compared below holds only 120,
    // which proves that showing 150 reported nothing.
    bar.showTrackHeight (150);
    EXPECT_EQ (bar.heightSlider.getValue(), 150.0);
    bar.heightSlider.setValue (120.0, juce::sendNotificationSync);
    EXPECT_EQ (heights, std::vector<int> { 120 });
}

TEST (EditBar, ToolsAreOneRadioGroupAndTheLitFaceIsBlue)
{
    juce::ApplicationCommandManager commands;
    EditBar bar (commands);
    bar.setSize (1600, 40);
    std::vector<Tool> chosen;
    bar.onToolSelected = [&] (Tool t) { chosen.push_back (t); };

    // The order on screen. The indexes used below rely on it: 0 is select, 3 is stretch and 12 is
    // scrub.
    const std::vector<Tool> order { Tool::select, Tool::blade, Tool::slip, Tool::stretch, Tool::hand, Tool::zoom, Tool::range,
                                    Tool::mute, Tool::erase, Tool::comp, Tool::timeWarp, Tool::clipEnvelope, Tool::scrub,
                                    Tool::automation };
    ASSERT_EQ (bar.toolButtons.size(), order.size());
    for (size_t i = 0; i < order.size(); ++i)
    {
        EXPECT_EQ (bar.toolButtons[i]->tool, order[i]);
        // Buttons with the same non-zero group id and the same parent switch each other off, which
        // leaves one tool lit at a time.
        EXPECT_EQ (bar.toolButtons[i]->getRadioGroupId(), 4711);
        // A click on a tool must not take the keyboard focus away from whatever holds it.
        EXPECT_FALSE (bar.toolButtons[i]->getWantsKeyboardFocus());
        EXPECT_TRUE (bar.toolButtons[i]->getTooltip().isNotEmpty());
    }
    EXPECT_TRUE (bar.toolButtons[0]->getToggleState());

    // triggerClick only posts the click, so the loop has to run before onToolSelected is called. A
    // timeout is not checked here: it leaves the list empty and the comparison below fails.
    bar.toolButtons[3]->triggerClick();
    runMessageLoopUntil ([&] { return ! chosen.empty(); }, 1000);
    EXPECT_EQ (chosen, std::vector<Tool> { Tool::stretch });

    bar.setActiveTool (Tool::scrub);
    for (auto& button : bar.toolButtons)
        EXPECT_EQ (button->getToggleState(), button->tool == Tool::scrub);
    EXPECT_EQ (chosen.size(), 1u);   // lighting a tool does not choose it again

    // The lit face is the theme's blue, the others its panelHi grey: compare a face pixel
    // beside the icon (left edge, mid height).
    const auto image = bar.createComponentSnapshot (bar.getLocalBounds());
    // The snapshot has the bar's own coordinates, so a button's bounds address its pixels
    // directly. For index 0 the pixel is x 10 + 4, y 20.
    const auto face = [&] (int index) {
        const auto r = bar.toolButtons[(size_t) index]->getBounds();
        return image.getPixelAt (r.getX() + 4, r.getCentreY());
    };
    // Scrub, at index 12, was lit just above; select, at index 0, went dark with the same call.
    const auto lit = face (12), plain = face (0);
    EXPECT_GT (lit.getBlue(), lit.getRed() + 60) << lit.toDisplayString (true);
    EXPECT_LT (std::abs ((int) plain.getBlue() - (int) plain.getRed()), 20) << plain.toDisplayString (true);

    bar.setEditModeText ("SHUFFLE");
    EXPECT_EQ (bar.editModeButton->getButtonText(), "SHUFFLE");
    // editModeButton points at the last command button and does not own it. Being last in the row,
    // it is laid out after the others, which is why it was the one missing at width 1503.
    EXPECT_EQ (bar.editModeButton, bar.commandButtons.back().button.get());
}

TEST (EditBar, EveryToolIconDrawsItsOwnShape)
{
    // Each icon, painted white into a transparent 40 px square, covers a fair part of it and
    // differs from every other icon.
    std::vector<juce::Image> icons;
    // Covers the enum values up to clipEnvelope; a tool declared after it would not be painted
    // here unless the bound moves.
    for (int t = 0; t <= (int) Tool::clipEnvelope; ++t)
    {
        juce::Image image (juce::Image::ARGB, 40, 40, true);
        {
            // The inner scope ends the Graphics before the pixels are read, so the drawing is
            // complete by then.
            juce::Graphics g (image);
            ToolButton::paintIcon (g, Tool (t), { 0.0f, 0.0f, 40.0f, 40.0f }, juce::Colours::white);
        }
        int covered = 0;
        // Only pixels more than half opaque count, so faint antialiased edges do not pass for a
        // shape. The limit of 60 is just under 4 % of the 1600 pixels.
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x)
                covered += image.getPixelAt (x, y).getAlpha() > 128 ? 1 : 0;
        EXPECT_GT (covered, 60) << "tool " << t;

        // Compares with the icons already painted, so each pair is measured once and no icon meets
        // itself: the new one joins the list only afterwards.
        for (size_t other = 0; other < icons.size(); ++other)
        {
            int differing = 0;
            // Counts the pixels covered in one icon and not in the other; more than 40 of 1600
            // must differ.
            for (int y = 0; y < 40; ++y)
                for (int x = 0; x < 40; ++x)
                    differing += (image.getPixelAt (x, y).getAlpha() > 128) != (icons[other].getPixelAt (x, y).getAlpha() > 128) ? 1 : 0;
            EXPECT_GT (differing, 40) << "tools " << t << " and " << other;
        }
        icons.push_back (image);
    }
}

TEST (EditBar, TooltipsNameTheCtrlKey)
{
    juce::ApplicationCommandManager commands;
    EditBar bar (commands);

    juce::StringArray tips { bar.zoomSlider.getTooltip(), bar.heightSlider.getTooltip(), bar.fitButton.getTooltip() };
    for (auto& tool : bar.toolButtons)
        tips.add (tool->getTooltip());
    for (auto& entry : bar.commandButtons)
        tips.add (entry.button->getTooltip());

    // The second key name is written as raw UTF-8 bytes, so both go through fromUTF8 instead of
    // the plain char constructor, which is meant for ASCII.
    for (auto& tip : tips)
        for (auto* otherKey : { "Cmd", "\xe2\x8c\x98" })
            EXPECT_FALSE (tip.contains (juce::String::fromUTF8 (otherKey))) << tip;
    EXPECT_TRUE (tips.joinIntoString ("\n").contains ("Ctrl + trascina su una traccia"));
    // Contains on the array matches a whole tooltip, while the line before searches for a part
    // inside the joined text.
    EXPECT_TRUE (tips.contains ("Duplica i clip selezionati (Ctrl + D)"));
}
