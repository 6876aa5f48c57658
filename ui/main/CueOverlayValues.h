#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace vesk
{

class Project;
struct AdrCue;

/** What the picture shows over the video for one cue: a text box with a header and the
    line, and the streamer that runs into the cue's in point. */
struct CueOverlayValues
{
    bool visible = false;
    bool recording = false;
    bool streamer = true;
    int beeps = 3;
    juce::String header;
    juce::String line;
    double in = 0.0;
    double out = 0.0;
    int lineSize = 30;

    /** The values that decide whether the picture must be redrawn, joined as one text
        (the beep count is left out). */
    juce::String signature() const;
};

/** The overlay of a cue (id 0 or a missing cue: an empty box when the session has cues,
    else nothing). The header joins, as the session's overlay mask selects, "ZEV #" and
    the number, the character in upper case, the scene, the in and out time codes, and
    "REGISTRAZIONE" for the cue being recorded. Message thread. */
CueOverlayValues cueOverlayFor (const Project& project, int cueId, int recordingCueId);

/** The cue that runs at now (the latest in point wins), else the next one starting within
    lead samples (the earliest wins), else 0. */
int cueAtPosition (const std::vector<AdrCue>& cues, juce::int64 now, juce::int64 lead);

} // namespace vesk
