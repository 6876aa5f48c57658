#pragma once

#include "ui/dialogs/Chooser.h"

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
    /** Hands the report text to a run's caller, on the message thread. */
    using Done = std::function<void (const juce::String&)>;

    /** (old EDL, new EDL, add markers, save a version first, apply, done): the run may take
        a while (the lists are read off the message thread) and calls done with the report. */
    using Run = std::function<void (const juce::File&, const juce::File&, bool, bool, bool, Done)>;

    ReconformPanel (Run run, bool sessionHasFile);
    ~ReconformPanel() override;

    /** Asks for an EDL; a chosen file fills the slot, shows its path in the field and
        disables "Applica". A cancelled choice changes nothing. */
    void choose (juce::File& slot, juce::TextEditor& field);

    /** Both buttons wait while a run is under way; its report replaces the field's text. */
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
    bool running = false;
    int choices = 0;   // counts the choices, so a preview's end knows whether its files are still chosen
    std::unique_ptr<dialogs::Chooser> chooser;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ReconformPanel)
};

} // namespace vesk
