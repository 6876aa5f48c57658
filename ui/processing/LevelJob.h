#pragma once

#include "export/TrackLevelling.h"
#include "ui/dialogs/PatientJobWindow.h"

#include <functional>

namespace vesk::level
{

/** The levelling of a request's tracks on its own thread behind the progress window
    "Livello del volume: analisi...", with the window's progress bar and status line.
    Cancel asks the render or the reading to stop and the window waits for it. onDone gets
    a copy of the outcome on the message thread when the window has closed, also after a
    cancel (then cancelled is set). Message thread, except run. */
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

} // namespace vesk::level
