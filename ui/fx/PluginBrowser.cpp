/*
 * Shows a searchable list of effects in a dialog and reports the user's choice through callbacks.
 * The constructor fills entries once; rebuildRows then filters them by tab and search words into
 * rows, which the list box draws through the model methods. Return, a double click and the add
 * button all end in chooseRow, which closes the dialog before it calls back. Group headers are
 * ordinary rows, so selectedRowsChanged moves the selection off them, whether it came from a click
 * or from the arrow keys. Any change to rows must be followed by list.updateContent, as the list
 * keeps its own row count.
 */
#include "ui/fx/PluginBrowser.h"

#include "model/TrackColours.h"
#include "ui/look/Dialog.h"
#include "ui/look/Painting.h"
#include "ui/look/Theme.h"

namespace vesk
{

namespace
{
// Shared by the three tabs, so that JUCE switches the other two off when one is turned on.
constexpr int radioGroup = 7;
constexpr int rowHeight = 56;

// The track palette colour of each built-in kind, in kind order.
constexpr int kindColourIndex[BuiltinFx::numKinds] = { 4, 1, 3, 5, 6, 2, 0, 7 };

// kind must lie between 0 and numKinds - 1, since it indexes kindColourIndex unchecked. Kind 0,
// for example, takes palette entry 4.
PluginBrowser::Entry builtinEntry (int kind)
{
    const auto k = (BuiltinFx::Kind) kind;
    PluginBrowser::Entry e;
    e.builtin = true;
    e.name = BuiltinFx::kindName (k);
    e.description = BuiltinFx::kindDescription (k);
    e.category = BuiltinFx::kindCategory (k);
    e.tag = BuiltinFx::kindTag (k);
    e.colour = theme::trackColours[(size_t) kindColourIndex[kind]];
    e.kind = kind;
    return e;
}

PluginBrowser::Entry fileEntry (const juce::File& file)
{
    PluginBrowser::Entry e;
    e.name = file.getFileNameWithoutExtension();
    // The folder path doubles as the description, so a search word that occurs in the path also
    // finds the plug-in.
    e.description = file.getParentDirectory().getFullPathName();
    e.category = "VST3";
    e.tag = "V3";
    e.colour = juce::Colour (0xff5b6472u);
    e.file = file;
    return e;
}

// Each word may match in a different field, as a part of it and in any case. With no words the
// loop is skipped and every entry matches, so an empty search shows all.
bool matchesAll (const PluginBrowser::Entry& e, const juce::StringArray& words)
{
    for (const auto& word : words)
        if (! (e.name.containsIgnoreCase (word) || e.description.containsIgnoreCase (word)
               || e.category.containsIgnoreCase (word)))
            return false;
    return true;
}
} // namespace

bool PluginBrowser::SearchBox::keyPressed (const juce::KeyPress& key)
{
    // A key that onKey takes stops here, so Up and Down move the list's selection and not the
    // caret.
    if (onKey != nullptr && onKey (key))
        return true;
    return juce::TextEditor::keyPressed (key);
}

// The list gets this object as its model while it is constructed. rows is declared before list in
// the class, so it exists before the list can ask for it and outlives the list on destruction.
PluginBrowser::PluginBrowser (juce::Array<juce::File> vst3Files, Callbacks callbacksIn)
    : callbacks (std::move (callbacksIn)),
      list ({}, this)
{
    const auto& colours = theme::colourTable;

    for (int k = 0; k < BuiltinFx::numKinds; ++k)
        entries.push_back (builtinEntry (k));
    for (const auto& file : vst3Files)
        entries.push_back (fileEntry (file));

    searchBox.setTextToShowWhenEmpty (TRANS ("Cerca per nome o categoria (es. riverbero, dinamica, EQ)"), colours.dim);
    searchBox.setFont (juce::Font (14.0f));
    searchBox.onTextChange = [this] { rebuildRows(); };
    searchBox.onReturnKey = [this] { chooseRow (list.getSelectedRow()); };
    searchBox.onEscapeKey = [this] { closeDialog(); };
    searchBox.onKey = [this] (const juce::KeyPress& key) { return moveSelection (key); };
    addAndMakeVisible (searchBox);

    allTab.setButtonText (TRANS ("Tutti"));
    builtinTab.setButtonText (TRANS ("Integrati"));
    vst3Tab.setButtonText ("VST3");
    const int edges[] = { juce::Button::ConnectedOnRight, juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight,
                          juce::Button::ConnectedOnLeft };
    int index = 0;
    for (auto* b : { &allTab, &builtinTab, &vst3Tab })
    {
        b->setClickingTogglesState (true);
        b->setRadioGroupId (radioGroup);
        b->setConnectedEdges (edges[index]);
        // index is captured by value, which fixes 0, 1 and 2 for the three buttons; these are the
        // values rebuildRows compares tab with.
        b->onClick = [this, index] {
            tab = index;
            rebuildRows();
        };
        addAndMakeVisible (b);
        ++index;
    }
    // No notification is needed: tab already starts at 0, and the rows are built further down.
    allTab.setToggleState (true, juce::dontSendNotification);

    list.setRowHeight (rowHeight);
    list.setColour (juce::ListBox::backgroundColourId, colours.bg);
    list.setColour (juce::ListBox::outlineColourId, colours.border);
    list.setOutlineThickness (1);
    addAndMakeVisible (list);

    addButton.setButtonText (TRANS ("Aggiungi"));
    theme::Dialog::markDefault (addButton);
    addButton.onClick = [this] { chooseRow (list.getSelectedRow()); };
    cancelButton.setButtonText (TRANS ("Annulla"));
    cancelButton.onClick = [this] { closeDialog(); };
    browseButton.setButtonText (TRANS ("Sfoglia..."));
    browseButton.setTooltip (TRANS ("Scegli un file .vst3 da una cartella qualsiasi"));
    browseButton.onClick = [this] {
        // The callback is copied to a local first, so that the call after closing does not depend
        // on the browser's members.
        auto browse = callbacks.onBrowse;
        closeDialog();
        if (browse != nullptr)
            browse();
    };
    for (auto* b : { &addButton, &cancelButton, &browseButton })
        addAndMakeVisible (b);

    rebuildRows();

    // The browser is not yet inside a window while it is being constructed, and a component can
    // only take the focus once it is showing, hence the delay. The SafePointer covers a dialog
    // closed within those 150 ms.
    juce::Timer::callAfterDelay (150, [safe = juce::Component::SafePointer<PluginBrowser> (this)] {
        if (safe != nullptr)
            safe->searchBox.grabKeyboardFocus();
    });
}

void PluginBrowser::rebuildRows()
{
    const auto words = juce::StringArray::fromTokens (searchBox.getText().trim(), " ", "");

    rows.clear();
    for (const bool builtinGroup : { true, false })
    {
        // Tab 2 leaves out the built-in group and tab 1 the files; tab 0 keeps both, built-in
        // effects first.
        if ((builtinGroup && tab == 2) || (! builtinGroup && tab == 1))
            continue;

        std::vector<Entry> matches;
        for (const auto& e : entries)
            if (e.builtin == builtinGroup && matchesAll (e, words))
                matches.push_back (e);
        // A group without matches gets no header either, so a header is always followed by at
        // least one entry. selectedRowsChanged relies on this to find an entry beside it.
        if (matches.empty())
            continue;

        Entry header;
        header.header = true;
        header.name = (builtinGroup ? TRANS ("Effetti integrati") : TRANS ("Plug-in VST3 installati"))
                      + "  (" + juce::String ((int) matches.size()) + ")";
        rows.push_back (header);
        rows.insert (rows.end(), matches.begin(), matches.end());
    }

    // The list must learn the new row count before selectRow, which checks the row against it.
    // lastRow is reset because the old index may now mean another row.
    list.updateContent();
    list.repaint();
    lastRow = -1;
    for (int r = 0; r < (int) rows.size(); ++r)
        if (! rows[(size_t) r].header)
        {
            list.selectRow (r, false, true);
            break;
        }
    // The message for an empty list is drawn by paintOverChildren of this component, so repainting
    // the list's rows is not all that has to be refreshed.
    repaint();
}

void PluginBrowser::chooseRow (int row)
{
    if (! isValidRow (row) || rows[(size_t) row].header)
        return;

    // Entry and callbacks are copied before the dialog closes, so nothing below reads the
    // browser's members.
    const auto entry = rows[(size_t) row];
    const auto chosen = callbacks;
    closeDialog();

    if (entry.builtin)
    {
        if (chosen.onBuiltin != nullptr)
            chosen.onBuiltin ((BuiltinFx::Kind) entry.kind);
    }
    else if (chosen.onFile != nullptr)
    {
        chosen.onFile (entry.file);
    }
}

// Without a DialogWindow around the browser this does nothing, and the callers still go on to
// report the choice.
void PluginBrowser::closeDialog()
{
    if (auto* dialog = findParentComponentOfClass<juce::DialogWindow>())
        dialog->exitModalState (0);
}

// Returns true for Up and Down even when the selection cannot move, so the text editor does not
// see them; other keys are left to it.
bool PluginBrowser::moveSelection (const juce::KeyPress& key)
{
    int step = 0;
    if (key.isKeyCode (juce::KeyPress::downKey))
        step = 1;
    else if (key.isKeyCode (juce::KeyPress::upKey))
        step = -1;
    else
        return false;

    // The inner jmax keeps the upper limit at 0 when there are no rows. The target may be a
    // header, which selectedRowsChanged then steps over.
    const int target = juce::jlimit (0, juce::jmax (0, (int) rows.size() - 1), list.getSelectedRow() + step);
    list.selectRow (target, false, true);
    return true;
}

void PluginBrowser::resized()
{
    auto area = getLocalBounds().reduced (16);
    area.setSize (juce::jmax (0, area.getWidth()), juce::jmax (0, area.getHeight()));

    searchBox.setBounds (area.removeFromTop (34));
    area.removeFromTop (10);
    auto tabRow = area.removeFromTop (28);
    for (auto* b : { &allTab, &builtinTab, &vst3Tab })
        b->setBounds (tabRow.removeFromLeft (86));
    area.removeFromTop (10);

    // The button bar is cut off before the list takes the rest. At 600 by 640 the margins leave
    // 608 in height; 82 go to the search box, tabs and gaps and 46 to the bar and its gap, so the
    // list is 480 high.
    auto bottom = area.removeFromBottom (juce::jmin (36, area.getHeight()));
    area.removeFromBottom (10);
    list.setBounds (area);

    browseButton.setBounds (bottom.removeFromLeft (110));
    addButton.setBounds (bottom.removeFromRight (120));
    bottom.removeFromRight (8);
    cancelButton.setBounds (bottom.removeFromRight (100));
}

void PluginBrowser::paint (juce::Graphics& g)
{
    g.fillAll (theme::colourTable.panel);
}

void PluginBrowser::paintOverChildren (juce::Graphics& g)
{
    // Over the list, which paints its own background: shown only while it holds no entry.
    for (const auto& row : rows)
        if (! row.header)
            return;

    // On the VST3 tab with no search text, an empty list means that no files were given, so the
    // hint points to the browse button.
    const auto text = tab == 2 && searchBox.getText().isEmpty()
                          ? TRANS ("Nessun plug-in VST3 trovato nelle cartelle standard.\nUsa \"Sfoglia...\" per sceglierne uno.")
                          : TRANS ("Nessun risultato.");
    g.setColour (theme::colourTable.dim);
    g.setFont (juce::Font (13.0f));
    g.drawFittedText (text, list.getBounds().reduced (30), juce::Justification::centred, 3);
}

int PluginBrowser::getNumRows()
{
    return (int) rows.size();
}

void PluginBrowser::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected)
{
    // A list box may ask to paint rows beyond the end of the model.
    if (! isValidRow (row))
        return;

    const auto& colours = theme::colourTable;
    const auto& e = rows[(size_t) row];
    const float w = (float) width, h = (float) height;

    if (e.header)
    {
        g.setColour (colours.panelTop);
        g.fillAll();
        drawSmallBoldText (g, e.name, { 14, height - 22, width - 28, 18 }, juce::Justification::centredLeft, colours.dim);
        return;
    }

    if (selected)
    {
        g.setColour (colours.blue.withAlpha (0.28f));
        g.fillRoundedRectangle (4.0f, 2.0f, w - 8.0f, h - 4.0f, 8.0f);
        g.setColour (colours.blue.withAlpha (0.7f));
        g.drawRoundedRectangle (4.5f, 2.5f, juce::jmax (0.0f, w - 9.0f), juce::jmax (0.0f, h - 5.0f), 8.0f, 1.0f);
    }

    const juce::Rectangle<float> tagSquare (14.0f, h / 2.0f - 17.0f, 34.0f, 34.0f);
    g.setColour (e.colour.withAlpha (0.9f));
    g.fillRoundedRectangle (tagSquare, 8.0f);
    g.setColour (juce::Colours::black.withAlpha (0.75f));
    g.setFont (juce::Font (13.0f, juce::Font::bold));
    g.drawText (e.tag, tagSquare, juce::Justification::centred, false);

    g.setColour (colours.text);
    g.setFont (juce::Font (14.0f, juce::Font::bold));
    // The name ends at w - 100, leaving 4 pixels before the category pill at w - 96. The
    // description lies below the pill and can run on to w - 16.
    g.drawText (e.name, juce::Rectangle<float> (60.0f, 9.0f, w - 160.0f, 20.0f), juce::Justification::centredLeft, true);

    g.setColour (colours.dim);
    g.setFont (juce::Font (11.5f));
    g.drawText (e.description, juce::Rectangle<float> (60.0f, 30.0f, w - 76.0f, 18.0f), juce::Justification::centredLeft, true);

    // The tag keeps its colour where it stands out from its pill over the row, else (a light
    // theme) it is moved just far enough.
    const juce::Rectangle<float> pill (w - 96.0f, 11.0f, 84.0f, 17.0f);
    g.setColour (e.colour.withAlpha (0.18f));
    g.fillRoundedRectangle (pill, 8.5f);
    // Rebuilds the colour actually behind the text: list background, selection tint, then pill
    // tint. The alphas 0.28 and 0.18 must stay equal to those of the fills above, or the contrast
    // is judged against the wrong colour.
    auto under = list.findColour (juce::ListBox::backgroundColourId);
    if (selected)
        under = under.overlaidWith (colours.blue.withAlpha (0.28f));
    g.setColour (theme::readableOn (e.builtin ? e.colour.brighter (0.3f) : colours.dim,
                                    under.overlaidWith (e.colour.withAlpha (0.18f))));
    g.setFont (juce::Font (10.0f, juce::Font::bold));
    g.drawText (e.category.toUpperCase(), pill, juce::Justification::centred, false);
}

void PluginBrowser::listBoxItemDoubleClicked (int row, const juce::MouseEvent&)
{
    chooseRow (row);
}

// Return pressed while the list has the focus; the search box has its own handler.
void PluginBrowser::returnKeyPressed (int row)
{
    chooseRow (row);
}

void PluginBrowser::selectedRowsChanged (int r)
{
    if (! isValidRow (r))
        return;

    if (! rows[(size_t) r].header)
    {
        lastRow = r;
        return;
    }

    // Goes on in the direction of travel, or turns back at the end of the list. With headers at 0
    // and 9, Down from 8 lands on 9 and goes to 10, Up from 10 goes to 8, and Up from 1 finds no
    // row -1 and returns to 1.
    const int direction = r >= lastRow ? 1 : -1;
    const int target = isValidRow (r + direction) ? r + direction : r - direction;
    // selectRow calls this method again, this time with an entry row, which is stored in lastRow
    // and ends the recursion.
    if (isValidRow (target) && ! rows[(size_t) target].header)
        list.selectRow (target, false, true);
}

} // namespace vesk
