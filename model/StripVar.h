#pragma once

#include "dsp/CompressorSettings.h"
#include "dsp/TrackEq.h"
#include "model/Snapshot.h"
#include "model/TrackLive.h"

#include <juce_core/juce_core.h>

#include <functional>

namespace vesk
{

/** The strip's part of the session file's track object and of track presets, walking the
    strip table (model/StripFields.h).

    Writers give the keys in the table's order for their list. Readers take each key that
    is present: missing keys get their fallbacks and every value is limited to its
    control's range. The compressor and the EQ are read only from an object, so a preset
    or a track without them leaves them as they are; the EQ's `bands` counts only as an
    array, its first four elements go to the bands of their positions and bands without
    an element keep their settings. Message thread (a strip's inserts are read under its
    chain lock). */
juce::var compressorToVar (const CompressorSettings& comp);
juce::var eqToVar (const TrackEq& eq);

void readCompressor (const juce::var& object, CompressorSettings& comp);
void readEq (const juce::var& object, TrackEq& eq);

/** Adds the strip's keys to a track object; writeLanes adds the automation lanes at their
    place among them. */
void writeStripKeys (juce::DynamicObject& track, TrackLive& strip, const std::function<void()>& writeLanes);

/** Reads the strip's keys of a track object (not the automation lanes); inserts are
    appended to the strip's pending inserts. */
void readStripKeys (const juce::var& track, TrackLive& strip);

/** A track preset: the name, then the strip's preset keys. */
juce::var stripPresetToVar (const juce::String& name, const TrackLive& strip);

/** Writes a preset object into a strip; every preset key that is missing takes its fallback. */
void applyStripPreset (const juce::var& preset, TrackLive& strip);

/** The insert array of a strip: each slot of its chain, then its pending inserts, so that
    inserts not yet taken over by the plug-in host survive a save. Message thread. */
juce::var insertsToVar (TrackLive& strip);

/** Appends each element of an insert array to the strip's pending inserts; a value that
    is not an array adds nothing. */
void readInserts (const juce::var& array, TrackLive& strip);

/** The strip values object of a mixer snapshot in the session file, keys in file order. */
juce::var stripValuesToVar (const StripValues& values);

/** Starts from the defaults and takes each key present. Levels are limited to the
    controls' ranges (fader -80..+12 dB, pan -1..+1, trim -24..+24 dB, sends -80..0 dB,
    delay 0..500 ms, output bus 0..4), so a file cannot put a NaN, an infinite gain or
    a bus that does not exist into a strip. */
StripValues stripValuesFromVar (const juce::var& object);

} // namespace vesk
