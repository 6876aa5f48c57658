/*
 * Shows a session's saved versions in a list box and runs the two actions on the selected row. The
 * panel is the list's own model: refresh() fills the versions vector from disk, and the row
 * callbacks then read that vector by index. Both actions go through selectedVersion(), which turns
 * the list's selection into a pointer into the vector, so that pointer is good only until the next
 * refresh().
 */
#include "ui/export/VersionsPanel.h"

#include "ui/look/Theme.h"

namespace vesk
{

VersionsPanel::VersionsPanel (const juce::File& file, std::function<void (const juce::File&)> openCallback)
    : sessionFile (file), onOpen (std::move (openCallback))
{
    // The list may call getNumRows() as soon as it has a model; versions is then still empty, and
    // refresh() at the end fills it.
    const auto& colours = theme::colourTable;
    list.setModel (this);
    list.setRowHeight (40);
    list.setColour (juce::ListBox::backgroundColourId, colours.bg);
    list.setColour (juce::ListBox::outlineColourId, colours.border);
    list.setOutlineThickness (1);
    addAndMakeVisible (list);

    openButton.setButtonText (TRANS ("Apri"));
    openButton.onClick = [this] { openSelected(); };
    addAndMakeVisible (openButton);
    deleteButton.setButtonText (TRANS ("Elimina"));
    deleteButton.onClick = [this] { deleteSelected(); };
    addAndMakeVisible (deleteButton);

    refresh();
}

VersionsPanel::~VersionsPanel()
{
    // The list keeps a plain pointer to its model, so it is cleared before the panel's parts are
    // taken down.
    list.setModel (nullptr);
}

void VersionsPanel::refresh()
{
    versions = listVersions (sessionFile);
    // Must follow the new vector, since updateContent() asks getNumRows() for the count. The
    // repaint covers a reload that gives the same number of rows with other texts.
    list.updateContent();
    list.repaint();
    if (! versions.empty())
        list.selectRow (0);
}

const VersionInfo* VersionsPanel::selectedVersion() const
{
    // getSelectedRow() gives -1 with no selection; the upper bound covers a selection older than
    // the current vector.
    const int row = list.getSelectedRow();
    return row >= 0 && row < (int) versions.size() ? &versions[(size_t) row] : nullptr;
}

void VersionsPanel::openSelected()
{
    const auto* version = selectedVersion();
    if (version == nullptr)
        return;

    // A copy, because version points into the vector and closing the dialogs or onOpen may lead to
    // its being replaced.
    const auto file = version->file;
    // Walks outwards, so a dialog nested in another closes them both, the inner one first.
    for (auto* dialog = findParentComponentOfClass<juce::DialogWindow>(); dialog != nullptr;
         dialog = dialog->findParentComponentOfClass<juce::DialogWindow>())
        dialog->exitModalState (0);

    if (onOpen != nullptr)
        onOpen (file);
}

void VersionsPanel::deleteSelected()
{
    const auto* version = selectedVersion();
    if (version == nullptr)
        return;

    // version dangles once refresh() has replaced the vector, so nothing may use it after that.
    deleteVersion (*version);
    refresh();
}

juce::String VersionsPanel::titleLine (const VersionInfo& version)
{
    return TRANS ("Versione ") + juce::String (version.number) + "   " + version.time.formatted ("%d/%m/%Y %H:%M");
}

juce::String VersionsPanel::noteLine (const VersionInfo& version)
{
    return version.note.isNotEmpty() ? version.note : TRANS ("(nessuna nota)");
}

void VersionsPanel::paint (juce::Graphics& g)
{
    g.fillAll (theme::colourTable.panel);
}

void VersionsPanel::resized()
{
    auto area = getLocalBounds().reduced (14);
    // The button strip is cut off first and the list gets what is left, so a low window shrinks
    // the list before the buttons.
    auto buttons = area.removeFromBottom (juce::jmin (32, area.getHeight()));
    area.removeFromBottom (8);
    list.setBounds (area);

    openButton.setBounds (buttons.removeFromRight (110));
    buttons.removeFromRight (8);
    deleteButton.setBounds (buttons.removeFromRight (100));
}

int VersionsPanel::getNumRows()
{
    return (int) versions.size();
}

void VersionsPanel::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected)
{
    juce::ignoreUnused (height);
    if (row < 0 || row >= (int) versions.size())
        return;

    const auto& colours = theme::colourTable;
    const auto& version = versions[(size_t) row];
    if (selected)
        g.fillAll (colours.blue.withAlpha (0.3f));

    g.setColour (colours.text);
    g.setFont (juce::Font (13.0f, juce::Font::bold));
    // The title takes y 3 to 21 and the note 21 to 37, which fits the row height of 40 set in the
    // constructor; change them together.
    g.drawText (titleLine (version), 12, 3, width - 24, 18, juce::Justification::centredLeft, true);

    g.setColour (colours.dim);
    g.setFont (juce::Font (12.0f, juce::Font::plain));
    g.drawText (noteLine (version), 12, 21, width - 24, 16, juce::Justification::centredLeft, true);
}

void VersionsPanel::listBoxItemDoubleClicked (int row, const juce::MouseEvent&)
{
    if (row < 0 || row >= (int) versions.size())
        return;
    // openSelected() acts on the selection, so the clicked row has to become it first.
    list.selectRow (row);
    openSelected();
}

} // namespace vesk
