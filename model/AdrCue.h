#pragma once

#include <juce_core/juce_core.h>

namespace vesk
{

/** Where a cue stands in the recording work (the value of AdrCue::status). */
struct CueStatus
{
    enum : int
    {
        ToRecord = 0,   // "Da registrare"
        Recorded = 1,   // "Registrato"
        Approved = 2,   // "Approvato"
        ToRedo = 3      // "Da rifare"
    };

    /** The label shown to the user for a status value: text() translated. */
    static juce::String label (int status);

    /** The Italian label as files written for the recording room carry it, untranslated;
        a status outside 0..3 takes the nearest of the four. */
    static const char* text (int status);
};

/** One ZEV cue: a line of dialogue between an in and an out point. */
struct AdrCue
{
    int id = 0;
    int number = 0;
    juce::String character, scene, reel, dialogue, notes;
    juce::int64 in = 0;
    juce::int64 out = 0;
    int status = CueStatus::ToRecord;
    int activeTake = 0;
};

} // namespace vesk
