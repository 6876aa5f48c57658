#pragma once

#include "export/ExportTargets.h"
#include "model/Session.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace vesk
{

/** A modal progress window with a cancel button whose worker is never killed: cancel
    asks the worker to stop (threadShouldExit) and greys the button, and the window stays
    until the worker has ended by itself; then threadComplete runs as usual. Deleting the
    window also waits for the worker, however long it takes. Message thread, except
    keepGoing. */
class PatientJobWindow : public juce::ThreadWithProgressWindow
{
public:
    explicit PatientJobWindow (const juce::String& title);
    ~PatientJobWindow() override;

    /** Starts the worker at normal priority and shows the window. */
    void launch();

    /** True once cancel was pressed. */
    bool cancelPressed() const noexcept { return cancelled.load(); }

    /** Clicks the window's cancel button, as the user would (the click arrives
        asynchronously). */
    void pressCancel();

protected:
    /** For the worker's progress callback: false once cancel was asked for. */
    bool keepGoing() const { return ! threadShouldExit(); }

    /** Asks the worker to stop and waits until it has; every subclass calls it first in
        its destructor, before the members the worker uses go. */
    void waitForWorker();

private:
    std::atomic<bool> cancelled { false };
};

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
