#include "base/Utf8.h"

#include <cstdint>

namespace vesk
{

namespace
{
/** The number of bytes of the whole character that begins at b, in its shortest form;
    0 when none does (a stray continuation byte, a lead byte without its continuation,
    a longer form, a surrogate or a value beyond U+10FFFF). */
int wholeCharacterBytes (const unsigned char* b)
{
    const auto lead = *b;
    if (lead < 0x80)
        return 1;
    if (lead < 0xc0 || lead > 0xf4)
        return 0;

    const int extra = lead < 0xe0 ? 1 : lead < 0xf0 ? 2 : 3;
    std::uint32_t value = lead & (0x3fu >> extra);
    for (int i = 1; i <= extra; ++i)
    {
        if ((b[i] & 0xc0) != 0x80)
            return 0;
        value = (value << 6) | (b[i] & 0x3fu);
    }
    if (value < (extra == 1 ? 0x80u : extra == 2 ? 0x800u : 0x10000u) || value > 0x10ffffu
        || (value >= 0xd800u && value <= 0xdfffu))
        return 0;
    return extra + 1;
}
} // namespace

bool isWholeUtf8 (const char* text)
{
    for (auto* b = reinterpret_cast<const unsigned char*> (text); *b != 0;)
    {
        const int n = wholeCharacterBytes (b);
        if (n == 0)
            return false;
        b += n;
    }
    return true;
}

juce::String utf8ForDisplay (const char* text)
{
    std::string shown;
    for (auto* b = reinterpret_cast<const unsigned char*> (text); *b != 0;)
    {
        const int n = wholeCharacterBytes (b);
        if (n == 0)
        {
            shown += '?';
            ++b;
            continue;
        }
        shown.append (reinterpret_cast<const char*> (b), (size_t) n);
        b += n;
    }
    return juce::String::fromUTF8 (shown.data(), (int) shown.size());
}

} // namespace vesk
