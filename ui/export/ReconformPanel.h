#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace vesk
{

/** The ReConform window's content: the old and the new cut's EDL, the two options, the
    report and the buttons. Every computation is the run callback's; the panel keeps the
    chosen files and whether "Applica" may run. "Applica" is enabled only by a preview over
    two existing files, and is disabled by a new choice and by an apply; after an apply a
    preview does not enable it again until a file is chosen anew, so the same change cannot
    be applied twice. Message thread. */
class ReconformPanel : public juce::Component
{
public:
    /** (old EDL, new EDL, add markers, save a version first, apply) -> the report text. */
    using Run = std::function<juce::String (const juce::File&, const juce::File&, bool, bool, bool)>;

    ReconformPanel (Run run, bool sessionHasFile);
    ~ReconformPanel() override;

    /** Asks for an EDL; a chosen file fills the slot, shows its path in the field and
        disables "Applica". A cancelled choice changes nothing. */
    void choose (juce::File& slot, juce::TextEditor& field);

    void preview();
    void applyPlan();
    /** Closes the dialog window that holds the panel. */
    void close();

    const juce::File& getOldEdl() const noexcept { return oldEdl; }
    const juce::File& getNewEdl() const noexcept { return newEdl; }

    void paint (juce::Graphics& g) override;
    void resized() override;

    juce::Label oldLabel, newLabel;
    juce::TextEditor oldField, newField;
    juce::TextButton chooseOld, chooseNew;
    juce::ToggleButton addMarkers, saveFirst;
    juce::TextEditor reportField;
    juce::TextButton previewButton, applyButton, closeButton;

private:
    Run run;
    juce::File oldEdl, newEdl;
    bool appliedSinceChoice = false;
    std::unique_ptr<juce::FileChooser> chooser;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ReconformPanel)
};

} // namespace vesk
