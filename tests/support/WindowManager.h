#pragma once

#include "support/MessageLoop.h"

#include <juce_core/juce_core.h>

namespace vesk::test
{

/** openbox managing the test display for the object's life, as on a user's desktop: it
    places, decorates and focuses new windows. A test using it runs alone (serial suite),
    since it manages every window of the display. */
class WindowManager
{
public:
    WindowManager()
    {
        // A window manager killed before (by an earlier test of the run) leaves its mark on
        // the root window, which would pass for this one's before it has taken over.
        juce::ChildProcess unmark;
        if (unmark.start (juce::StringArray { "xprop", "-root", "-remove", "_NET_SUPPORTING_WM_CHECK" }, 0))
            unmark.waitForProcessToFinish (10000);
        if (! openbox.start (juce::StringArray { "openbox", "--sm-disable" }, 0))
            return;
        // Running once the root window names its supporting window.
        running = runMessageLoopUntil ([] {
            juce::ChildProcess probe;
            return probe.start (juce::StringArray { "xprop", "-root", "_NET_SUPPORTING_WM_CHECK" })
                && probe.readAllProcessOutput().contains ("window id");
        }, 15000);
    }

    ~WindowManager()
    {
        if (openbox.isRunning())
        {
            openbox.kill();
            openbox.waitForProcessToFinish (10000);
        }
    }

    /** False when openbox could not be started or never took over the display. */
    bool isRunning() const noexcept { return running; }

private:
    juce::ChildProcess openbox;
    bool running = false;

    JUCE_DECLARE_NON_COPYABLE (WindowManager)
};

} // namespace vesk::test
