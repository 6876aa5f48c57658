#include "ui/dialogs/JobWindow.h"

namespace vesk
{

// The window waits for its worker without a time limit (-1): a worker may hold files,
// child processes and the session's plug-ins, and is never killed.
JobWindowBase::JobWindowBase (const juce::String& title)
    : juce::ThreadWithProgressWindow (title, true, true, -1, {}, nullptr)
{
}

JobWindowBase::~JobWindowBase()
{
    waitForWorker();
}

void JobWindowBase::waitForWorker()
{
    signalThreadShouldExit();
    waitForThreadToExit (-1);
}

void JobWindowBase::launch()
{
    launchThread (juce::Thread::Priority::normal);

    // The window's own cancel would end its modal state at once and leave the worker to
    // be stopped with a time limit; this one asks the worker and keeps the window.
    if (auto* window = getAlertWindow())
        for (auto* child : window->getChildren())
            if (auto* button = dynamic_cast<juce::TextButton*> (child))
                button->onClick = [this, button] {
                    button->setEnabled (false);
                    cancelled = true;
                    signalThreadShouldExit();
                };
}

void JobWindowBase::pressCancel()
{
    if (auto* window = getAlertWindow())
        for (auto* child : window->getChildren())
            if (auto* button = dynamic_cast<juce::TextButton*> (child))
                button->triggerClick();
}

} // namespace vesk
