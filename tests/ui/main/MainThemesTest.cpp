// The "Tema" submenu of a real main component on the test display, the repaint of the open
// window after a switch, and the theme colour editor's window.

#include "base/Settings.h"
#include "support/MainStart.h"
#include "support/MenuItems.h"
#include "support/MessageLoop.h"
#include "support/Pixels.h"
#include "support/SecondCardFixtures.h"
#include "support/TestEnvironment.h"
#include "ui/look/Theme.h"
#include "ui/look/ThemeEditor.h"
#include "ui/look/ThemeList.h"
#include "ui/main/MainComponent.h"

#include <gtest/gtest.h>

using namespace vesk;
using namespace vesk::test;

namespace
{
/** "text" for each item, "text*" when ticked, "|" for a separator. */
juce::String describe (const juce::PopupMenu& menu)
{
    // The star follows the text with no space, so a ticked "Scuro" gives "Scuro*". One string thus
    // holds order, ticks and separators, and a single comparison checks them together.
    juce::StringArray parts;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        parts.add (item.isSeparator ? juce::String ("|") : item.text + (item.isTicked ? "*" : ""));
    }
    return parts.joinIntoString (" / ");
}

/** The "Tema" submenu as the "Vista" menu holds it. */
juce::PopupMenu themeMenu (MainComponent& main)
{
    const auto view = static_cast<juce::MenuBarModel&> (main).getMenuForIndex (7, "Vista");
    const auto* item = findItem (view, "Tema");
    // The submenu is copied out because the item that owns it goes away with the local view menu.
    // A missing item or submenu gives an empty menu, which describe turns into an empty string.
    return item != nullptr && item->subMenu != nullptr ? *item->subMenu : juce::PopupMenu();
}

/** Chooses an item of the "Tema" submenu as the menu bar does, and lets it run. */
void choose (MainComponent& main, const juce::String& text)
{
    const auto menu = themeMenu (main);
    const auto* item = findItem (menu, text);
    // A failed ASSERT returns from this helper but not from the test that called it, so the caller
    // goes on and its next checks fail too. The printed menu shows what was there instead.
    ASSERT_NE (item, nullptr) << describe (menu);
    static_cast<juce::MenuBarModel&> (main).menuItemSelected (item->itemID, 7);
    EXPECT_TRUE (runPostedMessages()) << "the choice of " << text << " was never handled";
}

juce::Colour statusBarPixel (MainComponent& main)
{
    // The snapshot paints the component into a new image whose origin is the corner of the status
    // bar area, so x = 3 counts from the bar's left edge and not from the window's screen
    // position.
    const auto image = main.createComponentSnapshot (main.getStatusBarArea());
    return image.getPixelAt (3, image.getHeight() / 2);
}

struct ThemeFixture : ::testing::Test
{
    void SetUp() override
    {
        freshSettings();
        // The colour table is shared by the whole process. Without this a theme applied by an
        // earlier test would still be in force when the next one expects the default colours.
        theme::colourTable = theme::ColourTable();
    }
    void TearDown() override
    {
        // TearDown also runs after a failed ASSERT has left the test early, so neither a theme nor
        // the scale factor leaks into the tests that follow.
        theme::colourTable = theme::ColourTable();
        juce::Desktop::getInstance().setGlobalScaleFactor (1.0f);
    }
};
} // namespace

TEST_F (ThemeFixture, ChoosingAThemeRepaintsTheOpenWindowAndTicksIt)
{
    QUILLORY_REQUIRE_DISPLAY()
    const JackServerSwitch noServer ("quillory-no-server");
    // Held by pointer so that the test can destroy the component midway and still look at the hook
    // afterwards.
    auto main = std::make_unique<MainComponent>();
    juce::Desktop::getInstance().setGlobalScaleFactor (1.0f);
    main->setSize (1400, 900);
    main->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
    main->setVisible (true);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return main->isShowing(); }, 30000)) << "the main window never showed";
    ASSERT_TRUE (runPostedMessages()) << "what the start posted was never handled";

    EXPECT_EQ (describe (themeMenu (*main)),
               "Scuro* / Chiaro / Alto contrasto / Alto contrasto colorato / Default 5 / | / Colori del tema...");
    EXPECT_EQ (argb (statusBarPixel (*main)), "FF3A3D42");

    int menuChanges = 0;
    EXPECT_NE (theme::themeChangedHook, nullptr);
    // The replacement calls the hook that was there before, so the component's own reaction still
    // happens while the calls are counted.
    auto previousHook = theme::themeChangedHook;
    theme::themeChangedHook = [&] { ++menuChanges; previousHook(); };

    choose (*main, "Chiaro");
    EXPECT_EQ (argb (statusBarPixel (*main)), "FFE8EAEE");
    EXPECT_EQ (settings::read (settings::theme), "light");
    EXPECT_EQ (menuChanges, 1);
    EXPECT_EQ (describe (themeMenu (*main)),
               "Scuro / Chiaro* / Alto contrasto / Alto contrasto colorato / Default 5 / | / Colori del tema...");

    // The user's own theme joins the menu fifth, ticked once chosen.
    auto mine = theme::contrastPalette();
    // No menu item is chosen here: saving is enough to move the tick from "Chiaro" to
    // "Personalizzato".
    mine.saveAsCustom();
    EXPECT_EQ (describe (themeMenu (*main)), "Scuro / Chiaro / Alto contrasto / Alto contrasto colorato / Personalizzato* / "
                                             "Default 5 / | / Colori del tema...");

    main->removeFromDesktop();
    main.reset();
    // The hook set above refers to locals of this test, so it must not stay in place once they are
    // gone.
    EXPECT_EQ (theme::themeChangedHook, nullptr) << "cleared by the main component";
}

TEST_F (ThemeFixture, ThemeEditorWindowOpensOnceAndClosesOnAPostedMessage)
{
    QUILLORY_REQUIRE_DISPLAY()
    const JackServerSwitch noServer ("quillory-no-server");
    auto main = std::make_unique<MainComponent>();
    juce::Desktop::getInstance().setGlobalScaleFactor (1.0f);
    main->setBounds (0, 0, 1200, 760);
    // A reference to the owning pointer itself, so each window.get() below sees the present state.
    // It belongs to the main component and must not be used after main.reset().
    auto& window = main->getToolWindows().themeEditor;

    choose (*main, "Colori del tema...");
    ASSERT_NE (window.get(), nullptr);
    EXPECT_EQ (window->getName(), "Colori del tema - Quillory");
    EXPECT_EQ (window->getWidth(), 440);
    EXPECT_EQ (window->getHeight(), 640);
    // The main component covers 1200 by 760 from the origin, so both centres are at (600, 380) and
    // the 440 by 640 window starts at (380, 60).
    EXPECT_EQ (window->getScreenBounds().getCentre(), main->getScreenBounds().getCentre());
    EXPECT_FALSE (window->isResizable());
    EXPECT_TRUE (window->isVisible());
    auto* editor = dynamic_cast<ThemeEditor*> (window->getContentComponent());
    ASSERT_NE (editor, nullptr);
    juce::Component::SafePointer<juce::Component> firstEditor (editor);

    // A second call brings the same editor in front of a window opened since.
    struct FrontWatch : juce::ComponentListener
    {
        void componentBroughtToFront (juce::Component&) override { ++count; }
        int count = 0;
    } front;
    main->getToolWindows().toggleScriptWindow();
    ASSERT_TRUE (runPostedMessages()) << "what the script window's opening posted was never handled";
    // Added after the first opening and the script window, so that the count starts with the
    // second choice.
    window->addComponentListener (&front);
    choose (*main, "Colori del tema...");
    ASSERT_NE (window.get(), nullptr);
    window->removeComponentListener (&front);
    EXPECT_EQ (window->getContentComponent(), firstEditor.getComponent());
    EXPECT_GE (front.count, 1) << "brought to the front";
    auto& desktop = juce::Desktop::getInstance();
    // An unchanged pointer would not reveal a second window owned by someone else, so the
    // desktop's windows are counted by name.
    int editors = 0;
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        editors += desktop.getComponent (i)->getName() == "Colori del tema - Quillory" ? 1 : 0;
    EXPECT_EQ (editors, 1);

    // The close button deletes it only once its posted message has run.
    window->closeButtonPressed();
    // Deleting the window inside its own closeButtonPressed would destroy the object whose method
    // is still running, hence the delay.
    EXPECT_NE (window.get(), nullptr);
    EXPECT_NE (firstEditor, nullptr);
    ASSERT_TRUE (runPostedMessages()) << "the close button's message was never handled";
    EXPECT_EQ (window.get(), nullptr);
    EXPECT_EQ (firstEditor, nullptr);

    // Reopening builds a new editor, from the theme current then.
    theme::lightPalette().apply();
    // Called directly and not through the menu, so the window must be there without any message
    // having been run.
    main->getToolWindows().toggleThemeEditor();
    ASSERT_NE (window.get(), nullptr);
    auto* second = dynamic_cast<ThemeEditor*> (window->getContentComponent());
    ASSERT_NE (second, nullptr);
    EXPECT_EQ (second->start.panel, theme::lightPalette().panel);

    // The main component takes an open editor with it.
    juce::Component::SafePointer<juce::Component> open (window.get());
    main.reset();
    EXPECT_EQ (open, nullptr);
}
