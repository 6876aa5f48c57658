#pragma once

#include "ui/export/ExportJob.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

namespace vesk
{

/** The form of a batch export: one tick box per preset; "Esporta..." hands the ticked
    indexes to onRun after the dialog's window has closed. */
class BatchExportDialog : public juce::Component
{
public:
    explicit BatchExportDialog (std::function<void (const std::vector<int>&)> onRun);

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** Ends the dialog; with run and something ticked, onRun follows through a posted
        message. */
    void close (bool run);

    std::function<void (const std::vector<int>&)> onRun;
    juce::Label label;
    std::vector<std::unique_ptr<juce::ToggleButton>> toggles;
    juce::TextButton exportButton, cancelButton;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BatchExportDialog)
};

struct BatchExportRequest
{
    Session session;   // the job's own copy
    double sampleRate = 0.0;
    std::vector<BatchExportItem> items;
    juce::String baseName;
};

struct BatchExportOutcome
{
    juce::StringArray created, errors;
};

/** The batch behind the progress window "Esportazione in batch...": one exportAudio per
    item on the job's own copy of the session. A failed item is listed and the next one
    runs; a cancel ends the item in progress and skips the rest. onDone gets the audio
    files created and the errors, also after a cancel. */
using BatchExportJob = JobWindow<BatchExportRequest, BatchExportOutcome>;

std::unique_ptr<BatchExportJob> makeBatchExportJob (BatchExportRequest request,
                                                    std::function<void (juce::StringArray created, juce::StringArray errors)> onDone);

} // namespace vesk
