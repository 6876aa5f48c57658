#pragma once

#include "ui/look/IconButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace vesk
{

class AudioEngine;
class Project;

/** The bar of the transport controls: return to start, play, pause, stop and record, the
    time-code field and the marker-number field that locate on Return (a refused entry
    sounds the alert), the marker steps and the "⋯" button of the bar's position. It lays
    out and paints its controls and captions; the main window gives the buttons their
    actions. Message thread. */
class TransportStrip : public juce::Component
{
public:
    TransportStrip (Project& project, AudioEngine& engine);
    ~TransportStrip() override;

    static constexpr int contentWidth = 684;
    static constexpr int stripHeight = 32;

    /** The "⋯" button and a right click on the bar. */
    std::function<void()> onMenu;
    /** Typing in a field ended (Return or Escape): the keyboard focus goes back. */
    std::function<void()> onFocusBack;
    /** A field moved the play head. */
    std::function<void()> onLocated;

    /** Floating in its own window the bar draws no border lines. */
    void setFloating (bool floating);

    /** Refreshes the time-code and marker fields (unless being typed in) from the play
        position; repaints the bar when asked. */
    void updateFields (bool repaintStrip);
    /** The positions of all markers and cycles of the session, ascending; sorted again
        only when a position changed since the last call. */
    const std::vector<juce::int64>& markerPositions() const;
    /** How often markerPositions sorted the markers. */
    int markerSorts() const noexcept { return positionSorts; }
    /** "di " and the number of markers, or "nessuno". */
    juce::String markerCountCaption() const;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent& event) override;

    theme::IconButton homeButton, playButton, pauseButton, stopButton, recordButton;
    juce::TextEditor timecodeEntry, markerEntry;
    juce::TextButton prevMarkerButton, nextMarkerButton, stripMenuButton;

private:
    void timecodeEntered();
    void markerNumberEntered();
    void located();
    void entryFailed (juce::TextEditor& entry);
    void focusBack();

    Project& project;
    AudioEngine& engine;
    bool floating = false;
    juce::Rectangle<int> timecodeCaptionRect, markerCaptionRect, markerCountRect;

    // The play position is placed among the markers on every tick: the positions in the
    // list's order as last sorted, and sorted.
    mutable std::vector<juce::int64> seenPositions, sortedPositions;
    mutable int positionSorts = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TransportStrip)
};

/** The splitter between the timeline and the mixer: reports where a vertical drag went
    and draws a grip that lights up while the mouse is over it. Message thread. */
class PanelResizer : public juce::Component
{
public:
    PanelResizer();

    std::function<void()> onDragStart;
    std::function<void (int)> onDrag;   // vertical distance from the drag start, downwards positive
    bool hover = false;

    void paint (juce::Graphics& g) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent& event) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PanelResizer)
};

} // namespace vesk
