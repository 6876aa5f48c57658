/*
 * Shows the transport buttons, the timecode and marker entries and the marker count in one row,
 * and moves the play head to what is typed. updateFields() brings position and markers into the
 * two entries, but leaves an entry alone while it has the keyboard. Return parses the text,
 * locates the transport and calls located(), which gives up the focus before refreshing; a bad
 * entry keeps the focus and is selected. PanelResizer, at the end, is a separate drag handle that
 * reports its movement through callbacks.
 */
#include "ui/main/TransportStrip.h"

#include "dsp/Timecode.h"
#include "engine/AudioEngine.h"
#include "model/Project.h"
#include "ui/look/Painting.h"
#include "ui/look/Theme.h"
#include "ui/main/TransportController.h"

#include <algorithm>

namespace vesk
{

TransportStrip::TransportStrip (Project& p, AudioEngine& e)
    : homeButton (theme::IconButton::returnToStart, theme::colourTable.blue),
      playButton (theme::IconButton::play, theme::colourTable.green),
      pauseButton (theme::IconButton::pause, theme::colourTable.yellow),
      stopButton (theme::IconButton::stop, theme::colourTable.blue),
      recordButton (theme::IconButton::record, theme::colourTable.accent),
      prevMarkerButton (juce::String::fromUTF8 ("\xe2\x97\x80")),
      nextMarkerButton (juce::String::fromUTF8 ("\xe2\x96\xb6")),
      stripMenuButton (juce::String::fromUTF8 ("\xe2\x8b\xaf")),
      project (p),
      engine (e)
{
    const auto mono = juce::Font::getDefaultMonospacedFontName();
    for (auto* entry : { &timecodeEntry, &markerEntry })
    {
        entry->setJustification (juce::Justification::centred);
        entry->setColour (juce::TextEditor::backgroundColourId, juce::Colour (0xff101418));
        entry->setColour (juce::TextEditor::textColourId, theme::colourTable.playhead);
        entry->setColour (juce::TextEditor::outlineColourId, theme::colourTable.border);
        entry->setColour (juce::TextEditor::focusedOutlineColourId, theme::colourTable.accent);
        entry->setSelectAllWhenFocused (true);
        // The focus goes first, because updateFields() skips an entry that still has it and the
        // abandoned text would stay.
        entry->onEscapeKey = [this] {
            focusBack();
            updateFields (true);
        };
        // Leaving an entry without Return discards what was typed and shows the real position
        // again.
        entry->onFocusLost = [this] { updateFields (true); };
    }

    timecodeEntry.setFont (juce::Font (mono, 15.0f, juce::Font::bold));
    // The separators are allowed besides the digits, so both a full timecode and bare digits can
    // be typed.
    timecodeEntry.setInputRestrictions (16, "0123456789:;.,");
    timecodeEntry.onReturnKey = [this] { timecodeEntered(); };
    timecodeEntry.setTooltip (TRANS ("Scrivi il timecode (hh:mm:ss:ff, oppure solo le cifre) e premi Invio; Esc annulla"));

    markerEntry.setFont (juce::Font (mono, 14.0f, juce::Font::bold));
    // Digits alone, so no sign can be typed; 0 and numbers past the last marker are refused in
    // markerNumberEntered().
    markerEntry.setInputRestrictions (4, "0123456789");
    markerEntry.onReturnKey = [this] { markerNumberEntered(); };
    markerEntry.setTooltip (TRANS ("Scrivi il numero del marker (1 = il primo sulla timeline) e premi Invio"));

    recordButton.setColour (juce::TextButton::buttonColourId, juce::Colour (0xff5a2420));
    recordButton.setColour (juce::TextButton::buttonOnColourId, theme::colourTable.accent);
    recordButton.setColour (juce::TextButton::textColourOffId, juce::Colour (0xffff8a7d));
    playButton.setColour (juce::TextButton::buttonOnColourId, theme::colourTable.green.darker (0.3f));

    homeButton.setTooltip (TRANS ("Vai all'inizio (Home)"));
    playButton.setTooltip (TRANS ("Play / Stop (barra spaziatrice)"));
    pauseButton.setTooltip (TRANS ("Pausa: ferma la riproduzione lasciando la testina dov'e'. Un altro clic (o Maiusc + spazio) riprende da li'"));
    stopButton.setTooltip (TRANS ("Stop"));
    recordButton.setTooltip (TRANS ("Registra sulle tracce armate (R). Se nessuna e' armata usa la traccia selezionata"));

    // The callback is tested at the click, so it may be set after construction or left empty.
    stripMenuButton.onClick = [this] {
        if (onMenu != nullptr)
            onMenu();
    };
    stripMenuButton.setTooltip (TRANS ("Posizione della barra: sotto o sopra il mixer, in alto, oppure staccata"));
    prevMarkerButton.setTooltip (TRANS ("Marker precedente"));
    nextMarkerButton.setTooltip (TRANS ("Marker successivo"));
    for (auto* b : { &prevMarkerButton, &nextMarkerButton, &stripMenuButton })
        b->getProperties().set ("square", true);

    // A click on a button leaves the keyboard focus where it was, so the space bar does not press
    // the last button clicked and a half-typed entry is not dropped. The list type is spelled out
    // because the pointers are of different classes.
    for (juce::Button* b : std::initializer_list<juce::Button*> { &homeButton, &playButton, &pauseButton, &stopButton,
                                                                  &recordButton, &prevMarkerButton, &nextMarkerButton,
                                                                  &stripMenuButton })
    {
        b->setWantsKeyboardFocus (false);
        b->setMouseClickGrabsKeyboardFocus (false);
    }

    for (juce::Component* c : std::initializer_list<juce::Component*> { &homeButton, &playButton, &pauseButton, &stopButton,
                                                                        &recordButton, &timecodeEntry, &prevMarkerButton,
                                                                        &markerEntry, &nextMarkerButton, &stripMenuButton })
        addAndMakeVisible (c);
}

TransportStrip::~TransportStrip() = default;

void TransportStrip::setFloating (bool isFloating)
{
    floating = isFloating;
    repaint();
}

void TransportStrip::paint (juce::Graphics& g)
{
    const auto& c = theme::colourTable;
    g.fillAll (c.panelHi);
    // The lines divide the strip from its neighbours above and below; a floating strip goes
    // without them.
    if (! floating)
    {
        g.setColour (c.border);
        g.drawHorizontalLine (0, 0.0f, (float) getWidth());
        g.drawHorizontalLine (getHeight() - 1, 0.0f, (float) getWidth());
    }

    // The caption rectangles are set in resized(), which keeps them in line with the entries.
    drawSmallBoldText (g, TRANS ("TIMECODE"), timecodeCaptionRect, juce::Justification::centredLeft, c.dim);
    drawSmallBoldText (g, TRANS ("MARKER"), markerCaptionRect, juce::Justification::centredLeft, c.dim);
    drawSmallBoldText (g, markerCountCaption(), markerCountRect, juce::Justification::centredLeft, c.dim);
}

void TransportStrip::resized()
{
    const auto bounds = getLocalBounds();
    const int rowY = bounds.getY() + 4;
    const int rowH = juce::jmax (bounds.getHeight() - 8, 0);

    // The menu button is placed on its own at the right end, 8 px in and at most 26 wide; the rest
    // of the row is laid out as one block.
    auto menuArea = bounds.withTrimmedRight (juce::jmin (8, bounds.getWidth()));
    const int menuWidth = juce::jmin (26, menuArea.getWidth());
    stripMenuButton.setBounds (menuArea.getRight() - menuWidth, rowY, menuWidth, rowH);

    const int freeWidth = juce::jmax (bounds.getWidth() - 16, 0) - menuWidth;
    const int lowest = bounds.getX() + 8;
    // The block is 634 px wide, from offset 0 to 584 + 50. highest leaves 8 px between it and the
    // menu button: at width 700 it is 24, so the block ends at 658 and the button starts at 666.
    const int highest = juce::jmax (lowest, bounds.getX() + freeWidth - juce::jmin (freeWidth, 8) - 626);
    // Half of 634 is 317, so the block is centred on the whole strip. At width 1200 it starts at
    // 283; at 700 the wanted 33 is pulled back to 24.
    const int wanted = bounds.getWidth() / 2 - 317;
    const int x0 = wanted < lowest ? lowest : juce::jlimit (lowest, highest, wanted);

    // Offsets count from x0 and the widths are fixed, so a changed width means moving the offsets
    // after it, the 634 px total and the numbers derived from it above.
    auto place = [&] (int offset, int width) { return juce::Rectangle<int> (x0 + offset, rowY, width, rowH); };
    homeButton.setBounds (place (0, 32));
    playButton.setBounds (place (36, 38));
    pauseButton.setBounds (place (78, 32));
    stopButton.setBounds (place (114, 32));
    recordButton.setBounds (place (150, 38));
    timecodeCaptionRect = place (204, 66);
    timecodeEntry.setBounds (place (270, 130));
    markerCaptionRect = place (416, 56);
    prevMarkerButton.setBounds (place (472, 26));
    markerEntry.setBounds (place (502, 44));
    nextMarkerButton.setBounds (place (550, 26));
    markerCountRect = place (584, 50);
}

void TransportStrip::mouseDown (const juce::MouseEvent& event)
{
    // Reached for clicks on the strip's own surface; the buttons and entries receive their own.
    if (event.mods.isRightButtonDown() && onMenu != nullptr)
        onMenu();
}

//==============================================================================
juce::String TransportStrip::markerCountCaption() const
{
    // Stands to the right of the marker entry and completes it, as in "3 di 7".
    const auto count = project.session().markers.size();
    return count > 0 ? TRANS ("di ") + juce::String ((int) count) : TRANS ("nessuno");
}

const std::vector<juce::int64>& TransportStrip::markerPositions() const
{
    // Compared with the list last sorted rather than by a revision: markers may be set
    // without an edit (a drag under way moves them in place).
    const auto& markers = project.session().markers;
    // Comparing both ranges with their ends also catches an added or removed marker. The check is
    // linear, and the sort runs only after a change.
    const bool same = std::equal (markers.begin(), markers.end(), seenPositions.begin(), seenPositions.end(),
                                  [] (const Marker& m, juce::int64 pos) { return m.pos == pos; });
    if (! same)
    {
        seenPositions.clear();
        for (const auto& marker : markers)
            seenPositions.push_back (marker.pos);
        // seenPositions keeps the session's order for the next comparison while the copy is
        // sorted: markers at 500 and 100 are seen as 500, 100 and returned as 100, 500. The
        // returned reference is to this cache, so a later call may change its contents.
        sortedPositions = seenPositions;
        std::sort (sortedPositions.begin(), sortedPositions.end());
        ++positionSorts;
    }
    return sortedPositions;
}

void TransportStrip::updateFields (bool repaintStrip)
{
    const auto position = currentPosition (engine);

    // Samples become seconds, and the session's start timecode is added: position 480000 at 48 kHz
    // with a start of 3600 s shows one hour and ten seconds.
    if (! timecodeEntry.hasKeyboardFocus (true))
        timecodeEntry.setText (secondsToTimecode ((double) position / project.getSampleRate() + project.settings().tcStart, project.timecodeFormat()),
                               juce::dontSendNotification);

    if (! markerEntry.hasKeyboardFocus (true))
    {
        const auto& positions = markerPositions();
        // Counts the markers at or before the position, which is the number of the last one
        // reached. With markers at 100 and 500, position 499 gives 1 and 500 gives 2; before the
        // first marker the entry is blank.
        const auto n = std::upper_bound (positions.begin(), positions.end(), position) - positions.begin();
        markerEntry.setText (n >= 1 ? juce::String ((int) n) : juce::String(), juce::dontSendNotification);
    }

    // The entries repaint themselves; the marker count is drawn in paint() and needs this when it
    // may have changed.
    if (repaintStrip)
        repaint();
}

void TransportStrip::focusBack()
{
    if (onFocusBack != nullptr)
        onFocusBack();
}

// The focus stays and the text is selected, so the next key typed replaces the bad entry.
void TransportStrip::entryFailed (juce::TextEditor& entry)
{
    getLookAndFeel().playAlertSound();
    entry.selectAll();
}

// The order matters: while the entry has the focus, updateFields() would leave the typed text in
// it. onLocated runs last, when the strip already shows the new position.
void TransportStrip::located()
{
    focusBack();
    updateFields (true);
    if (onLocated != nullptr)
        onLocated();
}

void TransportStrip::timecodeEntered()
{
    auto text = timecodeEntry.getText().trim();
    // Bare digits fill up from the frames: "1015" becomes 00:00:10:15 and "10000" becomes
    // 00:01:00:00. An empty entry is padded to zeros as well. Text with separators goes to the
    // parser as typed.
    if (text.containsOnly ("0123456789") && text.length() <= 8)
    {
        text = text.paddedLeft ('0', 8);
        text = text.substring (0, 2) + ":" + text.substring (2, 4) + ":" + text.substring (4, 6) + ":" + text.substring (6);
    }

    const auto& format = project.timecodeFormat();
    juce::int64 frames = 0;
    if (! parseTimecode (text, format, frames))
    {
        entryFailed (timecodeEntry);
        return;
    }

    // Undoes the offset added in updateFields(). At 25 fps, 90250 frames are 3610 s; with a start
    // of 3600 s that leaves 10 s, or sample 480000 at 48 kHz. A timecode before the session's
    // start goes to 0, and rounding to the nearest sample keeps a tiny floating-point error from
    // landing one sample early.
    const double seconds = juce::jmax (0.0, (double) frames / format.fps - project.settings().tcStart);
    engine.transport.locate ((juce::int64) std::llround (seconds * project.getSampleRate()));
    located();
}

void TransportStrip::markerNumberEntered()
{
    // An empty entry reads as 0 and is refused with the numbers out of range. The number counts in
    // timeline order, as updateFields() shows it, not in the order the session stores the markers.
    const int n = markerEntry.getText().getIntValue();
    const auto& positions = markerPositions();
    if (n < 1 || n > (int) positions.size())
    {
        entryFailed (markerEntry);
        return;
    }

    engine.transport.locate (positions[(size_t) n - 1]);
    located();
}

//==============================================================================
PanelResizer::PanelResizer()
{
    setMouseCursor (juce::MouseCursor::UpDownResizeCursor);
}

void PanelResizer::paint (juce::Graphics& g)
{
    g.fillAll (theme::colourTable.bg);
    const auto grip = juce::Rectangle<float> (48.0f, 3.0f).withCentre (getLocalBounds().toFloat().getCentre());
    // The grip's colour is the sole sign of the hover state, so mouseEnter() and mouseExit() must
    // each repaint.
    g.setColour (hover ? theme::colourTable.blue : theme::colourTable.border);
    g.fillRoundedRectangle (grip, 1.5f);
}

void PanelResizer::mouseEnter (const juce::MouseEvent&)
{
    hover = true;
    repaint();
}

void PanelResizer::mouseExit (const juce::MouseEvent&)
{
    hover = false;
    repaint();
}

void PanelResizer::mouseDown (const juce::MouseEvent&)
{
    // Gives the owner the moment to note the panel's size, which the distances sent by mouseDrag()
    // are measured against.
    if (onDragStart != nullptr)
        onDragStart();
}

void PanelResizer::mouseDrag (const juce::MouseEvent& event)
{
    // The distance is counted from the press, not from the last event, and is positive downwards.
    // The receiver must apply it to the size noted at the start; adding it up event by event would
    // move the panel too far.
    if (onDrag != nullptr)
        onDrag (event.getDistanceFromDragStartY());
}

} // namespace vesk
