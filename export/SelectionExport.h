#pragma once

#include "export/ExportOptions.h"
#include "model/Session.h"

#include <juce_core/juce_core.h>

#include <utility>
#include <vector>

namespace vesk
{

class Project;

/** Fills clips with a render copy of the project's session holding only the selected clips
    whose audio is there, unmuted, on tracks with mute, solo, versions and frozen renders
    cleared; sets the options' range to [earliest start, latest end) with the guide tracks
    kept, and name to the export's name after the first kept clip ("07_NARRATORE_T3" for
    take 3 of cue 7 of NARRATORE, "ZEV" for a cue without character; else the clip's or its
    file's name). False when no clip was kept. Message thread. */
bool sessionForSelectedClips (const Project& project, Session& clips, ExportOptions& options, juce::String& name);

/** The format a chosen file asks for, by its extension in any case: "aiff" for aif and
    aiff, "flac", "mp3", else "wav". */
juce::String clipExportFormat (const juce::File& chosen);

/** The source files of the selected clips whose files exist, each once, in track and clip
    order, with the name of its copy: a take's "07_NARRATORE_T3" + the source's extension
    (made a legal file name), else the file's own name. Message thread. */
std::vector<std::pair<juce::File, juce::String>> sourceFilesForSelection (const Project& project);

} // namespace vesk
