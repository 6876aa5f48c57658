/*
 * Splits an edit list line into fields and tells event lines from the others.
 */
#include "dsp/EdlLine.h"

namespace vesk::edl
{

juce::StringArray fieldsOf (const juce::String& line)
{
    juce::StringArray fields;
    fields.addTokens (line.trim(), " \t", "");
    fields.removeEmptyStrings (false);
    return fields;
}

bool isEventLine (const juce::StringArray& fields)
{
    if (fields.size() < 8)
        return false;
    const auto& number = fields[0];
    for (auto p = number.getCharPointer(); ! p.isEmpty(); ++p)
        if (*p < '0' || *p > '9')
            return false;
    // An empty first field passes the loop without a test, so it is refused here.
    return number.isNotEmpty();
}

} // namespace vesk::edl
