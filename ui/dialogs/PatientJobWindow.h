#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>

namespace vesk
{

/** The frame of the job windows (exports, processing and media jobs): a modal progress
    window with a cancel button, whose worker is never killed. Cancel asks the worker to
    stop (threadShouldExit) and greys the button, and the window stays until the worker has
    ended by itself; then threadComplete runs as usual. Deleting the window also waits for
    the worker, however long it takes. Message thread, except keepGoing. */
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

} // namespace vesk
