// The quick help window on a real main component: opened from the Aiuto menu's command and
// from the "?" key as a keyboard sends it (with Shift on most layouts, without on some),
// and really mapped on the X display.

#include "support/CommandProbe.h"
#include "support/MainOnScreen.h"
#include "support/TestEnvironment.h"
#include "ui/main/CommandTable.h"

#include <gtest/gtest.h>

using namespace vesk;
using namespace vesk::test;

namespace
{
const juce::String helpTitle ("Guida rapida e scorciatoie");

juce::Component* helpWindow()
{
    for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
        if (auto* c = juce::Desktop::getInstance().getComponent (i); c->getName() == helpTitle)
            return c;
    return nullptr;
}

/** What the X server says of the window: its "Map State" line. */
juce::String mapState (juce::Component& window)
{
    juce::ChildProcess xwininfo;
    if (window.getPeer() == nullptr
        || ! xwininfo.start ("xwininfo -id " + juce::String ((juce::pointer_sized_int) window.getPeer()->getNativeHandle())))
        return {};
    for (const auto& line : juce::StringArray::fromLines (xwininfo.readAllProcessOutput()))
        if (line.contains ("Map State:"))
            return line.fromFirstOccurrenceOf (":", false, false).trim();
    return {};
}
} // namespace

TEST (MainHelp, QuickHelpOpensFromTheMenuAndFromTheKeyAsTyped)
{
    QUILLORY_REQUIRE_DISPLAY()
    MainOnScreen screen;
    auto& main = *screen.main;

    struct Case { const char* name; std::function<void()> open; };
    const Case cases[] = {
        { "Aiuto menu", [&] {
              juce::ApplicationCommandTarget::InvocationInfo info (CommandIds::quickHelp);
              info.invocationMethod = juce::ApplicationCommandTarget::InvocationInfo::fromMenu;
              main.getCommandManager().invoke (info, false);
          } },
        { "Shift + ?", [&] { press (main, juce::KeyPress ('?', juce::ModifierKeys::shiftModifier, '?')); } },
        { "? alone", [&] { press (main, juce::KeyPress ('?', juce::ModifierKeys(), '?')); } },
    };
    for (const auto& c : cases)
    {
        ASSERT_EQ (helpWindow(), nullptr) << c.name;
        c.open();
        ASSERT_TRUE (runMessageLoopUntil ([] { return helpWindow() != nullptr && helpWindow()->isShowing(); }, 30000)) << c.name;
        auto* window = helpWindow();
        EXPECT_TRUE (runMessageLoopUntil ([&] { return helpWindow() != window || mapState (*window) == "IsViewable"; }, 30000))
            << c.name << ": the window was never mapped";
        ASSERT_TRUE (runPostedMessages()) << "what the opening posted was never handled";
        ASSERT_EQ (helpWindow(), window) << c.name << ": the window stays";
        EXPECT_EQ (mapState (*window), "IsViewable") << c.name;

        auto* dialog = dynamic_cast<juce::DialogWindow*> (window);
        ASSERT_NE (dialog, nullptr);
        auto* text = dynamic_cast<juce::TextEditor*> (dialog->getContentComponent());
        ASSERT_NE (text, nullptr);
        EXPECT_TRUE (text->getText().startsWith ("SCORCIATOIE DA TASTIERA")) << c.name;
        EXPECT_TRUE (dialog->isResizable()) << c.name;
        delete dialog;
    }

    // Shift with another punctuation key bound to nothing runs nothing.
    press (main, juce::KeyPress ('<', juce::ModifierKeys::shiftModifier, '<'));
    ASSERT_TRUE (runPostedMessages()) << "what the key posted was never handled";
    EXPECT_EQ (helpWindow(), nullptr);
}
