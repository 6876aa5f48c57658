#pragma once

#include "app/CommandLine.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace vesk
{
class MainComponent;
}

/** The pictures and the text dump of the interface, run from the start-up: the two
    snapshot switches on a main component built without a window, and the two hooks of
    the environment on the main window. */
namespace commandLine
{

/** --snapshot-settings or --snapshot-main into the folder named by the first argument,
    on a main component that never touches the recovery files; the return value: 0, or 1
    when the folder is missing (or cannot be made) or a picture could not be written. */
int runSnapshotMode (Mode mode, const juce::StringArray& arguments);

/** ADR_DEMO_SNAP (three paths separated by "|": output folder, takes folder, cue list):
    places the window at 20, 40, 1850 x 1160 and, with exactly three parts, starts the
    demonstration 5 s later. ADR_UIDUMP (a file): after ADR_UIDUMP_MS milliseconds, never
    fewer than 7000, writes the text dump and quits through finish (1 when the file could
    not be written). Both do nothing once the window is gone, but the dump's quit. */
void armSnapshotHooks (juce::DocumentWindow& window, vesk::MainComponent& main, std::function<void (int)> finish);

} // namespace commandLine
