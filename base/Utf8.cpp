#include "base/Utf8.h"

#include <cstdint>

namespace vesk
{

bool isWholeUtf8 (const char* text)
{
    for (auto* b = reinterpret_cast<const unsigned char*> (text); *b != 0;)
    {
        const auto lead = *b++;
        if (lead < 0x80)
            continue;
        if (lead < 0xc0)
            return false;

        const int extra = lead < 0xe0 ? 1 : lead < 0xf0 ? 2 : 3;
        std::uint32_t value = lead & (0x3fu >> extra);
        for (int i = 0; i < extra; ++i, ++b)
        {
            if ((*b & 0xc0) != 0x80)
                return false;
            value = (value << 6) | (*b & 0x3fu);
        }
        if (value < (extra == 1 ? 0x80u : extra == 2 ? 0x800u : 0x10000u))
            return false;
    }
    return true;
}

} // namespace vesk
