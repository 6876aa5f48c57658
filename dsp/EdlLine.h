#pragma once

#include <juce_core/juce_core.h>

namespace vesk::edl
{

/** The fields of one line of a CMX3600 edit list: the trimmed line split at blanks and tabs,
    runs of them giving no empty fields; quotes have no meaning. Any thread. */
juce::StringArray fieldsOf (const juce::String& line);

/** An event line: at least eight fields, the first made only of the digits 0 to 9. Its
    last four fields are source in, source out, record in and record out, whatever stands
    between them and the fourth field (a dissolve's or wipe's duration). */
bool isEventLine (const juce::StringArray& fields);

} // namespace vesk::edl
