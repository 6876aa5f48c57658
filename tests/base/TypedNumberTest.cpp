// Numbers typed in a field: either decimal point, blanks, and text that is no number
// (including what the C library would read as NaN or infinity) as 0.

#include "base/TypedNumber.h"

#include <gtest/gtest.h>

using namespace vesk;

TEST (TypedNumber, ReadsWhatAUserTypes)
{
    struct Case
    {
        const char* text;
        double value;
    };
    const Case cases[] = {
        { "3", 3.0 },        { "-3,5", -3.5 },   { " 0.25 ", 0.25 }, { "+2", 2.0 },     { ".5", 0.5 },
        { "-,5", -0.5 },     { "12 dB", 12.0 },  { "1e3", 1000.0 },  { "", 0.0 },       { "nan", 0.0 },
        { "NaN", 0.0 },      { "-nan", 0.0 },    { "inf", 0.0 },     { "-inf", 0.0 },   { "infinity", 0.0 },
        { "abc", 0.0 },      { "-", 0.0 },       { ".", 0.0 },       { "1e999", 0.0 },  { "-1e999", 0.0 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (readTypedNumber (c.text), c.value) << '"' << c.text << '"';
}
