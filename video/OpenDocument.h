#pragma once

#include "base/JobLauncher.h"
#include "video/ToolProcess.h"

#include <juce_core/juce_core.h>

#include <functional>

namespace vesk::video
{

/** Opens a file with the desktop's opener or a browser: xdg-open, then sensible-browser,
    x-www-browser, firefox, chromium and google-chrome, each looked up on the PATH and run
    with the file as its one argument (no shell). A program that ends with an error is
    followed by the next; one that ends well, or still runs after two seconds (a browser
    in the foreground), has opened it.

    Returns at once; a job of `jobs` calls whenKnown on its thread with true once some
    program opened the file, false when none could, and then waits for the program's end
    (waitForOpener), so no finished child is left unreaped. Message thread. */
void openDocument (JobLauncher& jobs, const juce::File& file, std::function<void (bool opened)> whenKnown);

/** On a job: waits for an opener that still runs (a browser in the foreground) to end,
    asking the job every 50 ms; when the job is asked to stop, the opener is left running
    (disowned: the browser the user reads in stays). */
void waitForOpener (ToolProcess& child, const JobStamp& stamp);

} // namespace vesk::video
