#pragma once

#include "processing/stems/SeparationRun.h"
#include "ui/dialogs/PatientJobWindow.h"

#include <functional>

namespace vesk::stems
{

/** One stem separation on its own thread behind the progress window "Separazione in
    dialoghi, musica ed effetti...": process on the job's copy of the request, with the
    window's progress bar and status line. Cancel asks the run to stop (it ends the model's
    calls under way) and the window waits for it. onDone gets the outcome on the message
    thread when the window has closed, also after a cancel (then cancelled is set and
    nothing is to be shown). Message thread, except run. */
class Job : public PatientJobWindow
{
public:
    Job (Request request, std::function<void (Outcome)> onDone);
    ~Job() override;

    void run() override;
    void threadComplete (bool userPressedCancel) override;

    const Request request;
    std::function<void (Outcome)> onDone;
    Outcome outcome;   // written by run, read once the thread has ended
};

} // namespace vesk::stems
