#pragma once

#include <juce_core/juce_core.h>

namespace vesk
{

/** A number as a user types it in a field: ',' or '.' as the decimal point, blanks around
    it allowed. Text that does not start with a number ("nan", "inf", "abc", "") reads as
    0, and so does a number too large to hold: the result is always finite. Any thread. */
double readTypedNumber (const juce::String& text);

} // namespace vesk
