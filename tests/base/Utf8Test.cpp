// Bytes judged as UTF-8 and shown as text: whole characters kept, every other byte "?",
// including the forms JUCE would read as other characters or past the end.

#include "base/Utf8.h"

#include <gtest/gtest.h>

using namespace vesk;

TEST (Utf8, WholeCharactersOrAQuestionMarkPerByte)
{
    struct Case
    {
        const char* bytes;
        bool whole;
        const char* shown;
    };
    const Case cases[] = {
        { "Voce e\xcc\x80 citt\xc3\xa0", true, "Voce e\xcc\x80 citt\xc3\xa0" },
        { "\xf0\x9f\x8e\xac", true, "\xf0\x9f\x8e\xac" },
        { "a\xff\xfe" "b", false, "a??b" },
        { "fine \xc3", false, "fine ?" },         // a lead byte cut off at the end
        { "\xe8\xff", false, "??" },               // a lead byte without its continuation
        { "\xbc" "x", false, "?x" },               // a stray continuation byte
        { "\xc0\xbc", false, "??" },               // a longer form of '<'
        { "\xed\xa0\x80", false, "???" },          // a surrogate
        { "\xf4\x90\x80\x80", false, "????" },     // beyond U+10FFFF
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (isWholeUtf8 (c.bytes), c.whole) << c.shown;
        EXPECT_EQ (utf8ForDisplay (c.bytes), juce::String::fromUTF8 (c.shown)) << c.shown;
    }
}
