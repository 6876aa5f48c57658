/*
 * Turns loosely typed JSON values into flags, numbers and text, with a fallback where a key gives
 * nothing usable. The field functions fetch through fieldValue, test with present, then convert.
 * PositionReader adds a scale factor and a bound in samples: its position readers end in rescale,
 * which counts what it clamps, so one reader has to serve a whole file for clipped to give the
 * file's total.
 */
#include "model/VarFields.h"

#include <cmath>
#include <limits>

namespace vesk
{

namespace
{
// Stored positions are limited to 2^62 before anything else: past every bound, and a
// plain cast of a larger double is undefined.
constexpr double positionLimit = 4611686018427387904.0;   // 2^62

bool present (const juce::var& value)
{
    return ! value.isVoid() && ! value.isUndefined();
}

// A number as a 32-bit int: doubles are limited first (a plain cast of a huge double is
// undefined); 64-bit integers are taken as their low 32 bits, as juce::var does.
bool toInt (const juce::var& value, int& out)
{
    if (value.isDouble())
    {
        const auto d = (double) value;
        if (! std::isfinite (d))
            return false;
        // The cast drops the fraction: 3.9 gives 3, and 3e9 is held at 2147483647.
        out = (int) juce::jlimit ((double) std::numeric_limits<int>::min(), (double) std::numeric_limits<int>::max(), d);
        return true;
    }

    out = (int) value;
    return true;
}

// Doubles are rounded, so 2.5 gives 3 and -2.5 gives -3; one that is not finite reads as 0, since
// no fallback is known here. The session bound is left to rescale.
juce::int64 storedPosition (const juce::var& v)
{
    juce::int64 stored = 0;
    if (v.isDouble())
    {
        const auto d = (double) v;
        stored = std::isfinite (d) ? (juce::int64) std::llround (juce::jlimit (-positionLimit, positionLimit, d)) : 0;
    }
    else
    {
        stored = (juce::int64) v;
    }
    return stored;
}
} // namespace

bool isObjectValue (const juce::var& value)
{
    return value.getDynamicObject() != nullptr;
}

juce::var fieldValue (const juce::var& object, const juce::Identifier& key)
{
    if (auto* o = object.getDynamicObject())
        return o->getProperty (key);
    return {};
}

bool boolField (const juce::var& object, const juce::Identifier& key, bool fallback)
{
    const auto value = fieldValue (object, key);
    return present (value) ? (bool) value : fallback;
}

int intField (const juce::var& object, const juce::Identifier& key, int fallback)
{
    const auto value = fieldValue (object, key);
    int result = fallback;
    if (present (value) && toInt (value, result))
        return result;
    return fallback;
}

int intField (const juce::var& object, const juce::Identifier& key, int fallback, int lo, int hi)
{
    // The fallback is clamped as well: with lo 1, hi 8 and fallback 0, a missing key gives 1.
    return juce::jlimit (lo, hi, intField (object, key, fallback));
}

double doubleField (const juce::var& object, const juce::Identifier& key, double fallback)
{
    const auto value = fieldValue (object, key);
    if (! present (value))
        return fallback;

    // Text that holds no number converts to 0, which is finite, so it reads as 0 and not as the
    // fallback.
    const auto d = (double) value;
    return std::isfinite (d) ? d : fallback;
}

juce::String stringField (const juce::var& object, const juce::Identifier& key, const juce::String& fallback)
{
    const auto value = fieldValue (object, key);
    return present (value) ? value.toString() : fallback;
}

float levelValue (const juce::var& value, float fallback, float lo, float hi)
{
    // Unlike intField with limits, the fallback is returned as given, so callers must pass one
    // already within lo..hi.
    if (! present (value))
        return fallback;

    // Infinities are clamped like any value past a limit; NaN has no place, so it gives the fallback.
    const auto d = (double) value;
    return std::isnan (d) ? fallback : (float) juce::jlimit ((double) lo, (double) hi, d);
}

float levelField (const juce::var& object, const juce::Identifier& key, float fallback, float lo, float hi)
{
    return levelValue (fieldValue (object, key), fallback, lo, hi);
}

// A rate that is zero, negative or not finite counts as 48000, which keeps the bound a usable
// number. The factor is stored unchecked; rescale deals with products that are not finite.
PositionReader::PositionReader (double factor, double sampleRate)
    : scale (factor),
      bound ((juce::int64) std::llround (maxSessionSeconds * (sampleRate > 0.0 && std::isfinite (sampleRate) ? sampleRate : 48000.0)))
{
}

juce::int64 PositionReader::rescale (juce::int64 stored)
{
    constexpr auto wide = (juce::int64) 1 << 62;
    stored = juce::jlimit (-wide, wide, stored);

    auto scaled = stored;
    if (scale != 1.0)
    {
        // Going from 44100 to 48000, a stored 1000 becomes 1088.44 and is rounded to 1088. The
        // limit comes before llround, whose result is unspecified for a double outside the 64-bit
        // range.
        const auto d = (double) stored * scale;
        scaled = std::isfinite (d) ? (juce::int64) std::llround (juce::jlimit (-positionLimit, positionLimit, d)) : 0;
    }

    // A value exactly on the bound passes uncounted.
    if (scaled > bound || scaled < -bound)
    {
        ++count;
        return scaled > 0 ? bound : -bound;
    }
    return scaled;
}

juce::int64 PositionReader::value (const juce::var& v, juce::int64 fallback)
{
    return present (v) ? rescale (storedPosition (v)) : fallback;
}

juce::int64 PositionReader::optionalField (const juce::var& object, const juce::Identifier& key, juce::int64 fallback)
{
    const auto v = fieldValue (object, key);
    if (! present (v))
        return fallback;

    // The sign is tested before scaling, because a small factor could hide it: -1 times 0.25
    // rounds to 0, a real position.
    const auto stored = storedPosition (v);
    return stored < 0 ? -1 : rescale (stored);
}

juce::int64 PositionReader::field (const juce::var& object, const juce::Identifier& key, juce::int64 fallback)
{
    return value (fieldValue (object, key), fallback);
}

double PositionReader::seconds (const juce::var& object, const juce::Identifier& key, double fallback)
{
    // The fallback passes through the same check, so one beyond the limit is clamped and counted
    // too.
    const auto d = doubleField (object, key, fallback);
    if (std::abs (d) <= maxSessionSeconds)
        return d;

    ++count;
    return d > 0.0 ? maxSessionSeconds : -maxSessionSeconds;
}

} // namespace vesk
