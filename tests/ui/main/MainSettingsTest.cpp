// The preference dialogs of a real main component on the test display and the JACK dummy
// server (four capture ports): the settings panel, the session settings dialog and the
// keyboard shortcut editor, with what a later start of the program reads back.

#include "base/Settings.h"
#include "model/Project.h"
#include "support/AdrPanelParts.h"
#include "support/MainStart.h"
#include "support/MessageLoop.h"
#include "support/SecondCardFixtures.h"
#include "support/TestEnvironment.h"
#include "support/ProjectTestAccess.h"
#include "ui/adr/AdrPanel.h"
#include "ui/dialogs/Dialogs.h"
#include "ui/dialogs/KeyEditorPanel.h"
#include "ui/dialogs/Language.h"
#include "ui/dialogs/SessionSettingsDialog.h"
#include "ui/dialogs/SettingsPanel.h"
#include "ui/look/Theme.h"
#include "ui/look/ThemeList.h"
#include "ui/main/CommandTable.h"
#include "ui/main/MainComponent.h"

#include <gtest/gtest.h>

#include <iostream>

using namespace vesk;
using namespace vesk::test;

namespace
{
// Must match the suite and name of the test below, which readBack runs in a child process. If the
// two differ, no line comes back and the comparisons fail.
const char* const readBackTest = "MainSettingsReadBack.ByAnotherStart";
// A combination that no command has by default; KeyEditorStoresOnlyTheChangedKeys asserts this
// before it assigns the key.
const juce::KeyPress ctrlAltP ('p', juce::ModifierKeys::commandModifier | juce::ModifierKeys::altModifier, 0);
const juce::KeyPress ctrlS ('s', juce::ModifierKeys::commandModifier, 0);

// Searches depth first and returns the first hit: a child is tested before its own children, and
// the root itself is not tested. Without a predicate the first component of the type is taken.
// Null means that there is none.
template <typename Type>
Type* findChild (juce::Component& root, const std::function<bool (Type&)>& matches = {})
{
    for (auto* child : root.getChildren())
    {
        if (auto* typed = dynamic_cast<Type*> (child); typed != nullptr && (matches == nullptr || matches (*typed)))
            return typed;
        if (auto* found = findChild<Type> (*child, matches))
            return found;
    }
    return nullptr;
}

// Property rows lie several components below the page, so they are searched at any depth. The name
// is the text shown, hence the Italian names in the tests.
juce::PropertyComponent* findRow (juce::Component& page, const juce::String& name)
{
    return findChild<juce::PropertyComponent> (page, [&] (juce::PropertyComponent& row) { return row.getName() == name; });
}

// Null if the row is missing or holds no combo box, so a caller can check both with one assertion.
juce::ComboBox* choiceOf (juce::Component& page, const juce::String& name)
{
    auto* row = findRow (page, name);
    return row != nullptr ? findChild<juce::ComboBox> (*row) : nullptr;
}

/** Picks the item of that text, as a click in the list does. */
void pick (juce::ComboBox& box, const juce::String& text)
{
    for (int i = 0; i < box.getNumItems(); ++i)
        if (box.getItemText (i) == text)
        {
            // A combo box reports its change through a posted message by default. Handling the
            // queue here means that the setting has been acted on when pick returns, and callers
            // can check it at once.
            box.setSelectedItemIndex (i);
            EXPECT_TRUE (runPostedMessages()) << "the choice of " << text << " was never handled";
            return;
        }
    // Reached when no item has the text. The failure is recorded and the test goes on with the old
    // selection.
    ADD_FAILURE() << "no item " << text;
}

juce::StringArray itemsOf (const juce::ComboBox& box)
{
    juce::StringArray items;
    for (int i = 0; i < box.getNumItems(); ++i)
        items.add (box.getItemText (i));
    return items;
}

// Null both when no dialog is open and when the open one holds another kind of content, so a
// non-null result proves that the right dialog came up.
template <typename Content>
Content* contentOf (juce::DialogWindow* dialog)
{
    return dialog != nullptr ? dynamic_cast<Content*> (dialog->getContentComponent()) : nullptr;
}

using DialogOf = juce::DialogWindow* (MainDialogs::*)() const;

// Asks for the dialog again through the member pointer at each poll, because the window is deleted
// during the wait and a kept pointer would dangle. Pointers a test holds to the panel inside are
// dead after this too. With no dialog open it passes at once.
void closeDialog (MainDialogs& dialogs, DialogOf which)
{
    if (auto* dialog = (dialogs.*which)())
        dialog->exitModalState (0);
    EXPECT_TRUE (runMessageLoopUntil ([&] { return (dialogs.*which)() == nullptr; }, 30000)) << "the dialog is deleted when closed";
}

/** What a later start of the program reads: its settings and the keys of its commands. */
juce::String readBack()
{
    // The child's output also carries gtest's own lines. Only the text between the "read: " marker
    // and the end of that line is kept; without the marker the result is an empty string.
    const auto output = runChildTest (readBackTest);
    return output.fromFirstOccurrenceOf ("read: ", false, false).upToFirstOccurrenceOf ("\n", false, false);
}

/** A main component on the JACK dummy server's "system" client, in a window of its own. */
struct SettingsFixture : ::testing::Test
{
    void SetUp() override
    {
        freshSettings();
        // The colour table is global to the test program, so it is put back before each test and
        // again afterwards. A theme picked in one test would otherwise be the starting point of
        // the next.
        theme::colourTable = theme::ColourTable();
    }
    void TearDown() override
    {
        // Null when the test was skipped before start() or has already destroyed the component
        // itself.
        if (main != nullptr)
            main->removeFromDesktop();
        // The component goes first, so the theme, the colours and the scale are reset with no
        // window of this test left to react.
        main.reset();
        theme::applyTheme ("dark");
        theme::colourTable = theme::ColourTable();
        juce::Desktop::getInstance().setGlobalScaleFactor (1.0f);
    }

    // The device state is stored before the component is built, so the component can start on the
    // "system" client. Returning void lets it use ASSERT. A test may call it again once main has
    // been reset.
    void start()
    {
        saveDeviceState ("system");
        main = std::make_unique<MainComponent>();
        // The scale is global as well. It is set after the construction, so that sizes and
        // positions are measured at 1.0 whatever was in force before.
        juce::Desktop::getInstance().setGlobalScaleFactor (1.0f);
        main->setSize (1400, 900);
        main->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        main->setVisible (true);
        ASSERT_TRUE (runMessageLoopUntil ([&] { return main->isShowing(); }, 30000)) << "the main window never showed";
        ASSERT_TRUE (runPostedMessages()) << "what the start posted was never handled";
    }

    // The command runs at once and not through the queue, so the dialog can be asked for in the
    // next line. The pointer returned is good until the dialog closes.
    SettingsPanel* openSettings()
    {
        main->getCommandManager().invokeDirectly (CommandIds::showSettings, false);
        return contentOf<SettingsPanel> (main->getDialogs().settingsDialog());
    }

    SessionSettingsDialog* openSessionSettings()
    {
        main->getCommandManager().invokeDirectly (CommandIds::sessionSettings, false);
        return contentOf<SessionSettingsDialog> (main->getDialogs().sessionSettingsDialog());
    }

    // Returns the plain component, as the tests find the parts they need by type and by button
    // text. Null if the editor did not open.
    juce::Component* openKeyEditor()
    {
        main->getCommandManager().invokeDirectly (CommandIds::customiseShortcuts, false);
        return main->getDialogs().keyEditorDialog() != nullptr ? main->getDialogs().keyEditorDialog()->getContentComponent() : nullptr;
    }

    // Held by pointer because tests need to choose when it is built and destroyed: one starts it
    // once for each language, another destroys it while a dialog is open.
    std::unique_ptr<MainComponent> main;
};
} // namespace

//==============================================================================
// The second start: prints what it read and what its keys do.
TEST (MainSettingsReadBack, ByAnotherStart)
{
    // An ordinary run of the test program skips this test; it does its work only when readBack has
    // started it as a child.
    if (! isChildProcess())
        GTEST_SKIP() << "the second start of the settings tests";

    const JackServerSwitch noServer ("quillory-no-server");
    MainComponent main;
    auto* keys = main.getCommandManager().getKeyMappings();
    // Taken before the key press, so that the difference printed is what the key did, however many
    // tracks a new component has.
    const auto tracksBefore = main.getProject().session().tracks.size();
    keys->keyPressed (ctrlAltP, &main);
    // The key's command is posted; whatever it does is done once the queue before it is.
    if (! runPostedMessages())
        std::cout << "the key's command was never handled" << std::endl;

    // The callers of readBack compare the whole line or its start or end, so the order of the
    // fields and the spaces are part of what they expect. A key without a command prints 0.
    std::cout << "read: fadeIn=" << main.getProject().selection().takeFadeInMs << " theme=" << settings::read (settings::theme)
              << " language=" << settings::read (settings::language) << " ctrlAltP="
              << keys->findCommandForKeyPress (ctrlAltP) << " tracksAdded="
              << (int) (main.getProject().session().tracks.size() - tracksBefore) << " ctrlS=" << keys->findCommandForKeyPress (ctrlS)
              << std::endl;
}

//==============================================================================
TEST_F (SettingsFixture, PanelHasFiveTabsWithWideLabelsOnAllButTheFirst)
{
    QUILLORY_REQUIRE_DISPLAY()
    QUILLORY_REQUIRE_JACK()
    start();

    auto* panel = openSettings();
    ASSERT_NE (panel, nullptr);
    EXPECT_EQ (main->getDialogs().settingsDialog()->getName(), "Impostazioni");
    auto& tabs = panel->getTabs();
    EXPECT_EQ (tabs.getTabNames(), juce::StringArray ({ "Audio", "Scheda del direttore", "Registrazione ed editing", "Aspetto", "Tastiera" }));
    EXPECT_EQ (tabs.getBounds(), panel->getLocalBounds().reduced (8));

    for (int i = 0; i < tabs.getNumTabs(); ++i)
    {
        // Each page is made current before its look is asked for. The wide labels come from the
        // look and feel, and the first tab must not have it.
        tabs.setCurrentTabIndex (i);
        auto* page = tabs.getTabContentComponent (i);
        const bool wide = dynamic_cast<SettingsPanel::WideLabels*> (&page->getLookAndFeel()) != nullptr;
        EXPECT_EQ (wide, i > 0) << "tab " << i;
    }

    // A row of the recording page shows its control after 45 % of its width.
    tabs.setCurrentTabIndex (2);
    ASSERT_TRUE (runPostedMessages()) << "the tab change was never handled";
    auto* fadeIn = dynamic_cast<juce::SliderPropertyComponent*> (findRow (*tabs.getTabContentComponent (2), "Fade-in (ms)"));
    ASSERT_NE (fadeIn, nullptr);
    ASSERT_GT (fadeIn->getWidth(), 600);
    // The control starts at 9/20 of the row's width, but at 330 pixels at most. A row of 600 would
    // give 270; from 734 on the limit holds, since 734 * 9 / 20 is 330 in whole numbers.
    EXPECT_EQ (findChild<juce::Slider> (*fadeIn)->getX(), juce::jmin (fadeIn->getWidth() * 9 / 20, 330));

    closeDialog (main->getDialogs(), &MainDialogs::settingsDialog);
}

// Every row's name is written whole on one line, in Italian and in English (whose names
// run longer: "On stop the playhead returns to where it started").
TEST_F (SettingsFixture, RowNamesFitTheirColumnInBothLanguages)
{
    QUILLORY_REQUIRE_DISPLAY()
    QUILLORY_REQUIRE_JACK()
    for (const char* language : { "en", "it" })
    {
        // The language is installed before the component is built, and the component is destroyed
        // at the end of each turn, so that every text is made anew in the language under test.
        installTranslations (language);
        start();
        auto* panel = openSettings();
        ASSERT_NE (panel, nullptr);
        auto& tabs = panel->getTabs();
        int rows = 0;
        // Starts at the second tab because the first has no wide labels, and the cast below would
        // give null there.
        for (int i = 1; i < tabs.getNumTabs(); ++i)
        {
            tabs.setCurrentTabIndex (i);
            ASSERT_TRUE (runPostedMessages()) << "the change to tab " << i << " was never handled";
            auto* page = tabs.getTabContentComponent (i);
            auto* look = dynamic_cast<SettingsPanel::WideLabels*> (&page->getLookAndFeel());
            ASSERT_NE (look, nullptr);
            // A std::function, because the lambda has to call itself to reach rows nested at any
            // depth.
            std::function<void (juce::Component&)> walk = [&] (juce::Component& parent) {
                for (auto* child : parent.getChildren())
                {
                    // Rows of width 0 have not been laid out, so they have no label column to
                    // measure and are left out of the count as well.
                    if (auto* row = dynamic_cast<juce::PropertyComponent*> (child); row != nullptr && row->getWidth() > 0)
                    {
                        ++rows;
                        // Font and column come from the look that draws the rows, so the check
                        // follows any change of either. A name wider than its column would be cut
                        // or wrapped.
                        EXPECT_LE (look->labelFont (*row).getStringWidthFloat (row->getName()), (float) look->labelArea (*row).getWidth())
                            << language << ": " << row->getName();
                    }
                    walk (*child);
                }
            };
            walk (*page);
        }
        // Without a lower limit the test would pass if the walk found no rows at all.
        EXPECT_GT (rows, 20) << language;
        closeDialog (main->getDialogs(), &MainDialogs::settingsDialog);
        main->removeFromDesktop();
        main.reset();
    }
    // The translations are global, so the stored language is put back for the tests that follow.
    installTranslations (getLanguage());
}

TEST_F (SettingsFixture, DefaultInputListsTheDeviceInputsAndTheStoredChoice)
{
    QUILLORY_REQUIRE_DISPLAY()
    QUILLORY_REQUIRE_JACK()
    start();
    EXPECT_EQ (main->getEngine().activeInputs(), 0) << "the input opens only with the panel";

    struct Case
    {
        // stored is the number kept by the engine, shown the text the box must display for it.
        int stored;
        const char* shown;   // empty: no selection
    };
    // The number is a code and not a position in the list: 2 shows the first stereo pair, which is
    // the fifth item, and 13 shows IN 4. Nothing in the list belongs to 53, so the box stays
    // without a selection.
    const Case cases[] = { { 2, "IN 1+2 (stereo)" }, { 0, "IN 1" }, { 53, "" }, { 13, "IN 4" } };
    for (const auto& c : cases)
    {
        // Set while the panel is closed, since the box takes its selection when the panel is
        // built. Hence one opening for each case.
        main->getEngine().setDefaultInput (c.stored);
        auto* panel = openSettings();
        ASSERT_NE (panel, nullptr);
        EXPECT_EQ (main->getEngine().activeInputs(), 4) << "building the panel opens the audio input";

        auto* box = choiceOf (*panel->getTabs().getTabContentComponent (2), "Ingresso predefinito");
        ASSERT_NE (box, nullptr);
        EXPECT_EQ (itemsOf (*box).joinIntoString (" / "), "IN 1 / IN 2 / IN 3 / IN 4 / IN 1+2 (stereo) / IN 3+4 (stereo)");
        EXPECT_EQ (box->getText(), c.shown) << "stored " << c.stored;
        // This matters most for 53: a choice that the present device does not offer must be kept,
        // not replaced by something the list can show.
        EXPECT_EQ (main->getEngine().defaultInput(), c.stored) << "showing it changes nothing";
        closeDialog (main->getDialogs(), &MainDialogs::settingsDialog);
    }

    // Choosing a pair sets the engine and stores it.
    auto* panel = openSettings();
    ASSERT_NE (panel, nullptr);
    pick (*choiceOf (*panel->getTabs().getTabContentComponent (2), "Ingresso predefinito"), "IN 3+4 (stereo)");
    // The second pair has the code 52. The engine and the stored setting must agree on it.
    EXPECT_EQ (main->getEngine().defaultInput(), 52);
    EXPECT_EQ (settings::read (settings::defaultInput), 52);
    closeDialog (main->getDialogs(), &MainDialogs::settingsDialog);
}

TEST_F (SettingsFixture, ControlsActAtOnceAndAreReadAtTheNextStart)
{
    QUILLORY_REQUIRE_DISPLAY()
    QUILLORY_REQUIRE_JACK()
    start();
    const dialogs::TestSeam seam;

    auto* panel = openSettings();
    ASSERT_NE (panel, nullptr);
    auto& tabs = panel->getTabs();
    // The pages are taken by tab index: 2 is recording and editing, 3 is appearance. Both stay
    // valid until the dialog is closed at the end.
    auto* recording = tabs.getTabContentComponent (2);
    auto* appearance = tabs.getTabContentComponent (3);

    auto* fadeIn = dynamic_cast<juce::SliderPropertyComponent*> (findRow (*recording, "Fade-in (ms)"));
    ASSERT_NE (fadeIn, nullptr);
    findChild<juce::Slider> (*fadeIn)->setValue (25.0);
    // The slider reports its change through the message loop, so the project's value is waited
    // for. The project holds the whole number 25, while the settings file keeps the slider's own
    // text, 25.0.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return main->getProject().selection().takeFadeInMs == 25; }, 30000)) << "acts at once";
    EXPECT_EQ (getSettings()->getValue ("takeFadeInMs"), "25.0") << "the slider's number is stored";

    pick (*choiceOf (*recording, "Profondita' dei file registrati"), "16 bit");
    EXPECT_EQ (main->getEngine().recording.bits(), 16);
    pick (*choiceOf (*recording, "Frequenza dei file registrati"), "Come la scheda audio");
    // A rate of 0 stands for the sound card's own rate, so it must not be taken for a rate in
    // hertz.
    EXPECT_EQ (main->getEngine().recording.rate(), 0);

    auto* returnRow = findRow (*recording, "Allo stop la testina torna al punto di partenza");
    ASSERT_NE (returnRow, nullptr);
    findChild<juce::ToggleButton> (*returnRow)->setToggleState (false, juce::sendNotification);
    EXPECT_TRUE (runMessageLoopUntil ([&] { return ! main->getTransport().returnsToStart(); }, 30000)) << "the transport never stopped returning to start";
    EXPECT_FALSE (main->getTransport().returnsToStart());
    EXPECT_FALSE (settings::read (settings::returnToStart));

    // "Tema" applies the theme to the running program and stores it.
    const auto darkPanel = theme::colourTable.panel;
    pick (*choiceOf (*appearance, "Tema"), "Chiaro");
    EXPECT_EQ (settings::read (settings::theme), "light");
    EXPECT_NE (theme::colourTable.panel, darkPanel);

    // "Lingua" stores the code and tells, in English, that it applies at the next start.
    pick (*choiceOf (*appearance, "Lingua"), "English");
    EXPECT_EQ (settings::read (settings::language), "en");
    ASSERT_TRUE (runMessageLoopUntil ([&] { return ! seam.boxes.empty(); }, 30000));
    // The message is in the language just chosen, while the open panel keeps its Italian texts
    // until the program starts again.
    EXPECT_EQ (seam.boxes.back().message, "The language change takes effect when the app is restarted.");
    EXPECT_EQ (tabs.getTabNames()[3], "Aspetto") << "the panel stays Italian";

    // Header controls: switching off "Mute (M)" clears its bit and stores the mask.
    ASSERT_EQ (TimelineView::TestSeam::headerControls (main->getTimeline()), 255);
    auto* muteRow = findRow (*appearance, "Mute (M)");
    ASSERT_NE (muteRow, nullptr);
    findChild<juce::ToggleButton> (*muteRow)->setToggleState (false, juce::sendNotification);
    EXPECT_TRUE (runMessageLoopUntil ([&] { return TimelineView::TestSeam::headerControls (main->getTimeline()) == 251; }, 30000))
        << "the mute control never left the headers";
    EXPECT_EQ (TimelineView::TestSeam::headerControls (main->getTimeline()), 251);
    EXPECT_EQ (settings::read (settings::trackControls), 251);
    findChild<juce::ToggleButton> (*findRow (*appearance, "Solo (S)"))->setToggleState (false, juce::sendNotification);
    EXPECT_TRUE (runMessageLoopUntil ([&] { return settings::read (settings::trackControls) != 251; }, 30000))
        << "the solo toggle was never stored";
    EXPECT_EQ (settings::read (settings::trackControls), 243) << "a second toggle keeps the first one's change";

    pick (*choiceOf (*appearance, "Dimensioni (layout)"), "Compatto");
    EXPECT_EQ (main->getLayoutPreset(), 0);
    EXPECT_EQ (settings::read (settings::layout), "compact");

    closeDialog (main->getDialogs(), &MainDialogs::settingsDialog);
    EXPECT_EQ (main->getEngine().recording.bits(), 16) << "closing cancels nothing";

    const auto read = readBack();
    // Only the first three fields are compared, as this test changes no shortcuts.
    EXPECT_TRUE (read.startsWith ("fadeIn=25 theme=light language=en")) << read;
}

TEST_F (SettingsFixture, PanelButtonsOpenTheirDialogs)
{
    QUILLORY_REQUIRE_DISPLAY()
    QUILLORY_REQUIRE_JACK()
    start();

    auto* panel = openSettings();
    ASSERT_NE (panel, nullptr);
    auto& tabs = panel->getTabs();

    // Does the steps shared by all the rows. A missing row ends only the lambda, so where a caller
    // goes on to use the window, it asserts again that it is there. The click is posted, which is
    // why the result is waited for.
    const auto click = [] (juce::Component* row, const std::function<bool()>& done, const char* what) {
        ASSERT_NE (row, nullptr);
        findChild<juce::TextButton> (*row)->triggerClick();
        EXPECT_TRUE (runMessageLoopUntil (done, 30000)) << what << " never came";
    };
    click (findRow (*tabs.getTabContentComponent (4), "Scorciatoie da tastiera"),
           [&] { return main->getDialogs().keyEditorDialog() != nullptr; }, "the key editor");
    ASSERT_NE (main->getDialogs().keyEditorDialog(), nullptr);
    EXPECT_EQ (main->getDialogs().keyEditorDialog()->getName(), "Scorciatoie da tastiera");
    closeDialog (main->getDialogs(), &MainDialogs::keyEditorDialog);

    click (findRow (*tabs.getTabContentComponent (2), "Timecode, pre-roll e ZEV"),
           [&] { return main->getDialogs().sessionSettingsDialog() != nullptr; }, "the session settings");
    ASSERT_NE (contentOf<SessionSettingsDialog> (main->getDialogs().sessionSettingsDialog()), nullptr);
    closeDialog (main->getDialogs(), &MainDialogs::sessionSettingsDialog);

    // Unlike the two dialogs before it, this opens a tool window, and it is not closed here: it is
    // still open when the component is destroyed below.
    click (findRow (*tabs.getTabContentComponent (2), "Cuffie dell'attore e talkback"),
           [&] { return main->getToolWindows().cue.get() != nullptr; }, "the cue window");
    EXPECT_NE (main->getToolWindows().cue.get(), nullptr);

    // The MTC row's "Apri..." opens its window; a second click closes it.
    auto* mtcRow = findRow (*tabs.getTabContentComponent (2), "Sincronia esterna (MTC)");
    click (mtcRow, [&] { return main->getMidiWindows().mtcWindow.get() != nullptr; }, "the MTC window");
    ASSERT_NE (main->getMidiWindows().mtcWindow.get(), nullptr);
    EXPECT_EQ (main->getMidiWindows().mtcWindow->getName(), "Sincronia esterna (MTC) - Quillory");
    click (mtcRow, [&] { return main->getMidiWindows().mtcWindow.get() == nullptr; }, "the MTC window's closing");
    EXPECT_EQ (main->getMidiWindows().mtcWindow.get(), nullptr);

    // The main component closes an open settings dialog before its engine goes.
    main->removeFromDesktop();
    // The settings dialog is still open at this point. It must be closed by the destructor, or it
    // would stay modal with controls that refer to an engine that is gone.
    main.reset();
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
}

//==============================================================================
TEST_F (SettingsFixture, SessionStartIsParsedInTheChosenFormat)
{
    QUILLORY_REQUIRE_DISPLAY()
    QUILLORY_REQUIRE_JACK()
    start();

    struct Case
    {
        // format and start are what is typed, seconds and tcFormat what the session must hold
        // afterwards.
        const char* format;
        const char* start;
        double seconds;
        int tcFormat;
    };
    // One hour of non-drop code is 3600 * 30 = 108000 frames. At 29.97 frames a second each lasts
    // 1001/30000 s, so the start is 3603.6 s and not 3600. The last two rows show that a semicolon
    // and full stops are taken as separators too.
    const Case cases[] = {
        { "29,97 fps (non drop)", "01:00:00:00", 108000.0 * 1001.0 / 30000.0, 3 },
        { "25 fps", "01:00:00:00", 3600.0, 2 },
        { "25 fps", "01:00:00;00", 3600.0, 2 },
        { "25 fps", "01.00.00.00", 3600.0, 2 },
    };
    for (const auto& c : cases)
    {
        // Cleared before each turn, so that the flag can show that this OK was carried out and not
        // the one before.
        fieldsOf (main->getProject()).modified = false;
        auto* dialog = openSessionSettings();
        ASSERT_NE (dialog, nullptr);
        EXPECT_EQ (main->getDialogs().sessionSettingsDialog()->getName(), "Impostazioni sessione: timecode e ZEV");

        pick (dialog->formatBox, c.format);
        dialog->startField.setText (c.start);
        dialog->okButton.triggerClick();
        ASSERT_TRUE (runMessageLoopUntil ([&] { return main->getDialogs().sessionSettingsDialog() == nullptr && main->getProject().isModified(); }, 30000))
            << c.format << " " << c.start;
        EXPECT_NEAR (main->getProject().settings().tcStart, c.seconds, 1e-9) << c.format << " " << c.start;
        EXPECT_EQ (main->getProject().settings().tcFormat, c.tcFormat);
    }
    // The last case leaves 25 fps and one hour. The timeline's second 0 must then be shown as that
    // hour, which ties the stored start to the display.
    EXPECT_NEAR (main->getProject().settings().tcStart, 3600.0, 1e-9);
    EXPECT_EQ (main->getProject().formatTimecode (0.0), "01:00:00:00") << "the session's time code starts there";
}

TEST_F (SettingsFixture, InvalidStartWarnsAndKeepsTheDialogOpen)
{
    QUILLORY_REQUIRE_DISPLAY()
    QUILLORY_REQUIRE_JACK()
    start();
    const dialogs::TestSeam seam;
    fieldsOf (main->getProject()).modified = false;

    auto* dialog = openSessionSettings();
    ASSERT_NE (dialog, nullptr);
    // A valid change is entered together with the invalid start, since minutes end at 59. OK must
    // apply both or neither, so the pre-roll still has to be 3.0 after the warning.
    dialog->preRollField.setText ("12");
    dialog->startField.setText ("01:60:00:00");
    dialog->okButton.triggerClick();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return ! seam.boxes.empty(); }, 30000));
    EXPECT_EQ (seam.boxes[0].title, "Timecode non valido");
    EXPECT_EQ (seam.boxes[0].message, "Scrivi l'inizio sessione come ore:minuti:secondi:fotogrammi, per esempio 01:00:00:00.");
    ASSERT_TRUE (runPostedMessages()) << "what the warning posted was never handled";
    // The same object and not merely a dialog of the same kind: one closed and opened again would
    // have lost what was typed.
    EXPECT_EQ (contentOf<SessionSettingsDialog> (main->getDialogs().sessionSettingsDialog()), dialog) << "still open";
    EXPECT_FALSE (main->getProject().isModified());
    EXPECT_EQ (main->getProject().settings().tcStart, 0.0);
    EXPECT_EQ (main->getProject().settings().adrPreRoll, 3.0);

    dialog->startField.setText ("00:00:10:00");
    dialog->okButton.triggerClick();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return main->getProject().isModified(); }, 30000));
    // The 12 typed before the warning was kept in the field and is now stored with the corrected
    // start, 10 seconds.
    EXPECT_EQ (main->getProject().settings().adrPreRoll, 12.0);
    EXPECT_EQ (main->getProject().settings().tcStart, 10.0);
}

TEST_F (SettingsFixture, SessionValuesAreReadAndLimited)
{
    QUILLORY_REQUIRE_DISPLAY()
    QUILLORY_REQUIRE_JACK()
    start();

    struct Case
    {
        // The first four fields are what is entered, the expected ones what the session holds
        // after OK.
        const char* preRoll;
        const char* postRoll;
        bool overlays;
        const char* pattern;
        double expectedPre, expectedPost;
        int expectedOverlay;
        const char* expectedPattern;
    };
    // In the first case the comma counts as a decimal point, 45 is cut to the limit of 30, and an
    // empty pattern gives the default one. In the second, text that is no number becomes 0 and the
    // spaces around the pattern are removed. Overlay 31 has its five lowest bits set, since every
    // toggle is on.
    const Case cases[] = {
        { "2,5", "45", false, "", 2.5, 30.0, 0, "{personaggio}_{scena}_{cue}_T{take}" },
        { "x", "0.5", true, "  {cue}_{take} ", 0.0, 0.5, 31, "{cue}_{take}" },
    };
    // Counted before any OK. The session settings mark the session as modified but must not add
    // anything to the undo list.
    const auto undoSteps = main->getProject().undoSteps().size();
    for (const auto& c : cases)
    {
        fieldsOf (main->getProject()).modified = false;
        auto* dialog = openSessionSettings();
        ASSERT_NE (dialog, nullptr);
        EXPECT_EQ (dialog->startField.getText(), "00:00:00:00");
        dialog->preRollField.setText (c.preRoll);
        dialog->postRollField.setText (c.postRoll);
        // No notification is needed: the values are to be taken when OK is pressed, not while they
        // change.
        for (auto& toggle : dialog->overlayToggles)
            toggle.setToggleState (c.overlays, juce::dontSendNotification);
        dialog->patternField.setText (c.pattern);
        // Item ids of a combo box start at 1, as 0 means no selection, while the stored value
        // starts at 0. The first item, "Nessuno", is therefore stored as 0.
        dialog->beepsBox.setSelectedId (1);
        dialog->dialogueSlider.setValue (48.0);
        dialog->okButton.triggerClick();
        ASSERT_TRUE (runMessageLoopUntil ([&] { return main->getProject().isModified(); }, 30000));

        const auto& p = main->getProject();
        EXPECT_EQ (p.settings().adrPreRoll, c.expectedPre) << c.preRoll;
        EXPECT_EQ (p.settings().adrPostRoll, c.expectedPost) << c.postRoll;
        EXPECT_EQ (p.settings().adrOverlay, c.expectedOverlay);
        EXPECT_EQ (p.settings().adrNaming, c.expectedPattern);
        EXPECT_EQ (p.settings().adrBeeps, 0);
        EXPECT_EQ (p.settings().adrDialogueSize, 48);
        EXPECT_EQ (p.undoSteps().size(), undoSteps) << "not an undo step";
    }

    // The dialog opens on the stored values.
    auto* dialog = openSessionSettings();
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->preRollField.getText(), "0.0");
    EXPECT_EQ (dialog->postRollField.getText(), "0.5");
    EXPECT_EQ (dialog->beepsBox.getText(), "Nessuno");
    EXPECT_EQ (dialog->patternField.getText(), "{cue}_{take}");
    EXPECT_TRUE (dialog->overlayToggles[4].getToggleState());
    closeDialog (main->getDialogs(), &MainDialogs::sessionSettingsDialog);
}

TEST_F (SettingsFixture, CancelAndEscapeLeaveTheSessionUnmodifiedButOkMarksIt)
{
    QUILLORY_REQUIRE_DISPLAY()
    QUILLORY_REQUIRE_JACK()
    start();
    fieldsOf (main->getProject()).modified = false;

    auto* dialog = openSessionSettings();
    ASSERT_NE (dialog, nullptr);
    // A value that differs from the stored 3.0 is typed before both ways of leaving, so that a
    // dialog which stored it anyway would be caught.
    dialog->preRollField.setText ("9");
    dialog->cancelButton.triggerClick();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return main->getDialogs().sessionSettingsDialog() == nullptr; }, 30000));
    ASSERT_TRUE (runPostedMessages()) << "what the cancel posted was never handled";
    EXPECT_FALSE (main->getProject().isModified());
    EXPECT_EQ (main->getProject().settings().adrPreRoll, 3.0);

    // The variable is filled again for every opening, because the dialog it pointed to was deleted
    // when it closed.
    dialog = openSessionSettings();
    ASSERT_NE (dialog, nullptr);
    dialog->preRollField.setText ("9");
    // The key is delivered to whichever component has the focus, and this test wants Escape
    // pressed inside a text field. The focus is asked for again on each pass until the field has
    // it.
    ASSERT_TRUE (runMessageLoopUntil ([&] {
        if (! dialog->preRollField.hasKeyboardFocus (false))   // Xvfb without a window manager may take it away
            dialog->preRollField.grabKeyboardFocus();
        return dialog->preRollField.hasKeyboardFocus (false);
    }, 30000)) << "the pre-roll field never took the focus";
    // Sent through the window's peer, the way a real key press arrives, so the field's own
    // handling of Escape is part of what is tested.
    main->getDialogs().sessionSettingsDialog()->getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::escapeKey));
    ASSERT_TRUE (runMessageLoopUntil ([&] { return main->getDialogs().sessionSettingsDialog() == nullptr; }, 30000)) << "Escape closes it";
    ASSERT_TRUE (runPostedMessages()) << "what the Escape posted was never handled";
    EXPECT_FALSE (main->getProject().isModified());
    EXPECT_EQ (main->getProject().settings().adrPreRoll, 3.0);

    dialog = openSessionSettings();
    ASSERT_NE (dialog, nullptr);
    // Nothing was changed in this dialog. OK still marks the session as modified, so the flag does
    // not depend on a comparison with the old values.
    dialog->okButton.triggerClick();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return main->getProject().isModified(); }, 30000)) << "OK marks the session changed";
    EXPECT_EQ (main->getProject().settings().adrPreRoll, 3.0);
}

TEST_F (SettingsFixture, TheZevWindowsSettingsButtonOpensTheSessionSettings)
{
    QUILLORY_REQUIRE_DISPLAY()
    QUILLORY_REQUIRE_JACK()
    start();
    main->showAdrWindow();
    ASSERT_NE (main->getToolWindows().adrPanel(), nullptr);
    parts (*main->getToolWindows().adrPanel()).settingsButton.triggerClick();
    // The button must lead to the same dialog as the menu command, so it is looked for in the main
    // component's dialogs and not in the ZEV window.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return main->getDialogs().sessionSettingsDialog() != nullptr; }, 30000));
    EXPECT_NE (contentOf<SessionSettingsDialog> (main->getDialogs().sessionSettingsDialog()), nullptr);
    closeDialog (main->getDialogs(), &MainDialogs::sessionSettingsDialog);
}

//==============================================================================
TEST_F (SettingsFixture, KeyEditorLayout)
{
    QUILLORY_REQUIRE_DISPLAY()
    QUILLORY_REQUIRE_JACK()
    start();

    // The panel as built; its dialog window may resize it to the frame it gets.
    auto panel = createKeyEditorPanel (main->getCommandManager());
    EXPECT_EQ (panel->getWidth(), 720);
    EXPECT_EQ (panel->getHeight(), 560);
    auto* reset = findChild<juce::TextButton> (*panel, [] (juce::TextButton& b) { return b.getButtonText() == "Ripristina le predefinite"; });
    ASSERT_NE (reset, nullptr);
    // The button keeps 12 pixels from the right and bottom edges: x is 720 - 12 - 190 = 518 and y
    // is 560 - 12 - 34 = 514.
    EXPECT_EQ (reset->getBounds(), juce::Rectangle<int> (720 - 12 - 190, 560 - 12 - 34, 190, 34));
    auto* editor = findChild<juce::KeyMappingEditorComponent> (*panel);
    ASSERT_NE (editor, nullptr);
    // The editor takes the space above the button inside the same margins, with 8 pixels between
    // them: 560 - 24 - 34 - 8 = 494 high.
    EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (12, 12, 696, 560 - 24 - 34 - 8));

    panel->setSize (200, 560);
    // At a width of 200 the margins leave 176, less than the button's 190, so it shrinks to fit
    // and starts at the left margin. Its height and distance from the bottom stay the same.
    EXPECT_EQ (reset->getBounds(), juce::Rectangle<int> (12, 560 - 12 - 34, 176, 34));

    ASSERT_NE (openKeyEditor(), nullptr);
    EXPECT_EQ (main->getDialogs().keyEditorDialog()->getName(), "Scorciatoie da tastiera");
    closeDialog (main->getDialogs(), &MainDialogs::keyEditorDialog);
}

TEST_F (SettingsFixture, KeyEditorStoresOnlyTheChangedKeys)
{
    QUILLORY_REQUIRE_DISPLAY()
    QUILLORY_REQUIRE_JACK()
    start();
    auto* keys = main->getCommandManager().getKeyMappings();
    // The rest of the test assigns this key and expects it to be free again after the reset, so it
    // has to be free at the start.
    ASSERT_EQ (keys->findCommandForKeyPress (ctrlAltP), 0);

    // Unchanged: an element without mappings, and the next start keeps the defaults.
    ASSERT_NE (openKeyEditor(), nullptr);
    closeDialog (main->getDialogs(), &MainDialogs::keyEditorDialog);
    // What is stored is an XML text of the differences from the defaults. With nothing changed it
    // still has its root element, but no children.
    const auto stored = juce::parseXML (settings::read (settings::keymap));
    ASSERT_NE (stored, nullptr);
    EXPECT_EQ (stored->getNumChildElements(), 0);
    // The whole line is compared here, which also fixes the defaults that the other tests start
    // from: no fade-in, dark theme, Italian.
    EXPECT_EQ (readBack(), "fadeIn=0 theme=dark language=it ctrlAltP=0 tracksAdded=0 ctrlS=" + juce::String (CommandIds::saveSession));

    // A key added and a default removed work at once and after a restart.
    ASSERT_NE (openKeyEditor(), nullptr);
    // The keys are changed in the mapping itself, which the editor shows, and not by clicks. They
    // work at once, but the child process sees them only after the editor is closed and the
    // mapping is stored.
    keys->addKeyPress (CommandIds::newTrack, ctrlAltP);
    keys->removeKeyPress (ctrlS);
    EXPECT_EQ (keys->findCommandForKeyPress (ctrlAltP), (int) CommandIds::newTrack) << "while the editor is open";
    closeDialog (main->getDialogs(), &MainDialogs::keyEditorDialog);
    const auto changed = readBack();
    // In the second start the new key adds one track and Ctrl+S has no command. This shows that a
    // removed default is stored too and does not come back.
    EXPECT_TRUE (changed.endsWith ("ctrlAltP=" + juce::String (CommandIds::newTrack) + " tracksAdded=1 ctrlS=0")) << changed;
    EXPECT_EQ (keys->getKeyPressesAssignedToCommand (CommandIds::newTrack).size(), 2) << "the default key stays";

    // "Ripristina le predefinite" puts every default back at once, without a question.
    const dialogs::TestSeam seam;
    auto* panel = openKeyEditor();
    ASSERT_NE (panel, nullptr);
    auto* reset = findChild<juce::TextButton> (*panel, [] (juce::TextButton& b) { return b.getButtonText() == "Ripristina le predefinite"; });
    ASSERT_NE (reset, nullptr);
    reset->triggerClick();
    EXPECT_TRUE (runMessageLoopUntil ([&] { return keys->findCommandForKeyPress (ctrlS) == (int) CommandIds::saveSession; }, 30000))
        << "the defaults never came back";
    ASSERT_TRUE (runPostedMessages()) << "what the reset posted was never handled";
    EXPECT_TRUE (seam.questions.empty());
    EXPECT_EQ (keys->findCommandForKeyPress (ctrlAltP), 0);
    EXPECT_EQ (keys->findCommandForKeyPress (ctrlS), (int) CommandIds::saveSession);
    // Asked for the differences from the defaults, the mapping must have none: neither the added
    // key nor the removed one may leave a trace.
    EXPECT_EQ (keys->createXml (true)->getNumChildElements(), 0);
    closeDialog (main->getDialogs(), &MainDialogs::keyEditorDialog);
    // Read after the editor has closed, so that this checks the stored mapping. The old
    // differences must have been overwritten and not merely undone in the running program.
    const auto restored = readBack();
    EXPECT_TRUE (restored.endsWith ("ctrlAltP=0 tracksAdded=0 ctrlS=" + juce::String (CommandIds::saveSession))) << restored;
}
