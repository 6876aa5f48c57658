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

/** The digits of text as a number; 0 when there are none or they do not fit an int. */
int digitsAsNumber (const juce::String& text);

} // namespace adr

} // namespace vesk
