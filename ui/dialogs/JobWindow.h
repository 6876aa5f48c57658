#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <functional>

namespace vesk
{

/** The frame of the job windows (exports, processing and media jobs): a modal progress
    window with a cancel button, whose worker is never killed. Cancel asks the worker to
    stop (threadShouldExit) and greys the button, and the window stays until the worker has
    ended by itself; then threadComplete runs as usual. Deleting the window also waits for
    the worker, however long it takes. Message thread, except keepGoing and advance. */
class JobWindowBase : public juce::ThreadWithProgressWindow
{
public:
    ~JobWindowBase() override;

    /** Starts the worker at normal priority and shows the window. */
    void launch();

    /** True once cancel was pressed. */
    bool cancelPressed() const noexcept { return cancelled.load(); }

    /** Clicks the window's cancel button, as the user would (the click arrives
        asynchronously). */
    void pressCancel();

    /** For the worker: false once cancel was asked for. */
    bool keepGoing() const { return ! threadShouldExit(); }

    /** For the worker's progress callback: moves the bar, then keepGoing. */
    bool advance (double fraction)
    {
        setProgress (fraction);
        return keepGoing();
    }

protected:
    explicit JobWindowBase (const juce::String& title);

    /** Asks the worker to stop and waits until it has; a subclass calls it first in its
        destructor, before the members the worker uses go. */
    void waitForWorker();

private:
    std::atomic<bool> cancelled { false };
};

/** A job behind its progress window: work runs on the window's thread with the job's
    request and the window (its bar, status line and keepGoing); onDone gets the outcome on
    the message thread when the window has closed, also after a cancel. The owner deletes
    the window later (a posted message), never inside onDone. Message thread, except work. */
template <typename Request, typename Outcome>
class JobWindow final : public JobWindowBase
{
public:
    using Work = std::function<Outcome (const Request&, JobWindowBase&)>;
    using Done = std::function<void (Outcome)>;

    JobWindow (const juce::String& title, Request requestToRun, Work workToRun, Done done)
        : JobWindowBase (title), request (std::move (requestToRun)), onDone (std::move (done)), work (std::move (workToRun))
    {
    }

    ~JobWindow() override { waitForWorker(); }

    const Request request;
    Done onDone;

private:
    void run() override { outcome = work (request, *this); }

    void threadComplete (bool) override
    {
        if (onDone != nullptr)
            onDone (std::move (outcome));
    }

    const Work work;
    Outcome outcome;   // written by run, read once the thread has ended
};

} // namespace vesk
