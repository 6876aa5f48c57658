#pragma once

#include "model/Project.h"

#include <functional>
#include <vector>

namespace vesk
{

/** The cue list as Pro Tools "Session Info" text: the session header, then one marker per
    cue whose comment carries "CHARACTER: … | SCENE: … | OUT: …" and, when set, the reel,
    dialogue and notes, so that the cue import reads every field back. The format has no
    way to hold a line break, a tab or a "|" inside a field: each becomes a space, and the
    numbers of the cues where that happened go to changedCues (may be null), for the
    caller to say so. Lines end with "\n". Reads the project only. Message thread. */
juce::String proToolsMarkerText (const Project& project, const juce::String& sessionName,
                                 juce::Array<int>* changedCues = nullptr);

/** Writes the active take of every cue as a 24-bit Broadcast-WAV file into folder (created
    when missing), stamped with its time code position: one file per clip of the active
    take, on every track, named "%02d_" + character (or "ZEV") + "_sc" + scene + "_T" + take,
    never replacing an existing file. The clip gain is applied, fades are not. Each take
    that fails adds one line to errors and the export goes on. Returns the number of files
    written. Message thread. */
int exportAdrTakes (const Project& project, const juce::File& folder, juce::StringArray& errors);

/** One take file of exportAdrTakes as a value, for writing on another thread: the cue it
    is named and stamped after, its clip (sharing the asset), the session's rate and its
    time-code start in samples. */
struct TakeToExport
{
    AdrCue cue;
    Clip clip;
    double sampleRate = 48000.0;
    juce::int64 startOffset = 0;
};

/** What exportAdrTakes writes, in its order. Message thread. */
std::vector<TakeToExport> activeTakesToExport (const Project& project);

/** Writes the takes as exportAdrTakes does. After each block written, progress (may be
    empty) gets the fraction of all the takes' samples done; when it returns false the file
    being written is removed and no other take is written. Returns the number of files
    written whole. Any thread. */
int writeTakes (const std::vector<TakeToExport>& takes, const juce::File& folder, juce::StringArray& errors,
                const std::function<bool (double)>& progress);

} // namespace vesk
