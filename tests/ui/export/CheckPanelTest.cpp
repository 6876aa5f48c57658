// The session check's panel and the dubbing checklist's panel off screen: summary and its
// colour, the dots and discs by their pixels, the relink button only for errors, the jump
// with and without a selection, the step buttons' places and actions.

#include "support/Pixels.h"
#include "ui/export/CheckPanel.h"
#include "ui/export/WorkflowPanel.h"
#include "ui/look/Theme.h"

#include <gtest/gtest.h>

using namespace vesk;
using namespace vesk::test;

namespace
{
// Severity 2 is an error, 1 a warning and 0 mere information. An ID of 0 stands for a finding tied
// to no cue or track.
check::Issue issue (int severity, const char* text, int cueId = 0, int trackId = 0)
{
    return { severity, text, cueId, trackId };
}
} // namespace

TEST (CheckPanel, SummaryDotsAndButtonsFollowTheFindings)
{
    const auto& colours = theme::colourTable;
    struct Case
    {
        const char* name;
        std::vector<check::Issue> issues;
        const char* summary;
        juce::Colour colour;
        bool relinkShown;
    };
    // The worst severity decides the colour, and information alone still gives the all-clear. The
    // counts cover singular and plural, with zero taking the plural: "1 errore", "2 errori", "0
    // errori".
    const Case cases[] = {
        { "an error and two warnings",
          { issue (2, "File mancante: /a.wav  (File > Ricollega i media)"), issue (1, "Cue 1 (Anna) da rifare.", 7), issue (1, "w") },
          "1 errore, 2 avvisi", colours.accent, true },
        { "two errors, one warning", { issue (2, "a"), issue (2, "b"), issue (1, "c") }, "2 errori, 1 avviso", colours.accent, true },
        { "warnings only", { issue (1, "a") }, "0 errori, 1 avviso", colours.yellow, false },
        { "information only", { issue (0, "Il video e' spostato di 40 ms rispetto all'audio.") }, "Tutto a posto.", colours.green, false },
        { "clean", { issue (0, "Nessun problema trovato.") }, "Tutto a posto.", colours.green, false },
    };

    for (const auto& c : cases)
    {
        // Both callbacks stay empty because this test triggers no action.
        check::Panel panel (c.issues, {}, {});
        panel.setSize (640, 420);
        EXPECT_EQ (panel.summary.getText(), c.summary) << c.name;
        EXPECT_EQ (panel.summary.findColour (juce::Label::textColourId), c.colour) << c.name;
        EXPECT_EQ (panel.relinkButton.isVisible(), c.relinkShown) << c.name;
        EXPECT_EQ (panel.getNumRows(), (int) c.issues.size()) << c.name;

        // Each row's dot in its severity's colour, in row order.
        const auto image = paintedComponent (panel, juce::Colours::black);
        const auto listTop = panel.list.getY();
        for (size_t row = 0; row < c.issues.size(); ++row)
        {
            const auto severity = c.issues[row].severity;
            const auto dot = severity == 2 ? colours.accent : severity == 1 ? colours.yellow : colours.dim;
            // Rows are 30 high, so 15 down is a row's middle, and the dot lies 15 in from the
            // list's left edge. For row 2 the probe is at y = 46 + 60 + 15 = 121. This holds while
            // the list is not scrolled.
            const auto at = juce::Point<int> (panel.list.getX() + 15, listTop + 30 * (int) row + 15);
            EXPECT_TRUE (coloursNear (image.getPixelAt (at.x, at.y), dot, 24)) << c.name << " row " << row << " " << argb (image.getPixelAt (at.x, at.y));
        }
        EXPECT_TRUE (coloursNear (image.getPixelAt (5, 5), colours.panel, 3)) << c.name;
    }

    check::Panel panel ({ issue (2, "a") }, {}, {});
    panel.setSize (640, 420);
    // At 640 x 420 a margin of 14 leaves a width of 612. The buttons end at 374 + 32 = 406, which
    // is 14 above the bottom, and a gap of 8 separates them from each other and from the list.
    EXPECT_EQ (panel.summary.getBounds(), juce::Rectangle<int> (14, 14, 612, 26));
    EXPECT_EQ (panel.list.getBounds(), juce::Rectangle<int> (14, 46, 612, 320));
    EXPECT_EQ (panel.goToButton.getBounds(), juce::Rectangle<int> (536, 374, 90, 32));
    EXPECT_EQ (panel.relinkButton.getBounds(), juce::Rectangle<int> (358, 374, 170, 32));
    EXPECT_EQ (panel.list.getRowHeight(), 30);
}

// A finding too long for its row, which draws it cut, gives its whole text as the row's
// tooltip; one that fits gives none.
TEST (CheckPanel, LongFindingsHaveTheirTextAsTooltip)
{
    const juce::String longText = "La traccia \"Dialoghi personaggio secondario della scena notturna\" ha dei clip ma nessun ruolo "
                                  "(Dialoghi, M&E, Effetti o Guida): non finisce negli stem.";
    check::Panel panel ({ issue (1, "Cue 3 (Anna) da rifare."), issue (1, longText.toRawUTF8()) }, {}, {});
    panel.setSize (640, 420);
    // The row components have to be up to date before they can be found by position.
    panel.list.updateContent();
    // If the text fitted its row, an empty tooltip would be correct and the last check would fail
    // for the wrong reason.
    ASSERT_GT (juce::Font (13.0f).getStringWidthFloat (longText), (float) panel.list.getVisibleRowWidth()) << "the fixture is long";

    const auto tooltipOf = [&] (int row) {
        // What the tooltip window asks: the component under the pointer over the row.
        auto* client = dynamic_cast<juce::TooltipClient*> (panel.list.getComponentAt (panel.list.getRowPosition (row, true).getCentre()));
        // A marker text keeps a lookup that found no tooltip client apart from a row whose tooltip
        // is empty.
        return client != nullptr ? client->getTooltip() : juce::String ("<no row>");
    };
    EXPECT_EQ (tooltipOf (0), "");
    EXPECT_EQ (tooltipOf (1), longText);
}

TEST (CheckPanel, JumpsOnlyToASelectedOrDoubleClickedFinding)
{
    std::vector<check::Issue> jumped;
    int relinks = 0;
    check::Panel panel ({ issue (2, "a"), issue (1, "b", 7), issue (0, "c", 0, 3) },
                        [&] (const check::Issue& i) { jumped.push_back (i); }, [&] { ++relinks; });
    panel.setSize (640, 420);

    // Without a selection the call must do nothing, so the callback is not reached.
    panel.goToSelected();
    EXPECT_TRUE (jumped.empty()) << "no selected row";

    panel.list.selectRow (1);
    panel.goToSelected();
    ASSERT_EQ (jumped.size(), 1u);
    EXPECT_EQ (jumped[0].cueId, 7);

    // Row 1 is still selected, yet the jump goes to row 2: a double click uses the row it is given
    // and not the selection.
    panel.listBoxItemDoubleClicked (2, leftMouseEvent (panel, { 50, 50 }));
    ASSERT_EQ (jumped.size(), 2u);
    EXPECT_EQ (jumped[1].trackId, 3);

    // Calling the handler directly runs it at once, so no message loop is needed.
    panel.relinkButton.onClick();
    EXPECT_EQ (relinks, 1);
}

TEST (WorkflowPanel, RowsDiscsAndButtonsOfTheSteps)
{
    std::vector<workflow::Step> steps;
    // Odd steps are done and even ones are not, so both looks of the disc appear in one painting.
    // Each action number equals its step's number, one more than the row index.
    for (int i = 1; i <= 7; ++i)
        steps.push_back ({ juce::String (i) + ". Passo", "stato", i % 2 == 1, i, "Azione " + juce::String (i) });

    std::vector<int> actions;
    workflow::Panel panel (steps, [&] (int a) { actions.push_back (a); });
    // Seven rows of 52 and a margin of 14 above and below make 392.
    panel.setSize (560, 392);

    const auto& colours = theme::colourTable;
    const auto image = paintedComponent (panel, juce::Colours::black);
    for (int i = 0; i < 7; ++i)
    {
        // A button sits 9 below the top of its row: row 2 starts at 14 + 104 = 118, so its button
        // is at y = 127.
        EXPECT_EQ (panel.buttonOf (i).getBounds(), juce::Rectangle<int> (400, 52 * i + 23, 142, 28)) << i;
        EXPECT_EQ (panel.buttonOf (i).getButtonText(), "Azione " + juce::String (i + 1));

        // The disc's edge beside its tick: green when done, the border colour otherwise.
        const int y = 14 + 52 * i;
        // The probe stays left of the tick, which would otherwise cover the disc's colour in a
        // finished step.
        const auto seen = image.getPixelAt (21, y + 23);
        EXPECT_TRUE (coloursNear (seen, steps[(size_t) i].done ? colours.green : colours.border, 24)) << i << " " << argb (seen);
        if (steps[(size_t) i].done)
            EXPECT_FALSE (coloursNear (image.getPixelAt (28, y + 28), colours.green, 24)) << i << ": the tick is drawn over the disc";
    }
    EXPECT_TRUE (coloursNear (image.getPixelAt (5, 5), colours.panel, 3));

    // Rows 2 and 6 must report 3 and 7, the action stored in the step and not the row index. Both
    // steps are done, so a finished step still passes on its action.
    panel.buttonOf (2).onClick();
    panel.buttonOf (6).onClick();
    EXPECT_EQ (actions, (std::vector<int> { 3, 7 }));
}
