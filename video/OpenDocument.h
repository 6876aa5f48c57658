#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace vesk::video
{

/** Opens a file with the desktop's opener or a browser: xdg-open, then sensible-browser,
    x-www-browser, firefox, chromium and google-chrome, each looked up on the PATH and run
    with the file as its one argument (no shell). A program that ends with an error is
    followed by the next; one that ends well, or still runs after two seconds (a browser
    in the foreground), has opened it.

    Returns at once; whenKnown is called on a thread of its own with true once some
    program opened the file, false when none could. That thread then waits for the
    program's end, so no finished child is left unreaped. */
void openDocument (const juce::File& file, std::function<void (bool opened)> whenKnown);

} // namespace vesk::video
