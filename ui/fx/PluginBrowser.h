#pragma once

#include "fx/BuiltinFx.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace vesk
{

/** The content of the add-effect dialog: a searchable list of the eight built-in effects
    and of the VST3 files it was given, in the tabs "Tutti", "Integrati" and "VST3", with
    the buttons "Aggiungi", "Annulla" and "Sfoglia...". It knows nothing of strips or of
    the host: the user's choice goes out through the callbacks, after the dialog that
    holds the browser has been told to close. Every search word must occur in an entry's
    name, description or category; the selection never rests on a group header. The
    arrow keys move the selection while the search box has the focus.

    Message thread only. */
class PluginBrowser : public juce::Component,
                      public juce::ListBoxModel
{
public:
    /** What the browser reports; any of them may be empty. */
    struct Callbacks
    {
        std::function<void (BuiltinFx::Kind)> onBuiltin;
        std::function<void (const juce::File&)> onFile;
        std::function<void()> onBrowse;
    };

    /** One entry, or a group header among the rows. */
    struct Entry
    {
        bool header = false;
        bool builtin = false;
        juce::String name;          // the group label for a header
        juce::String description;
        juce::String category;
        juce::String tag;
        juce::Colour colour;
        int kind = 0;
        juce::File file;
    };

    /** A text editor that offers every key to onKey first. */
    class SearchBox : public juce::TextEditor
    {
    public:
        std::function<bool (const juce::KeyPress&)> onKey;
        bool keyPressed (const juce::KeyPress& key) override;
    };

    PluginBrowser (juce::Array<juce::File> vst3Files, Callbacks callbacks);

    /** Rebuilds rows from entries, the search text and tab, and selects the first entry row. */
    void rebuildRows();

    /** Reports the entry of a row through the callbacks after closing the dialog; a
        header or an invalid row does nothing. */
    void chooseRow (int row);

    void paint (juce::Graphics& g) override;
    void paintOverChildren (juce::Graphics& g) override;
    void resized() override;

    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected) override;
    void listBoxItemDoubleClicked (int row, const juce::MouseEvent& e) override;
    void selectedRowsChanged (int lastRowSelected) override;
    void returnKeyPressed (int lastRowSelected) override;

    std::vector<Entry> entries;
    std::vector<Entry> rows;
    Callbacks callbacks;
    int tab = 0;   // 0 "Tutti", 1 "Integrati", 2 "VST3"
    int lastRow = -1;

    SearchBox searchBox;
    juce::ListBox list;
    juce::TextButton allTab, builtinTab, vst3Tab;
    juce::TextButton addButton, cancelButton, browseButton;

private:
    /** Ends the modal state of the dialog window that holds the browser. */
    void closeDialog();
    /** The search box's arrow keys: Up and Down move the list's selection. */
    bool moveSelection (const juce::KeyPress& key);
    bool isValidRow (int row) const { return row >= 0 && row < (int) rows.size(); }

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginBrowser)
};

} // namespace vesk
