/*
 * Gathers the texts of a component tree and of menus into a list of unique lines and writes that
 * list to a file. addComponent and addMenu both walk their tree recursively and hand what they
 * find to add, the one place that filters, escapes and drops repeats. The lines therefore keep the
 * order in which each text was first met.
 */
#include "ui/main/UiTextDump.h"

#include "base/RegularFile.h"

namespace vesk
{

namespace
{
// Accented letters do not count by themselves: "12:30" or "è" is refused, while "Più" passes on
// its P.
bool hasAsciiLetter (const juce::String& text)
{
    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))
            return true;
    }
    return false;
}
} // namespace

void UiTextDump::add (const char* kind, const juce::String& text)
{
    // The letter is looked for in the text itself: the "n" of an escaped line feed is not one.
    const auto trimmed = text.trim();
    if (! hasAsciiLetter (trimmed))
        return;

    // The order of the replacements matters. CR LF goes first so that it gives one escape and not
    // two; a lone CR then becomes a line feed, which the last step escapes with the rest.
    const auto shown = trimmed.replace ("\r\n", "\\n").replaceCharacter ('\r', '\n').replace ("\n", "\\n");

    // The kind is part of the key, so the same word on a button and on a label gives two lines.
    const auto line = juce::String (kind) + "\t" + shown;
    if (seen.insert (line.toStdString()).second)
        lines.add (line);
}

void UiTextDump::addComponent (juce::Component& component)
{
    if (auto* button = dynamic_cast<juce::Button*> (&component))
        add ("button", button->getButtonText());
    if (auto* label = dynamic_cast<juce::Label*> (&component))
        add ("label", label->getText());
    if (auto* editor = dynamic_cast<juce::TextEditor*> (&component))
        add ("hint", editor->getTextToShowWhenEmpty());
    // The casts are separate tests, not alternatives: a button, for instance, is also a tooltip
    // client and can give two lines.
    if (auto* combo = dynamic_cast<juce::ComboBox*> (&component))
    {
        for (int i = 0; i < combo->getNumItems(); ++i)
            add ("item", combo->getItemText (i));
        add ("hint", combo->getTextWhenNothingSelected());
    }
    if (auto* table = dynamic_cast<juce::TableListBox*> (&component))
    {
        auto& header = table->getHeader();
        // The false arguments make hidden columns count too, and must agree in both calls for the
        // index to fit.
        for (int i = 0; i < header.getNumColumns (false); ++i)
            add ("column", header.getColumnName (header.getColumnIdOfIndex (i, false)));
    }
    if (auto* tooltip = dynamic_cast<juce::SettableTooltipClient*> (&component))
        add ("tooltip", tooltip->getTooltip());
    if (auto* window = dynamic_cast<juce::TopLevelWindow*> (&component))
        add ("title", window->getName());

    for (auto* child : component.getChildren())
        addComponent (*child);
}

void UiTextDump::addMenu (const juce::PopupMenu& menu, juce::ApplicationCommandTarget& commands)
{
    for (juce::PopupMenu::MenuItemIterator items (menu); items.next();)
    {
        const auto& item = items.getItem();
        add ("menu", item.text);
        // An ID of 0 is no command. A short name equal to the item's text adds nothing, since add
        // drops the repeat.
        if (item.commandManager != nullptr && item.itemID != 0)
        {
            juce::ApplicationCommandInfo info (item.itemID);
            commands.getCommandInfo (item.itemID, info);
            add ("menu", info.shortName);
            add ("category", info.categoryName);
        }
        if (item.subMenu != nullptr)
            addMenu (*item.subMenu, commands);
    }
}

bool UiTextDump::write (const juce::File& file) const
{
    juce::MemoryOutputStream bytes;
    // Breaks inside a text are already escaped, so only the joins between lines become CR LF. The
    // file is touched only once the bytes are complete in memory.
    return bytes.writeText (text(), false, false, "\r\n") && replaceRegularFile (file, bytes.getData(), bytes.getDataSize());
}

} // namespace vesk
