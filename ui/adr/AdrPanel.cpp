/*
 * Shows the session's cues as a filtered table above a details area, and turns clicks, cell edits
 * and filter choices into changes of the project. The table's rows are indexes into the session's
 * cue list, rebuilt by applyFilters(), and table code reaches a cue through cueAtRow(). Control
 * runs in a circle: a user action changes the project, its change message arrives at
 * changeListenerCallback(), and refresh() rebuilds rows, selection and details. The updating flag
 * breaks that circle while refresh() itself selects rows. The layout methods measure the table
 * from the top and the details from the bottom edge.
 */
#include "ui/adr/AdrPanel.h"

#include "base/Plural.h"
#include "model/Project.h"
#include "ui/look/Painting.h"
#include "ui/look/Theme.h"

namespace vesk
{

namespace
{
/** Text on a selected row: white over the dark themes' blue tint, the theme's text colour
    over the pale tint of a light theme. */
juce::Colour selectedTextColour()
{
    return theme::isLightTheme() ? theme::colourTable.text : juce::Colours::white;
}

/** The in-place editor of a text cell of the cue table: edits on a double click, keeps
    the typed text when the focus leaves, and reports an edit through onCommit. */
class CueTextCell : public juce::Label
{
public:
    // The owner table is kept by reference and must outlive the cell. The commit function gets
    // row, column and text, because the cell knows nothing of cues.
    CueTextCell (juce::TableListBox& owner, std::function<void (int, int, const juce::String&)> commit)
        : table (owner), onCommit (std::move (commit))
    {
        setEditable (false, true, false);
    }

    // Called at each refresh of the cell, since the table recycles its cells: the same object may
    // stand for another row after scrolling or filtering, so position, colours and font are all
    // set again.
    void setCell (int newRow, int newColumn, const juce::String& text, juce::Colour colour, bool selected)
    {
        row = newRow;
        column = newColumn;
        setFont (juce::Font (13.0f, newColumn == AdrPanel::characterColumn ? juce::Font::bold : juce::Font::plain));
        setColour (textColourId, selected ? selectedTextColour() : colour);
        setColour (backgroundWhenEditingColourId, theme::colourTable.bg);
        setColour (textWhenEditingColourId, theme::colourTable.text);
        setBorderSize ({ 0, 8, 0, 4 });
        // Text being typed is left alone, so a refresh in the middle of an edit doesn't overwrite
        // it.
        if (! isBeingEdited() && getText() != text)
            setText (text, juce::dontSendNotification);
    }

    void mouseDown (const juce::MouseEvent& e) override
    {
        // The label covers the row and takes its mouse clicks, so the row has to be selected from
        // here. Passing the modifier keys on keeps Shift and Ctrl selection working over text
        // cells.
        table.selectRowsBasedOnModifierKeys (row, e.mods, false);
        juce::Label::mouseDown (e);
    }

    void textWasEdited() override
    {
        if (onCommit != nullptr)
            onCommit (row, column, getText());
    }

    // A cell Tab reaches shows it holds the focus.
    void paint (juce::Graphics& g) override
    {
        juce::Label::paint (g);
        theme::paintFocusRing (g, *this, getLocalBounds().toFloat(), 0.0f);
    }

    void focusGained (FocusChangeType cause) override
    {
        juce::Label::focusGained (cause);
        repaint();
    }

    void focusLost (FocusChangeType cause) override
    {
        juce::Label::focusLost (cause);
        repaint();
    }

private:
    juce::TableListBox& table;
    std::function<void (int, int, const juce::String&)> onCommit;
    int row = -1, column = 0;
};

// One table column: its header text, its id, and its starting, smallest and largest width in
// pixels. A fixed column can't be resized, and a title that isn't translated is shown as written.
struct Column
{
    const char* title;
    int id, width, minimum, maximum;
    bool fixed, translated;
};

// The order here is the initial order from left to right. Users can drag columns about, so the
// rest of the code tells them apart by id and not by position.
const Column columns[] = {
    { "#", AdrPanel::numberColumn, 44, 36, 80, true, false },
    { "Stato", AdrPanel::stateColumn, 110, 80, 160, false, true },
    { "Personaggio", AdrPanel::characterColumn, 140, 80, 300, false, true },
    { "Scena", AdrPanel::sceneColumn, 60, 40, 120, false, true },
    { "In", AdrPanel::inColumn, 100, 80, 160, false, false },
    { "Out", AdrPanel::outColumn, 100, 80, 160, false, false },
    { "Durata", AdrPanel::lengthColumn, 64, 50, 100, false, true },
    { "Take", AdrPanel::takeColumn, 56, 40, 100, false, false },
    { "Appr.", AdrPanel::approvedColumn, 52, 44, 80, true, true },
    { "Dialogo", AdrPanel::dialogueColumn, 300, 120, 2000, false, true },
};

// Only the cue's side is trimmed, so the name has to come in trimmed, as the entries of the
// character box do. A cue with " anna " matches "Anna".
bool sameCharacter (const AdrCue& cue, const juce::String& name)
{
    return cue.character.trim().equalsIgnoreCase (name);
}
} // namespace

//==============================================================================
AdrPanel::AdrPanel (Project& p, Actions a)
    : project (p), actions (std::move (a))
{
    setUpTable();
    setUpButtons();
    setUpLabels();
    setUpDetails();
    setUpFilters();

    // Listening starts after the controls are set up, and the first refresh() fills them, as no
    // change message may come for a project that is already loaded.
    project.addChangeListener (this);
    refresh();
}

AdrPanel::~AdrPanel()
{
    // Both links go before the members do: the project would otherwise call a destroyed panel, and
    // the table, itself a member, could still ask its model for rows.
    project.removeChangeListener (this);
    table.setModel (nullptr);
}

// Divisor for turning sample positions into seconds. The floor of 1 keeps a session with a sample
// rate of 0 from causing a division by zero.
double AdrPanel::rate() const
{
    return juce::jmax (1.0, project.session().sampleRate);
}

// The ring is drawn over the children because the rows fill the table and would hide anything
// painted beneath them.
void AdrPanel::CueTable::paintOverChildren (juce::Graphics& g)
{
    juce::TableListBox::paintOverChildren (g);
    focusRing.paint (g, *this);
}

void AdrPanel::CueTable::focusGained (FocusChangeType cause)
{
    juce::TableListBox::focusGained (cause);
    focusRing.gained (*this, cause);
}

void AdrPanel::CueTable::focusLost (FocusChangeType cause)
{
    juce::TableListBox::focusLost (cause);
    focusRing.lost (*this);
}

void AdrPanel::setUpTable()
{
    table.setColour (juce::ListBox::backgroundColourId, theme::colourTable.lane);
    table.setColour (juce::ListBox::outlineColourId, theme::colourTable.border);
    table.setOutlineThickness (1);
    table.setRowHeight (26);
    table.setMultipleSelectionEnabled (true);
    table.setModel (this);

    auto& header = table.getHeader();
    for (auto& c : columns)
    {
        // Every column can be hidden from the header menu and dragged; only those not marked fixed
        // also get the resizable flag.
        int flags = juce::TableHeaderComponent::visible | juce::TableHeaderComponent::draggable
                    | juce::TableHeaderComponent::appearsOnColumnMenu;
        if (! c.fixed)
            flags |= juce::TableHeaderComponent::resizable;
        header.addColumn (c.translated ? TRANS (c.title) : juce::String (c.title), c.id, c.width, c.minimum, c.maximum, flags);
    }
    addAndMakeVisible (table);
}

void AdrPanel::setUpLabels()
{
    const std::pair<juce::Label*, juce::String> labels[] = {
        { &ratingLabel, TRANS ("VALUTAZIONE") }, { &characterLabel, TRANS ("PERSONAGGIO") },
        { &sceneLabel, TRANS ("SCENA") }, { &reelLabel, TRANS ("RULLO") }, { &inLabel, TRANS ("IN (TC)") },
        { &outLabel, TRANS ("OUT (TC)") }, { &statusLabel, TRANS ("STATO") }, { &dialogueLabel, TRANS ("DIALOGO") },
        { &notesLabel, TRANS ("NOTE") }, { &recordTrackLabel, TRANS ("REGISTRA SU") }, { &takeLabel, TRANS ("TAKE") },
        { &characterFilterLabel, TRANS ("SOLO PERSONAGGIO") },
    };
    for (auto& [label, text] : labels)
    {
        label->setText (text, juce::dontSendNotification);
        label->setFont (juce::Font (10.5f, juce::Font::bold));
        label->setColour (juce::Label::textColourId, theme::colourTable.dim);
        addAndMakeVisible (label);
    }

    // Gets only its look here; applyFilters() writes its text whenever the rows are rebuilt.
    countLabel.setFont (juce::Font (11.5f));
    countLabel.setColour (juce::Label::textColourId, theme::colourTable.dim);
    addAndMakeVisible (countLabel);
}

void AdrPanel::setUpFilters()
{
    stateBox.addItem (TRANS ("Tutti gli stati"), 1);
    stateBox.addItem (TRANS ("Da registrare (ZEV Required)"), 2);
    stateBox.addItem (TRANS ("Registrato"), 3);
    stateBox.addItem (TRANS ("Approvato"), 4);
    stateBox.addItem (TRANS ("Da rifare"), 5);
    stateBox.setSelectedId (1, juce::dontSendNotification);
    stateBox.setTooltip (TRANS ("Mostra solo i cue in un certo stato: per esempio quelli ancora da registrare"));
    stateBox.onChange = [this] {
        // The ids are shifted by two so that the result compares directly with a cue's status: id
        // 1, all states, becomes -1, and ids 2 to 5 become 0 to 3. The items above must stay in
        // the order of the status values.
        stateFilter = stateBox.getSelectedId() - 2;
        refresh();
    };

    characterBox.setTooltip (TRANS ("Mostra solo i cue di un personaggio: elenco e pulsanti CUE precedente/successivo seguono il filtro"));
    characterBox.onChange = [this] { characterFilterChanged(); };

    addAndMakeVisible (characterBox);
    addAndMakeVisible (stateBox);
}

// Runs on a choice by the user. If the current cue doesn't belong to the chosen character, the
// first cue that does becomes current before refresh(); otherwise applyFilters() would see the
// mismatch and clear the filter just chosen.
void AdrPanel::characterFilterChanged()
{
    // Id 1 is the entry for all characters, and an empty filter stands for it. Names start at id
    // 2.
    characterFilter = characterBox.getSelectedId() >= 2 ? characterBox.getText() : juce::String();

    const auto* current = project.cues().findCue (project.selection().currentCue);
    if (current != nullptr && (characterFilter.isEmpty() || sameCharacter (*current, characterFilter)))
    {
        refresh();
        return;
    }

    // With no current cue and no filter, the first cue of the session is taken. With no match at
    // all, the current cue stays as it is.
    for (auto& cue : project.session().adrCues)
        if (characterFilter.isEmpty() || sameCharacter (cue, characterFilter))
        {
            makeCurrent (cue.id, true);
            break;
        }
    refresh();
}

// The change message is delivered later on the message thread, so refresh() hasn't run yet when
// this returns. Locating is optional, and an unset action is skipped.
void AdrPanel::makeCurrent (int cueId, bool locate)
{
    project.selector().setCurrentCue (cueId);
    project.sendChangeMessage();
    if (locate && actions.locateCue != nullptr)
        actions.locateCue (cueId);
}

//==============================================================================
void AdrPanel::changeListenerCallback (juce::ChangeBroadcaster*)
{
    refresh();
}

// Brings the whole panel in line with the project. Filters come first, since the table's row count
// and the row of the current cue both depend on the rows they leave.
void AdrPanel::refresh()
{
    // Selecting and deselecting below call selectedRowsChanged() at once. With the flag set it
    // returns early; without it, each refresh would make a cue current again, move the playhead
    // action along and send another change message.
    updating = true;
    applyFilters();
    table.updateContent();

    if (rows.empty())
    {
        table.deselectAllRows();
    }
    else if (const int row = rowOfCurrentCue(); row < 0)
    {
        // The state filter may hide the current cue. It stays current in the project, but no row
        // is shown as selected.
        table.deselectAllRows();
    }
    else if (! table.isRowSelected (row))
    {
        // Reached only if the row isn't selected yet, because selectRow() drops the other selected
        // rows. A multiple selection that includes the current cue thus survives a refresh.
        table.selectRow (row);
    }
    updating = false;

    rebuildRecordTrackBox();
    loadDetails();
    table.repaint();
    repaint();
}

// Rebuilds the character box, the visible rows and the count from the session's cues. The
// character filter is checked against the cues before it is used, so it can't outlive its
// character; the state filter is left alone.
void AdrPanel::applyFilters()
{
    const auto& cues = project.session().adrCues;

    // Names are gathered with case respected, so "Anna" and "ANNA" get an entry each, while
    // filtering ignores case and either entry lists the cues of both.
    juce::StringArray names;
    for (auto& cue : cues)
        if (const auto name = cue.character.trim(); name.isNotEmpty())
            names.addIfNotAlreadyThere (name);
    names.sort (false);

    // The character may have been renamed or its last cue deleted, and keeping the filter would
    // leave an empty table.
    if (characterFilter.isNotEmpty() && ! names.contains (characterFilter, true))
        characterFilter.clear();
    // A cue made current elsewhere, for instance from the timeline, wins over the character
    // filter, which would otherwise hide it.
    if (const auto* current = project.cues().findCue (project.selection().currentCue);
        current != nullptr && characterFilter.isNotEmpty() && ! sameCharacter (*current, characterFilter))
        characterFilter.clear();

    // Filled without notifications: a change reported here would call characterFilterChanged(),
    // which calls refresh() and so comes back to this method.
    characterBox.clear (juce::dontSendNotification);
    characterBox.addItem (TRANS ("Tutti i personaggi"), 1);
    int chosen = 1;
    for (int i = 0; i < names.size(); ++i)
    {
        characterBox.addItem (names[i], i + 2);
        // The first entry that matches wins, as several spellings can equal the filter when case
        // is ignored.
        if (chosen == 1 && characterFilter.isNotEmpty() && names[i].equalsIgnoreCase (characterFilter))
            chosen = i + 2;
    }
    characterBox.setSelectedId (chosen, juce::dontSendNotification);

    // Indexes are stored and not pointers, in the order of the session. A cue has to pass both
    // filters, and -1 lets every state through.
    rows.clear();
    for (size_t i = 0; i < cues.size(); ++i)
        if ((characterFilter.isEmpty() || sameCharacter (cues[i], characterFilter))
            && (stateFilter == -1 || stateFilter == cues[i].status))
            rows.push_back (i);

    // Italian writes one cue as it writes several; the one has a text of its own for English.
    const int all = (int) cues.size();
    // Shows visible against total cues: 12 rows out of 40 read "12 / 40 cue".
    countLabel.setText (juce::String ((int) rows.size()) + " / "
                            + plural (all, TRANS ("1 cue"), juce::String (all) + TRANS (" cue")),
                        juce::dontSendNotification);
}

// Gives null for a row outside the table, and also for an index beyond the cue list, which can
// happen when cues were deleted and refresh() hasn't run yet. The pointer leads into the session's
// own list, so callers use it at once and keep the id if they need the cue later.
const AdrCue* AdrPanel::cueAtRow (int row) const
{
    if (row < 0 || row >= (int) rows.size() || rows[(size_t) row] >= project.session().adrCues.size())
        return nullptr;
    return &project.session().adrCues[rows[(size_t) row]];
}

// Gives -1 when no cue is current or the filters hide it; refresh() relies on this to clear the
// selection.
int AdrPanel::rowOfCurrentCue() const
{
    for (int row = 0; row < (int) rows.size(); ++row)
        if (const auto* cue = cueAtRow (row); cue != nullptr && cue->id == project.selection().currentCue)
            return row;
    return -1;
}

//==============================================================================
int AdrPanel::getNumRows()
{
    // Counts the filtered rows, not the cues of the session.
    return (int) rows.size();
}

void AdrPanel::paintRowBackground (juce::Graphics& g, int row, int, int, bool selected)
{
    const auto& colours = theme::colourTable;
    if (selected)
        g.fillAll (colours.blue.withAlpha (0.35f));
    else
        g.fillAll (row % 2 == 1 ? colours.laneAlt : colours.lane);
}

// Supplies the text of the cells that are painted. Columns with a component of their own fall to
// the default and give an empty string.
juce::String AdrPanel::cellText (int row, int columnId) const
{
    const auto* cue = cueAtRow (row);
    if (cue == nullptr)
        return {};

    switch (columnId)
    {
        case numberColumn:  return juce::String (cue->number);
        case stateColumn:   return CueStatus::label (cue->status);
        case inColumn:      return project.formatTimecode ((double) cue->in / rate());
        case outColumn:     return project.formatTimecode ((double) cue->out / rate());
        // Positions are in samples: from 48000 to 168000 at a rate of 48000 is 2.5 seconds, shown
        // as "2.5 s".
        case lengthColumn:  return juce::String ((double) (cue->out - cue->in) / rate(), 1) + " s";
        case takeColumn:
        {
            // Reads as active take over number of takes, so "2/3" is the second of three. Without
            // takes a dash is shown.
            const int takes = project.cues().countTakes (cue->id);
            return takes > 0 ? juce::String (cue->activeTake) + "/" + juce::String (takes) : juce::String ("-");
        }
        default:            return {};
    }
}

void AdrPanel::paintCell (juce::Graphics& g, int row, int columnId, int width, int height, bool selected)
{
    const auto* cue = cueAtRow (row);
    if (cue == nullptr)
        return;

    const auto& colours = theme::colourTable;
    juce::Colour colour = colours.dim;
    juce::Font font (13.0f);

    switch (columnId)
    {
        case numberColumn:
        case lengthColumn:
            break;
        case stateColumn:
        {
            const juce::Colour byState[] = { colours.dim, colours.blue, colours.green, colours.accent };
            // The limits keep a status outside 0 to 3 from reading past the four colours.
            colour = byState[juce::jlimit (0, 3, cue->status)];
            break;
        }
        case inColumn:
        case outColumn:
            colour = colours.text;
            font = juce::Font (juce::Font::getDefaultMonospacedFontName(), 12.5f, juce::Font::bold);
            break;
        case takeColumn:
            if (project.cues().countTakes (cue->id) > 0)
                colour = colours.text;
            break;
        // The other columns hold components from refreshComponentForCell(), and painting text here
        // too would show it twice.
        default:
            return;
    }

    // The state keeps its own colour even on a selected row, because the colour carries the
    // meaning.
    if (selected && columnId != stateColumn)
        colour = selectedTextColour();
    g.setColour (colour);
    g.setFont (font);
    // Eight pixels are left free on the left and four on the right, the same border as the text
    // cells have, so that painted and editable columns line up.
    g.drawText (cellText (row, columnId), 8, 0, width - 12, height, juce::Justification::centredLeft, true);
}

// The table hands over the component it last had for this cell, and with it the duty to return or
// delete it. Each path therefore either gives it back, or deletes it and returns a new one or
// null. The table owns what is returned.
juce::Component* AdrPanel::refreshComponentForCell (int row, int columnId, bool selected, juce::Component* existing)
{
    const auto* cue = cueAtRow (row);
    if (cue == nullptr)
    {
        delete existing;
        return nullptr;
    }

    if (columnId == approvedColumn)
    {
        // A component of another type gives null here and is replaced; one of the right type is
        // reused and set up afresh.
        auto* toggle = dynamic_cast<juce::ToggleButton*> (existing);
        if (toggle == nullptr)
        {
            delete existing;
            toggle = new juce::ToggleButton();
        }
        // The click handler keeps the id and not the row, so it still means the same cue if the
        // rows shift. It is assigned on each refresh, since a reused toggle would otherwise act on
        // its former cue.
        const int cueId = cue->id;
        toggle->setToggleState (cue->status == CueStatus::Approved, juce::dontSendNotification);
        // A cue without takes has nothing to approve, so its toggle is disabled.
        toggle->setEnabled (project.cues().countTakes (cueId) > 0);
        toggle->setTooltip (TRANS ("Approva il cue (il suo take attivo). Serve almeno un take"));
        toggle->onClick = [this, toggle, cueId] { project.cues().setCuesDone ({ cueId }, toggle->getToggleState()); };
        return toggle;
    }

    if (columnId == characterColumn || columnId == sceneColumn || columnId == dialogueColumn)
    {
        auto* cell = dynamic_cast<CueTextCell*> (existing);
        if (cell == nullptr)
        {
            delete existing;
            // The handler needs no update when the cell is reused: it passes on the row and column
            // that setCell() stored last.
            cell = new CueTextCell (table, [this] (int r, int c, const juce::String& t) { commitCell (r, c, t); });
        }
        cell->setTooltip (TRANS ("Doppio clic per modificare. Invio conferma, Esc annulla"));

        const auto& colours = theme::colourTable;
        if (columnId == characterColumn)
            cell->setCell (row, columnId, cue->character, colours.text, selected);
        else if (columnId == sceneColumn)
            cell->setCell (row, columnId, cue->scene, colours.text, selected);
        else
        {
            // Lifted from dim towards the text: brighter on a dark theme, darker on a light one.
            const auto dialogue = theme::isLightTheme() ? colours.dim.darker (0.3f) : colours.dim.brighter (0.3f);
            // Each line break becomes two spaces, so dialogue of several lines fits on the single
            // line of a row.
            cell->setCell (row, columnId, cue->dialogue.replace ("\r\n", "  "), dialogue, selected);
        }
        return cell;
    }

    delete existing;
    return nullptr;
}

// Turns the row back into a cue at the moment of the edit. If that row no longer has a cue, the
// text is dropped.
void AdrPanel::commitCell (int row, int columnId, const juce::String& text)
{
    const auto* cue = cueAtRow (row);
    if (cue == nullptr)
        return;

    // The change goes through editCue() by id, as a function that sets one field. It holds copies
    // of column and text, so it doesn't depend on the cell that sent them.
    project.cues().editCue (cue->id, [columnId, text] (AdrCue& c) {
        if (columnId == characterColumn)
            c.character = text;
        else if (columnId == sceneColumn)
            c.scene = text;
        else if (columnId == dialogueColumn)
            c.dialogue = text;
    });
}

// Reached from painted cells, where a double click starts recording. Over a text cell the label
// takes the double click and opens its editor instead.
void AdrPanel::cellDoubleClicked (int row, int, const juce::MouseEvent&)
{
    const auto* cue = cueAtRow (row);
    if (cue == nullptr)
        return;

    // The id is copied first, so the calls below don't rely on a pointer into a cue list they
    // might change.
    const int cueId = cue->id;
    project.selector().setCurrentCue (cueId);
    // An unset isRecording counts as not recording. While a recording runs, the double click only
    // makes the cue current.
    if (actions.recordCue != nullptr && (actions.isRecording == nullptr || ! actions.isRecording()))
        actions.recordCue (cueId);
}

// Answers selections by the user, with mouse or keyboard. When the last row is deselected the
// table passes -1, cueAtRow() gives null and the current cue stays.
void AdrPanel::selectedRowsChanged (int lastRowSelected)
{
    if (updating)
        return;
    if (const auto* cue = cueAtRow (lastRowSelected))
        makeCurrent (cue->id, true);
}

// The row passed in is ignored, because the key acts on the whole selection.
void AdrPanel::deleteKeyPressed (int)
{
    deleteSelectedCues();
}

//==============================================================================
void AdrPanel::paint (juce::Graphics& g)
{
    const auto& colours = theme::colourTable;
    g.fillAll (colours.bg);
    g.setColour (colours.panel);
    // The area comes from resized(), so the background always follows the same height as the
    // controls laid out on it.
    g.fillRect (detailsArea);
    g.setColour (colours.border);
    g.fillRect (detailsArea.getX(), detailsArea.getY(), getWidth(), 1);
}

void AdrPanel::lookAndFeelChanged()
{
    // The cell editors hold the colours they were given; refilling the rows gives the new ones.
    table.updateContent();
    // Painted cells and row backgrounds look up the theme's colours each time they are drawn, so
    // for them a repaint is enough.
    table.repaint();
}

// Cuts the toolbar and filter row from the top, reserves the details at the bottom and leaves the
// rest to the table. In a panel 700 pixels high the details start at 422 and the table runs from
// 86 to 414.
void AdrPanel::resized()
{
    auto inner = getLocalBounds().reduced (10);

    auto toolbar = inner.removeFromTop (34);
    const std::pair<juce::Component*, int> tools[] = {
        { &importButton, 100 }, { &newCueButton, 72 }, { &deleteButton, 80 }, { &mergeButton, 80 },
        { &settingsButton, 118 }, { &csvButton, 110 }, { &proToolsButton, 150 }, { &bwfButton, 160 },
    };
    // The eight buttons and their gaps take 912 pixels, 932 with the margins. In a narrower panel
    // the strip runs out, and the last buttons shrink first, down to no width.
    for (size_t i = 0; i < std::size (tools); ++i)
    {
        if (i > 0)
            toolbar.removeFromLeft (6);
        tools[i].first->setBounds (toolbar.removeFromLeft (tools[i].second));
    }

    inner.removeFromTop (8);
    auto filters = inner.removeFromTop (26);
    // Cut from the right before the rest, so this button keeps its width when the filters run
    // short of room.
    approveAllButton.setBounds (filters.removeFromRight (130));
    characterFilterLabel.setBounds (filters.removeFromLeft (120));
    characterBox.setBounds (filters.removeFromLeft (220));
    filters.removeFromLeft (8);
    stateBox.setBounds (filters.removeFromLeft (210));
    filters.removeFromLeft (10);
    countLabel.setBounds (filters.removeFromLeft (120));

    // The height of 278 belongs together with the offsets in layoutDetails(), whose first strip
    // starts 10 pixels below this edge, at H - 268. paint() uses the same rectangle.
    detailsArea = { 0, getHeight() - 278, getWidth(), 278 };
    inner.removeFromTop (8);
    // In a very low panel the bottom would lie above the top; the larger value gives a table of
    // height 0 instead.
    table.setBounds (inner.withBottom (juce::jmax (inner.getY(), detailsArea.getY() - 8)));

    layoutDetails();
}

// Places each row of the details by its distance from the panel's bottom edge, so the block keeps
// its shape at any height while the table above takes up the difference.
void AdrPanel::layoutDetails()
{
    const int H = getHeight();
    const int left = 10, right = juce::jmax (left, getWidth() - 10);

    // A strip of the inner width at a given height, from which controls are cut.
    auto strip = [left, right] (int y, int h) { return juce::Rectangle<int> (left, y, right - left, h); };

    auto fields = strip (H - 268, 44);
    const std::tuple<juce::Label*, juce::Component*, int> fieldColumns[] = {
        { &characterLabel, &characterEditor, 180 }, { &sceneLabel, &sceneEditor, 70 }, { &reelLabel, &reelEditor, 70 },
        { &inLabel, &inEditor, 120 }, { &outLabel, &outEditor, 120 }, { &statusLabel, &statusBox, 140 },
    };
    for (size_t i = 0; i < std::size (fieldColumns); ++i)
    {
        if (i > 0)
            fields.removeFromLeft (8);
        // Each column is 14 pixels of label over 30 of control, which together fill the strip of
        // 44.
        auto column = fields.removeFromLeft (std::get<2> (fieldColumns[i]));
        std::get<0> (fieldColumns[i])->setBounds (column.removeFromTop (14));
        std::get<1> (fieldColumns[i])->setBounds (column.removeFromTop (30));
    }

    // Two thirds of the inner width less half of the 8-pixel gap. At a panel width of 920 the
    // inner width is 900, the dialogue gets 596 and the notes keep 296.
    const int dialogueWidth = juce::jmax (0, (2 * (getWidth() - 20)) / 3 - 4);
    auto labels = strip (H - 216, 14);
    auto editors = strip (H - 202, 60);
    dialogueLabel.setBounds (labels.removeFromLeft (dialogueWidth));
    dialogueEditor.setBounds (editors.removeFromLeft (dialogueWidth));
    labels.removeFromLeft (8);
    editors.removeFromLeft (8);
    notesLabel.setBounds (labels);
    notesEditor.setBounds (editors);

    auto takeRow = strip (H - 134, 30);
    const std::pair<juce::Component*, int> takeTools[] = {
        { &deleteTakeButton, 110 }, { &activateButton, 80 }, { &listenButton, 90 }, { &originalButton, 100 },
    };
    for (size_t i = 0; i < std::size (takeTools); ++i)
    {
        if (i > 0)
            takeRow.removeFromRight (6);
        // Cut from the right, so the first entry of the list ends up outermost. What remains on
        // the left goes to the take buttons.
        takeTools[i].first->setBounds (takeRow.removeFromRight (takeTools[i].second));
    }
    takeLabel.setBounds (strip (H - 126, 22).removeFromLeft (44));
    // Starts where the label ends, at 10 + 44. The smaller value keeps the left edge from passing
    // the right one when the tools have used up the row.
    auto buttons = takeRow.withLeft (juce::jmin (takeRow.getRight(), 54));
    for (auto& b : takeButtons)
    {
        // Width grows with the text but has a floor of 46: one or two characters stay at 46, three
        // need 47.
        b->setBounds (buttons.removeFromLeft (juce::jmax (46, 11 * b->getButtonText().length() + 14)));
        buttons.removeFromLeft (4);
    }

    auto ratingRow = strip (H - 98, 30);
    const std::pair<juce::Component*, int> ratingTools[] = {
        { &deleteDiscardedButton, 150 }, { &discardButton, 100 }, { &keepButton, 130 },
    };
    for (size_t i = 0; i < std::size (ratingTools); ++i)
    {
        if (i > 0)
            ratingRow.removeFromRight (6);
        ratingTools[i].first->setBounds (ratingRow.removeFromRight (ratingTools[i].second));
    }
    auto rating = ratingRow.withTrimmedRight (0);
    // Only the horizontal cut comes from the row. Height and position are set by hand for label
    // and stars, as both are lower than the 30-pixel buttons beside them.
    ratingLabel.setBounds (rating.removeFromLeft (92).withY (H - 90).withHeight (22));
    stars.setBounds (rating.removeFromLeft (120).withY (H - 95).withHeight (24));
    rating.removeFromLeft (10);
    approvedToggle.setBounds (rating.removeFromLeft (110));

    // Also filled from the right, so on screen the order reads track label, track box, previous,
    // next, record. The whole group takes 598 pixels.
    auto recording = strip (H - 62, 34);
    recordButton.setBounds (recording.removeFromRight (150));
    recording.removeFromRight (8);
    nextButton.setBounds (recording.removeFromRight (70));
    recording.removeFromRight (6);
    previousButton.setBounds (recording.removeFromRight (70));
    recording.removeFromRight (14);
    recordTrackBox.setBounds (recording.removeFromRight (190));
    recordTrackLabel.setBounds (recording.removeFromRight (90));
}

} // namespace vesk
