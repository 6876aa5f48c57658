#pragma once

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

/** levelField() and positionField() for a value that is not under a key (an element of
    an automation or envelope point). */
float levelValue (const juce::var& value, float fallback, float lo, float hi);
juce::int64 positionValue (const juce::var& value, juce::int64 fallback, double factor);

/** A sample position or length stored at the file's rate, multiplied by factor and
    rounded to the nearest integer (halves away from zero). */
juce::int64 positionField (const juce::var& object, const juce::Identifier& key, juce::int64 fallback, double factor);

/** stored × factor, rounded halves away from zero; kept below 2^62 in magnitude so that
    the sum of two positions cannot overflow. A factor of exactly 1 changes no position
    inside that range. */
juce::int64 rescalePosition (juce::int64 stored, double factor);

/** True for a JSON object (juce::var counts arrays as objects too). */
bool isObjectValue (const juce::var& value);

/** The value of key in object, or void when object is not an object or lacks the key. */
juce::var fieldValue (const juce::var& object, const juce::Identifier& key);

} // namespace vesk
