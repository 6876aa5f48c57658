#pragma once

#include "fx/BuiltinFx.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace vesk
{

/** One titled group of controls of a built-in effect's editor. */
struct BuiltinSection
{
    juce::String title;
    std::vector<std::pair<juce::String, juce::String>> knobs;   // parameter id, knob label
    int meter = -1;                                             // gainReduction entry shown, -1 = none
    bool newRow = false;                                        // always starts a new row
};

/** The sections of a kind's editor, in the order they are laid out; empty outside the
    eight kinds. Titles and labels are translated. */
std::vector<BuiltinSection> builtinSections (BuiltinFx::Kind kind);

/** The editor of a built-in effect: a header with the kind's tag, name, description and a
    BYPASS toggle bound to the insert slot's bypass flag; the kind's sections of knobs
    (ON / OFF buttons for switches) with numeric entry; gain-reduction meters for the
    dynamics kinds; the response curve for the filter; and, while bypassed, a dimming
    overlay. Its size follows from the sections; it is not resizable. A 30 Hz timer moves
    the meters, redraws the curve and shows the bypass flag as others (the mixer) set it.
    Message thread. */
class BuiltinEditor : public juce::AudioProcessorEditor,
                      public juce::Timer
{
public:
    /** bypass is the slot's flag (it outlives the editor), which the editor only reads: a
        click on BYPASS asks setBypass (may be empty) for the flag it wants, and the button
        then shows the flag as it is. */
    BuiltinEditor (BuiltinFx& effect, const std::atomic<bool>& bypass, std::function<void (bool)> setBypass);
    ~BuiltinEditor() override;

    /** The header's height when the description fits on one line beside the name; a longer
        one wraps below the name and BYPASS and the header grows to hold it. */
    static constexpr int headerHeight = 60;
    static constexpr int sectionHeight = 148;
    static constexpr int knobWidth = 84;

    /** A section as laid out: its controls, bounds and meter bounds. */
    struct SectionView
    {
        /** One parameter's control: a rotary knob with its text box, or an ON / OFF toggle. */
        struct Knob
        {
            juce::String parameterId;
            juce::Label label;
            std::unique_ptr<juce::Slider> slider;
            std::unique_ptr<juce::SliderParameterAttachment> sliderAttachment;
            std::unique_ptr<juce::TextButton> button;
            std::unique_ptr<juce::ButtonParameterAttachment> buttonAttachment;
        };

        BuiltinSection section;
        std::vector<std::unique_ptr<Knob>> knobs;
        juce::Rectangle<int> bounds, meterBounds;
    };

    /** The knob view of a parameter, or null. */
    SectionView::Knob* findKnob (const juce::String& parameterId) const;

    /** The value a knob's text box reads from typed text: every character but digits, '.'
        and '-' is dropped ("-12 dB" gives -12, "-6,5" gives -65). */
    static double valueFromText (const juce::String& text);

    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    void resized() override;
    void timerCallback() override;

    BuiltinFx& effect;
    const std::atomic<bool>& bypass;
    std::function<void (bool)> setBypass;

    juce::TextButton bypassButton;
    std::vector<std::unique_ptr<SectionView>> sections;
    juce::Rectangle<int> headerBounds, responseBounds;
    juce::Rectangle<int> descriptionBounds;   // where the kind's description is written whole
    std::array<float, 3> shownReduction { 0.0f, 0.0f, 0.0f };   // dB, by meter index

private:
    BuiltinFx::Kind kind() const noexcept { return (BuiltinFx::Kind) effect.kind; }
    juce::Colour kindColour() const;

    void layOutSections();
    /** The description's box for an editor of that width; its height is that of every line. */
    juce::Rectangle<int> layOutDescription (int width) const;
    void addKnob (SectionView& view, const juce::String& parameterId, const juce::String& text, int x);
    void paintHeader (juce::Graphics&);
    void paintSection (juce::Graphics&, const SectionView&);
    void paintMeter (juce::Graphics&, const SectionView&);
    void paintResponse (juce::Graphics&);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BuiltinEditor)
};

} // namespace vesk
