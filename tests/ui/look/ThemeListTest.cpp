// The theme list, switching themes, the start-up theme and the user's own theme, with the
// settings read from the store's file.

#include "base/Settings.h"
#include "support/MessageLoop.h"
#include "support/TestEnvironment.h"
#include "ui/look/Theme.h"
#include "ui/look/ThemeList.h"

#include <gtest/gtest.h>

using namespace vesk;
using namespace vesk::theme;

namespace
{
// The string holds eight upper-case digits with alpha first, so opaque 0x123456 reads "FF123456".
// Comparing these strings checks alpha too and keeps failure messages readable.
juce::String hex (juce::Colour c) { return c.toDisplayString (true); }

// What the settings file on disk holds for a key, or "<absent>".
juce::String storedOnDisk (const char* key)
{
    // The file is parsed afresh instead of asking the settings object, so a value that is still
    // only in memory does not count as saved. A missing or malformed file gives null and reads as
    // "<absent>".
    auto xml = juce::parseXML (getSettings()->getFile());
    if (xml == nullptr)
        return "<absent>";
    auto* value = xml->getChildByAttribute ("name", key);
    return value != nullptr ? value->getStringAttribute ("val") : juce::String ("<absent>");
}

juce::String ids (const std::vector<ThemeEntry>& themes)
{
    juce::StringArray list;
    for (const auto& t : themes)
        list.add (t.id);
    return list.joinIntoString (" ");
}

class ThemeList : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Emptying the store and saving it at once clears the file too, so storedOnDisk() cannot
        // find a value left by an earlier test. The colour table is global and needs its own
        // reset.
        getSettings()->clear();
        getSettings()->saveIfNeeded();
        colourTable = ColourTable();
    }
    void TearDown() override
    {
        // The hook is global and one test gives it a lambda that holds a reference to a local
        // counter. It must be dropped here, or a later theme switch would write through a dangling
        // reference.
        themeChangedHook = nullptr;
        colourTable = ColourTable();
    }
};
} // namespace

TEST_F (ThemeList, CustomThemeIsListedFifthOnlyWhileStored)
{
    // With nothing stored, "default5" sits at index 4. Once a custom theme is stored, that theme
    // takes index 4 and "default5" moves to 5, so positions in the list are not stable and ids
    // should be used to find a theme.
    EXPECT_EQ (ids (listThemes()), "dark light contrast contrast-colour default5");
    EXPECT_EQ (listThemes()[0].palette.panel, darkPalette().panel);
    EXPECT_EQ (listThemes()[4].name, "Default 5");

    auto mine = lightPalette();
    mine.text = juce::Colour (0xff123456u);
    settings::write (settings::themeCustom, juce::JSON::toString (mine.toVar()));
    const auto themes = builtinThemes();
    EXPECT_EQ (ids (themes), "dark light contrast contrast-colour custom default5");
    EXPECT_EQ (hex (themes[4].palette.text), "FF123456");
    EXPECT_EQ (themes[4].name, "Personalizzato");

    // Text nested 100,000 deep, once a crash at every start, gives the default colours.
    settings::write (settings::themeCustom, juce::String::repeatedString ("{\"a\":", 100000));
    const auto deep = builtinThemes();
    // The custom entry stays in the list although its text cannot be parsed; only its colours fall
    // back to the dark ones.
    EXPECT_EQ (ids (deep), "dark light contrast contrast-colour custom default5");
    EXPECT_EQ (hex (deep[4].palette.text), hex (darkPalette().text));
}

TEST_F (ThemeList, SwitchingAppliesStoresAndTellsTheHook)
{
    int hookCalls = 0;
    themeChangedHook = [&hookCalls] { ++hookCalls; };

    EXPECT_TRUE (applyTheme ("light"));
    EXPECT_EQ (hex (colourTable.panel), "FFE8EAEE");
    EXPECT_EQ (currentThemeId(), "light");
    // The file is read with no turn of the message loop in between, so the save must have happened
    // inside applyTheme().
    EXPECT_EQ (storedOnDisk ("theme"), "light") << "saved at once";
    EXPECT_EQ (hookCalls, 1);

    // Ids compare exactly: nothing changes for an id that is not listed.
    for (const char* unknown : { "Dark", "custom", "", "reaper-default-50" })
    {
        // "custom" is refused here because the store holds no custom theme. "reaper-default-50" is
        // accepted as a stored id at start-up, where it becomes "default5", but not by
        // applyTheme().
        EXPECT_FALSE (applyTheme (unknown)) << unknown;
        EXPECT_EQ (hex (colourTable.panel), "FFE8EAEE") << unknown;
        EXPECT_EQ (storedOnDisk ("theme"), "light") << unknown;
    }
    EXPECT_EQ (hookCalls, 1);
}

TEST_F (ThemeList, StartUpAppliesTheStoredTheme)
{
    struct Case
    {
        const char* stored;
        const char* custom;
        juce::uint32 panel;      // colour table after start-up
        const char* themeNow;    // the stored id right after
        const char* onDisk;      // the file right after
    };
    // The string must outlive the table below, whose "custom" row keeps a raw pointer into its
    // text.
    const auto customPanel = juce::JSON::toString (contrastPalette().toVar());
    // An outdated id is replaced in the file at once, while an unknown one falls back to dark in
    // the settings and leaves the file as it was right after start-up. The "custom" row expects
    // 0a0a0a, the panel colour of the contrast palette stored for it.
    const Case cases[] = {
        { "reaper-default-50", "", 0xff333333, "default5", "default5" },
        { "light", "", 0xffe8eaee, "light", "light" },
        { "custom", customPanel.toRawUTF8(), 0xff0a0a0a, "custom", "custom" },
        { "no-such-theme", "", 0xff3a3d42, "dark", "no-such-theme" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.stored);
        // The rounds share one table and one store. Without this reset a panel colour left by the
        // previous round could satisfy the check, and writing the custom text each time, even when
        // empty, removes the one stored before.
        colourTable = ColourTable();
        settings::write (settings::theme, c.stored);
        settings::write (settings::themeCustom, c.custom);

        applyStartupTheme();
        EXPECT_EQ (hex (colourTable.panel), hex (juce::Colour (c.panel)));
        EXPECT_EQ (currentThemeId(), c.themeNow);
        EXPECT_EQ (storedOnDisk ("theme"), c.onDisk);
    }
}

TEST_F (ThemeList, StartUpFallsBackToDarkThroughTheDelayedSave)
{
    settings::write (settings::theme, "custom");   // with "theme.custom" empty
    colourTable.panel = juce::Colour (0xff010203u);   // marks that start-up applies nothing

    applyStartupTheme();
    EXPECT_EQ (hex (colourTable.panel), "FF010203") << "the dark table is left as it is";
    EXPECT_EQ (currentThemeId(), "dark");
    EXPECT_EQ (storedOnDisk ("theme"), "custom") << "not saved at once";
    // The delayed save needs a running message loop, so the loop turns until the file itself reads
    // "dark".
    EXPECT_TRUE (test::runMessageLoopUntil ([] { return storedOnDisk ("theme") == "dark"; }, 30000));

    // "dark" itself applies nothing at start.
    applyStartupTheme();
    EXPECT_EQ (hex (colourTable.panel), "FF010203");
}

TEST_F (ThemeList, SaveAsCustomStoresAndSwitchesToIt)
{
    auto mine = colourContrastPalette();
    mine.name = "Personalizzato";
    mine.accent = juce::Colour (0x80abcdefu);   // alpha survives the stored form
    mine.saveAsCustom();

    EXPECT_EQ (storedOnDisk ("theme"), "custom");
    const auto stored = storedOnDisk ("theme.custom");
    EXPECT_TRUE (stored.contains ("\n")) << "multi-line JSON";
    const auto back = Palette::fromVar (juce::JSON::parse (stored));
    EXPECT_EQ (back.name, "Personalizzato");
    for (int i = 0; i < Palette::numColours; ++i)
    {
        // Two separate results are compared for each colour: the palette read back from the stored
        // text, and the live table, which saveAsCustom() has filled without a call to applyTheme()
        // here.
        EXPECT_EQ (hex (back[i]), hex (mine[i])) << "colour " << i;
        EXPECT_EQ (hex (colourTable[i]), hex (mine[i])) << "colour " << i;
    }

    // Switching away keeps the user's theme in the list.
    EXPECT_TRUE (applyTheme ("dark"));
    EXPECT_EQ (ids (listThemes()), "dark light contrast contrast-colour custom default5");
}
