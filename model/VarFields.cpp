#include "model/VarFields.h"

#include <cmath>
#include <limits>

namespace vesk
{

namespace
{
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
        out = (int) juce::jlimit ((double) std::numeric_limits<int>::min(), (double) std::numeric_limits<int>::max(), d);
        return true;
    }

    out = (int) value;
    return true;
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
    return juce::jlimit (lo, hi, intField (object, key, fallback));
}

double doubleField (const juce::var& object, const juce::Identifier& key, double fallback)
{
    const auto value = fieldValue (object, key);
    if (! present (value))
        return fallback;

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

juce::int64 rescalePosition (juce::int64 stored, double factor)
{
    // Below 2^62 in magnitude, so that the sum of two positions never overflows.
    constexpr auto maxPosition = ((juce::int64) 1 << 62) - 1;

    if (factor == 1.0)
        return juce::jlimit (-maxPosition, maxPosition, stored);

    const auto scaled = juce::jlimit (-positionLimit, positionLimit, (double) stored * factor);
    return juce::jlimit (-maxPosition, maxPosition, (juce::int64) std::llround (std::isfinite (scaled) ? scaled : 0.0));
}

juce::int64 positionValue (const juce::var& value, juce::int64 fallback, double factor)
{
    if (! present (value))
        return fallback;

    juce::int64 stored = 0;
    if (value.isDouble())
    {
        const auto d = (double) value;
        stored = std::isfinite (d) ? (juce::int64) std::llround (juce::jlimit (-positionLimit, positionLimit, d)) : 0;
    }
    else
    {
        stored = (juce::int64) value;
    }

    return rescalePosition (stored, factor);
}

juce::int64 positionField (const juce::var& object, const juce::Identifier& key, juce::int64 fallback, double factor)
{
    return positionValue (fieldValue (object, key), fallback, factor);
}

} // namespace vesk
