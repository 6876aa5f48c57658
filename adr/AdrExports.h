#pragma once

#include "model/Project.h"

namespace vesk
{

/** The cue list as Pro Tools "Session Info" text: the session header, then one marker per
    cue whose comment carries "CHARACTER: … | SCENE: … | OUT: …" and, when set, the reel,
    dialogue and notes, so that the cue import reads every field back (line breaks, tabs
    and "|" in a field become spaces). Lines end with "\n".
    Reads the project only. Message thread. */
juce::String proToolsMarkerText (const Project& project, const juce::String& sessionName);

/** Writes the active take of every cue as a 24-bit Broadcast-WAV file into folder (created
    when missing), stamped with its time code position: one file per clip of the active
    take, on every track, named "%02d_" + character (or "ZEV") + "_sc" + scene + "_T" + take,
    never replacing an existing file. The clip gain is applied, fades are not. Each take
    that fails adds one line to errors and the export goes on. Returns the number of files
    written. Message thread. */
int exportAdrTakes (const Project& project, const juce::File& folder, juce::StringArray& errors);

} // namespace vesk
