// The menu bar of a real main component: the nine menus walked item by item against a
// transcription of their layout, the recent sessions, the markers, the languages, the
// session templates and the ids of the dynamic submenus.

#include "base/Settings.h"
#include "model/Project.h"
#include "model/SessionTemplate.h"
#include "support/MainStart.h"
#include "support/MediaFiles.h"
#include "support/MenuItems.h"
#include "support/MessageLoop.h"
#include "support/SecondCardFixtures.h"
#include "support/SessionFixtures.h"
#include "support/TestEnvironment.h"
#include "support/ProjectTestAccess.h"
#include "ui/dialogs/Dialogs.h"
#include "ui/main/CommandTable.h"
#include "ui/main/MainComponent.h"

#include <gtest/gtest.h>

using namespace vesk;
using namespace vesk::test;

namespace
{
/** The menus as the product's menu description lists them: command ids, "|" for a
    separator, "title" for a submenu, and "markers" for the session's marker items. */
const std::vector<std::pair<const char*, const char*>> menuFixture {
    { "File", "12288 \"Nuovo da modello\" 12289 \"Apri recente\" | 12290 12291 12377 12378 | 12353 12376 12426 12379 | 12355 | "
              "12292 12324 12325 | 12293 12406 12407 12326 | 12445 12294 | 12369" },
    { "Modifica", "12295 12296 | 12297 12300 12386 12405 12403 12404 12397 12398 12399 12400 12401 | "
                  "12391 12392 12393 12394 12395 12396 | 12338 12339 12366 12371 12419 12437 12439 12440 | 12414 12415 | "
                  "12416 12418 12417 | 12441 12442 12443 12444 | 12421 | 12422 12423 12427 12428 | 12424 12425 | 12381 | "
                  "12299 12298 12337" },
    { "Traccia", "12301 12342 12303 12302 | 12408 12409 | 12340 12341 | 12322 12351 | 12430 12429 | 12343 12344 | "
                 "12372 12438 | \"Snapshot del mixer\" \"Preset di traccia\"" },
    { "Strumenti", "12332 12333 12334 12367 12387 12388 12389 12390 12412 12420 12413 12335 12336 12350" },
    { "Marker", "12346 12411 12347 12348 12349 12373 markers" },
    { "ZEV", "12357 | 12358 12385 12359 | 12362 12361 12360 | 12363 12364 12365 12370 | 12374 12375 12431 | 12355" },
    { "Trasporto", "12304 12446 12321 12323 12345 12368 | 12305 12306 | 12307 12308 | 12309 12310 12311 12312 | 12382 12383" },
    { "Vista", "12313 12314 12402 12410 | 12315 12316 12317 | 12319 12320 12329 | 12356 12327 12328 12318 | "
               "\"Tema\" \"Layout\" \"Preset di vista e visibilita' delle tracce\"" },
    { "Aiuto", "12432 12433 | 12380 12352 12384 | 12435 12436 | \"Lingua / Language\"" },
};

/** The submenus whose builders exist. */
const juce::StringArray builtSubmenus { "Nuovo da modello", "Apri recente", "Tema", "Layout", "Lingua / Language",
                                        "Snapshot del mixer", "Preset di traccia",
                                        "Preset di vista e visibilita' delle tracce" };

/** A menu as the same kind of text: registered commands by id, "|", "title" quoted, and
    "item:<text>" for plain items. */
juce::String describe (const juce::PopupMenu& menu)
{
    // The checks run in this order for each item: a separator first, then a submenu, then a
    // command, so an entry that is both submenu and command shows as its quoted title. Command
    // 12290, a separator and the submenu Tema come out as: 12290 | "Tema".
    juce::StringArray parts;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        if (item.isSeparator)
            parts.add ("|");
        else if (item.subMenu != nullptr)
            parts.add ("\"" + item.text + "\"");
        else if (item.commandManager != nullptr)
            parts.add (juce::String (item.itemID));
        else
            parts.add ("item:" + item.text);
    }
    return parts.joinIntoString (" ");
}

/** The fixture's menu with what is not there yet left out, and separators that would then
    lead, trail or double up dropped. */
juce::String expectedMenu (MainComponent& main, const juce::String& fixture)
{
    juce::StringArray parts;
    // A separator is only remembered here and written when a present item follows it. In "12379 |
    // 12355 | 12292" with 12355 not registered, the first bar sets the flag, 12355 is skipped, the
    // second bar sets it again, and 12292 then writes a single "|". A bar after the last present
    // item is never written.
    bool pending = false;
    // The double quote is the only quote character, so a title with spaces stays one token, still
    // in its quotes, and the apostrophe in visibilita' does not open a quote of its own.
    for (auto token : juce::StringArray::fromTokens (fixture, " ", "\""))
    {
        if (token == "|")
        {
            pending = true;
            continue;
        }
        // The layout test that uses this text adds no markers, so the placeholder stands for
        // nothing there. The marker items have their own test.
        if (token == "markers")
            continue;
        // Titles are looked up in builtSubmenus and numbers in the command manager of the
        // component under test. A submenu that gets its builder must be added to that list, or its
        // title will show up in the menu but not in the expectation.
        const bool present = token.startsWith ("\"") ? builtSubmenus.contains (token.unquoted())
                                                    : main.getCommandManager().getCommandForID (token.getIntValue()) != nullptr;
        if (! present)
            continue;
        if (pending && ! parts.isEmpty())
            parts.add ("|");
        // Cleared even when no bar was written, so a leading separator is dropped and not moved
        // behind the first item: "| 12295 12296" gives "12295 12296".
        pending = false;
        parts.add (token);
    }
    return parts.joinIntoString (" ");
}

// Must stay equal to the suite and test name of the test that passes it to runChildTest, because
// that test starts itself again in a child process.
const char* const settingsChild = "MenuBar.RecentListAndLanguageReachTheNextProcess";
} // namespace

//==============================================================================
TEST (MenuBar, MenusFollowTheLayoutWithTheirBoundCommands)
{
    freshSettings();
    // Declared before the component, so it is destroyed after it and covers the component's whole
    // life.
    const JackServerSwitch noServer ("quillory-no-server");
    MainComponent main;

    // The position in the fixture is also the menu index, so the order of its rows is checked here
    // and relied on by the loop below.
    juce::StringArray names;
    for (const auto& [name, items] : menuFixture)
        names.add (name);
    EXPECT_EQ (static_cast<juce::MenuBarModel&> (main).getMenuBarNames(), names);

    for (int i = 0; i < (int) menuFixture.size(); ++i)
    {
        const auto menu = static_cast<juce::MenuBarModel&> (main).getMenuForIndex (i, names[i]);
        EXPECT_EQ (describe (menu), expectedMenu (main, menuFixture[(size_t) i].second)) << names[i];
    }
    // Nine menus have the indices 0 to 8, so 9 is the first one past the end. Both outside indices
    // must give an empty menu.
    EXPECT_EQ (static_cast<juce::MenuBarModel&> (main).getMenuForIndex (9, {}).getNumItems(), 0);
    EXPECT_EQ (static_cast<juce::MenuBarModel&> (main).getMenuForIndex (-1, {}).getNumItems(), 0);

    // Command items show the command's present state.
    main.getEngine().transport.play();
    // Built while the transport plays. The item texts are fixed when the menu is built, so
    // stopping the transport on the next line does not change what is checked afterwards.
    const auto transport = static_cast<juce::MenuBarModel&> (main).getMenuForIndex (6, "Trasporto");
    main.getEngine().transport.stop();
    ASSERT_NE (findItem (transport, "Stop"), nullptr) << describe (transport);
    EXPECT_EQ (findItem (transport, "Stop")->itemID, CommandIds::playStop);
}

TEST (MenuBar, MarkerMenuListsTheFirstSixtyMarkersWithTheirTimeCode)
{
    freshSettings();
    const JackServerSwitch noServer ("quillory-no-server");
    MainComponent main;
    auto& p = main.getProject();
    // The positions below are written in samples for this rate. At another rate the expected time
    // codes would not hold, so the test ends here.
    ASSERT_EQ (p.getSampleRate(), 48000.0);
    test::setSetting (p, &SessionSettings::tcFormat, 2);   // 25 fps
    // 3600 seconds put the session's start at 01:00:00:00, the hour seen in the expected texts.
    test::setSetting (p, &SessionSettings::tcStart, 3600.0);

    std::vector<std::pair<juce::int64, juce::String>> markers;
    // Marker Mn sits n seconds plus 1920 samples after the start. 1920 / 48000 is 0.04 s, one
    // frame at 25 fps, so every text ends in frame 01.
    for (int i = 0; i < 61; ++i)
        markers.push_back ({ (juce::int64) (60 - i) * 48000 + 1920, "M" + juce::String (60 - i) });   // added in reverse
    p.markers().addMarkers (markers, juce::Colours::red);
    // All 61 are in the session, so the 60 items counted below are the menu's own limit. M60, the
    // last by position, is the one left out.
    ASSERT_EQ (p.session().markers.size(), 61u);

    const auto menu = static_cast<juce::MenuBarModel&> (main).getMenuForIndex (4, "Marker");
    // These pointers refer to items inside the menu, which therefore has to stay alive and
    // unchanged while they are used.
    std::vector<const juce::PopupMenu::Item*> plain;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (! it.getItem().isSeparator && it.getItem().commandManager == nullptr)
            plain.push_back (&it.getItem());
    ASSERT_EQ (plain.size(), 60u);
    EXPECT_EQ (plain.front()->itemID, 1000);
    EXPECT_EQ (plain.front()->text, "M0   01:00:00:01");   // in position order, not the order added
    EXPECT_EQ (plain.back()->itemID, 1059);
    EXPECT_EQ (plain.back()->text, "M59   01:00:59:01");
    EXPECT_TRUE (describe (menu).contains ("| item:M0")) << "a separator before the markers";

    // An item's id is 1000 plus the marker's index in position order, so 1007 is M7 and the locate
    // goes to 7 * 48000 + 1920 = 337920.
    static_cast<juce::MenuBarModel&> (main).menuItemSelected (1000 + 7, 4);
    EXPECT_EQ (main.getEngine().transport.pendingLocate(), 7 * 48000 + 1920);
    // With 61 markers the last index is 60, so 61 is the first without a marker. The earlier
    // locate has to remain as it was.
    static_cast<juce::MenuBarModel&> (main).menuItemSelected (1000 + 61, 4);   // no such marker
    EXPECT_EQ (main.getEngine().transport.pendingLocate(), 7 * 48000 + 1920);

    // Emptied directly in the session's fields. The menu is built anew on each request, so the
    // next one has no marker items.
    fieldsOf (p).session.markers.clear();
    EXPECT_FALSE (describe (static_cast<juce::MenuBarModel&> (main).getMenuForIndex (4, "Marker")).contains ("item:"));
}

TEST (MenuBar, RecentSessionsSubmenu)
{
    freshSettings();
    const JackServerSwitch noServer ("quillory-no-server");
    const dialogs::TestSeam seam;
    MainComponent main;

    // Each call builds the File menu again and so shows the list as it is now. The item is
    // returned by value, with its own copy of the submenu, because the menu it was found in ends
    // with the call. A missing item gives one with a null submenu.
    auto recentSubmenu = [&main] {
        const auto file = static_cast<juce::MenuBarModel&> (main).getMenuForIndex (0, "File");
        const auto* item = findItem (file, "Apri recente");
        return item != nullptr ? *item : juce::PopupMenu::Item();
    };
    ASSERT_NE (recentSubmenu().subMenu, nullptr);
    EXPECT_FALSE (recentSubmenu().isEnabled) << "greyed while the list is empty";
    EXPECT_EQ (recentSubmenu().subMenu->getNumItems(), 0) << "no clearing item either";

    // None of these files is ever created. The list takes paths that do not exist, and the box
    // checked further down depends on that.
    const auto folder = scratchFolder().getChildFile ("recent");
    std::vector<juce::File> files;
    for (int i = 0; i < 11; ++i)
        files.push_back (folder.getChildFile ("Film " + juce::String (i)).getChildFile ("take" + juce::String (i) + ".qly"));
    for (const auto& f : files)
        main.getSession().addRecentFile (f);

    // The setting holds one path per line, newest first. After eleven additions it runs from
    // take10 down to take1, and take0 is gone.
    auto lines = juce::StringArray::fromLines (settings::read (settings::recent));
    ASSERT_EQ (lines.size(), 10) << "the eleventh pushes the oldest out";
    EXPECT_EQ (lines[0], files[10].getFullPathName());
    EXPECT_EQ (lines[9], files[1].getFullPathName());

    // Adding a listed file again moves it to the front: the order becomes 4, 10, 9, 8, 7, 6, 5, 3,
    // 2, 1, still ten lines.
    main.getSession().addRecentFile (files[4]);
    lines = juce::StringArray::fromLines (settings::read (settings::recent));
    EXPECT_EQ (lines.size(), 10);
    EXPECT_EQ (lines[0], files[4].getFullPathName());
    // The search starts at index 1, behind the entry just checked at the front.
    EXPECT_EQ (lines.indexOf (files[4].getFullPathName(), false, 1), -1) << "no duplicate";

    const auto item = recentSubmenu();
    ASSERT_TRUE (item.isEnabled);
    // Cutting before take10 leaves the first entry alone. Its text is the file name without
    // extension followed by the folder's name.
    EXPECT_EQ (describe (*item.subMenu).upToFirstOccurrenceOf (" item:take10", false, false), "item:take4   -   Film 4");
    EXPECT_TRUE (describe (*item.subMenu).endsWith ("item:take1   -   Film 1 | 12354"));

    // Choosing an entry opens that file; this one no longer exists.
    static_cast<juce::MenuBarModel&> (main).menuItemSelected (2000 + 1, 0);
    // Ids count from 2000 in list order. With take4 at 0, id 2001 is take10, which is files[10].
    ASSERT_EQ (seam.boxes.size(), 1u);
    EXPECT_EQ (seam.boxes[0].message, "Il file non esiste piu': " + files[10].getFullPathName());
    // Ten entries use the ids 2000 to 2009, so 2010 is the first one outside.
    static_cast<juce::MenuBarModel&> (main).menuItemSelected (2000 + 10, 0);
    EXPECT_EQ (seam.boxes.size(), 1u) << "past the list's end nothing happens";

    EXPECT_TRUE (static_cast<juce::ApplicationCommandTarget&> (main).perform (juce::ApplicationCommandTarget::InvocationInfo (CommandIds::clearRecentFiles)));
    EXPECT_EQ (settings::read (settings::recent), "");
    // Clearing leaves no unsaved change behind: the empty list has already reached the settings
    // file.
    EXPECT_FALSE (getSettings()->needsToBeSaved());
    EXPECT_FALSE (recentSubmenu().isEnabled);
}

TEST (MenuBar, RecentListAndLanguageReachTheNextProcess)
{
    // This body runs in two processes. The child has to leave before freshSettings(), since it
    // must read what the parent stored and not start from fresh settings.
    if (isChildProcess())
    {
        // The words "keys:" and "end" frame the values so that the parent can cut them out of the
        // test runner's other output. A stored value containing "end" would be cut short.
        std::cout << "keys:\n" << settings::read (settings::language) << "\n"
                  << settings::read (settings::recent) << "\nend" << std::endl;
        return;
    }

    freshSettings();
    const JackServerSwitch noServer ("quillory-no-server");
    const dialogs::TestSeam seam;
    MainComponent main;
    main.getSession().addRecentFile (juce::File ("/sessions/a.qly"));
    main.getSession().addRecentFile (juce::File ("/sessions/b.qly"));

    // Returns a copy of the submenu, as the Help menu it came from is local. If the item is
    // missing the copy is an empty menu and the comparison below fails.
    auto languageMenu = [&main] {
        const auto help = static_cast<juce::MenuBarModel&> (main).getMenuForIndex (8, "Aiuto");
        const auto* item = findItem (help, "Lingua / Language");
        return item != nullptr && item->subMenu != nullptr ? *item->subMenu : juce::PopupMenu();
    };
    EXPECT_EQ (describe (languageMenu()), "item:Italiano item:English");
    EXPECT_TRUE (findItem (languageMenu(), "Italiano")->isTicked);
    // The order here gives the item ids: 32000 plus the index, so English is 32001.
    EXPECT_EQ (main.getMenus().languages(), (std::vector<juce::String> { "it", "en" }));

    static_cast<juce::MenuBarModel&> (main).menuItemSelected (32000 + 1, 8);
    EXPECT_EQ (settings::read (settings::language), "en");
    ASSERT_EQ (seam.boxes.size(), 1u);
    EXPECT_EQ (seam.boxes[0].title, "Quillory");
    // The box already speaks the chosen language, while the menu bar keeps its Italian names.
    EXPECT_EQ (seam.boxes[0].message, "The language change takes effect when the app is restarted.");
    EXPECT_EQ (static_cast<juce::MenuBarModel&> (main).getMenuBarNames()[1], "Modifica") << "the menus stay as they are until the next start";

    const auto afterChange = languageMenu();
    ASSERT_NE (findItem (afterChange, "English"), nullptr);
    EXPECT_TRUE (findItem (afterChange, "English")->isTicked);
    static_cast<juce::MenuBarModel&> (main).menuItemSelected (32000 + 1, 8);   // the current language
    static_cast<juce::MenuBarModel&> (main).menuItemSelected (32000 + 2, 8);   // no such entry
    EXPECT_EQ (seam.boxes.size(), 1u);
    EXPECT_EQ (settings::read (settings::language), "en");

    // The child is started while this component still exists, so the language and the list must
    // already be on disk and not wait for the end of the process.
    const auto read = runChildTest (settingsChild).fromFirstOccurrenceOf ("keys:", false, false)
                                                   .upToFirstOccurrenceOf ("end", false, false).trim();
    EXPECT_EQ (read, "en\n/sessions/b.qly\n/sessions/a.qly");
}

TEST (MenuBar, DynamicItemsAndTemplates)
{
    freshSettings();
    const JackServerSwitch noServer ("quillory-no-server");
    MainComponent main;

    // Past 50000 piled-up actions the next opening starts the ids again at 100000.
    for (int i = 0; i < 16667; ++i)   // three layout items each
        main.getMenus().buildLayoutMenu();
    // 16667 * 3 = 50001, one more than the limit, with no menu of the bar opened yet.
    ASSERT_EQ (main.getMenus().callbacks().size(), 50001u);
    const auto view = static_cast<juce::MenuBarModel&> (main).getMenuForIndex (7, "Vista");
    const auto* layout = findItem (view, "Layout");
    ASSERT_NE (layout, nullptr);
    std::vector<int> ids;
    for (juce::PopupMenu::MenuItemIterator it (*layout->subMenu); it.next();)
        ids.push_back (it.getItem().itemID);
    // "Tema" comes first: its five themes and "Colori del tema..." take 100000 to 100005.
    EXPECT_EQ (ids, (std::vector<int> { 100006, 100007, 100008 }));
    // The view presets' submenu after it adds its two saving items.
    EXPECT_EQ (main.getMenus().callbacks().size(), 11u);

    // A chosen dynamic item runs after the menu has closed.
    static_cast<juce::MenuBarModel&> (main).menuItemSelected (100006, 7);
    // Still the old preset right after the selection. The change to preset 0 needs the message
    // loop, which the next line runs.
    EXPECT_EQ (main.getLayoutPreset(), 1);
    EXPECT_TRUE (runMessageLoopUntil ([&] { return main.getLayoutPreset() == 0; }, 30000));
    static_cast<juce::MenuBarModel&> (main).menuItemSelected (100009, 7);   // gone since the menu was built: nothing

    // "Nuovo da modello": one item per template; choosing one starts that session.
    const auto file = static_cast<juce::MenuBarModel&> (main).getMenuForIndex (0, "File");
    const auto* templates = findItem (file, "Nuovo da modello");
    ASSERT_NE (templates, nullptr);
    const auto& list = sessionTemplates();
    ASSERT_EQ (templates->subMenu->getNumItems(), (int) list.size());
    // The iterator stands before the first item, so two steps lead to the second one, template
    // index 1 with id 31000 + 1.
    juce::PopupMenu::MenuItemIterator second (*templates->subMenu);
    second.next();
    second.next();
    EXPECT_EQ (second.getItem().itemID, 31001);
    EXPECT_EQ (second.getItem().text, list[1].name + "   -   " + list[1].description);

    // Playing first gives the new session something to stop. Unlike the layout item, the template
    // takes effect before menuItemSelected returns, so no message loop is run here.
    main.getEngine().transport.play();
    static_cast<juce::MenuBarModel&> (main).menuItemSelected (31001, 0);
    EXPECT_FALSE (main.getEngine().transport.isPlaying());
    EXPECT_EQ (main.getEngine().transport.pendingLocate(), 0);
    juce::StringArray names, expected;
    for (const auto& t : main.getProject().session().tracks)
        names.add (t.name);
    for (const auto& t : list[1].tracks)
        expected.add (t.name);
    EXPECT_EQ (names, expected);

    // The size is the first index past the end. The track count afterwards shows that neither call
    // replaced the session.
    main.getSession().newFromTemplate ((int) list.size());   // outside the list: nothing
    main.getSession().newFromTemplate (-1);
    EXPECT_EQ ((int) main.getProject().session().tracks.size(), expected.size());
}
