#pragma once

#include "adr/CueListImport.h"
#include "model/AdrCue.h"

#include <vector>

namespace vesk
{

class Project;

namespace adr
{

/** The rows as cues at timeline samples: time codes are read in the project's format and
    less its time-code start, numeric positions count from the timeline's zero. Rows that
    cannot be placed are left out with a message each; invalid out time codes get one
    message in total, and so do rows that end beyond 48 hours of the session (left out). Cues keep file order, with id 0 and number 0 when the row has none. */
std::vector<AdrCue> toCues (const ImportResult& result, const Project& project, double sampleRate,
                            double defaultSeconds, juce::StringArray& messages);

/** How a parsed list is taken into the session: the time code it is read in, the length
    of cues without an out point, and what it makes. */
struct ImportOptions
{
    int tcFormat = 0;               // index into timecodeFormats
    double tcStart = 0.0;           // seconds
    double defaultSeconds = 4.0;
    bool replace = false;           // the cues replace those of the session
    bool importCues = true;
    bool importMarkers = false;     // a marker at each cue's in point
    bool makeCharacterTracks = false;
};

/** What an import did. */
struct ImportReport
{
    int rows = 0;                   // cues read from the list (placed as cues or markers)
    int markers = 0;
    int characterTracks = 0;
    int cues = 0;
    juce::StringArray messages;     // rows left out, tracks made
};

/** Takes a parsed cue list into the session in one undo step: the time code settings
    (saved with the session, never undone), then markers at the cues' in points (a cue
    without a number gets it first, so its marker reads the number it receives), a
    Dialogue track for each new character in the group "Dialoghi", and the cues; the
    first cue becomes the current one. A list whose rows all fail replaces no cue.
    Message thread. */
ImportReport importCueList (Project& project, const ImportResult& list, const ImportOptions& options);

/** The digits of text as a number; 0 when there are none or they do not fit an int. */
int digitsAsNumber (const juce::String& text);

} // namespace adr

} // namespace vesk
