#pragma once

#include "model/Session.h"
#include "model/SessionSettings.h"
#include "model/Snapshot.h"
#include "model/ViewSettings.h"

#include <map>
#include <vector>

namespace vesk
{

/** The full paths of the media a copy names, taken when the copy was made: a save folder
    may point an asset at another file while a job writes the copy. */
using MediaPaths = std::map<const Asset*, juce::String>;

/** Everything a session file holds, taken on the message thread (ProjectFiles::copyForSave)
    so that a job thread can write the file while the user goes on editing. The session's
    strips are strips of its own holding the settings and inserts of that moment (plug-in
    states read); no video asset is held, only its path and offset. Nothing in it changes
    after the copy is made, so any thread may read it; only a job that holds it alone may
    point its media paths elsewhere before writing it (rewriteMediaPaths). */
struct SessionCopy
{
    SessionSettings settings;
    double sampleRate = 48000.0;
    Session session;
    std::vector<ViewPreset> viewPresets;
    std::vector<VisConfig> visConfigs;
    std::vector<Snapshot> snapshots;
    juce::String videoPath;   // the attached video, else a missing one kept for relinking; empty for none
    double videoOffset = 0.0;
    MediaPaths mediaPaths;
};

} // namespace vesk
