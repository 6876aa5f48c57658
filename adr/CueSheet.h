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

/** One free-text field of a semicolon-separated table: double quotes doubled, each carriage
    return and line feed turned into a blank, a text that starts with '=', '+', '-', '@' or
    a tab prefixed with "'" (so that no spreadsheet reads it as a formula), the whole
    wrapped in double quotes. */
juce::String csvQuote (const juce::String& text);

/** The session's cues as a semicolon-separated cue sheet: a translated header line, then one
    line per cue in cue-list order (number, status, character, scene, reel, time code in and
    out, duration in seconds, active take, its rating, takes, rejected takes, dialogue,
    notes). Numbers and time codes are bare, but a drop-frame time code (";" before its
    frames) is quoted so that it stays one field. Every line ends with a line feed. Reads
    the project only. Message thread. */
juce::String cueSheetCsv (const Project& project);

} // namespace vesk
