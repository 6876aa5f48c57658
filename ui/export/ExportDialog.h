#pragma once

#include "export/ExportOptions.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>

namespace vesk
{

/** The form of one audio export: a preset, or format, depth, rate, range, normalisation
    with its target and true-peak ceiling, and five switches. It starts from the settings
    store, writes it back when the user exports, and hands the options to onExport after
    its window has closed. Message thread. */
class ExportDialog : public juce::Component
{
public:
    ExportDialog (bool hasLoop, juce::int64 loopStart, juce::int64 loopEnd,
                  bool hasRange, juce::int64 rangeStart, juce::int64 rangeEnd,
                  const juce::String& rangeText, std::function<void (const ExportOptions&)> onExport);

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** Copies preset row index (0..8) into the controls; mono, the guide and the range
        stay. Higher indexes do nothing. */
    void applyPreset (int index);

    /** Enables, disables, renames and explains after the current choices. */
    void refreshControls();

    /** The options of the current choices, the numbers limited to what the engine takes. */
    ExportOptions getOptions() const;

    void loadSettings();
    void saveSettings();

    /** Ends the dialog; with doExport the settings are stored and onExport follows through
        a posted message, once the dialog is gone. */
    void close (bool doExport);

    static constexpr int customPresetId = 10;

    const bool hasLoop;
    const juce::int64 loopStart, loopEnd;
    const bool hasRange;
    const juce::int64 rangeStart, rangeEnd;
    const juce::String rangeText;
    std::function<void (const ExportOptions&)> onExport;
    bool updating = false;

    juce::ComboBox presetBox, formatBox, depthBox, rateBox, rangeBox, normBox;
    juce::TextEditor valueField, ceilingField;
    juce::ToggleButton ditherToggle, monoToggle, stemsToggle, deliveryToggle, guideToggle;
    juce::Label description;
    juce::TextButton exportButton, cancelButton;

    /** Captions in layout order: preset, format, depth, rate, range, normalisation,
        target, ceiling. */
    std::array<juce::Label, 8> captions;

private:
    /** Selects "Personalizzato" when the change is the user's. */
    void markCustom();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ExportDialog)
};

} // namespace vesk
