// The command table as data, and the commands on a real main component: registration,
// dispatch, state rules, key presses sent through the window's peer, the stored key map
// across two main components, and the keyboard help text.

#include "base/Settings.h"
#include "model/Project.h"
#include "support/AdrPanelParts.h"
#include "support/CommandProbe.h"
#include "support/MainStart.h"
#include "support/MediaFiles.h"
#include "support/MessageLoop.h"
#include "support/SecondCardFixtures.h"
#include "support/ProjectTestAccess.h"
#include "ui/dialogs/Dialogs.h"
#include "ui/dialogs/Language.h"
#include "ui/main/CommandTable.h"
#include "ui/main/MainComponent.h"

#include <gtest/gtest.h>

#include <map>

using namespace vesk;
using namespace vesk::test;

namespace
{
/** The default keys as the command list gives them, written as text. */
const std::vector<std::pair<int, const char*>> defaultKeyFixture {
    { 12288, "Ctrl+n" }, { 12289, "Ctrl+o" }, { 12290, "Ctrl+s" }, { 12291, "Ctrl+Shift+s" },
    { 12292, "Ctrl+i" }, { 12293, "Ctrl+e" }, { 12295, "Ctrl+z" }, { 12296, "Ctrl+Shift+z" },
    { 12297, "Ctrl+a" }, { 12298, "Delete,Backspace" }, { 12299, "Ctrl+d" }, { 12300, "s" },
    { 12301, "Ctrl+Shift+t" }, { 12304, "Space" }, { 12305, "Home" }, { 12306, "End" }, { 12307, "l" },
    { 12308, "Shift+l" }, { 12309, "Left" }, { 12310, "Right" }, { 12311, "Shift+Left" },
    { 12312, "Shift+Right" }, { 12313, "n" }, { 12314, "f" }, { 12315, "=,+" }, { 12316, "-" },
    { 12317, "Shift+z" }, { 12318, "Shift+m" }, { 12319, "Ctrl+Up" }, { 12320, "Ctrl+Down" },
    { 12321, "r" }, { 12322, "a" }, { 12323, "i" }, { 12324, "Ctrl+Shift+i" }, { 12326, "Ctrl+Shift+e" },
    { 12327, "Shift+v" }, { 12328, "Shift+d" }, { 12329, "Shift+f" }, { 12330, "comma" }, { 12331, "." },
    { 12332, "v" }, { 12333, "b" }, { 12334, "y" }, { 12335, "h" }, { 12336, "z" },
    { 12337, "Shift+Delete,Shift+Backspace" }, { 12338, "q" }, { 12339, "w" }, { 12340, "Ctrl+Alt+Up" },
    { 12341, "Ctrl+Alt+Down" }, { 12342, "Ctrl+Shift+d" }, { 12343, "p" }, { 12346, "m" },
    { 12347, "Alt+Left" }, { 12348, "Alt+Right" }, { 12350, "u" }, { 12352, "?" }, { 12357, "Ctrl+Shift+a" },
    { 12360, "Ctrl+Shift+r" }, { 12361, "Ctrl+Shift+Right" }, { 12362, "Ctrl+Shift+Left" },
    { 12366, "Ctrl+Alt+t" }, { 12367, "e" }, { 12369, "Ctrl+q" }, { 12386, "Ctrl+j" }, { 12387, "x" },
    { 12388, "k" }, { 12389, "g" }, { 12390, "c" }, { 12402, "Ctrl+Alt+i" }, { 12412, "o" }, { 12413, "j" },
    { 12414, "Return" }, { 12415, "Escape" }, { 12416, "Alt+s" }, { 12418, "Alt+Shift+s" }, { 12420, "d" },
    { 12429, "`" }, { 12432, "F1" }, { 12441, "Alt+Left" }, { 12442, "Alt+Right" },
    { 12443, "Alt+Shift+Left" }, { 12444, "Alt+Shift+Right" }, { 12445, "Ctrl+comma" }, { 12446, "Shift+Space" },
};

// Turns one key written as text, such as "Ctrl+Shift+z", into a JUCE key press: the tokens before
// the last "+" become modifiers and the last token the key. "Ctrl+Shift+z" splits into "Ctrl",
// "Shift" and "z", which gives the command and shift modifiers with the code of 'z'.
juce::KeyPress parseKey (const juce::String& text)
{
    // Keys that have no single printable character, plus "comma": a literal ',' would be taken by
    // parseKeys as the separator between two keys, so the fixture writes "Ctrl+comma" and this
    // table gives back the character.
    static const std::map<juce::String, int> named {
        { "Space", juce::KeyPress::spaceKey }, { "Return", juce::KeyPress::returnKey },
        { "Escape", juce::KeyPress::escapeKey }, { "Backspace", juce::KeyPress::backspaceKey },
        { "Delete", juce::KeyPress::deleteKey }, { "Home", juce::KeyPress::homeKey },
        { "End", juce::KeyPress::endKey }, { "Left", juce::KeyPress::leftKey },
        { "Right", juce::KeyPress::rightKey }, { "Up", juce::KeyPress::upKey },
        { "Down", juce::KeyPress::downKey }, { "F1", juce::KeyPress::F1Key }, { "comma", ',' } };
    auto parts = juce::StringArray::fromTokens (text, "+", "");
    // A lone "+" is the key itself, yet splitting at "+" leaves just empty tokens, whose first
    // character is 0. The token is put back by hand; the second key of "=,+" depends on this.
    if (text.endsWith ("+") && text.length() == 1)
        parts = { "+" };
    int mods = 0;
    // The last token is left out, as it is the key. A modifier that is neither "Ctrl" nor "Shift"
    // counts as Alt, so a misspelt one in the fixture becomes Alt without an error.
    for (int i = 0; i < parts.size() - 1; ++i)
        mods |= parts[i] == "Ctrl" ? juce::ModifierKeys::commandModifier
              : parts[i] == "Shift" ? juce::ModifierKeys::shiftModifier : juce::ModifierKeys::altModifier;
    const auto last = parts[parts.size() - 1];
    // A name from the table gives its JUCE key code; anything else is read by its first character,
    // so "s" gives 's' and "?" gives '?'. A multi-letter name missing from the table would be cut
    // to its first letter.
    const int code = named.count (last) > 0 ? named.at (last) : (int) last[0];
    // The text character is left at 0, which JUCE's key comparison accepts against any text
    // character, so the result depends on the code and the modifiers.
    return juce::KeyPress (code, juce::ModifierKeys (mods), 0);
}

// Splits a fixture entry at its commas and parses each part in turn: "Delete,Backspace" gives two
// keys in that order. The order matters, because the array comparison in the table test is made
// element by element.
juce::Array<juce::KeyPress> parseKeys (const juce::String& text)
{
    juce::Array<juce::KeyPress> keys;
    for (const auto& k : juce::StringArray::fromTokens (text, ",", ""))
        keys.add (parseKey (k));
    return keys;
}

// Stands in as the default look and feel and counts alerts instead of sounding them, so a test can
// tell one alert from two for a single key press.
struct AlertCounter : juce::LookAndFeel_V4
{
    int alerts = 0;
    void playAlertSound() override { ++alerts; }
};

// Counts the command manager's list change notices, which is how JUCE tells listeners that command
// states may have changed. The invocation callback is pure virtual in the base and has to be
// there, though nothing is counted in it.
struct StatusListener : juce::ApplicationCommandManagerListener
{
    int changes = 0;
    void applicationCommandInvoked (const juce::ApplicationCommandTarget::InvocationInfo&) override {}
    void applicationCommandListChanged() override { ++changes; }
};
} // namespace

//==============================================================================
TEST (CommandTable, IdsCategoriesOrderAndDefaultKeys)
{
    const auto& rows = commands::table();
    ASSERT_EQ (rows.size(), 158u);
    std::map<juce::String, int> perCategory;
    for (const auto& row : rows)
    {
        // The range 12288 to 12446 holds 159 numbers; without 12434 that leaves 158, the row count
        // asserted above. The category counts below add up to the same 158, so a new command means
        // changing several numbers here.
        EXPECT_TRUE (row.id >= 12288 && row.id <= 12446 && row.id != 12434) << row.id;
        ++perCategory[row.category];
    }
    EXPECT_EQ (commands::find (12434), nullptr);
    const std::map<juce::String, int> expected { { "File", 22 }, { "Modifica", 47 }, { "Traccia", 16 },
                                                 { "Strumenti", 14 }, { "Marker", 6 }, { "ZEV", 14 },
                                                 { "Trasporto", 16 }, { "Vista", 16 }, { "Aiuto", 7 } };
    EXPECT_EQ (perCategory, expected);

    const auto order = commands::registrationOrder();
    ASSERT_EQ (order.size(), 158u);
    // The registration order is not numeric: 12445 comes after 12294, and 12446 between 12304 and
    // 12305. Just the first 21 entries and the last one are pinned, along with the total.
    const std::vector<int> head { 12288, 12289, 12290, 12291, 12292, 12293, 12294, 12445, 12295, 12296,
                                  12297, 12298, 12299, 12300, 12301, 12302, 12303, 12304, 12446, 12305, 12306 };
    EXPECT_EQ (std::vector<int> (order.begin(), order.begin() + (long) head.size()), head);
    EXPECT_EQ (order.back(), 12444);

    // The loop over the fixture can't notice a row that has keys but no fixture entry. Comparing
    // the number of rows with keys to the fixture's size catches that case.
    int withKeys = 0;
    for (const auto& row : rows)
        withKeys += row.keys.empty() ? 0 : 1;
    EXPECT_EQ (withKeys, (int) defaultKeyFixture.size());
    for (const auto& [id, text] : defaultKeyFixture)
    {
        const auto* row = commands::find (id);
        ASSERT_NE (row, nullptr) << id;
        EXPECT_EQ (commands::defaultKeys (*row), parseKeys (text)) << id << " " << text;
    }
}

// Checks which commands a real main component registers and in what order, then calls perform
// directly, without going through keys or menus, and looks at the effect on the project, the
// prompt and the tool.
TEST (MainCommands, RegistrationDispatchAndStatusNotice)
{
    // The settings are reset before the component is made, because its constructor reads stored
    // values such as the key map. The server switch is declared before it too, so it is still in
    // force while the component is destroyed.
    freshSettings();
    const JackServerSwitch noServer ("quillory-no-server");
    MainComponent main;

    juce::Array<juce::CommandID> ids;
    static_cast<juce::ApplicationCommandTarget&> (main).getAllCommands (ids);
    const auto order = commands::registrationOrder();
    size_t at = 0;
    for (const auto id : ids)   // a subsequence of the registration order
    {
        // Unbound commands are skipped until the registered id turns up. An id that comes too
        // early in the list has already been passed, so the search runs to the end and the
        // assertion stops the test.
        while (at < order.size() && order[at] != id)
            ++at;
        ASSERT_LT (at, order.size()) << id << " out of order";
    }
    for (const int id : { 12288, 12290, 12295, 12298, 12304, 12352, 12369, 12446 })
        EXPECT_TRUE (ids.contains (id)) << id;
    // The check works both ways: a bound command that isn't registered fails, and so does a
    // registered one that isn't bound.
    for (const int id : order)
        EXPECT_EQ (ids.contains (id), commands::isBound (id)) << id << ": registered exactly when bound";
    EXPECT_FALSE (ids.contains (CommandIds::editWithAraPlugin)) << "no ARA host in the Linux build";
    EXPECT_EQ (main.getCommandManager().getFirstCommandTarget (12290), &main);

    // Names and categories pass through the translation from the table, so the catalogue
    // needs them as well as the literals of the sources; the other language's manual names
    // itself in that language, untranslated.
    const juce::LocalisedStrings english (translationText ("en"), false);
    // The exception compares pointers, not text, to tell the name from the category: for the other
    // language's manual the name is skipped, while its category must still be in the catalogue.
    for (const auto id : ids)
        for (const auto* text : { commands::find (id)->name, commands::find (id)->category })
            if (id != CommandIds::userManualOtherLanguage || text != commands::find (id)->name)
                EXPECT_TRUE (english.getMappings().containsKey (juce::String::fromUTF8 (text))) << text;

    StatusListener listener;
    main.getCommandManager().addListener (&listener);
    // 12287 and 12447 lie just outside the range of ids and are refused. 12434 has no row in the
    // table, yet perform accepts it.
    EXPECT_FALSE (static_cast<juce::ApplicationCommandTarget&> (main).perform (juce::ApplicationCommandTarget::InvocationInfo (12287)));
    EXPECT_FALSE (static_cast<juce::ApplicationCommandTarget&> (main).perform (juce::ApplicationCommandTarget::InvocationInfo (12447)));
    EXPECT_TRUE (static_cast<juce::ApplicationCommandTarget&> (main).perform (juce::ApplicationCommandTarget::InvocationInfo (12434)));
    // This must be checked before the message loop runs: JUCE delivers the notice asynchronously,
    // so the count is still 0 here and rises during the wait that follows.
    EXPECT_EQ (listener.changes, 0) << "the notice reaches listeners on a later turn";
    EXPECT_TRUE (runMessageLoopUntil ([&] { return listener.changes > 0; }, 30000));

    const int tracks = (int) main.getProject().session().tracks.size();
    EXPECT_TRUE (static_cast<juce::ApplicationCommandTarget&> (main).perform (juce::ApplicationCommandTarget::InvocationInfo (CommandIds::newTrack)));
    EXPECT_EQ ((int) main.getProject().session().tracks.size(), tracks + 1);

    // Rename asks for the current track's name through the prompt and renames that track.
    {
        dialogs::TestSeam seam;
        // Answers the name prompt in place of a user: the new name is written into the text passed
        // by reference, and true accepts it.
        seam.enter = [] (const dialogs::Prompt&, juce::String& text) { text = "Voce"; return true; };
        main.getProject().selector().setCurrentTrack (fieldsOf (main.getProject()).session.tracks.back().id);
        static_cast<juce::ApplicationCommandTarget&> (main).perform (juce::ApplicationCommandTarget::InvocationInfo (CommandIds::renameTrack));
        // The result of the wait is not used; if the name doesn't change within two seconds, the
        // expectations after it report the failure. The count of exactly one "Voce" shows that no
        // other track was renamed.
        runMessageLoopUntil ([&] { return fieldsOf (main.getProject()).session.tracks.back().name == "Voce"; }, 2000);
        ASSERT_EQ (seam.prompts.size(), 1u);
        EXPECT_EQ (fieldsOf (main.getProject()).session.tracks.back().name, "Voce");
        EXPECT_EQ (std::count_if (main.getProject().session().tracks.begin(), main.getProject().session().tracks.end(),
                                  [] (const auto& t) { return t.name == "Voce"; }), 1);
    }
    static_cast<juce::ApplicationCommandTarget&> (main).perform (juce::ApplicationCommandTarget::InvocationInfo (CommandIds::toolZoom));
    EXPECT_EQ (TimelineView::TestSeam::tool (main.getTimeline()), Tool (4));
    EXPECT_TRUE (isTicked (main, CommandIds::toolZoom));
    EXPECT_FALSE (isTicked (main, CommandIds::toolSelect));
    // The listener is declared after the component and so is destroyed first. Without this call
    // the command manager would keep a pointer to a dead object.
    main.getCommandManager().removeListener (&listener);
}

// Reads command info again after each change of state, to show that labels, ticks and the active
// flag follow the transport, the undo stack and the selection at the time of asking.
TEST (MainCommands, StateRules)
{
    freshSettings();
    const JackServerSwitch noServer ("quillory-no-server");
    MainComponent main;

    EXPECT_EQ (infoOf (main, CommandIds::playStop).shortName, "Play");
    main.getEngine().transport.play();
    EXPECT_EQ (infoOf (main, CommandIds::playStop).shortName, "Stop");
    main.getEngine().transport.stop();

    EXPECT_EQ (infoOf (main, CommandIds::pauseResume).shortName, "Pausa");
    EXPECT_FALSE (isTicked (main, CommandIds::pauseResume));
    main.getEngine().transport.play();
    // Paused is a state of its own, apart from stopped: after the plain stop above the label was
    // still "Pausa", whereas here the transport has stopped too but the command offers "Riprendi"
    // and is ticked. clearPause then drops that state for the checks that follow.
    main.getTransport().pauseResume();   // stopped, the play head kept
    EXPECT_EQ (infoOf (main, CommandIds::pauseResume).shortName, "Riprendi");
    EXPECT_TRUE (isTicked (main, CommandIds::pauseResume));
    main.getTransport().clearPause();

    EXPECT_FALSE (isTicked (main, CommandIds::toggleLoop));
    main.getEngine().transport.setLoop (0, 48000, true);
    EXPECT_TRUE (isTicked (main, CommandIds::toggleLoop));
    main.getEngine().transport.setLooping (false);

    fieldsOf (main.getProject()).undoStack.clear();
    EXPECT_FALSE (isActive (main, CommandIds::undo));
    static_cast<juce::ApplicationCommandTarget&> (main).perform (juce::ApplicationCommandTarget::InvocationInfo (CommandIds::newTrack));
    // A snapshot is pushed by hand, so undo has an entry to return to whether or not the new track
    // recorded one.
    fieldsOf (main.getProject()).undoStack.emplace_back (main.getProject().session());
    EXPECT_TRUE (isActive (main, CommandIds::undo));

    main.getProject().selector().setSelectedClips ({});
    EXPECT_FALSE (isActive (main, CommandIds::deleteSelection));
    // No clip is placed in this test: selecting the bare id 7 is enough to make the delete command
    // active.
    main.getProject().selector().setClipSelected (7, true);
    EXPECT_TRUE (isActive (main, CommandIds::deleteSelection));

    EXPECT_FALSE (isActive (main, CommandIds::removeVideo)) << "no video in the session";
    EXPECT_FALSE (isActive (main, CommandIds::rangeDelete)) << "no range";
}

// Sends keys through the window and counts alerts as it goes. The count is cumulative, 1 after the
// first refused Delete and 2 after the second, and must stay at 2 to the end of the warp checks,
// so a step added in between may shift the later numbers.
TEST (MainCommands, KeysRunTheFirstActiveCommandOrSoundTheAlert)
{
    freshSettings();
    const JackServerSwitch noServer ("quillory-no-server");
    AlertCounter lookAndFeel;
    // The inner block destroys the component while this look and feel still exists and is still
    // the default.
    juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
    {
        MainComponent main;
        // The component needs a window of its own: without one there is no peer to hand keys to,
        // and the timeline could not take keyboard focus.
        main.addToDesktop (0);
        main.setVisible (true);

        press (main, juce::KeyPress (juce::KeyPress::spaceKey));
        EXPECT_TRUE (main.getEngine().transport.isPlaying());
        press (main, juce::KeyPress (juce::KeyPress::spaceKey));
        EXPECT_FALSE (main.getEngine().transport.isPlaying());

        main.getProject().selector().setSelectedClips ({});
        const auto before = main.getProject().session().tracks.size();
        press (main, juce::KeyPress (juce::KeyPress::deleteKey));
        EXPECT_EQ (lookAndFeel.alerts, 1);
        EXPECT_EQ (main.getProject().session().tracks.size(), before);

        // From the focused timeline the same key sounds the alert once, and Space still plays.
        main.getTimeline().grabKeyboardFocus();
        ASSERT_TRUE (main.getTimeline().hasKeyboardFocus (false));
        // The peer gives the key to the focused timeline first, and an unused key then travels up
        // through its parents. A total of 2 rather than 3 shows that the trip sounds a single
        // alert.
        main.getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::deleteKey));
        EXPECT_EQ (lookAndFeel.alerts, 2);
        main.getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::spaceKey));
        EXPECT_TRUE (main.getEngine().transport.isPlaying());
        main.getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::spaceKey));
        EXPECT_FALSE (main.getEngine().transport.isPlaying());

        auto& timeline = main.getTimeline();
        const juce::KeyPress escape (juce::KeyPress::escapeKey), enter (juce::KeyPress::returnKey);

        // No Time Warp edit pending: Escape and Return go by without the alert, from the
        // window and from the focused timeline.
        ASSERT_FALSE (isActive (main, CommandIds::timeWarpApply));
        press (main, escape);
        press (main, enter);
        timeline.grabKeyboardFocus();
        main.getPeer()->handleKeyPress (escape);
        main.getPeer()->handleKeyPress (enter);
        EXPECT_EQ (lookAndFeel.alerts, 2);

        // With a warp pending, Return applies it and Escape drops the anchors.
        const auto pendingWarp = [&] {
            // Writes the pending state straight into the view, so no clip with id 77 has to exist.
            // The anchor pairs 48000 with itself, meaning nothing has been moved yet; an id of 0
            // stands for no pending edit.
            timeline.setTool (Tool::timeWarp);
            TimelineView::TestSeam::warpClipId (timeline) = 77;
            TimelineView::TestSeam::warpAnchors (timeline) = { { 48000, 48000 } };
        };
        pendingWarp();
        bool applied = false;
        // The actions are copied, one callback is replaced and the set is handed back, so the
        // timeline's other callbacks keep working for the rest of the test.
        auto actions = timeline.getActions();
        actions.warpClip = [&] (juce::int64, std::vector<warp::Anchor>) { applied = true; };
        timeline.setActions (actions);
        TimelineView::TestSeam::warpAnchors (timeline) = { { 48000, 52000 } };   // an anchor moved
        press (main, enter);
        EXPECT_TRUE (applied);
        EXPECT_EQ (TimelineView::TestSeam::warpClipId (timeline), 0);
        // Return has already cleared the pending edit, so it is set up again to give Escape
        // something to drop.
        pendingWarp();
        press (main, escape);
        EXPECT_EQ (TimelineView::TestSeam::warpClipId (timeline), 0);
        EXPECT_TRUE (TimelineView::TestSeam::warpAnchors (timeline).empty());
        EXPECT_EQ (lookAndFeel.alerts, 2);

        const auto file = scratchFolder().getChildFile ("titled.qly");
        // A file left by an earlier run would satisfy the wait below at once, so it is removed
        // first. With the current file set, Ctrl+S has a place to write to.
        file.deleteFile();
        fieldsOf (main.getProject()).currentFile = file;
        fieldsOf (main.getProject()).modified = true;
        press (main, juce::KeyPress ('s', juce::ModifierKeys::commandModifier, 0));
        EXPECT_TRUE (runMessageLoopUntil ([&] { return file.existsAsFile(); }, 30000));
        main.removeFromDesktop();
    }
    // The counter is a local about to go out of scope; leaving it as the default would give later
    // tests a dangling look and feel.
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}

// Gathers tooltips, the quick help and a message box, and requires each to name its shortcut with
// Ctrl and to contain neither "Cmd" nor the key's symbol.
TEST (MainCommands, TextsNameCtrlNotTheMacKey)
{
    freshSettings();
    const JackServerSwitch noServer ("quillory-no-server");
    MainComponent main;
    dialogs::TestSeam seam;
    main.showAdrWindow();
    auto* panel = main.getToolWindows().adrPanel();
    ASSERT_NE (panel, nullptr);
    // triggerClick posts the click instead of running it, so the box appears once the message loop
    // has turned. The wait after it has to succeed before boxes[0] is read in the table below.
    test::parts (*panel).mergeButton.triggerClick();   // no cue selected: the box says how to select two
    ASSERT_TRUE (runMessageLoopUntil ([&] { return ! seam.boxes.empty(); }, 30000));

    auto& toolbar = main.getToolbar();
    struct Case { juce::String text; const char* names; };
    const Case cases[] = {
        { toolbar.importButton.getTooltip(), "Ctrl + I" },
        { toolbar.exportButton.getTooltip(), "Ctrl + E" },
        { toolbar.addTrackButton.getTooltip(), "Ctrl + T" },
        { MainDialogs::quickHelpText (main.getCommandManager()), "Ctrl + rotella" },
        { test::parts (*panel).mergeButton.getTooltip(), "Ctrl o Maiusc + clic" },
        { seam.boxes[0].message, "Ctrl o Maiusc + clic" },
    };
    for (const auto& c : cases)
    {
        EXPECT_FALSE (c.text.contains ("Cmd")) << c.text;
        // The symbol is given as UTF-8 bytes and has to go through fromUTF8, since JUCE's plain
        // string constructor expects ASCII.
        EXPECT_FALSE (c.text.contains (juce::String::fromUTF8 ("\xe2\x8c\x98"))) << c.text;
        EXPECT_TRUE (c.text.contains (c.names)) << c.text;
    }
    main.closeAdrWindow();
}

// Three components are made one after another, each in its own block, so each reads the key map
// that the step before it stored: none, one with a key removed, and text that can't be parsed.
TEST (MainCommands, StoredKeyMapOnTopOfTheDefaults)
{
    freshSettings();
    const JackServerSwitch noServer ("quillory-no-server");
    const juce::KeyPress ctrlS ('s', juce::ModifierKeys::commandModifier, 0);
    {
        MainComponent first;
        auto* keys = first.getCommandManager().getKeyMappings();
        keys->removeKeyPress (CommandIds::saveSession, 0);
        // With true, JUCE writes just the differences from the default keys. The stored map
        // therefore records the removed Ctrl+S and nothing about other commands, which is why
        // openSession still has its keys in the second component.
        const auto xml = keys->createXml (true);
        ASSERT_NE (xml, nullptr);
        settings::write (settings::keymap, xml->toString());
    }
    {
        MainComponent second;
        auto* keys = second.getCommandManager().getKeyMappings();
        EXPECT_TRUE (keys->getKeyPressesAssignedToCommand (CommandIds::saveSession).isEmpty());
        // JUCE returns 0 when no command has the key, so Ctrl+S is free and hasn't passed to
        // another command.
        EXPECT_EQ (keys->findCommandForKeyPress (ctrlS), 0);
        EXPECT_FALSE (keys->getKeyPressesAssignedToCommand (CommandIds::openSession).isEmpty());
    }
    settings::write (settings::keymap, juce::String ("non e' XML <"));
    {
        MainComponent third;
        // A stored map that isn't XML is passed over and the default keys stay in place.
        EXPECT_EQ (third.getCommandManager().getKeyMappings()->findCommandForKeyPress (ctrlS), (int) CommandIds::saveSession);
    }
}

TEST (MainCommands, QuickHelpListsCategoriesNamesAndKeys)
{
    freshSettings();
    const JackServerSwitch noServer ("quillory-no-server");
    MainComponent main;
    // The transport runs while the text is built, when the command's short name would be "Stop".
    // The help must still list it as "Play", as checked below.
    main.getEngine().transport.play();
    const auto text = MainDialogs::quickHelpText (main.getCommandManager());
    main.getEngine().transport.stop();

    EXPECT_TRUE (text.startsWith ("SCORCIATOIE DA TASTIERA\n\n"));
    const auto lines = juce::StringArray::fromLines (text);
    juce::StringArray headings;
    // A heading is a non-empty line that doesn't start with a space; command lines are indented by
    // two. The title line counts as a heading as well, so it opens the expected list.
    for (const auto& line : lines)
        if (line.isNotEmpty() && ! line.startsWith (" "))
            headings.add (line);
    // The categories in their fixed order, those holding a registered command.
    juce::Array<juce::CommandID> ids;
    static_cast<juce::ApplicationCommandTarget&> (main).getAllCommands (ids);
    juce::StringArray expected { "SCORCIATOIE DA TASTIERA" };
    for (const juce::String category : { "File", "Modifica", "Traccia", "Trasporto", "Vista", "Strumenti", "Marker", "Aiuto", "ZEV" })
        for (const auto id : ids)
            if (category == commands::find (id)->category)
            {
                expected.add (category.toUpperCase());
                break;
            }
    expected.add ("MOUSE");
    EXPECT_EQ (headings, expected);
    // The expected list is built from what is registered, so it would shrink along with the help
    // text. This makes sure these two categories are really present.
    EXPECT_TRUE (expected.contains ("ZEV") && expected.contains ("AIUTO"));

    // Two spaces, the name padded to 52 characters, then the keys: "Play" gets 48 spaces after it.
    // The whole line has to match, so the trailing spaces of a command without keys count too.
    EXPECT_TRUE (lines.contains ("  " + juce::String ("Play").paddedRight (' ', 52) + "Spazio")) << text;
    EXPECT_TRUE (lines.contains ("  " + juce::String ("Elimina").paddedRight (' ', 52) + "Canc  /  Backspace"));
    EXPECT_TRUE (lines.contains ("  " + juce::String ("Esporta in batch (piu' formati insieme)...").paddedRight (' ', 52)))
        << "a command without keys has its padded name alone";

    const int mouse = lines.indexOf ("MOUSE");
    ASSERT_GE (mouse, 0);
    // The mouse lines are found by their distance from the heading and padded to 48 instead of 52.
    // Adding or moving a line among the first eight changes which text is compared here.
    EXPECT_EQ (lines[mouse + 1], "  " + juce::String ("Trascina il bordo inferiore di una traccia").paddedRight (' ', 48) + "altezza traccia (Maiusc: tutte)");
    EXPECT_EQ (lines[mouse + 8], "  " + juce::String ("Clic destro su clip, traccia, marker").paddedRight (' ', 48) + "menu contestuale");
}
