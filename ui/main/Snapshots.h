#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace vesk
{

struct CommandContext;

/** Pictures the first top-level document window whose title contains titleText (case-
    sensitive) and that has content: its content, not the title bar, at scale 2 as
    "<baseName>.png" in folder. A dialog window pictured is then closed (its modal state
    ends with 0). Returns the window pictured, null when none matched; written is false
    when a matching window's picture could not be written. Message thread. */
juce::TopLevelWindow* snapshotTopLevelWindow (const juce::File& folder, const juce::String& titleText,
                                              const juce::String& baseName, bool* written = nullptr);

/** The pictures and the text dump the main component makes of itself without a user:
    the settings panel's tabs, the main window's arrangements, a demonstration session at
    its telling moments followed by every tool window and dialog, and every text the
    interface shows. None is on a menu: the start-up's switches and hooks run them. The
    demonstration and window series run on delayed calls that do nothing once the main
    component is gone; the window series quits the program after its last step (return
    value 1 when a picture of the run could not be written). Message thread. */
class Snapshots
{
public:
    /** "settings_0.png".. of a settings panel bound to main; false when the folder is
        missing or a picture could not be written. */
    static bool settings (CommandContext& main, const juce::File& folder);
    /** The strip's positions, the floating strip, the three layouts and the strip's own
        window, the stored "layout" and "transportPos" left as they were; main is sized
        by the caller. False when the folder cannot be made or a picture written. */
    static bool mainSeries (CommandContext& main, const juce::File& folder);
    /** Prepares the demonstration session from the cue list and the take files and starts
        the delayed chain of pictures that ends in the window series. */
    static void demo (CommandContext& main, const juce::File& folder, const juce::File& takesFolder, const juce::File& cueList);
    /** The thirteen window steps, 1.5 s apart, then quits. failed is shared with the steps
        before (the demonstration's); null starts a fresh one. */
    static void windows (CommandContext& main, const juce::File& folder, std::shared_ptr<bool> failed = {});
    /** Opens the tool windows, then writes every text of the desktop's components and of
        the nine menus into file; false when the file could not be written. */
    static bool dumpTexts (CommandContext& main, const juce::File& file);

};

} // namespace vesk
