// The add-effect browser and its dialog: search, tabs, headers, the selection, the empty
// messages, and the adds the dialog posts to the host.

#include "fx/PluginHost.h"
#include "model/TrackLive.h"
#include "support/MediaFiles.h"
#include "support/MessageLoop.h"
#include "support/Pixels.h"
#include "support/TestEnvironment.h"
#include "support/TestPlugin.h"
#include "ui/dialogs/Dialogs.h"
#include "ui/fx/InsertWindows.h"
#include "ui/fx/PluginBrowser.h"
#include "ui/look/Theme.h"

#include <gtest/gtest.h>

using namespace vesk;
using namespace vesk::test;

namespace
{
using Names = std::vector<std::string>;

// Headers count as rows here, so an expected list starts with its header text, such as "Effetti
// integrati  (3)". An empty result means that not even a header is shown.
Names rowNames (const PluginBrowser& browser)
{
    Names names;
    for (const auto& row : browser.rows)
        names.push_back (row.name.toStdString());
    return names;
}

// Kept in the order in which the browser lists them, since the tests compare whole lists. With
// nothing filtered, entry i stands at row i + 1, under the header: "Chorus", the last, is row 8. A
// change here also shifts the counts and row numbers written out in the tests below.
const Names builtinNames { "Filtro HP/LP", "De-esser", "Gate / Expander", "Compressore multibanda",
                           "Riverbero", "Delay", "Saturazione", "Chorus" };

/** Sets the search text as typing does: the rows follow in the next turn of the loop. */
void search (PluginBrowser& browser, const juce::String& text)
{
    // The true asks for the change notification; without it the box would hold the text and the
    // browser would not hear of it.
    browser.searchBox.setText (text, true);
    // An ASSERT in a void helper leaves only the helper: the failure is recorded, but the calling
    // test goes on.
    ASSERT_TRUE (runPostedMessageChain());
}

void clickTab (juce::TextButton& tab)
{
    // triggerClick only posts the click, so the rows change once the message loop has run.
    tab.triggerClick();
    ASSERT_TRUE (runPostedMessageChain());
}

/** Empty .vst3 bundles named as given, in a fresh root. */
juce::Array<juce::File> bundlesIn (const juce::StringArray& names)
{
    const auto root = scratchFolder();
    // createDirectory makes the missing parents too, so one call yields both the bundle folder and
    // its Contents.
    for (const auto& name : names)
        root.getChildFile (name).getChildFile ("Contents").createDirectory();
    // The finder decides the order of the result, not names: for b.vst3 and A.vst3 the tabs test
    // expects files[0] to be A.
    return PluginHost::findInstalledVST3 ({ root });
}

/** The height of the text drawn inside area over the list's background: from its first
    to its last row of pixels clearly brighter than the background; 0 without text. */
int textHeight (const juce::Image& image, juce::Rectangle<int> area)
{
    // -1 stands for no bright row found yet, because 0 is a valid y.
    int first = -1, last = -1;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (image.getPixelAt (x, y).getBrightness() > 0.4f)
            {
                first = first < 0 ? y : first;
                last = y;
                // One bright pixel settles the row, so the rest of it is skipped.
                break;
            }
    // Both ends are counted: rows 300 to 310 give 11. Two lines of text also include the gap
    // between them.
    return first < 0 ? 0 : last - first + 1;
}

//==============================================================================
juce::DialogWindow* openDialog()
{
    // Searches all top-level windows by type and title, since others may be open. Callers look the
    // dialog up again each time instead of keeping the pointer, which dies with the window.
    for (int i = 0; i < juce::TopLevelWindow::getNumTopLevelWindows(); ++i)
        if (auto* dialog = dynamic_cast<juce::DialogWindow*> (juce::TopLevelWindow::getTopLevelWindow (i)))
            if (dialog->getName() == "Aggiungi effetto o plug-in")
                return dialog;
    return nullptr;
}

// The browser belongs to its dialog, so the pointer is good only while that stays open. Null
// without a dialog, or when its content is something else.
PluginBrowser* openBrowser()
{
    auto* dialog = openDialog();
    return dialog != nullptr ? dynamic_cast<PluginBrowser*> (dialog->getContentComponent()) : nullptr;
}

/** Waits for the dialog; with focused, also for its search box to take the keyboard focus. */
PluginBrowser* waitForBrowser (bool focused = false)
{
    // Looks the browser up afresh on every check, because it may not exist yet; the null test must
    // come before the one on the search box. After 5 seconds the result is null, which the tests
    // assert against.
    if (! runMessageLoopUntil ([focused] {
            return openBrowser() != nullptr && (! focused || openBrowser()->searchBox.hasKeyboardFocus (false));
        }, 5000))
        return nullptr;
    return openBrowser();
}

bool dialogGone()
{
    // Also true if no dialog was ever open, so a test must have seen one first, through
    // waitForBrowser, for this to prove that it closed.
    return runMessageLoopUntil ([] { return openDialog() == nullptr; }, 3000);
}

/** The search box takes the focus back when the window lost it: Xvfb, which has no window
    manager, now and then reports a focus loss to a window that has just appeared. */
void keepFocus()
{
    // Needs an open dialog, as do type and press, which call this first.
    auto& box = openBrowser()->searchBox;
    if (! box.hasKeyboardFocus (false))
    {
        box.grabKeyboardFocus();
        runMessageLoopUntil ([&box] { return box.hasKeyboardFocus (false); }, 2000);
    }
}

/** Keys as the window system delivers them: to the focused component of the dialog. */
void type (const juce::String& text)
{
    keepFocus();
    auto* peer = openDialog()->getPeer();
    // Each key carries its character as text as well as its code; the text is what the search box
    // inserts.
    for (auto c : text)
        peer->handleKeyPress (juce::KeyPress ((int) c, {}, c));
    ASSERT_TRUE (runPostedMessageChain());
}

void press (int keyCode)
{
    keepFocus();
    // A key code without text, for keys that command instead of typing. Return and Escape close
    // the dialog, so a browser pointer fetched earlier must not be used afterwards.
    openDialog()->getPeer()->handleKeyPress (juce::KeyPress (keyCode));
    ASSERT_TRUE (runPostedMessageChain());
}

std::vector<std::shared_ptr<InsertSlot>> slotsOf (const TrackLive& strip)
{
    // A strip that never got an effect has no chain, which reads here as no slots. The vector is a
    // copy whose shared pointers keep the slots alive while the caller looks at them.
    return strip.chain != nullptr ? strip.chain->slots : std::vector<std::shared_ptr<InsertSlot>> {};
}

int rowNamed (const PluginBrowser& browser, const juce::String& name)
{
    // The name must match exactly. The index counts headers too, so it can go straight to
    // chooseRow or to the list's selectRow.
    for (size_t i = 0; i < browser.rows.size(); ++i)
        if (browser.rows[i].name == name)
            return (int) i;
    return -1;
}
} // namespace

//==============================================================================
TEST (PluginBrowser, EverySearchWordMustOccurInNameDescriptionOrCategory)
{
    PluginBrowser browser ({}, {});
    browser.setSize (600, 640);
    clickTab (browser.builtinTab);
    ASSERT_EQ (browser.tab, 1);

    // "dinamica" is in none of the three names it finds, so it matches through their other texts;
    // capitals and outer spaces change nothing. "eco" and "riverbero" each fit an entry, but no
    // entry has both, and then the header goes too.
    struct Case { const char* search; Names rows; };
    const Case cases[] = {
        { "dinamica", { "Effetti integrati  (3)", "De-esser", "Gate / Expander", "Compressore multibanda" } },
        { "  DINAMICA  ", { "Effetti integrati  (3)", "De-esser", "Gate / Expander", "Compressore multibanda" } },
        { "stereo eco", { "Effetti integrati  (1)", "Delay" } },
        { "stereo riverbero", { "Effetti integrati  (1)", "Riverbero" } },
        { "gate", { "Effetti integrati  (1)", "Gate / Expander" } },
        { "eco riverbero", {} },
    };
    for (const auto& c : cases)
    {
        search (browser, c.search);
        EXPECT_EQ (rowNames (browser), c.rows) << c.search;
    }
}

TEST (PluginBrowser, TabsShowTheirGroupsUnderCountedHeaders)
{
    const auto files = bundlesIn ({ "b.vst3", "A.vst3" });
    PluginBrowser browser (files, {});
    browser.setSize (600, 640);

    // The full list has 12 rows: a header, 8 built-ins, a second header and 2 plug-ins. Each
    // header counts only its own group.
    Names all { "Effetti integrati  (8)" };
    all.insert (all.end(), builtinNames.begin(), builtinNames.end());
    all.insert (all.end(), { "Plug-in VST3 installati  (2)", "A", "b" });
    EXPECT_EQ (rowNames (browser), all) << "Tutti";

    clickTab (browser.vst3Tab);
    EXPECT_EQ (rowNames (browser), (Names { "Plug-in VST3 installati  (2)", "A", "b" }));
    // Row 0 is the header, so the first file is at row 1. This refers into rows, which the next
    // search rebuilds, so it is read only before that.
    const auto& a = browser.rows[1];
    EXPECT_FALSE (a.builtin);
    EXPECT_EQ (a.file, files[0]);
    EXPECT_EQ (a.description, files[0].getParentDirectory().getFullPathName());
    EXPECT_EQ (a.category + " " + a.tag, "VST3 V3");

    search (browser, "vst3");
    EXPECT_EQ (rowNames (browser), (Names { "Plug-in VST3 installati  (2)", "A", "b" })) << "the category matches";

    clickTab (browser.builtinTab);
    // The search text outlives a change of tab, so "vst3" has to be cleared before all the
    // built-ins show.
    search (browser, "");
    Names builtins { "Effetti integrati  (8)" };
    builtins.insert (builtins.end(), builtinNames.begin(), builtinNames.end());
    EXPECT_EQ (rowNames (browser), builtins);
    EXPECT_EQ (browser.rows[3].colour, juce::Colour (0xff6fbf73u)) << "the gate's colour";
}

TEST (PluginBrowser, TheSelectionRestsOnEntriesAndPassesOverHeaders)
{
    // Rows for the numbers below: 0 header, 1 to 8 built-ins, 9 VST3 header, 10 "A", 11 "B".
    PluginBrowser browser (bundlesIn ({ "A.vst3", "B.vst3" }), {});
    browser.setSize (600, 640);
    // Keys go directly to the search box, so this test needs no window or focus; the result says
    // whether the key was used.
    const auto key = [&] (int code) { return browser.searchBox.keyPressed (juce::KeyPress (code)); };

    EXPECT_EQ (browser.list.getSelectedRow(), 1) << "the first entry after the header";
    EXPECT_TRUE (key (juce::KeyPress::upKey));
    EXPECT_EQ (browser.list.getSelectedRow(), 1) << "the header above passes it back";

    // Seven steps down from row 1 reach row 8.
    for (int i = 0; i < 7; ++i)
        key (juce::KeyPress::downKey);
    ASSERT_EQ (browser.list.getSelectedRow(), 8) << "the last built-in";
    key (juce::KeyPress::downKey);
    EXPECT_EQ (browser.list.getSelectedRow(), 10) << "down over the VST3 header";
    key (juce::KeyPress::upKey);
    EXPECT_EQ (browser.list.getSelectedRow(), 8) << "up over it again";

    // From 8 the first two presses reach 10 and 11; the other three have nowhere to go.
    for (int i = 0; i < 5; ++i)
        key (juce::KeyPress::downKey);
    EXPECT_EQ (browser.list.getSelectedRow(), 11) << "the end holds";

    // The last selection was 11, below header 9, so the move counts as upward and ends on 8.
    // Further down, the same header is reached from row 1 and passes the selection on to 10.
    browser.list.selectRow (9);
    EXPECT_EQ (browser.list.getSelectedRow(), 8) << "a header above the last selection passes it up";
    browser.list.selectRow (0);
    EXPECT_EQ (browser.list.getSelectedRow(), 1) << "the first header has nothing above";
    browser.list.selectRow (9);
    EXPECT_EQ (browser.list.getSelectedRow(), 10) << "a header below the last selection passes it down";

    for (auto* tab : { &browser.vst3Tab, &browser.allTab, &browser.builtinTab })
    {
        // Starts from row 2, so that a selection merely left in place would not pass for a reset
        // to 1.
        browser.list.selectRow (2);
        clickTab (*tab);
        EXPECT_EQ (browser.list.getSelectedRow(), 1) << "after the rebuild of tab " << browser.tab;
    }
    search (browser, "chorus");
    EXPECT_EQ (browser.list.getSelectedRow(), 1);
}

TEST (PluginBrowser, AnEmptyListSaysWhy)
{
    PluginBrowser browser ({}, {});
    browser.setSize (600, 640);
    const auto area = browser.list.getBounds().reduced (30);
    // Paints the browser again at each call, so it measures the message as it is after the latest
    // change.
    const auto height = [&] { return textHeight (paintedComponent (browser, juce::Colours::black), area); };

    clickTab (browser.vst3Tab);
    EXPECT_TRUE (browser.rows.empty());
    EXPECT_GE (height(), 22) << "two lines: nothing found, and Sfoglia";

    search (browser, "x");
    EXPECT_GE (height(), 8) << "Nessun risultato.";
    // The bounds for one line (8 to 16) and two (from 22) do not overlap, so the height alone
    // tells the messages apart.
    EXPECT_LE (height(), 16) << "one line";

    search (browser, "delay");
    clickTab (browser.allTab);
    ASSERT_EQ (browser.rows.size(), 2u);
    // Only the part from 130 px below the list's top is measured, which leaves out the header and
    // the "Delay" row.
    EXPECT_EQ (textHeight (paintedComponent (browser, juce::Colours::black), area.withTop (browser.list.getY() + 130)), 0)
        << "no message under the rows";
}

//==============================================================================
// Typed keys go to the focused window, so this suite runs alone.
TEST (PluginBrowserKeys, TypingAndReturnAddTheEffectAndEscapeAddsNothing)
{
    QUILLORY_REQUIRE_DISPLAY()
    PluginHost host ([] { return 48000.0; });
    // Declared after the host it is built on, and therefore destroyed before it.
    InsertWindows windows (host);
    auto strip = std::make_shared<TrackLive>();

    windows.pickAndAdd (strip, nullptr);
    // Waits for the focus too, because the typed keys go to whichever component has it.
    auto* browser = waitForBrowser (true);
    ASSERT_NE (browser, nullptr);
    EXPECT_TRUE (openDialog()->isResizable());

    type ("gate");
    EXPECT_EQ (browser->searchBox.getText(), "gate") << "letters edit the search";
    EXPECT_EQ (rowNames (*browser), (Names { "Effetti integrati  (1)", "Gate / Expander" }));
    press (juce::KeyPress::returnKey);
    ASSERT_TRUE (dialogGone());
    // The dialog closes first and the slot appears later, so each has its own wait.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return slotsOf (*strip).size() == 1; }, 30000));
    EXPECT_EQ (slotsOf (*strip)[0]->name, "Gate / Expander");
    EXPECT_TRUE (slotsOf (*strip)[0]->ready.load());

    windows.pickAndAdd (strip, nullptr);
    ASSERT_NE (waitForBrowser (true), nullptr);
    // "eco" finds "Delay", so there is an entry that could be added when Escape is pressed.
    type ("eco");
    press (juce::KeyPress::escapeKey);
    ASSERT_TRUE (dialogGone());
    // Lets anything still posted arrive before the slots are counted; the one left is from the
    // first dialog.
    ASSERT_TRUE (runPostedMessageChain());
    EXPECT_EQ (slotsOf (*strip).size(), 1u);
}

TEST (PluginBrowserDialog, AnAddPostedBeforeTheHostGoesDoesNothing)
{
    QUILLORY_REQUIRE_DISPLAY()
    auto host = std::make_unique<PluginHost> ([] { return 48000.0; });
    // Held by pointers so that the test can destroy both halfway, the windows before the host they
    // are built on.
    auto windows = std::make_unique<InsertWindows> (*host);
    auto strip = std::make_shared<TrackLive>();

    windows->pickAndAdd (strip, nullptr);
    auto* browser = waitForBrowser();
    ASSERT_NE (browser, nullptr);
    browser->chooseRow (0);
    EXPECT_NE (openDialog(), nullptr) << "a header chooses nothing";
    // The message loop must not run between this choice and the two resets: the add has to be
    // still waiting when the host goes. The waits below then deliver it.
    browser->chooseRow (rowNamed (*browser, "Riverbero"));
    windows.reset();
    host.reset();
    EXPECT_TRUE (dialogGone());
    ASSERT_TRUE (runPostedMessageChain());
    EXPECT_EQ (strip->chain, nullptr);
}

// The user's VST3 folder holds the test plug-in and an empty "Finto.vst3".
TEST (PluginBrowserDialog, AVst3RowAddsItsPluginOrSaysWhyNot)
{
    QUILLORY_REQUIRE_DISPLAY()
    const auto fake = installedTestPlugin().getParentDirectory().getChildFile ("Finto.vst3");
    ASSERT_TRUE (fake.createDirectory());

    PluginHost host ([] { return 48000.0; });
    InsertWindows windows (host);
    juce::StringArray errors;
    host.onError = [&] (const juce::String& e) { errors.add (e); };
    auto strip = std::make_shared<TrackLive>();

    struct Case { juce::String row; juce::String error; size_t slots; };
    // The cases share one strip, so slots is a running total and the failing bundle has to come
    // first.
    const Case cases[] = {
        { "Finto", "Impossibile usare Finto: plug-in non valido, non compatibile o strumento.", 0 },
        { installedTestPlugin().getFileNameWithoutExtension(), "", 1 },
    };
    for (const auto& c : cases)
    {
        errors.clear();
        windows.pickAndAdd (strip, nullptr);
        auto* browser = waitForBrowser();
        ASSERT_NE (browser, nullptr);
        const int row = rowNamed (*browser, c.row);
        // Rules out both -1, not listed, and 0, the header.
        ASSERT_GT (row, 0) << c.row;
        browser->list.selectRow (row);
        browser->addButton.triggerClick();
        ASSERT_TRUE (dialogGone()) << c.row;
        runMessageLoopUntil ([&] { return ! errors.isEmpty() || slotsOf (*strip).size() == c.slots; }, 10000);
        ASSERT_TRUE (runPostedMessageChain());
        // Joined into one text, so a second, unexpected error would fail the comparison as well.
        EXPECT_EQ (errors.joinIntoString ("\n"), c.error) << c.row;
        EXPECT_EQ (slotsOf (*strip).size(), c.slots) << c.row;
    }
    ASSERT_EQ (slotsOf (*strip).size(), 1u);
    EXPECT_TRUE (slotsOf (*strip)[0]->ready.load());
    // The latency comes from the processor itself, which shows that the plug-in was loaded and not
    // just named in a slot.
    EXPECT_EQ (slotsOf (*strip)[0]->processor->getLatencySamples(), testPluginLatency);

    // The folder is shared with the installed test plug-in, where a leftover "Finto.vst3" would be
    // listed again.
    fake.deleteRecursively();
}

TEST (PluginBrowserDialog, BrowseClosesTheDialogAndAddsTheChosenBundle)
{
    QUILLORY_REQUIRE_DISPLAY()
    dialogs::TestSeam seam;
    PluginHost host ([] { return 48000.0; });
    InsertWindows windows (host);
    auto strip = std::make_shared<TrackLive>();

    // Cancelling goes first, while the strip is still empty, so the expected totals are 0 and then
    // 1.
    for (const bool cancel : { true, false })
    {
        // Answers the file request in place of a user. cancel is captured by value because seam
        // keeps the function beyond this pass of the loop.
        seam.choose = [cancel] (const dialogs::FileRequest&) {
            return cancel ? juce::Array<juce::File>() : juce::Array<juce::File> { testPluginBundle() };
        };
        windows.pickAndAdd (strip, nullptr);
        auto* browser = waitForBrowser();
        ASSERT_NE (browser, nullptr);
        browser->browseButton.triggerClick();
        ASSERT_TRUE (dialogGone());
        // After a cancel the condition should stay false, so the whole 300 ms pass, time for a
        // wrong add to show up. Otherwise the wait ends as soon as the slot is there.
        runMessageLoopUntil ([&] { return ! slotsOf (*strip).empty(); }, cancel ? 300 : 10000);
        EXPECT_EQ (slotsOf (*strip).size(), cancel ? 0u : 1u) << (cancel ? "cancelled" : "chosen");
    }
    // One request for each pass, the cancelled one included.
    ASSERT_EQ (seam.requests.size(), 2u);
    const auto& request = seam.requests[0];
    EXPECT_EQ (request.title, "Scegli un plug-in VST3");
    EXPECT_EQ (request.patterns, "*.vst3");
    EXPECT_NE (request.flags & juce::FileBrowserComponent::canSelectDirectories, 0) << "a bundle is a folder";
    EXPECT_EQ (slotsOf (*strip)[0]->name, "QuilloryTestGain");
}
