#pragma once

#include <juce_core/juce_core.h>

namespace vesk
{

/** Where a cue stands in the recording work. */
enum CueStatus
{
    cueToRecord = 0,   // "Da registrare"
    cueRecorded = 1,   // "Registrato"
    cueApproved = 2,   // "Approvato"
    cueRedo = 3        // "Da rifare"
};

/** One ZEV cue: a line of dialogue between an in and an out point. */
struct AdrCue
{
    int id = 0;
    int number = 0;
    juce::String character, scene, reel, dialogue, notes;
    juce::int64 in = 0;
    juce::int64 out = 0;
    int status = cueToRecord;
    int activeTake = 0;
};

} // namespace vesk
