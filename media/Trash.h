#pragma once

#include <juce_core/juce_core.h>

namespace vesk
{

/** The user's trash as the desktop's file managers keep it (the freedesktop.org trash):
    "$XDG_DATA_HOME/Trash" (an absolute XDG_DATA_HOME only), else "~/.local/share/Trash",
    with the trashed files in "files" and, for each, "info/<name>.trashinfo" naming its
    old path and the time it was deleted. */
juce::File userTrashFolder();

/** Moves a file (not a folder) into the user's trash, creating the trash's folders when
    missing (mode 0700). Its name there is its own, or its own with " (2)", " (3)", ... before the
    extension when the trash holds that name already; the info file is written first and
    removed again when the move fails. A file on another disk is copied into the trash
    and then deleted; a link there goes as a link (what it names is never read), and a
    FIFO or a device there is refused. False when the file is not in the trash afterwards (it stays where
    it was). Any thread. */
bool moveToTrash (const juce::File& file);

} // namespace vesk
