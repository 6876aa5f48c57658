#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>

namespace vesk
{

class Project;

/** Edits the session's own settings that are not undone: time-code format and start, the
    ruler's time code, the ZEV pre- and post-roll, beeps, streamer, the cue fields shown
    over the picture, the dialogue size and the take name pattern. It changes nothing
    itself: "OK" hands the values to onDone (on a posted message, once the dialog has
    closed). Message thread. */
class SessionSettingsDialog : public juce::Component
{
public:
    /** The dialog's values, one per project setting. */
    struct Values
    {
        int timecodeFormat = 2;         // index into timecodeFormats
        double sessionStart = 0.0;      // seconds
        bool rulerShowsTimecode = true;
        double preRoll = 3.0;           // seconds, 0..30
        double postRoll = 1.0;          // seconds, 0..30
        int beepCount = 3;              // 0..4
        bool adrStreamer = true;
        int overlayFields = 31;         // bits: number, character, scene, time code, line
        int dialogueFontPx = 30;        // 14..96
        juce::String takeNamePattern;
    };

    SessionSettingsDialog (const Project& project, std::function<void (const Values&)> onDone);

    /** Gathers the values; accepting checks the start time code first (an invalid one
        warns and keeps the dialog open), then ends the enclosing dialog window with 1 or 0
        and, when accepting, posts onDone. */
    void close (bool accept);

    void resized() override;

    std::function<void (const Values&)> onDone;

    /** The controls, for the dialog window and for tests. */
    juce::ComboBox formatBox, beepsBox;
    juce::TextEditor startField, preRollField, postRollField, patternField;
    juce::Slider dialogueSlider { juce::Slider::LinearHorizontal, juce::Slider::TextBoxRight };
    juce::ToggleButton rulerToggle, streamerToggle;
    std::array<juce::ToggleButton, 5> overlayToggles;
    juce::TextButton okButton, cancelButton;

private:
    const Project& project;
    std::array<juce::Label, 8> captions;
    juce::Label helpText;

    JUCE_DECLARE_NON_COPYABLE (SessionSettingsDialog)
};

} // namespace vesk
