#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

namespace Loudness
{
class Meter;
}

namespace vesk
{

class Project;
struct LoudnessTarget;

/** The "LOUDNESS" tab of the mixer: the master's momentary, short-term and integrated
    loudness, loudness range and true peak as the engine's meter measures them, judged
    against the session's delivery target (`loudnessStandard`, an index into
    loudnessTargets(); below 1 no target). "AZZERA" restarts the measurement and "SOLO
    PARLATO" switches the integrated loudness to speech-only (and restarts it); the panel
    only sets the meter's flags, the audio thread resets it.

    A 15 Hz timer takes the five readings and repaints when one changed. Its top 30 px are
    left to the mixer's tab buttons. Message thread only. */
class LoudnessPanel : public juce::Component,
                      private juce::Timer
{
public:
    LoudnessPanel (Project& project, Loudness::Meter& meter);
    ~LoudnessPanel() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void timerCallback() override;

    /** The selected target row (its index clamped into the table), or null without a target. */
    const LoudnessTarget* target() const;
    /** The colour of the integrated reading: judged against the target when there is one. */
    juce::Colour integratedColour() const;
    /** The colour of the true-peak reading. */
    juce::Colour truePeakColour() const;
    /** "nessun obiettivo", or "obiettivo -23 LUFS" and, with a reading, "   +0.4 LU". */
    juce::String targetLine() const;

    /** A reading at or below this is no reading yet. */
    static constexpr float noReading = -99.0f;

    /** Where the panel puts its parts at a size. The buttons take the bottom row; above
        them, from the top, the target selector, the integrated box, the momentary bar with
        its scale under it, the three reading rows and the target's description. On a short
        panel the integrated box gives up height (down to 64 px) so that the momentary bar
        keeps its own; what does not fit whole above the buttons is left out (empty), so
        that no two parts overlap at any size. */
    struct Layout
    {
        juce::Rectangle<int> targetBox, integratedBox, momentaryArea, momentaryScale;
        std::array<juce::Rectangle<int>, 3> rows;
        juce::Rectangle<int> description, resetButton, speechButton;
    };
    static Layout layoutFor (int width, int height);

    Project& project;
    Loudness::Meter& meter;
    juce::ComboBox targetBox;
    juce::TextButton resetButton, speechButton;
    float shownMomentary = -100.0f, shownShortTerm = -100.0f, shownIntegrated = -100.0f;
    float shownRange = 0.0f;
    float shownTruePeak = -100.0f;
    juce::Rectangle<int> integratedBox, momentaryArea;
    Layout layout;

private:
    /** Asks the audio thread for a new measurement and forgets the held readings. */
    void restartMeasurement();
    void paintIntegrated (juce::Graphics& g, const LoudnessTarget* t);
    void paintMomentary (juce::Graphics& g, const LoudnessTarget* t);
    void paintRows (juce::Graphics& g, const LoudnessTarget* t);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LoudnessPanel)
};

} // namespace vesk
