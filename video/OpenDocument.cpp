#include "video/OpenDocument.h"

#include "video/ToolProcess.h"
#include "video/VideoTools.h"

#include <thread>

namespace vesk::video
{

void openDocument (const juce::File& file, std::function<void (bool opened)> whenKnown)
{
    std::thread ([file, whenKnown = std::move (whenKnown)] {
        for (const char* name : { "xdg-open", "sensible-browser", "x-www-browser", "firefox", "chromium", "google-chrome" })
        {
            const auto path = resolveExecutable (name);
            if (path.isEmpty())
                continue;

            ToolProcess child;
            if (! child.start ({ path, file.getFullPathName() }, false, false))
                continue;
            if (child.waitForExit (2000) && child.getExitCode() != 0)
                continue;

            whenKnown (true);
            while (! child.waitForExit (60 * 1000))
            {
            }
            return;
        }
        whenKnown (false);
    }).detach();
}

} // namespace vesk::video
