// The English catalogue: its syntax, and an entry for every literal the sources pass
// to TRANS().

#include "adr/CueListImport.h"
#include "export/ExportTargets.h"
#include "support/MainStart.h"
#include "support/SecondCardFixtures.h"
#include "support/TestEnvironment.h"
#include "support/TransLiterals.h"
#include "ui/dialogs/AudioDeviceSelector.h"
#include "ui/dialogs/Language.h"
#include "ui/export/BatchExport.h"
#include "ui/export/ExportDialog.h"
#include "ui/look/QuilloryLookAndFeel.h"
#include "ui/main/CommandIds.h"
#include "ui/main/MainComponent.h"
#include "ui/main/RecoveryFiles.h"

#include <gtest/gtest.h>

#include <set>

using namespace vesk;

namespace
{
// Both texts are held unescaped, so they compare directly with what juce::LocalisedStrings returns
// for the same line.
struct Entry
{
    juce::String key, value;
};

// Problems are collected instead of ending the read at the first one, so a failing test can print
// them together. A line that breaks a rule adds its problem and no entry, and entries keep the
// order of the file.
struct ReadCatalogue
{
    std::vector<Entry> entries;
    juce::StringArray problems;
};

// Inside quotes the file escapes a quotation mark, a line break, a tab and a carriage return.
juce::String unescape (const juce::String& s)
{
    // The replacements run one after another over the whole text. An escaped apostrophe is undone
    // too, and a backslash before an ordinary character such as x stays as written.
    return s.replace ("\\\"", "\"").replace ("\\'", "'").replace ("\\t", "\t").replace ("\\r", "\r").replace ("\\n", "\n");
}

// The end of a quoted text that starts after position `from` (its closing quote), or -1.
int closingQuote (const juce::String& line, int from)
{
    // For the line "a\"b" read from position 1, the backslash at 2 makes the loop step over the
    // quote at 3, and the quote at 5 is returned. A backslash as the last character moves i past
    // the end, which gives -1.
    for (int i = from; i < line.length(); ++i)
    {
        if (line[i] == '\\')
            ++i;
        else if (line[i] == '"')
            return i;
    }
    return -1;
}

// Reads the catalogue strictly by its syntax: "language: " + its language, an empty line, then
// one `"source" = "translation"` a line, every line ended by CR LF.
ReadCatalogue readCatalogue (const juce::String& text, const juce::String& language = "English")
{
    ReadCatalogue result;
    // This is checked on the whole text, because the split below treats a last line without its
    // line end like any other. An empty text is reported here as well and yields no lines.
    if (! text.endsWith ("\r\n"))
        result.problems.add ("the last line does not end with CR LF");

    juce::StringArray lines;
    // The closing CR LF adds no empty line at the end: "A\r\nB\r\n" gives A from 0 to 1 and B from
    // 3 to 4, then start is 6, the length, and the loop stops. With no CR LF left, end becomes the
    // length and start passes it.
    for (int start = 0; start < text.length();)
    {
        auto end = text.indexOf (start, "\r\n");
        if (end < 0)
            end = text.length();
        lines.add (text.substring (start, end));
        start = end + 2;
    }

    // Holds the unescaped source texts accepted so far, so two spellings that unescape to the same
    // text count as duplicates.
    std::set<juce::String> keys;
    for (int i = 0; i < lines.size(); ++i)
    {
        const auto& line = lines[i];
        const auto where = "line " + juce::String (i + 1) + ": ";
        // The split was on CR LF pairs, so a lone CR or LF is still inside its line and shows up
        // here. The chain reports at most one problem a line, and its order decides which:
        // "countries:" on the second line is reported as a second line that is not empty. Correct
        // first and second lines fall through without a parse.
        if (line.containsAnyOf ("\r\n"))
            result.problems.add (where + "a line end that is not CR LF");
        else if (i == 0 && line != "language: " + language)
            result.problems.add (where + "the first line is not \"language: " + language + "\"");
        else if (i == 1 && line.isNotEmpty())
            result.problems.add (where + "the second line is not empty");
        else if (line.startsWithIgnoreCase ("countries:"))
            result.problems.add (where + "a \"countries:\" line");
        else if (i >= 2)
        {
            // An empty source text puts the closing quote at 1, so the test keyEnd > 0 still lets
            // it through to get its own message below.
            const auto keyEnd = line.startsWithChar ('"') ? closingQuote (line, 1) : -1;
            // The separator after the key is four characters long, so the translation starts at
            // keyEnd + 5. In "A" = "B" the key closes at 2, the translation starts at 7 and closes
            // at 8, the last index of the nine characters.
            const auto valueEnd = keyEnd > 0 && line.substring (keyEnd + 1).startsWith (" = \"") ? closingQuote (line, keyEnd + 5) : -1;
            // The translation's closing quote must be the last character, so trailing text or a
            // missing quote is refused. An empty line from the third on gets past this with -1 on
            // both sides and is reported below as an empty source text.
            if (valueEnd != line.length() - 1)
            {
                result.problems.add (where + "not an entry: " + line);
                continue;
            }
            // The end of substring is exclusive, so neither quote becomes part of the text.
            const Entry entry { unescape (line.substring (1, keyEnd)), unescape (line.substring (keyEnd + 5, valueEnd)) };
            // The key enters the set only when both texts are non-empty, so an entry with an empty
            // translation does not make a later one a duplicate. Of two good entries with the same
            // key, the first is kept.
            if (entry.key.isEmpty())
                result.problems.add (where + "an empty source text");
            else if (entry.value.isEmpty())
                result.problems.add (where + "an empty translation: " + entry.key);
            else if (! keys.insert (entry.key).second)
                result.problems.add (where + "a second entry for " + entry.key);
            else
                result.entries.push_back (entry);
        }
    }
    return result;
}

// The literals that have no entry in the catalogue, as "file:line: text".
juce::StringArray missingEntries (const std::vector<test::TransLiteral>& literals, const juce::LocalisedStrings& catalogue)
{
    juce::StringArray missing;
    // A literal used in several places is listed once for each place, so the failure message names
    // every call that needs the entry. Keys are compared with their case when the catalogue was
    // built with false as its second argument, as in this file.
    for (const auto& literal : literals)
        if (! catalogue.getMappings().containsKey (literal.text))
            missing.add (literal.where + ": " + literal.text);
    return missing;
}

// The bar between texts lets a test look for a whole literal, as "|Registrato|" does, and not a
// part of a longer one. The first and the last text have a bar on one side only.
juce::String textsOf (const std::vector<test::TransLiteral>& literals)
{
    juce::StringArray texts;
    for (const auto& literal : literals)
        texts.add (literal.text);
    return texts.joinIntoString ("|");
}
} // namespace

TEST (Catalogue, CompiledInAsWritten)
{
    juce::MemoryBlock bytes;
    // The file is read as raw bytes and decoded as UTF-8, so its CR LF line ends and accents take
    // part in the comparison with the text built into the program.
    ASSERT_TRUE (juce::File (QUILLORY_SOURCE_DIR).getChildFile ("ui/dialogs/en.txt").loadFileAsData (bytes));
    EXPECT_EQ (translationText ("en"), juce::String::fromUTF8 ((const char*) bytes.getData(), (int) bytes.getSize()))
        << "the program holds the catalogue byte for byte";
}

TEST (Catalogue, SyntaxAndEntries)
{
    const auto text = translationText ("en");
    const auto read = readCatalogue (text);
    // The problems are joined into one string and compared with an empty one, so a failure prints
    // the whole list with its line numbers.
    EXPECT_EQ (read.problems.joinIntoString ("\n"), "");
    // Guards the loop below, which would pass without checking anything if no entries had been
    // read.
    ASSERT_GT (read.entries.size(), 90u);

    // JUCE's own reader finds every entry, escaped quotes, line breaks and apostrophes too.
    const juce::LocalisedStrings catalogue (text, false);
    EXPECT_EQ (catalogue.getLanguageName(), "English");
    EXPECT_TRUE (catalogue.getCountryCodes().isEmpty());
    // Equal counts here, together with the lookup of each entry below, show that JUCE's reader and
    // the strict one hold the same set of keys.
    EXPECT_EQ (catalogue.getMappings().size(), (int) read.entries.size());
    // The fallback "<missing>" tells an absent key from an entry whose translation is the same as
    // its source text.
    for (const auto& entry : read.entries)
        EXPECT_EQ (catalogue.translate (entry.key, "<missing>"), entry.value) << entry.key;

    // A few fixed pairs, so that a catalogue of valid syntax with the wrong texts in it still
    // fails.
    const Entry required[] = {
        { "Annulla", "Cancel" },
        { "Vuoi salvare le modifiche alla sessione?", "Do you want to save the changes to the session?" },
        { "Il cambio di lingua si applica al riavvio dell'app.", "The language change takes effect when the app is restarted." },
    };
    for (const auto& entry : required)
        EXPECT_EQ (catalogue.translate (entry.key, "<missing>"), entry.value);
}

TEST (Catalogue, EveryTranslatedLiteralHasAnEntry)
{
    // Walks the real source tree, so a new TRANS call without an English entry fails this test
    // with its file and line.
    const auto literals = test::transLiteralsUnder (juce::File (QUILLORY_SOURCE_DIR));
    const auto texts = textsOf (literals);
    // Without these two checks an empty scan would have no missing entries and the test would
    // pass. The second text also shows that a call split over lines comes out as one literal.
    ASSERT_TRUE (texts.contains ("|Registrato|")) << "the sources were not read";
    ASSERT_TRUE (texts.contains ("Le cuffie dell'attore (mix, bip, talkback) e il microfono")) << "a call split over lines";

    const juce::LocalisedStrings catalogue (translationText ("en"), false);
    EXPECT_EQ (missingEntries (literals, catalogue).joinIntoString ("\n"), "")
        << "add the English of these texts to ui/dialogs/en.txt";
}

// The checks themselves, on a source tree and a catalogue written here.
TEST (Catalogue, ChecksCatchWhatIsMissingOrMalformed)
{
    const auto folder = test::testHome().getChildFile ("catalogue-fixture");

    // The raw string puts the backslashes into the file as a source would have them. Only four
    // calls count: the split one, the one with an apostrophe, the one over several lines and the
    // one with a u8 prefix. The comments, the ordinary and raw strings, the variable argument and
    // MY_TRANS must not. The digit separator and the two character literals hold quotes that must
    // not open a string.
    folder.getChildFile ("panel/Panel.cpp").create();
    folder.getChildFile ("panel/Panel.cpp").replaceWithText (R"src(// TRANS ("in un commento")
/* TRANS ("in un blocco") */
void f()
{
    auto a = TRANS ("Dice \"ciao\"\n"
                    "e va via.");
    auto b = "TRANS (\"dentro una stringa\")";
    int n = 1'000; char q = '"'; char r = '\'';
    auto c = TRANS ("L'audio e' pronto");
    auto d = R"x(TRANS ("grezzo"))x";
    auto e = TRANS (testo);
    auto g = MY_TRANS ("altra macro");
    auto h = TRANS
        (
         "Su due righe"
        );
    auto i = TRANS (u8"Nuovo testo senza voce");
}
)src");
    const auto generated = folder.getChildFile ("build/gen/Generated.cpp");
    generated.create();
    generated.replaceWithText ("auto x = TRANS (\"generato\");");
    // Makes build look like a CMake build tree. The text "generato" in it is absent from the
    // expected list below, so the scan has to pass that folder over.
    folder.getChildFile ("build/CMakeCache.txt").create();

    const auto literals = test::transLiteralsUnder (folder);
    // Adjacent literals are joined and escapes resolved, so the first text has real quotation
    // marks and a real line break. The order is that of the source.
    EXPECT_EQ (textsOf (literals), "Dice \"ciao\"\ne va via.|L'audio e' pronto|Su due righe|Nuovo testo senza voce");

    // Two layers of escaping: the C++ escapes give the file's \" and \n, which the readers then
    // turn into a quotation mark and a line break. "Nuovo testo senza voce" has no entry on
    // purpose, so that missingEntries has something to find.
    const juce::String catalogueText = "language: English\r\n\r\n"
                                       "\"Dice \\\"ciao\\\"\\ne va via.\" = \"Says \\\"hi\\\"\\nand leaves.\"\r\n"
                                       "\"L'audio e' pronto\" = \"The audio is ready\"\r\n"
                                       "\"Su due righe\" = \"On two lines\"\r\n";
    const auto read = readCatalogue (catalogueText);
    EXPECT_EQ (read.problems.joinIntoString ("\n"), "");
    ASSERT_EQ (read.entries.size(), 3u);
    EXPECT_EQ (read.entries[0].key, "Dice \"ciao\"\ne va via.");

    const juce::LocalisedStrings catalogue (catalogueText, false);
    EXPECT_EQ (catalogue.translate ("Dice \"ciao\"\ne va via."), "Says \"hi\"\nand leaves.");
    const auto missing = missingEntries (literals, catalogue);
    ASSERT_EQ (missing.size(), 1);
    // The call stands on the 17th line of the raw string, so adding or removing a line above it
    // there changes this number. Only the end is compared, since the start depends on how the scan
    // writes the path.
    EXPECT_TRUE (missing[0].endsWith ("Panel.cpp:17: Nuovo testo senza voce")) << missing[0];

    struct Case { juce::String text; const char* problem; };
    // Each text breaks one rule, and the second column is a part of the message expected for it.
    // In the last one the key closes at 2 but no quote follows the B, so valueEnd is -1 where 7
    // would be needed.
    const Case cases[] = {
        { "language: English\r\n\r\n\"A\" = \"B\"", "does not end with CR LF" },
        { "language: English\r\n\r\n\"A\" = \"B\"\n\"C\" = \"D\"\r\n", "not CR LF" },
        { "language: English\r\ncountries: en\r\n\"A\" = \"B\"\r\n", "the second line" },
        { "language: English\r\n\r\ncountries: gb\r\n", "countries:" },
        { "language: Inglese\r\n\r\n\"A\" = \"B\"\r\n", "first line" },
        { "language: English\r\n\r\n\"\" = \"B\"\r\n", "empty source text" },
        { "language: English\r\n\r\n\"A\" = \"\"\r\n", "empty translation" },
        { "language: English\r\n\r\n\"A\" = \"B\"\r\n\"A\" = \"C\"\r\n", "second entry for A" },
        { "language: English\r\n\r\n\"A\" = \"B\r\n", "not an entry" },
    };
    for (const auto& c : cases)
        EXPECT_TRUE (readCatalogue (c.text).problems.joinIntoString ("\n").contains (c.problem)) << c.text;
}

// Texts the program shows that are not literals at their TRANS call: the cue-list format
// names, and JUCE's own English texts in the file chooser and the audio device panel,
// which the Italian interface shows from its own catalogue.
TEST (Catalogue, TextsShownThroughNamesAndJuceHaveEntries)
{
    const juce::LocalisedStrings english (translationText ("en"), false);
    for (const char* name : { adr::proToolsFormatName, adr::edlFormatName, adr::tableFormatName, adr::subtitlesFormatName })
        EXPECT_TRUE (english.getMappings().containsKey (name)) << name;

    // The test reads the sources of the installed JUCE modules and fails at the existence check
    // below if they are not in this folder.
    const juce::File juce ("/usr/share/juce/modules");
    const char* const sources[] = { "juce_gui_basics/filebrowser/juce_FileBrowserComponent.cpp",
                                    "juce_gui_basics/filebrowser/juce_FileChooserDialogBox.cpp",
                                    "juce_audio_utils/gui/juce_AudioDeviceSelectorComponent.cpp" };
    std::vector<test::TransLiteral> literals;
    for (const char* path : sources)
    {
        const auto file = juce.getChildFile (path);
        ASSERT_TRUE (file.existsAsFile()) << path;
        const auto found = test::transLiteralsIn (file.loadFileAsString(), path);
        literals.insert (literals.end(), found.begin(), found.end());
    }
    // Keeps the comparison from passing on sources that yielded few or no texts; the months are
    // added after it so that they do not count.
    ASSERT_GT (literals.size(), 30u);
    // The short month names juce::Time::getMonthName passes through TRANS (file dates).
    for (const char* month : { "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec" })
        literals.push_back ({ month, "juce_Time.cpp" });

    const auto text = translationText ("it");
    // The Italian catalogue follows the same syntax, with "language: Italiano" as its first line.
    EXPECT_EQ (readCatalogue (text, "Italiano").problems.joinIntoString ("\n"), "");
    const juce::LocalisedStrings italian (text, false);
    EXPECT_EQ (missingEntries (literals, italian).joinIntoString ("\n"), "");
    std::set<juce::String> shown;
    for (const auto& literal : literals)
        shown.insert (literal.text);
    // The reverse of the check above: together they make the catalogue's keys exactly the texts
    // gathered here. A text added to the Italian catalogue for another JUCE panel therefore needs
    // that panel's source in the list above.
    for (const auto& key : italian.getMappings().getAllKeys())
        EXPECT_EQ (shown.count (key), 1u) << key << ": not a text of those panels";
}

namespace
{
/** The keys of a menu item as the menu draws them: its own description, else what JUCE
    would make of the command's keys. */
juce::String shownKeys (const juce::PopupMenu::Item& item)
{
    // An item's own description wins. Without a command manager or with the ID 0 there are no keys
    // to look up, and the description returned is then empty.
    if (item.shortcutKeyDescription.isNotEmpty() || item.commandManager == nullptr || item.itemID == 0)
        return item.shortcutKeyDescription;
    juce::StringArray keys;
    for (const auto& press : item.commandManager->getKeyMappings()->getKeyPressesAssignedToCommand (item.itemID))
    {
        // Rebuilds the wording JUCE falls back on, so a command left without its own description
        // is noticed: the key R becomes "shortcut: 'R'", which the test below refuses in Italian.
        const auto key = press.getTextDescriptionWithIcons();
        keys.add (key.length() == 1 ? "shortcut: '" + key + "'" : key);
    }
    return keys.joinIntoString (", ");
}

// Visits an item before the items of its submenu, at any depth, and leaves separators out. An item
// that opens a submenu is visited too, so its own text is checked. The reference belongs to the
// iterator, so a visitor has to copy what it wants to keep.
void walkMenu (const juce::PopupMenu& menu, const std::function<void (const juce::PopupMenu::Item&)>& visit)
{
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        if (item.isSeparator)
            continue;
        visit (item);
        if (item.subMenu != nullptr)
            walkMenu (*item.subMenu, visit);
    }
}
} // namespace

// The real menu bar in each language: keys named in that language (not JUCE's English
// "spacebar", "cursor left", "shortcut: 'R'"), no Italian left in the English one.
TEST (Catalogue, MenusSpeakTheInterfaceLanguage)
{
    const juce::LocalisedStrings english (translationText ("en"), false);
    // containsWholeWord respects case, which is what tells JUCE's "ctrl" and "shift" from the
    // program's own "Ctrl" and "Shift". The Italian menu may therefore show "Ctrl + N" and still
    // pass.
    const char* const juceWords[] = { "spacebar", "cursor", "shift", "ctrl", "alt", "home", "end", "delete", "return",
                                      "escape", "page", "shortcut:" };
    const char* const italianWords[] = { "Maiusc", "Spazio", "Freccia", "Inizio", "Fine", "Canc", "Invio", "Pag" };

    struct Expected
    {
        juce::CommandID command;
        const char* italian;
        const char* english;
    };
    // One command for each kind of description: a named key, a modifier with a named key, a
    // modifier with a letter, a bare letter, and two keys for one command joined by a comma.
    const Expected expected[] = {
        { CommandIds::playStop, "Spazio", "Space" },
        { CommandIds::pauseResume, "Maiusc + Spazio", "Shift + Space" },
        { CommandIds::frameBack, "Freccia sinistra", "Left arrow" },
        { CommandIds::secondForward, "Maiusc + Freccia destra", "Shift + Right arrow" },
        { CommandIds::goToStart, "Inizio", "Home" },
        { CommandIds::newSession, "Ctrl + N", "Ctrl + N" },
        { CommandIds::saveSessionAs, "Ctrl + Maiusc + S", "Ctrl + Shift + S" },
        { CommandIds::toggleRecord, "R", "R" },
        { CommandIds::deleteSelection, "Canc, Backspace", "Delete, Backspace" },
    };

    for (const juce::String language : { "it", "en" })
    {
        // The language is installed before the component is built, so texts fetched during
        // construction and texts fetched when a menu is made are both in it.
        installTranslations (language);
        test::freshSettings();
        // Declared before main, so it is destroyed after it and stays in force for the component's
        // whole life.
        const test::JackServerSwitch noServer ("quillory-no-server");
        MainComponent main;

        std::map<int, juce::String> keysOf;
        int items = 0;
        const auto names = static_cast<juce::MenuBarModel&> (main).getMenuBarNames();
        // Asks for the menus through the MenuBarModel interface, as a JUCE menu bar does, so the
        // items checked are the ones the user would see.
        for (int i = 0; i < names.size(); ++i)
            walkMenu (static_cast<juce::MenuBarModel&> (main).getMenuForIndex (i, names[i]), [&] (const juce::PopupMenu::Item& item) {
                ++items;
                const auto keys = shownKeys (item);
                // For an item tied to a command manager the item ID is the command ID, which the
                // expectations below look up. If a command stands in several menus, the last one
                // visited is kept.
                if (item.commandManager != nullptr)
                    keysOf[item.itemID] = keys;
                if (language == "it")
                {
                    for (const char* word : juceWords)
                        EXPECT_FALSE (keys.containsWholeWord (word)) << item.text << ": " << keys;
                }
                else
                {
                    for (const char* word : italianWords)
                        EXPECT_FALSE (keys.containsWholeWord (word)) << item.text << ": " << keys;
                    // Catalogue keys are the Italian source texts. An item that still shows one
                    // comes back changed, for example "Annulla" as "Cancel", while a text that is
                    // no key comes back as it is through the fallback.
                    const auto translated = english.translate (item.text, item.text);
                    EXPECT_EQ (translated, item.text) << "an Italian text in the English menu";
                }
            });
        // Shows that the walk reached the real menus; with no items the checks inside it would
        // never run.
        EXPECT_GT (items, 150) << language;

        // A command that no menu showed gives an empty string from the map, which differs from
        // every expected text, so it fails too.
        for (const auto& e : expected)
            EXPECT_EQ (keysOf[(int) e.command], language == "it" ? e.italian : e.english) << language << " " << e.command;
    }
    // The installed language outlasts this test, so the one from the settings is put back for the
    // tests that follow.
    installTranslations (getLanguage());
}

// The file chooser's dates and the audio device panel's buffer sizes, which JUCE writes in
// English outside its lookup, in each language.
TEST (Catalogue, ChooserDatesAndBufferSizesInTheInterfaceLanguage)
{
    // juce::Time counts months from 0, so 11 is December, a month whose short name differs between
    // the two languages.
    const juce::Time time (2026, 11, 15, 14, 3);
    const juce::String bufferSize = "512 samples (10.7 ms)";
    struct Case
    {
        const char* language;
        const char* date;
        const char* buffer;
    };
    const Case cases[] = {
        { "it", "15 dic '26 14:03", "512 campioni (10.7 ms)" },
        { "en", "15 Dec '26 14:03", "512 samples (10.7 ms)" },
    };
    for (const auto& c : cases)
    {
        installTranslations (c.language);
        EXPECT_EQ (theme::QuilloryLookAndFeel::fileTimeText (time), c.date) << c.language;
        // Only the word for the samples changes; the count and the milliseconds in brackets stay
        // as JUCE wrote them.
        EXPECT_EQ (AudioDeviceSelector::bufferSizeText (bufferSize), c.buffer) << c.language;
        EXPECT_EQ (AudioDeviceSelector::bufferSizeText ("48000 Hz"), "48000 Hz") << "other texts stay";
    }
    installTranslations (getLanguage());
}

// Texts the program assembles, wholly in each language: the recovery question's time
// (its month from the catalogue, its clock Italian or English to match) and the export
// dialog's custom entry, which the presets' table holds in Italian.
TEST (Catalogue, RecoveryTimeAndCustomPresetInTheInterfaceLanguage)
{
    // Months count from 0: 11 is December and 0 is January. The evening shows 23 turned into 11
    // with pm in English; the morning has one-digit values, where the hour stays 9 but the minutes
    // and seconds are padded to 05 and 03.
    const juce::Time evening (2026, 11, 17, 23, 11, 36), morning (2026, 0, 5, 9, 5, 3);
    struct Case
    {
        const char* language;
        const char* evening;
        const char* morning;
        const char* custom;
    };
    const Case cases[] = {
        { "it", "17 dic 2026 23:11:36", "5 gen 2026 9:05:03", "Personalizzato" },
        { "en", "17 Dec 2026 11:11:36pm", "5 Jan 2026 9:05:03am", "Custom" },
    };
    for (const auto& c : cases)
    {
        installTranslations (c.language);
        EXPECT_EQ (recoveryQuestionTime (evening), juce::String (c.evening)) << c.language;
        EXPECT_EQ (recoveryQuestionTime (morning), juce::String (c.morning)) << c.language;

        test::freshSettings();
        // A new dialog for each language, built after the language is installed, so its box is
        // filled with that language's texts.
        ExportDialog dialog (false, 0, 0, false, 0, 0, {}, [] (const ExportOptions&) {});
        EXPECT_EQ (dialog.presetBox.getItemText (dialog.presetBox.indexOfItemId (ExportDialog::customPresetId)),
                   juce::String (c.custom))
            << c.language;
    }
    installTranslations (getLanguage());
}

// The presets named in Italian show in the interface language in the export dialog's box,
// the batch export's list and its job; what settings, reports and batch files keep is the
// Italian name.
TEST (Catalogue, ExportPresetsShowInTheInterfaceLanguageAndKeepTheirNames)
{
    struct Case
    {
        int index;
        const char* italian;
        const char* english;
    };
    // The index is the preset's place in the program's table, so reordering the presets means
    // changing it here. Presets not listed are expected to show their stored name in both
    // languages.
    const Case cases[] = {
        { 2, "Streaming e social (-14 LUFS)", "Streaming and social (-14 LUFS)" },
        { 4, "CD (16 bit, 44,1 kHz, picco -0,3 dB)", "CD (16 bit, 44.1 kHz, peak -0.3 dB)" },
        { 5, "Stem (un file per traccia)", "Stems (one file per track)" },
        { 6, "Consegna doppiaggio: MIX + stem DIA/ME/FX (-23 LUFS)", "Dubbing delivery: MIX + DIA/ME/FX stems (-23 LUFS)" },
        { 8, "Streaming, dialoghi (-27 LUFS, -2 dBTP): verifica le specifiche",
          "Streaming, dialogue (-27 LUFS, -2 dBTP): check the specifications" },
    };
    const juce::File folder ("/f");
    std::vector<int> all;
    for (int i = 0; i < exportPresetCount(); ++i)
        all.push_back (i);
    installTranslations ("it");
    // The reference for both passes below: preset names and target files made under English must
    // equal these, so the language of the interface never changes what is written to disk or
    // where.
    const auto italianItems = batchExportItems (all, folder, "Film");

    for (const juce::String language : { "it", "en" })
    {
        installTranslations (language);
        test::freshSettings();
        ExportDialog dialog (false, 0, 0, false, 0, 0, {}, [] (const ExportOptions&) {});
        BatchExportDialog batch ([] (const std::vector<int>&) {});
        const auto items = batchExportItems (all, folder, "Film");
        // An assertion, because the loop below uses the preset's index directly on the toggles.
        ASSERT_EQ (batch.toggles.size(), all.size());

        for (const int i : all)
        {
            // Read again under each language, so a stored name that followed the interface would
            // fail the comparison with the Italian text below.
            const auto stored = exportPresetName (i);
            auto shown = stored;
            for (const auto& c : cases)
                if (c.index == i)
                {
                    EXPECT_EQ (stored, juce::String (c.italian));
                    shown = language == "en" ? c.english : c.italian;
                }
            const auto what = language + ", preset " + juce::String (i);
            // Item IDs are the preset's index plus one, since a JUCE ComboBox keeps 0 for no
            // selection.
            EXPECT_EQ (dialog.presetBox.getItemText (dialog.presetBox.indexOfItemId (i + 1)), shown) << what;
            EXPECT_EQ (batch.toggles[(size_t) i]->getButtonText(), shown) << what;
            // The batch job shows the name without its bracketed details: "Streaming e social (-14
            // LUFS)" becomes "Streaming e social". A name without a bracket is kept whole.
            EXPECT_EQ (items[(size_t) i].shownName, shown.upToFirstOccurrenceOf (" (", false, false)) << what;
            EXPECT_EQ (items[(size_t) i].options.presetName, italianItems[(size_t) i].options.presetName) << what;
            EXPECT_EQ (items[(size_t) i].target, italianItems[(size_t) i].target) << what;

            // The synchronous notification lets the dialog react before getOptions is read on the
            // next line.
            dialog.presetBox.setSelectedId (i + 1, juce::sendNotificationSync);
            EXPECT_EQ (dialog.getOptions().presetName, stored) << what;
        }
    }
    installTranslations (getLanguage());
}

// English entries that kept Italian words the English interface does not show: the ZEV
// menu (ADR in English) and the Italian placeholders of patterns.
TEST (Catalogue, EnglishEntriesUseTheEnglishInterfacesWords)
{
    const juce::LocalisedStrings english (translationText ("en"), false);
    const auto mappings = english.getMappings();
    for (const auto& key : mappings.getAllKeys())
    {
        // Only translations are examined; the keys are the Italian source texts and may hold these
        // words.
        const auto value = mappings[key];
        for (const char* word : { "ZEV", "{nome}", "{traccia}", "{personaggio}", "{scena}", "{bobina}", "{data}", "{progetto}" })
            EXPECT_FALSE (value.contains (word)) << key << " = " << value;
    }
}
