#include "media/Mp3Gapless.h"

#include <cstring>

namespace vesk
{

namespace
{
constexpr juce::int64 decoderDelay = 529;
constexpr size_t maxTagSearch = 1 << 16;   // bytes past the ID3 tags searched for the first frame

juce::uint32 bigEndian32 (const juce::uint8* p)
{
    return ((juce::uint32) p[0] << 24) | ((juce::uint32) p[1] << 16) | ((juce::uint32) p[2] << 8) | p[3];
}

// Size of the ID3v2 tag whose 10-byte header this is, footer included, or 0.
size_t id3TagSize (const juce::uint8* header)
{
    if (std::memcmp (header, "ID3", 3) != 0)
        return 0;
    const auto* s = header + 6;
    if (((s[0] | s[1] | s[2] | s[3]) & 0x80) != 0)
        return 0;
    const size_t body = ((size_t) s[0] << 21) | ((size_t) s[1] << 14) | ((size_t) s[2] << 7) | s[3];
    return 10 + body + ((header[5] & 0x10) != 0 ? 10 : 0);
}

// Size of the ID3v2 tags at the start of data, or 0.
size_t id3Size (const juce::uint8* data, size_t size)
{
    size_t pos = 0;
    while (pos + 10 <= size)
    {
        const auto tag = id3TagSize (data + pos);
        if (tag == 0)
            break;
        pos += tag;
    }
    return pos;
}

struct FrameHeader
{
    bool mpeg1 = false;
    bool mono = false;
};

bool readLayer3Header (const juce::uint8* p, FrameHeader& h)
{
    if (p[0] != 0xff || (p[1] & 0xe0) != 0xe0)
        return false;
    const int version = (p[1] >> 3) & 3;   // 3: MPEG-1, 2: MPEG-2, 0: MPEG-2.5
    const int layer = (p[1] >> 1) & 3;     // 1: layer III
    const int bitrate = (p[2] >> 4) & 15;
    const int rate = (p[2] >> 2) & 3;
    if (version == 1 || layer != 1 || bitrate == 15 || rate == 3)
        return false;
    h.mpeg1 = version == 3;
    h.mono = ((p[3] >> 6) & 3) == 3;
    return true;
}
} // namespace

bool parseMp3Gapless (const juce::uint8* data, size_t size, Mp3Gapless& result)
{
    const auto start = id3Size (data, size);
    const auto end = juce::jmin (size, start + maxTagSearch);

    for (auto pos = start; pos + 4 <= end; ++pos)
    {
        FrameHeader h;
        if (! readLayer3Header (data + pos, h))
            continue;

        const size_t sideInfo = h.mpeg1 ? (h.mono ? 17 : 32) : (h.mono ? 9 : 17);
        auto p = pos + 4 + sideInfo;
        if (p + 8 > size || (std::memcmp (data + p, "Xing", 4) != 0 && std::memcmp (data + p, "Info", 4) != 0))
            return false;   // the first frame is music: no info tag

        const auto flags = bigEndian32 (data + p + 4);
        p += 8;
        juce::int64 frames = -1;
        if ((flags & 1) != 0)
        {
            if (p + 4 > size)
                return false;
            frames = bigEndian32 (data + p);
            p += 4;
        }
        p += ((flags & 2) != 0 ? 4 : 0) + ((flags & 4) != 0 ? 100 : 0) + ((flags & 8) != 0 ? 4 : 0);

        // Encoder name (9 bytes), then at byte 21 the delay and padding, 12 bits each.
        if (p + 24 > size)
            return false;
        const auto* tag = data + p;
        if (std::memcmp (tag, "LAME", 4) != 0 && std::memcmp (tag, "Lavf", 4) != 0 && std::memcmp (tag, "Lavc", 4) != 0)
            return false;

        const juce::int64 delay = ((juce::int64) tag[21] << 4) | (tag[22] >> 4);
        const juce::int64 padding = ((juce::int64) (tag[22] & 15) << 8) | tag[23];
        const juce::int64 samplesPerFrame = h.mpeg1 ? 1152 : 576;

        result.skip = delay + decoderDelay;
        result.length = frames >= 0 ? juce::jmax ((juce::int64) 0, frames * samplesPerFrame - delay - padding) : -1;
        return true;
    }
    return false;
}

bool readMp3Gapless (const juce::File& file, Mp3Gapless& result)
{
    juce::FileInputStream in (file);
    if (! in.openedOk())
        return false;

    // Step over the ID3 tags header by header (they may hold large pictures), then hand
    // the parser what follows them.
    juce::int64 pos = 0;
    for (;;)
    {
        juce::uint8 header[10];
        if (! in.setPosition (pos) || in.read (header, 10) != 10)
            return false;
        const auto tag = id3TagSize (header);
        if (tag == 0)
            break;
        pos += (juce::int64) tag;
    }

    juce::HeapBlock<juce::uint8> head (maxTagSearch + 4096);
    if (! in.setPosition (pos))
        return false;
    const auto got = in.read (head.get(), (int) (maxTagSearch + 4096));
    return got > 0 && parseMp3Gapless (head.get(), (size_t) got, result);
}

} // namespace vesk
