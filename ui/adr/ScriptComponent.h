#pragma once

#include "adr/ScriptPosition.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace vesk
{

class AudioEngine;
class Project;

/** The script reader for the actor in the booth: the cue playing or coming next in large
    type (character, scene, reel, a countdown, its progress) and the next two cues below.
    It follows the engine's play position by itself at 25 Hz and changes nothing in the
    session; its text size is kept in "script.size". Message thread. */
class ScriptComponent : public juce::Component,
                        private juce::Timer
{
public:
    ScriptComponent (Project& project, AudioEngine& engine);
    ~ScriptComponent() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel) override;
    void timerCallback() override;

    /** Holds size to 20..200, stores it in "script.size" (saved at once) and repaints. */
    void setTextSize (int size);
    int getTextSize() const noexcept { return textSize; }

    /** A line of text and its colour; an empty text draws nothing. */
    struct Line
    {
        juce::String text;
        juce::Colour colour;
    };

    /** The countdown line under the character: "PRONTO... 2.5 s", "tra 5.0 s", "ORA" or
        nothing after the last cue. */
    static Line statusLine (const ScriptPosition& position);

    /** The progress bar's fill: its width across innerWidth and its colour (width 0 when
        nothing is filled). */
    static std::pair<int, juce::Colour> progressFill (const ScriptPosition& position, int innerWidth);

    /** The colour of a character's name: one of the track colours, chosen by the 64-bit
        FNV-1a hash of the name's UTF-8 bytes. */
    static juce::Colour characterColour (const juce::String& name);

    Project& project;
    AudioEngine& engine;
    juce::TextButton smallerButton { "A-" }, largerButton { "A+" };
    int textSize = 56;

    // What the last repaint showed: it repaints only when one of them changes.
    juce::int64 shownPosition = -1;
    int shownCueIndex = -2;
    bool shownReady = false;
    int shownFormat = -1;
    double shownStart = 0.0;

    static constexpr double readyWindow = 3.0;

private:
    juce::int64 playPosition() const;
    void paintCue (juce::Graphics& g, juce::Rectangle<int> area, const std::vector<AdrCue>& cues,
                   const ScriptPosition& position);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ScriptComponent)
};

} // namespace vesk
