#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <string>
#include <unordered_set>

namespace vesk
{

/** The texts an interface shows, one line each: a kind ("button", "label", "hint",
    "item", "column", "tooltip", "title", "menu", "category", "menubar"), a tab and the
    text, trimmed, with its line breaks written as a backslash and "n". A text with no
    ASCII letter gives no line, and a line already there is not added again. Message
    thread. */
class UiTextDump
{
public:
    /** Adds one line. */
    void add (const char* kind, const juce::String& text);

    /** The component's texts (button, label, empty-field hint, list items and hint, table
        columns, tooltip, window title, in that order), then its children's, depth first. */
    void addComponent (juce::Component& component);

    /** The menu's item texts in order, a sub-menu's where it stands; a command item adds
        its short name ("menu") and category ("category") from commands. */
    void addMenu (const juce::PopupMenu& menu, juce::ApplicationCommandTarget& commands);

    /** The lines joined by line feeds. */
    juce::String text() const { return lines.joinIntoString ("\n"); }
    const juce::StringArray& getLines() const noexcept { return lines; }

    /** Replaces file's content with the lines, UTF-8 without a byte-order mark, each line
        break written as CR LF; false when the file could not be written. */
    bool write (const juce::File& file) const;

private:
    juce::StringArray lines;
    std::unordered_set<std::string> seen;
};

} // namespace vesk
