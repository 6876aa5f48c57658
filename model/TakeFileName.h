#pragma once

#include "model/AdrCue.h"

namespace vesk
{

class Project;

// Every name a take gets, from the recording's file to the placed clip's name.

/** The name a session's takes start with: the session file's name without extension, or
    "Sessione" while the session has no file. */
juce::String takeSessionName (const Project& project);

/** Where a new recording is written, in the session's "Registrazioni" media folder:
    "<session>_ADR<n>_<track>_<stamp>.wav" for a cue (cueNumber above 0), else
    "<session>_<track>_<stamp>.wav", made a legal file name. */
juce::File takeRecordingFile (const Project& project, int cueNumber, const juce::String& trackName, const juce::String& stamp);

/** The name of a take file from the session's naming pattern and the cue, made a legal
    file name; "{take}" stays in it for the recording to fill in. */
juce::String takeFileName (const juce::String& pattern, const AdrCue& cue, const juce::String& projectName);

/** The name a placed take shows: the pattern with "{take}" replaced by the take number,
    or the pattern and "_T<n>" when it holds no "{take}". */
juce::String takeAssetName (const juce::String& pattern, int takeNo);

} // namespace vesk
