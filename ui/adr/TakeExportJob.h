#pragma once

#include "adr/AdrExports.h"
#include "ui/dialogs/PatientJobWindow.h"

#include <functional>
#include <vector>

namespace vesk
{

/** The active takes written as Broadcast-WAV files on their own thread behind the progress
    window "Esportazione in corso...": writeTakes of the takes it was given, whose cancel
    removes the file being written and writes no other. onDone gets the number of files
    written, the errors and whether cancel was pressed, on the message thread when the
    window has closed. The owner launches and deletes it. Message thread, except run. */
class TakeExportJob : public PatientJobWindow
{
public:
    using Done = std::function<void (int written, const juce::StringArray& errors, bool cancelled)>;

    TakeExportJob (std::vector<TakeToExport> takes, juce::File folder, Done onDone);
    ~TakeExportJob() override;

    void run() override;
    void threadComplete (bool userPressedCancel) override;

    const std::vector<TakeToExport> takes;
    const juce::File folder;
    Done onDone;

private:
    // Written by run, read once the thread has ended.
    int written = 0;
    juce::StringArray errors;
};

} // namespace vesk
