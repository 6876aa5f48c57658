// The user manual's two commands on a real main component: the window of the interface
// language, its replacement by the other language, the hidden window shown again, and the
// page WebKitGTK really loads from the private unpacked copy.

#include "support/CommandProbe.h"
#include "support/MainOnScreen.h"
#include "support/ScreenGrab.h"
#include "support/TestEnvironment.h"
#include "support/WebViewChild.h"
#include "ui/dialogs/Language.h"
#include "ui/main/CommandTable.h"
#include "ui/manual/ManualPages.h"
#include "ui/manual/ManualWindow.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace vesk;
using namespace vesk::test;

namespace
{
manual::ManualView* viewOf (juce::DocumentWindow* window)
{
    return window != nullptr ? dynamic_cast<manual::ManualView*> (window->getContentComponent()) : nullptr;
}

juce::File pageOf (const char* code) { return manual::manualFolder (code).getChildFile ("index.html"); }

/** Waits until the manual's job has ended with a window of that language. */
bool windowOf (MainComponent& main, const char* code)
{
    return runMessageLoopUntil ([&] {
        return ! main.getManual().isPreparing() && main.getManual().window() != nullptr && main.getManual().language() == code;
    }, 60000);
}

/** The pictures a page shows. */
juce::StringArray picturesOf (const juce::File& page)
{
    juce::StringArray pictures;
    const auto text = page.loadFileAsString();
    for (int at = text.indexOf (" src=\""); at >= 0; at = text.indexOf (at + 1, " src=\""))
        pictures.add (text.substring (at + 6).upToFirstOccurrenceOf ("\"", false, false));
    return pictures;
}

void removeCopies()
{
    for (const auto* code : { "it", "en" })
        manual::manualFolder (code).deleteRecursively();
}

/** The interface in a language, as a start installs it, while it lives. */
struct InterfaceIn
{
    explicit InterfaceIn (const char* code) { installTranslations (code); }
    ~InterfaceIn() { installTranslations ("it"); }
};
} // namespace

TEST (MainManual, F1OpensTheInterfaceLanguageAndTheOtherLanguageReplacesIt)
{
    QUILLORY_REQUIRE_DISPLAY()
    ASSERT_TRUE (manual::webViewAvailable()) << "WebKitGTK is installed";
    removeCopies();
    MainOnScreen screen;
    const WebViewChildByExec byExec;
    auto& main = *screen.main;
    EXPECT_EQ (infoOf (main, CommandIds::userManual).shortName, "Manuale utente");
    EXPECT_EQ (infoOf (main, CommandIds::userManualOtherLanguage).shortName, "User manual (English)");

    press (main, juce::KeyPress (juce::KeyPress::F1Key));
    ASSERT_TRUE (windowOf (main, "it")) << "the Italian window never came";
    auto* italian = main.getManual().window();
    EXPECT_EQ (italian->getName(), "Quillory - Manuale utente");
    EXPECT_TRUE (italian->isVisible());
    EXPECT_EQ (italian->getContentComponent()->getWidth(), 1100);
    auto* view = viewOf (italian);
    ASSERT_NE (view, nullptr);

    // The page is the file:// URL of the private copy, and WebKit loads it.
    const auto page = pageOf ("it");
    EXPECT_EQ (view->shownUrl(), juce::URL (page).toString (false));
    EXPECT_TRUE (runMessageLoopUntil ([view] { return view->loadedUrl().endsWith ("/QuilloryManual-x-it/index.html"); }, 30000))
        << view->loadedUrl();
    // What the X server shows: the page's dark title band above its white text column.
    EXPECT_TRUE (runMessageLoopUntil ([view] {
        const auto shot = grabScreen (view->getScreenBounds());
        return shot.isValid() && shot.getPixelAt (shot.getWidth() - 40, 30).getPerceivedBrightness() < 0.2f
            && shot.getPixelAt (shot.getWidth() / 2, 400).getPerceivedBrightness() > 0.95f;
    }, 30000)) << "the page as WebKit paints it";
    const auto* limits = italian->getConstrainer();
    ASSERT_NE (limits, nullptr);
    EXPECT_EQ (juce::Rectangle<int> (limits->getMinimumWidth(), limits->getMinimumHeight(), limits->getMaximumWidth(),
                                     limits->getMaximumHeight()),
               juce::Rectangle<int> (640, 420, 4000, 3000));
    struct stat info {};
    ASSERT_EQ (::lstat (page.getParentDirectory().getFullPathName().toRawUTF8(), &info), 0);
    EXPECT_EQ (info.st_mode & 0777, 0700u);
    EXPECT_TRUE (page.loadFileAsString().contains ("lang=\"it\""));
    const auto pictures = picturesOf (page);
    EXPECT_FALSE (pictures.isEmpty());
    for (const auto& picture : pictures)
        EXPECT_TRUE (page.getParentDirectory().getChildFile (picture).existsAsFile()) << picture;

    // Closing hides it; F1 shows the same window again without reading the archive (no copy
    // is unpacked again).
    italian->closeButtonPressed();
    EXPECT_FALSE (italian->isVisible());
    page.getParentDirectory().deleteRecursively();
    press (main, juce::KeyPress (juce::KeyPress::F1Key));
    EXPECT_EQ (main.getManual().window(), italian);
    EXPECT_TRUE (italian->isVisible());
    EXPECT_FALSE (page.exists());

    // "User manual (English)" replaces it by the English window.
    // The command returns before the archive is read: a job prepares the page, the window
    // follows.
    main.getCommandManager().invokeDirectly (CommandIds::userManualOtherLanguage, false);
    EXPECT_TRUE (main.getManual().isPreparing());
    EXPECT_EQ (main.getManual().window(), italian);
    ASSERT_TRUE (windowOf (main, "en")) << "the English window never came";
    auto* english = main.getManual().window();
    EXPECT_EQ (english->getName(), "Quillory - User manual");
    EXPECT_EQ (main.getManual().language(), "en");
    EXPECT_EQ (viewOf (english)->shownUrl(), juce::URL (pageOf ("en")).toString (false));
    EXPECT_TRUE (pageOf ("en").loadFileAsString().contains ("lang=\"en\""));
    auto manualWindows = [] {
        int count = 0;
        for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
            count += juce::Desktop::getInstance().getComponent (i)->getName().startsWith ("Quillory - ") ? 1 : 0;
        return count;
    };
    EXPECT_TRUE (runMessageLoopUntil ([&] { return manualWindows() == 1; }, 30000)) << "the Italian window goes";
    removeCopies();
}

// The manual follows the language the interface shows, the one installed at start; a
// switch stored for the next start changes neither F1 nor the other command's name.
TEST (MainManual, TheManualsLanguageIsTheOneTheInterfaceShowsNotTheStoredSwitch)
{
    QUILLORY_REQUIRE_DISPLAY()
    struct Case
    {
        const char* shown;    // installed at start
        const char* stored;   // chosen since, for the next start
        const char* f1;
        const char* otherName;
        const char* other;
    };
    const Case cases[] = {
        { "en", "en", "en", "Manuale utente (italiano)", "it" },
        { "en", "it", "en", "Manuale utente (italiano)", "it" },
        { "it", "en", "it", "User manual (English)", "en" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String ("shown ") + c.shown + ", stored " + c.stored);
        {
            const InterfaceIn shownIn (c.shown);
            MainOnScreen screen;
            const WebViewChildByExec byExec;
            auto& main = *screen.main;
            setLanguage (c.stored);
            EXPECT_EQ (infoOf (main, CommandIds::userManualOtherLanguage).shortName, juce::String (c.otherName));

            press (main, juce::KeyPress (juce::KeyPress::F1Key));
            ASSERT_TRUE (windowOf (main, c.f1)) << "F1 opened " << main.getManual().language();
            main.getCommandManager().invokeDirectly (CommandIds::userManualOtherLanguage, false);
            ASSERT_TRUE (windowOf (main, c.other)) << "the other command opened " << main.getManual().language();
        }
        removeCopies();
    }
}
