#pragma once

#include "ui/dialogs/PatientJobWindow.h"

#include <functional>
#include <vector>

namespace vesk
{

/** The picture cuts of a film found on their own thread behind the progress window
    "Analisi del video: ricerca dei tagli...": video::detectSceneCuts with the window's
    progress bar, whose cancel stops ffmpeg at once. onDone gets the result flag, the cut
    times in seconds of the film and the error text ("Analisi annullata." after a cancel)
    on the message thread when the window has closed. The owner launches and deletes it.
    Message thread, except run. */
class CutJob : public PatientJobWindow
{
public:
    CutJob (juce::File video, double sensitivity,
            std::function<void (bool ok, const std::vector<double>& cutTimes, const juce::String& error)> onDone);
    ~CutJob() override;

    void run() override;
    void threadComplete (bool userPressedCancel) override;

    const juce::File videoFile;
    const double sensitivity;   // 0..1
    std::function<void (bool, const std::vector<double>&, const juce::String&)> onDone;

private:
    // Written by run, read once the thread has ended.
    bool ok = false;
    std::vector<double> cuts;
    juce::String error;
};

} // namespace vesk
