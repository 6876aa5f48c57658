/*
 * Tries the openers in turn on a job's thread, reports the outcome through the callback, then
 * keeps the job alive until the child ends or a stop is asked.
 */
#include "video/OpenDocument.h"

#include "video/VideoTools.h"

namespace vesk::video
{

void waitForOpener (ToolProcess& child, const JobStamp& stamp)
{
    while (! child.waitForExit (50))
    {
        if (stamp.stopAsked())
        {
            // Without this, the child's destructor would kill the browser once the job returns.
            child.disown();
            return;
        }
    }
}

void openDocument (JobLauncher& jobs, const juce::File& file, std::function<void (bool opened)> whenKnown)
{
    jobs.launch ([file, whenKnown = std::move (whenKnown)] (const JobStamp& stamp) -> JobLauncher::Completion {
        for (const char* name : { "xdg-open", "sensible-browser", "x-www-browser", "firefox", "chromium", "google-chrome" })
        {
            const auto path = resolveExecutable (name);
            if (path.isEmpty())
                continue;

            ToolProcess child;
            if (! child.start ({ path, file.getFullPathName() }, false, false))
                continue;
            bool ended = false;
            // At most 40 waits of 50 ms; a program still running after them leaves `ended` false
            // and so skips the exit code test.
            for (int waited = 0; waited < 2000 && ! (ended = child.waitForExit (50)); waited += 50)
            {
                if (stamp.stopAsked())
                {
                    // A stop here comes before the outcome is known, so whenKnown is never called.
                    child.disown();
                    return {};
                }
            }
            if (ended && child.getExitCode() != 0)
                continue;

            // Told before the wait, which can last as long as the browser stays open.
            whenKnown (true);
            waitForOpener (child, stamp);
            return {};
        }
        whenKnown (false);
        return {};
    });
}

} // namespace vesk::video
