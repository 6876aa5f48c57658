#include "base/TypedNumber.h"

#include <cmath>

namespace vesk
{

double readTypedNumber (const juce::String& text)
{
    const auto t = text.trim().replaceCharacter (',', '.');
    // A sign, then a digit or a decimal point followed by one.
    int i = (t[0] == '+' || t[0] == '-') ? 1 : 0;
    if (t[i] == '.')
        ++i;
    if (! juce::CharacterFunctions::isDigit (t[i]))
        return 0.0;

    const auto value = t.getDoubleValue();
    return std::isfinite (value) ? value : 0.0;
}

} // namespace vesk
