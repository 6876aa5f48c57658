#include "media/AudioFileHeader.h"

#include <cstring>

namespace vesk
{

namespace
{
using Kind = AudioFileHeader::Kind;
using L = AudioFileLimits;

bool is (const char* bytes, const char* name)
{
    return std::memcmp (bytes, name, 4) == 0;
}

bool rateAcceptable (double rate)
{
    return rate >= L::minRate && rate <= L::maxRate;
}

bool channelsAcceptable (int channels)
{
    return channels >= 1 && channels <= L::maxChannels;
}

// Frames of frameBytes each between dataStart and the end of the file.
juce::int64 framesHeld (juce::int64 fileLength, juce::int64 dataStart, juce::int64 frameBytes)
{
    if (frameBytes <= 0 || dataStart < 0)
        return 0;
    return juce::jmax ((juce::int64) 0, fileLength - dataStart) / frameBytes;
}

//==============================================================================
// The fields of a WAV format chunk that JUCE's reader uses, and whether they describe a
// real file. JUCE decodes PCM (1), float (3) and extensible (0xfffe) data itself.
struct WavFormat
{
    int tag = 0, channels = 0, bits = 0;
    juce::int64 rate = 0;

    bool decodedByJuce() const { return tag == 1 || tag == 3 || tag == 0xfffe; }

    bool acceptable() const
    {
        if (! channelsAcceptable (channels) || ! rateAcceptable ((double) rate) || bits > 64)
            return false;
        if (! decodedByJuce())
            return true;   // compressed data goes to another decoder
        return bits == 8 || bits == 16 || bits == 24 || bits == 32 || (bits == 64 && tag != 1);
    }
};

AudioFileHeader readWav (juce::InputStream& in, bool rf64, juce::int64 fileLength)
{
    AudioFileHeader header;
    header.kind = Kind::refused;

    // JUCE's reader walks chunks while it is inside the RIFF size (for RF64, the size its
    // ds64 chunk gives) and stops at an unknown empty chunk. Every chunk of the file is
    // checked here, and the data chunk counts where JUCE's reader would find it.
    juce::int64 riffEnd = 0, rf64DataLength = 0;
    bool juceWalks = true;

    if (! rf64)
    {
        char riffSize[4];
        if (! in.setPosition (4) || in.read (riffSize, 4) != 4)
            return header;
        riffEnd = (juce::int64) juce::ByteOrder::littleEndianInt (riffSize) + 8;
    }

    WavFormat format;
    int formats = 0, dataChunks = 0;
    juce::int64 dataStart = -1;
    juce::int64 position = 12;

    while (position + 8 <= fileLength)
    {
        char chunk[8];
        if (! in.setPosition (position) || in.read (chunk, 8) != 8)
            break;
        const auto length = (juce::int64) (juce::uint32) juce::ByteOrder::littleEndianInt (chunk + 4);
        auto chunkEnd = position + 8 + length + (length & 1);
        juceWalks = juceWalks && position < riffEnd;

        if (is (chunk, "ds64") && rf64 && position == 12)
        {
            char sizes[16];
            if (length >= 28 && in.read (sizes, 16) == 16)
            {
                riffEnd = (juce::int64) juce::ByteOrder::littleEndianInt64 (sizes) + 8;
                rf64DataLength = (juce::int64) juce::ByteOrder::littleEndianInt64 (sizes + 8);
                juceWalks = true;
            }
        }
        else if (is (chunk, "fmt "))
        {
            char fields[16];
            if (in.read (fields, 16) != 16 || ++formats > 1)
                return header;   // a real file has one format chunk and one data chunk

            format.tag = juce::ByteOrder::littleEndianShort (fields);
            format.channels = juce::ByteOrder::littleEndianShort (fields + 2);
            format.rate = (juce::int32) juce::ByteOrder::littleEndianInt (fields + 4);
            format.bits = juce::ByteOrder::littleEndianShort (fields + 14);
            if (! format.acceptable())
                return header;
        }
        else if (is (chunk, "data"))
        {
            if (++dataChunks > 1)
                return header;
            if (juceWalks)
                dataStart = position + 8;
            if (rf64 && rf64DataLength > 0)
                chunkEnd = position + 8 + rf64DataLength + (rf64DataLength & 1);
        }
        else if (length == 0)
        {
            juceWalks = false;
        }

        if (chunkEnd <= position)
            break;
        position = chunkEnd;
    }

    header.kind = Kind::accepted;
    if (formats == 1 && format.decodedByJuce() && dataStart >= 0)
        header.maxFrames = framesHeld (fileLength, dataStart, (juce::int64) format.channels * format.bits / 8);
    return header;
}

//==============================================================================
// The rate of an AIFF COMM chunk, an 80-bit float, as JUCE's reader decodes it; 0 where
// that reader gives up on it.
double aiffRate (const unsigned char* b)
{
    const int byte0 = b[0];
    if ((byte0 & 0x80) != 0 || byte0 <= 0x3f || byte0 > 0x40 || (byte0 == 0x40 && b[1] > 0x1c))
        return 0.0;

    auto mantissa = juce::ByteOrder::bigEndianInt (b + 2);
    mantissa >>= (16414 - juce::ByteOrder::bigEndianShort (b));
    return (double) (int) mantissa;
}

AudioFileHeader readAiff (juce::InputStream& in, juce::int64 fileLength)
{
    AudioFileHeader header;
    header.kind = Kind::refused;

    int commons = 0, soundChunks = 0, channels = 0, bits = 0;
    bool decodedByJuce = false;
    juce::int64 dataStart = -1;
    juce::int64 position = 12;

    while (position + 8 <= fileLength)
    {
        char chunk[8];
        if (! in.setPosition (position) || in.read (chunk, 8) != 8)
            break;
        const auto length = (juce::int64) (juce::uint32) juce::ByteOrder::bigEndianInt (chunk + 4);
        const auto chunkEnd = position + 8 + length;

        if (is (chunk, "COMM"))
        {
            unsigned char fields[22];
            const auto wanted = length > 18 ? 22 : 18;   // as JUCE reads it, AIFF or AIFC
            if (in.read (fields, wanted) != wanted || ++commons > 1)
                return header;

            channels = (juce::int16) juce::ByteOrder::bigEndianShort (fields);
            bits = (juce::int16) juce::ByteOrder::bigEndianShort (fields + 6);
            if (! channelsAcceptable (channels) || ! rateAcceptable (aiffRate (fields + 8)) || bits < 0 || bits > 64)
                return header;

            // JUCE decodes big- and little-endian PCM and 32-bit float; other codings go
            // to another decoder.
            const auto* coding = reinterpret_cast<const char*> (fields + 18);
            const bool pcm = wanted == 18 || is (coding, "NONE") || is (coding, "twos") || is (coding, "sowt");
            const bool floating = wanted == 22 && (is (coding, "fl32") || is (coding, "FL32"));
            decodedByJuce = pcm || floating;
            if ((pcm && bits != 8 && bits != 16 && bits != 24 && bits != 32) || (floating && bits != 32))
                return header;
        }
        else if (is (chunk, "SSND"))
        {
            char offset[4];
            if (in.read (offset, 4) != 4)
                break;
            if (++soundChunks > 1)
                return header;
            const auto skip = (juce::int32) juce::ByteOrder::bigEndianInt (offset);
            if (skip < 0)
                return header;
            dataStart = position + 16 + skip;
        }

        const auto next = chunkEnd + (chunkEnd & 1);
        if (next <= position)
            break;
        position = next;
    }

    header.kind = Kind::accepted;
    if (commons == 1 && decodedByJuce && dataStart >= 0)
        header.maxFrames = framesHeld (fileLength, dataStart, (juce::int64) channels * bits / 8);
    return header;
}
} // namespace

AudioFileHeader readAudioFileHeader (const juce::File& file)
{
    juce::FileInputStream source (file);
    if (source.failedToOpen())
        return {};

    const auto fileLength = source.getTotalLength();
    juce::BufferedInputStream in (source, 65536);

    char head[12];
    if (fileLength < 12 || in.read (head, 12) != 12)
        return {};

    if ((is (head, "RIFF") || is (head, "RF64")) && is (head + 8, "WAVE"))
        return readWav (in, is (head, "RF64"), fileLength);

    if (is (head, "FORM") && (is (head + 8, "AIFF") || is (head + 8, "AIFC")))
        return readAiff (in, fileLength);

    return {};
}

} // namespace vesk
