#pragma once

#include "model/SessionLength.h"

#include <juce_core/juce_core.h>

namespace vesk
{

/** Reading one key of an object parsed from a session file or a track preset.

    A key that is missing, or null, or looked up in something that is not an object,
    gives the fallback. A value of another type goes through juce::var's conversions (a
    number where a flag is expected is true when it is not zero). Numbers that are not
    finite give the fallback (levels clamp infinities), so that no NaN or infinity reaches
    a strip. */
bool boolField (const juce::var& object, const juce::Identifier& key, bool fallback);
int intField (const juce::var& object, const juce::Identifier& key, int fallback);
int intField (const juce::var& object, const juce::Identifier& key, int fallback, int lo, int hi);
double doubleField (const juce::var& object, const juce::Identifier& key, double fallback);
juce::String stringField (const juce::var& object, const juce::Identifier& key, const juce::String& fallback);

/** A level or other control value clamped into lo..hi (infinities too); NaN gives the
    fallback. */
float levelField (const juce::var& object, const juce::Identifier& key, float fallback, float lo, float hi);

/** levelField() for a value that is not under a key (an element of an automation or
    envelope point). */
float levelValue (const juce::var& value, float fallback, float lo, float hi);

/** The sample positions, lengths and times read from one file: positions are multiplied
    by the load's factor and rounded to the nearest integer (halves away from zero), and
    everything is kept within maxSessionSeconds of the timeline's zero, at the session's
    rate for positions. A value that lies further out is brought back to the bound and
    counted, so that the read can say so once. A factor of exactly 1 changes no position
    inside the bound. */
class PositionReader
{
public:
    PositionReader (double factor, double sampleRate);

    juce::int64 field (const juce::var& object, const juce::Identifier& key, juce::int64 fallback);
    /** The same for a value that is not under a key. A missing value gives the fallback,
        unbounded and not counted. */
    juce::int64 value (const juce::var& value, juce::int64 fallback);
    /** A position where a negative stored value means none: that reads as -1, neither
        rescaled nor counted. */
    juce::int64 optionalField (const juce::var& object, const juce::Identifier& key, juce::int64 fallback);
    /** A position already read as a number at the file's rate. */
    juce::int64 rescale (juce::int64 stored);
    /** A time in seconds, taken as stored; a missing or not finite one gives the fallback. */
    double seconds (const juce::var& object, const juce::Identifier& key, double fallback);

    double factor() const noexcept { return scale; }
    /** How many values were brought back to the bound. */
    int clipped() const noexcept { return count; }

private:
    double scale;
    juce::int64 bound;   // samples at the session's rate
    int count = 0;
};

/** True for a JSON object (juce::var counts arrays as objects too). */
bool isObjectValue (const juce::var& value);

/** The value of key in object, or void when object is not an object or lacks the key. */
juce::var fieldValue (const juce::var& object, const juce::Identifier& key);

} // namespace vesk
