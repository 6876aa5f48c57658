// Every built-in theme, chosen with the ZEV window and the settings dialog open and again
// with both opened afresh: the text of both, measured on their pixels, stands out from
// what lies under it by at least 4.5 : 1 (relative luminance as WCAG defines it); so do the
// toolbar's time code and resource monitor, the ruler's marker names and the add-effect
// dialog's category tags.

#include "model/Project.h"
#include "support/AdrPanelParts.h"
#include "support/MainOnScreen.h"
#include "support/MessageLoop.h"
#include "support/Pixels.h"
#include "support/SecondCardFixtures.h"
#include "support/TestEnvironment.h"
#include "ui/adr/AdrPanel.h"
#include "ui/dialogs/SettingsPanel.h"
#include "ui/fx/PluginBrowser.h"
#include "ui/look/QuilloryLookAndFeel.h"
#include "ui/look/Theme.h"
#include "ui/look/ThemeList.h"
#include "ui/main/CommandTable.h"
#include "ui/main/MainComponent.h"
#include "ui/mixer/ResourceMonitor.h"
#include "ui/timeline/TimelineView.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

using namespace vesk;
using namespace vesk::test;

namespace
{
/** A component's bounds in the coordinates of one of its ancestors. */
juce::Rectangle<int> areaIn (juce::Component& ancestor, juce::Component& c, juce::Rectangle<int> local)
{
    // `local` is in c's own coordinates. The result can be used directly on a snapshot of the
    // whole ancestor, whose pixel (0, 0) is the ancestor's top left corner.
    return ancestor.getLocalArea (&c, local);
}

// Walks the tree below root depth first, a parent before its children, and appends to found
// without clearing it. The root itself is not tested.
template <typename Type>
void collect (juce::Component& root, std::vector<Type*>& found)
{
    for (auto* child : root.getChildren())
    {
        // A component that is not showing has no pixels in a snapshot, so measuring its area would
        // judge whatever is drawn there instead.
        if (auto* typed = dynamic_cast<Type*> (child); typed != nullptr && typed->isShowing())
            found.push_back (typed);
        // Goes down into children of other types too, since the wanted ones may sit several levels
        // deep.
        collect (*child, found);
    }
}

/** How far what `with` adds over `without` in area stands out from the very pixels it
    covers: the largest contrast of a changed pixel to the one it replaced. */
double addedInkContrast (const juce::Image& with, const juce::Image& without, juce::Rectangle<int> area)
{
    // Contrast starts at 1 for equal colours, so 0 means that no pixel changed. Text that was not
    // drawn at all therefore fails a minimum of 4.5 instead of passing unnoticed.
    double best = 0.0;
    // The images are compared position by position, so both must show the same region at the same
    // size. The largest value is kept because the smoothed edges of letters blend into the
    // background and would understate the ink.
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (with.getPixelAt (x, y) != without.getPixelAt (x, y))
                best = juce::jmax (best, wcagContrast (with.getPixelAt (x, y), without.getPixelAt (x, y)));
    return best;
}

/** The application's look-and-feel, as the program installs it at start. */
struct AppLookAndFeel
{
    AppLookAndFeel()  { juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel); }
    // The default is a plain pointer that JUCE does not own. The destructor's body runs before the
    // member is destroyed, so the pointer is cleared while its target still exists.
    ~AppLookAndFeel() { juce::LookAndFeel::setDefaultLookAndFeel (nullptr); }
    theme::QuilloryLookAndFeel lookAndFeel;
};

// Tests that need the main window call start() first, and openBoth() before the panel checks. The
// helpers return void because GoogleTest's ASSERT macros can be used only in functions that do.
struct ThemeContrast : ::testing::Test
{
    void SetUp() override
    {
        // The colour table is global to the process, so a test must not begin with the colours
        // that an earlier one left.
        theme::colourTable = theme::ColourTable();
    }
    void TearDown() override
    {
        // Runs before the fixture's members are destroyed, so a window made by start() is still
        // open while the theme changes back. Without this the last theme of a loop would stay
        // applied for the tests that follow.
        theme::applyTheme ("dark");
        theme::colourTable = theme::ColourTable();
    }

    void start()
    {
        // The screen owns the main component; `main` is a borrowed pointer, valid for as long as
        // `screen` is.
        screen = std::make_unique<MainOnScreen>();
        main = screen->main.get();
        auto& p = main->getProject();
        // Takes the start in seconds and makes a cue of two seconds, in samples at 48 kHz: 5.0
        // gives in = 240000 and out = 336000. The returned value is what setCurrentCue takes
        // below.
        const auto addCue = [&p] (int number, double in, const char* character, const char* dialogue, int status) {
            AdrCue c;
            c.number = number;
            c.in = (juce::int64) (in * 48000);
            c.out = (juce::int64) ((in + 2.0) * 48000);
            c.character = character;
            c.dialogue = dialogue;
            c.status = status;
            return p.cues().addCue (c);
        };
        addCue (1, 5.0, "Marco", "Non lo so, davvero non lo so", CueStatus::Approved);
        // The second cue becomes the current one, which checkAdrPanel relies on: it expects row
        // index 1 to be selected and the editors to be filled. The other two rows show the
        // unselected look.
        p.selector().setCurrentCue (addCue (2, 9.0, "Anna", "Dove sei stata ieri sera?\r\nRispondi", CueStatus::Approved));
        addCue (3, 14.0, "Lucia", "Andiamo via di qui", CueStatus::ToRecord);
        ASSERT_TRUE (runPostedMessages()) << "what the cues posted was never handled";
    }

    void openBoth()
    {
        main->showAdrWindow();
        // false runs the command at once instead of posting it. The wait below still covers
        // whatever part of the opening goes through the message loop.
        main->getCommandManager().invokeDirectly (CommandIds::showSettings, false);
        ASSERT_TRUE (runMessageLoopUntil ([this] {
            return main->getToolWindows().adrPanel() != nullptr && main->getDialogs().settingsDialog() != nullptr;
        }, 30000)) << "the ZEV window and the settings never both opened";
        ASSERT_TRUE (runPostedMessages()) << "what their opening posted was never handled";
    }

    // The ZEV window must be open, because its pointer is used without a test; the settings dialog
    // may already be gone.
    void closeBoth()
    {
        main->getToolWindows().adr->closeButtonPressed();
        if (auto* dialog = main->getDialogs().settingsDialog())
            dialog->exitModalState (0);
        // Closing finishes in the message loop. If openBoth() ran while the old windows were still
        // there, its condition would hold at once, and the checks would measure the old windows
        // instead of new ones.
        runMessageLoopUntil ([this] {
            return main->getToolWindows().adr.get() == nullptr && main->getDialogs().settingsDialog() == nullptr;
        }, 2000);
    }

    /** Checks one area of a snapshot; `what` names it in the failure. */
    static void expectReadable (const juce::Image& image, juce::Rectangle<int> area, const juce::String& what)
    {
        const auto ratio = inkContrast (image, area);
        EXPECT_GE (ratio, 4.5) << what;
    }

    /** As expectReadable, and the ink stands out from what lies under it on each row the
        text covers, not only on its best one. */
    static void expectReadableOnEveryRow (const juce::Image& image, juce::Rectangle<int> area, const juce::String& what)
    {
        const auto ratio = inkContrastOnEveryRow (image, area);
        EXPECT_GE (ratio, 4.5) << what;
    }

    void checkAdrPanel (const juce::String& when)
    {
        auto* panel = main->getToolWindows().adrPanel();
        ASSERT_NE (panel, nullptr) << when;
        // One snapshot serves the whole check, so the areas below are converted to the panel's
        // coordinates before they are measured.
        const auto image = panel->createComponentSnapshot (panel->getLocalBounds());
        auto& table = parts (*panel).table;
        ASSERT_EQ (panel->getNumRows(), 3) << when;
        ASSERT_TRUE (table.isRowSelected (1)) << "the current cue's row is selected, " << when;

        for (int row = 0; row < 3; ++row)
        {
            const auto rowName = when + ", row " + juce::String (row + 1);
            for (auto column : { (int) AdrPanel::characterColumn, (int) AdrPanel::dialogueColumn })
            {
                auto* cell = table.getCellComponent (column, row);
                ASSERT_NE (cell, nullptr) << rowName;
                expectReadable (image, areaIn (*panel, *cell, cell->getLocalBounds()),
                                rowName + (column == AdrPanel::characterColumn ? ", Personaggio" : ", Dialogo"));
            }
            // This cell is located through the table rather than through a component of its own.
            // The final true asks for a position relative to the table's top left, which is what
            // areaIn expects as local coordinates.
            expectReadable (image, areaIn (*panel, table, table.getCellPosition (AdrPanel::inColumn, row, true)),
                            rowName + ", In");

            auto* approval = dynamic_cast<juce::ToggleButton*> (table.getCellComponent (AdrPanel::approvedColumn, row));
            ASSERT_NE (approval, nullptr) << rowName;
            // Measured only when ticked; a row whose cue is not approved is left out.
            if (approval->getToggleState())
                expectReadable (image, areaIn (*panel, *approval, approval->getLocalBounds()), rowName + ", Appr.");
        }

        // These editors show the current cue, so they have text only because start() selected one.
        const std::pair<juce::TextEditor*, const char*> editors[] = {
            { &parts (*panel).characterEditor, "PERSONAGGIO" }, { &parts (*panel).inEditor, "IN (TC)" },
            { &parts (*panel).outEditor, "OUT (TC)" },          { &parts (*panel).dialogueEditor, "DIALOGO" },
        };
        for (const auto& [editor, name] : editors)
        {
            // An empty editor has no ink to measure, so this tells missing text apart from poor
            // contrast.
            EXPECT_TRUE (editor->getText().isNotEmpty()) << name << ", " << when;
            // Two pixels are trimmed from each side so that the editor's edge is not taken for
            // text.
            expectReadable (image, areaIn (*panel, *editor, editor->getLocalBounds().reduced (2)),
                            juce::String (name) + ", " + when);
        }
    }

    void checkSettings (const juce::String& when)
    {
        auto* dialog = main->getDialogs().settingsDialog();
        ASSERT_NE (dialog, nullptr) << when;
        auto* panel = dynamic_cast<SettingsPanel*> (dialog->getContentComponent());
        ASSERT_NE (panel, nullptr) << when;
        auto& tabs = panel->getTabs();

        // The pages of properties: "Registrazione ed editing", "Aspetto", "Tastiera".
        for (int tab = 2; tab < tabs.getNumTabs(); ++tab)
        {
            // Changing the tab swaps the content component, so the rows have to be collected again
            // for each page and the snapshot taken after the change.
            tabs.setCurrentTabIndex (tab);
            ASSERT_TRUE (runPostedMessages()) << "the change to tab " << tab << " was never handled";
            const auto page = when + ", " + tabs.getTabNames()[tab];
            const auto image = panel->createComponentSnapshot (panel->getLocalBounds());

            // The bar is measured again on each page because the tab in front changes, and with it
            // the way the buttons may be drawn.
            auto& bar = tabs.getTabbedButtonBar();
            for (int i = 0; i < bar.getNumTabs(); ++i)
                if (auto* button = bar.getTabButton (i))
                    expectReadable (image, areaIn (*panel, *button, button->getLocalBounds().reduced (3)),
                                    page + ", tab " + button->getButtonText());

            std::vector<juce::PropertyComponent*> rows;
            collect (*tabs.getCurrentContentComponent(), rows);
            // Without this, a page on which no row was found would pass with nothing measured.
            ASSERT_FALSE (rows.empty()) << page;
            for (auto* row : rows)
            {
                // The look-and-feel says where the row's control begins. What lies to the left of
                // that is the property's name, measured here apart from the control.
                const auto content = row->getLookAndFeel().getPropertyComponentContentPosition (*row);
                expectReadable (image, areaIn (*panel, *row, row->getLocalBounds().withRight (content.getX())),
                                page + ", " + row->getName());
                // The rows are children of their section, so y is the height of what lies above
                // the row, starting with the section's title. A first row at y 0 has no title over
                // it and nothing to measure.
                if (auto* section = row->getParentComponent(); section != nullptr && row->getY() > 0)
                    expectReadable (image, areaIn (*panel, *section, section->getLocalBounds().withHeight (row->getY())),
                                    page + ", the section over " + row->getName());

                // Covers the text shown inside the row's control, such as a chosen value. Labels
                // without text are skipped, as they have no ink.
                std::vector<juce::Label*> texts;
                collect (*row, texts);
                for (auto* text : texts)
                    if (text->getText().isNotEmpty())
                        expectReadable (image, areaIn (*panel, *text, text->getLocalBounds()),
                                        page + ", " + row->getName() + ": " + text->getText());

                std::vector<juce::Button*> buttons;
                collect (*row, buttons);
                // The cast in collect also finds derived classes such as toggle buttons. Four
                // pixels are trimmed from each side to keep the outline out of the measurement.
                for (auto* button : buttons)
                    expectReadable (image, areaIn (*panel, *button, button->getLocalBounds().reduced (4)),
                                    page + ", " + row->getName() + ": " + button->getButtonText());
            }
        }
    }

    // Members are destroyed in reverse order, so this one, declared first, outlives the window and
    // its components, which draw through it. Keep it above `screen`.
    AppLookAndFeel appLookAndFeel;
    const JackServerSwitch noServer { "quillory-no-server" };
    std::unique_ptr<MainOnScreen> screen;
    // Null until start() has run.
    MainComponent* main = nullptr;
};
} // namespace

// Two passes per theme, as open windows have to take up new colours while fresh ones are built
// with them. The windows reopened at the end of a round stay open, so the next theme is switched
// under windows made in the previous one.
TEST_F (ThemeContrast, ZevWindowAndSettingsDialogAreReadableInEveryTheme)
{
    QUILLORY_REQUIRE_DISPLAY()
    start();
    openBoth();

    const auto themes = theme::builtinThemes();
    // Fixes the number of themes covered; adding or removing a built-in theme means changing this
    // count.
    ASSERT_EQ (themes.size(), 5u);
    for (const auto& entry : themes)
    {
        ASSERT_TRUE (theme::applyTheme (entry.id)) << entry.id;
        ASSERT_TRUE (runPostedMessages()) << "what the theme's change posted was never handled";
        checkAdrPanel (entry.name + ", switched while open");
        checkSettings (entry.name + ", switched while open");

        closeBoth();
        openBoth();
        checkAdrPanel (entry.name + ", opened in it");
        checkSettings (entry.name + ", opened in it");
    }
}

TEST_F (ThemeContrast, TheToolbarsTimeCodeDisplayIsReadableInEveryTheme)
{
    QUILLORY_REQUIRE_DISPLAY()
    start();
    // The area is in the main component's coordinates, and the strips below follow where the
    // toolbar paints its texts. If that layout moves, they have to move with it.
    const auto display = main->getToolbar().displayArea();
    ASSERT_FALSE (display.isEmpty());
    const int x = display.getX(), y = display.getY(), w = display.getWidth(), h = display.getHeight();

    for (const auto& entry : theme::builtinThemes())
    {
        ASSERT_TRUE (theme::applyTheme (entry.id)) << entry.id;
        const auto image = main->createComponentSnapshot (display);
        // The snapshot is cropped to the display, so its origin is the display's corner: a strip
        // at x + 12, y + 3 becomes 12, 3 in the image.
        const auto inImage = [&] (juce::Rectangle<int> r) { return r.translated (-x, -y); };
        expectReadable (image, inImage ({ x + 12, y + 3, w / 2 - 12, 12 }), entry.name + ", TIMECODE");
        expectReadable (image, inImage ({ x + w / 2, y + 3, w / 2 - 12, 12 }), entry.name + ", the format");
        // With a display 50 high, this strip is 23 - 4 = 19 high and runs from 16 to 35. jmax
        // keeps the first term from going negative on a display lower than 27.
        expectReadable (image, inImage ({ x + 20, y + 16, w - 40, juce::jmax (0, h - 27) - 4 }), entry.name + ", the time code");
        expectReadable (image, inImage ({ x + 20, y + h - 16, w - 40, 15 }), entry.name + ", the seconds");
    }
}

TEST_F (ThemeContrast, MarkerNamesAndTheResourceMonitorsHeadingAreReadableInEveryTheme)
{
    QUILLORY_REQUIRE_DISPLAY()
    start();
    main->setSize (1700, 900);   // the toolbar has room for the resource monitor
    auto& monitor = main->getToolbar().resourceMonitor;
    ASSERT_TRUE (monitor.isVisible());
    // Fixed figures make the text predictable, and the heading's layout depends on that text:
    // processCpu 4.0 gives "app 4%".
    ResourceSample sample;
    sample.valid = true;
    sample.systemCpu = 30.0f;
    sample.processCpu = 4.0f;
    const auto figures = ResourceMonitor::textsFor (0, sample, -1.0).small;
    ASSERT_EQ (figures, "app 4%");
    const auto heading = ResourceMonitor::headingFor (monitor.getWidth(), "CPU", figures);

    // A marker and a cycle in the default colour, named first with a space that draws
    // nothing: what their names add over that is their ink, against what lies under it.
    auto& p = main->getProject();
    auto& view = main->getTimeline();
    // Starts at the view's own origin, so rectangles in view coordinates apply to the snapshot
    // unshifted. Its height of 44 takes in the names, which lie from 28 to 42.
    const auto ruler = juce::Rectangle<int> (0, 0, view.getWidth(), 44);
    std::vector<juce::Rectangle<int>> names;
    for (const double seconds : { 2.0, 6.0 })
    {
        // The marker at 2 s is sample 96000 and the cycle at 6 s is sample 288000, the same
        // positions that are added in the loop. The name is looked for from 12 pixels to the right
        // of that point.
        const auto x = juce::roundToInt (view.sampleToX (seconds * 48000.0));
        names.push_back ({ x + 12, 28, 60, 14 });
        // Only the horizontal place is in question, so the lane area is moved up to y 0. A name
        // outside it could be cut off or covered, and its ink would not be measured.
        ASSERT_TRUE (view.laneArea().withY (0).contains (names.back())) << "the name of " << seconds << " s";
    }

    for (const auto& entry : theme::builtinThemes())
    {
        ASSERT_TRUE (theme::applyTheme (entry.id)) << entry.id;
        // Added after the theme is applied and removed before the next one, so each round starts
        // from the same ruler and the two snapshots differ by the names alone.
        const int marker = p.markers().addMarker (48000 * 2, " ");
        const int cycle = p.markers().addCycle (48000 * 6, 48000 * 9, " ");
        const auto without = view.createComponentSnapshot (ruler);
        p.markers().renameMarker (marker, "Scena 12");
        p.markers().renameMarker (cycle, "Ciclo 3");
        const auto with = view.createComponentSnapshot (ruler);
        p.markers().removeMarker (marker);
        p.markers().removeMarker (cycle);
        EXPECT_GE (addedInkContrast (with, without, names[0]), 4.5) << entry.name << ", the marker's name";
        EXPECT_GE (addedInkContrast (with, without, names[1]), 4.5) << entry.name << ", the cycle's name";

        monitor.addSample (sample);
        // The heading's rectangles are used unshifted, so this crop has to begin at the monitor's
        // top left.
        const auto image = main->createComponentSnapshot (monitor.getBounds());
        expectReadable (image, heading.word, entry.name + ", CPU");
        expectReadable (image, heading.figures, entry.name + ", app 4%");
    }
}

// Each view of the resource monitor at each level of its colour: the heading, the value and
// the three tabs' labels, on every row of their text (the panel and the tabs' faces are
// gradients).
TEST_F (ThemeContrast, TheResourceMonitorsViewsAndTabsAreReadableInEveryTheme)
{
    QUILLORY_REQUIRE_DISPLAY()
    start();
    main->setSize (1700, 900);
    auto& monitor = main->getToolbar().resourceMonitor;
    ASSERT_TRUE (monitor.isVisible());
    const int w = monitor.getWidth();

    struct Reading
    {
        int mode;
        float percent;   // the level: CPU or memory in use
        const char* what;
    };
    // Three levels for CPU and for memory, one for each colour named in the text. The disk view is
    // read once.
    const Reading readings[] = {
        { 0, 30.0f, "CPU, green" }, { 0, 70.0f, "CPU, yellow" }, { 0, 95.0f, "CPU, accent" },
        { 1, 30.0f, "RAM, green" }, { 1, 70.0f, "RAM, yellow" }, { 1, 95.0f, "RAM, accent" },
        { 2, 30.0f, "DISCO" },
    };
    for (const auto& entry : theme::builtinThemes())
    {
        ASSERT_TRUE (theme::applyTheme (entry.id)) << entry.id;
        for (const auto& r : readings)
        {
            const auto what = entry.name + ", " + r.what;
            monitor.setMode (r.mode);
            ResourceSample sample;
            sample.valid = true;
            sample.systemCpu = r.percent;
            sample.processCpu = 4.0f;
            sample.totalMemoryGb = 16.0;
            // Turns the level into gigabytes out of 16: 70 % gives 11.2 in use.
            sample.usedMemoryGb = 16.0 * r.percent / 100.0;
            sample.processMemoryGb = 0.5;
            sample.diskMbPerSecond = 2.5;
            monitor.addSample (sample);

            // Built from the same sample and free space as the monitor's own, so that the areas
            // computed from these texts match what is painted.
            const auto texts = ResourceMonitor::textsFor (r.mode, sample, monitor.freeSpaceGb());
            ASSERT_TRUE (texts.small.isNotEmpty()) << what;
            const auto words = juce::StringArray { "CPU", "RAM", "DISCO" };
            const auto heading = ResourceMonitor::headingFor (w, words[r.mode], texts.small);
            const auto image = main->createComponentSnapshot (monitor.getBounds());
            // Each area starts a few pixels left of its text, on the panel or the tab's face.
            expectReadableOnEveryRow (image, heading.word.withLeft (56), what + ", the heading's word");
            // withLeft keeps the right edge and moves the left one. Starting one pixel past the
            // word keeps the word's ink out of the figures' area.
            expectReadableOnEveryRow (image, heading.figures.withLeft (heading.word.getRight() + 1), what + ", " + texts.small);
            // The value's line runs from 56 to six pixels before the right edge: a monitor 200
            // wide gives 138 pixels, ending at 194.
            expectReadableOnEveryRow (image, { 56, 19, w - 62, 20 }, what + ", " + texts.large);
            for (int tab = 0; tab < 3; ++tab)
                expectReadableOnEveryRow (image, monitor.tabArea (tab).reduced (4, 0), what + ", the tab " + words[tab]);
        }
    }
    // Leaves the monitor on the CPU view instead of the disk view that the last reading chose.
    monitor.setMode (0);
}

// The category tag of every built-in effect, on its row selected and not, on every row of
// its text.
TEST_F (ThemeContrast, TheAddEffectDialogsCategoryTagsAreReadableInEveryTheme)
{
    QUILLORY_REQUIRE_DISPLAY()
    for (const auto& entry : theme::builtinThemes())
    {
        ASSERT_TRUE (theme::applyTheme (entry.id)) << entry.id;
        // Made anew for each theme, after it is applied. No main window is needed here, so start()
        // is not called and `main` stays null.
        PluginBrowser browser ({}, {});
        browser.setSize (560, 900);
        int tags = 0;
        for (int row = 0; row < browser.getNumRows(); ++row)
        {
            const auto& e = browser.rows[(size_t) row];
            // Header rows carry no category tag and are not counted.
            if (e.header)
                continue;
            ++tags;
            for (const bool selected : { false, true })
            {
                const int width = browser.list.getVisibleRowWidth(), height = browser.list.getRowHeight();
                // The row is painted directly into an image filled with the theme's background.
                // This also reaches rows scrolled out of view, and the selected look needs no real
                // selection in the list.
                const auto image = paintedImage (width, height, theme::colourTable.bg, [&] (juce::Graphics& g) {
                    browser.paintListBoxItem (row, g, width, height, selected);
                });
                // The tag is 84 wide and begins 96 from the right edge; four pixels come off each
                // end. In a row 500 wide, the measured part runs from 408 to 484.
                expectReadableOnEveryRow (image, { width - 96 + 4, 13, 84 - 8, 13 },   // the pill less its round ends
                                entry.name + ", " + e.name + ", " + e.category.toUpperCase() + (selected ? ", selected" : ""));
            }
        }
        // Counted once per effect, not per look. It catches a list that came up empty or short,
        // and has to follow the number of built-in effects.
        EXPECT_EQ (tags, 8) << entry.name;
    }
}
