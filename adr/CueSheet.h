#pragma once

#include "model/Project.h"

namespace vesk
{

/** Text made safe for an HTML page: "&", "<", ">" and the double quote become entities,
    each line feed becomes "<br>". */
juce::String escapeHtml (const juce::String& text);

/** The printable cue sheet of the session as one self-contained HTML page (inline style
    sheet, no scripts, no external files): a summary table of every cue, then one table
    per character, each starting on a new printed page. Reads the project only.
    Message thread. */
juce::String cueSheetHtml (const Project& project, const juce::String& title);

} // namespace vesk
