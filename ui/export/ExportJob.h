#pragma once

#include "export/ExportTargets.h"
#include "model/Session.h"
#include "ui/dialogs/PatientJobWindow.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace vesk
{

/** One audio export on its own thread behind the progress window "Esportazione in
    corso...": exportAudio on the job's own copy of the session. onDone gets the result
    on the message thread when the window has closed, also after a cancel. */
class ExportJob : public PatientJobWindow
{
public:
    ExportJob (Session session, double sampleRate, ExportOptions options, juce::File target,
               juce::String baseName, std::function<void (ExportResult)> onDone);
    ~ExportJob() override;

    void run() override;
    void threadComplete (bool userPressedCancel) override;

    const Session session;
    const double sampleRate;
    const ExportOptions options;
    const juce::File target;
    const juce::String baseName;
    std::function<void (ExportResult)> onDone;
    ExportResult result;
};

} // namespace vesk
