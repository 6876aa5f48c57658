#pragma once

#include <juce_core/juce_core.h>

#include <string>

namespace vesk
{

/** Appends value as multi-line JSON text to out, in one pass and without a stream.

    The layout is juce::JSON's multi-line one (JUCE 7) byte for byte: two spaces a level,
    keys in the object's order, empty arrays as "[]", strings escaped the same way (every
    character outside printable ASCII as \\u escapes, so the text is ASCII), newLine at the
    end of each line, non-finite numbers as null. Only numbers are spelled otherwise:
    integers in plain decimal, and a double as the shortest text that juce::JSON reads back
    as the same double, always with a point or an exponent so that it reads as a double
    again (below 1e-308 juce::JSON reads zero, however it is spelt). Any thread. */
void appendJson (std::string& out, const juce::var& value, const char* newLine);

/** A double as appendJson spells it: at most 32 characters written to text, their count
    returned. The value must be finite. */
int formatJsonDouble (double value, char* text);

} // namespace vesk
