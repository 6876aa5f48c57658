// The lines of the text dump: which texts give a line, how they are written, each once,
// components walked depth first and menus with their commands' names and categories.

#include "ui/main/UiTextDump.h"

#include <gtest/gtest.h>

namespace
{
using vesk::UiTextDump;

// The table checks one text at a time; the dump after it checks repeats across several adds.
TEST (UiTextDump, TextsWithALetterAreWrittenTrimmedOnOneLineOnce)
{
    struct Case { const char* text; const char* line; };
    // Trimming comes before escaping: the line break at the end of the second text is dropped,
    // while the inner one becomes a backslash and an n. A CR LF pair counts as one break.
    const Case cases[] = {
        { "Apri...", "label\tApri..." },
        { "  Due\nrighe \n", "label\tDue\\nrighe" },
        { "Tre\r\nrighe", "label\tTre\\nrighe" },
        { "12:00:00", nullptr },          // no letter
        { "12\n34", nullptr },            // the escape's "n" is no letter of the text
        { "-6 dB", "label\t-6 dB" },
        { "\xc3\xa8 \xc3\xa0", nullptr },  // letters outside a-z
        { "", nullptr },
    };
    for (const auto& c : cases)
    {
        // A new dump for each case, so that no line is held back as a repeat of an earlier case.
        UiTextDump dump;
        dump.add ("label", juce::String::fromUTF8 (c.text));
        EXPECT_EQ (dump.text(), c.line == nullptr ? juce::String() : juce::String (c.line)) << c.text;
    }

    // A repeat is judged by kind and text together: "OK" stays once as a button and once as a
    // label, and the third add changes nothing.
    UiTextDump dump;
    dump.add ("button", "OK");
    dump.add ("label", "OK");
    dump.add ("button", "OK");
    EXPECT_EQ (dump.text(), "button\tOK\nlabel\tOK");
}

// The components are added without being made visible, so the walk must also take in what is not
// shown. The root is declared first and so outlives its children, which it does not own.
TEST (UiTextDump, ComponentsGiveTheirKindsInOrderThenTheirChildren)
{
    juce::Component root;
    // Two buttons with the same text: the second must give no line of its own.
    juce::TextButton first ("Apri"), second ("Apri");
    first.setTooltip ("Apri...");
    juce::Label label ({}, "Livello");
    juce::TextEditor editor;
    editor.setTextToShowWhenEmpty ("Cerca", juce::Colours::grey);
    juce::ComboBox combo;
    combo.addItem ("Uno", 1);
    combo.addItem ("Due", 2);
    combo.setTextWhenNothingSelected ("Scegli");
    juce::TableListBox table;
    table.getHeader().addColumn ("Nome", 1, 100);
    table.getHeader().addColumn ("Durata", 2, 100);
    // A hidden column is still expected in the dump.
    table.getHeader().setColumnVisible (2, false);
    juce::Component group;
    root.addChildComponent (first);
    // The group stands between the two buttons, so its label and editor must come before the combo
    // box's items if the walk goes depth first.
    root.addChildComponent (group);
    group.addChildComponent (label);
    group.addChildComponent (editor);
    root.addChildComponent (second);
    root.addChildComponent (combo);
    root.addChildComponent (table);

    UiTextDump dump;
    dump.addComponent (root);
    const auto lines = dump.getLines();
    const juce::StringArray expected { "button\tApri", "tooltip\tApri...", "label\tLivello", "hint\tCerca",
                                       "item\tUno", "item\tDue", "hint\tScegli", "column\tNome", "column\tDurata" };
    // The combo box's and the table's own children (label, viewport) add nothing else here.
    juce::StringArray found;
    // Filtering keeps the order and any repeats, so a missing, doubled or misplaced line still
    // fails the comparison.
    for (const auto& line : lines)
        if (expected.contains (line))
            found.add (line);
    EXPECT_EQ (found.joinIntoString ("|"), expected.joinIntoString ("|"));
    // The bare root gives no line, and a button's text comes before its tooltip.
    EXPECT_EQ (lines.indexOf ("button\tApri"), 0);
}

// Gives the command manager two commands whose names and categories differ, so each line of the
// dump can be traced to its command.
class TwoCommands : public juce::ApplicationCommandTarget
{
public:
    juce::ApplicationCommandTarget* getNextCommandTarget() override { return nullptr; }
    void getAllCommands (juce::Array<juce::CommandID>& ids) override { ids.addArray ({ 1001, 1002 }); }
    void getCommandInfo (juce::CommandID id, juce::ApplicationCommandInfo& info) override
    {
        info.setInfo (id == 1001 ? "Salva" : "Esporta", {}, id == 1001 ? "File" : "Esportazione", 0);
    }
    bool perform (const InvocationInfo&) override { return true; }
};

TEST (UiTextDump, MenusAddTheirItemsSubMenusAndCommandNames)
{
    TwoCommands target;
    juce::ApplicationCommandManager manager;
    // Registration comes before the menus are built, because addCommandItem looks the command up
    // in the manager.
    manager.registerAllCommandsForTarget (&target);
    manager.setFirstCommandTarget (&target);

    juce::PopupMenu sub;
    // This item's text differs from its command's name, "Esporta", so both are expected as menu
    // lines. The item for 1001 takes the command's own name and gives one.
    sub.addCommandItem (&manager, 1002, "Esporta il mix");
    juce::PopupMenu menu;
    menu.addCommandItem (&manager, 1001);
    menu.addSeparator();
    menu.addSubMenu ("Esportazioni", sub);
    menu.addItem (5, "Recente");

    UiTextDump dump;
    dump.addMenu (menu, target);
    // A submenu's title comes before its items, the separator gives no line, and the plain item
    // has no category.
    EXPECT_EQ (dump.getLines().joinIntoString ("|"),
               "menu\tSalva|category\tFile|menu\tEsportazioni|menu\tEsporta il mix|menu\tEsporta|category\tEsportazione|menu\tRecente");
}

TEST (UiTextDump, WritesUtf8WithCrLfAndNoMark)
{
    UiTextDump dump;
    dump.add ("title", juce::String::fromUTF8 ("Citt\xc3\xa0 - Quillory"));
    dump.add ("menubar", "File");
    const auto file = juce::File::createTempFile ("txt");
    ASSERT_TRUE (dump.write (file));
    juce::MemoryBlock bytes;
    ASSERT_TRUE (file.loadFileAsData (bytes));
    // The line break stands between the lines only, with none after the last.
    EXPECT_EQ (bytes.toString(), juce::String::fromUTF8 ("title\tCitt\xc3\xa0 - Quillory\r\nmenubar\tFile"));
    // The first byte is the text's own, which rules out a byte order mark.
    EXPECT_EQ ((unsigned char) bytes[0], 't');
    file.deleteFile();

    EXPECT_FALSE (dump.write (file.getChildFile ("under a file that is not there").getChildFile ("x.txt")));
}

} // namespace
