/*
 * Opens a WAV file whose header sizes fall short of the bytes on disk, without writing to the
 * file. openUnfinishedWav walks the chunks up to the data chunk and works out the sizes that fit
 * the file. It then gives JUCE's WAV reader a PatchedHeaderStream, which puts those two sizes into
 * the bytes as they are read. The format chunk has to come before the data chunk, because its
 * block size is needed to cut the data to whole frames.
 */
#include "media/UnfinishedWav.h"

#include <cstring>

namespace vesk
{

namespace
{
juce::uint32 readLE32 (const char* p) noexcept
{
    return juce::ByteOrder::littleEndianInt (p);
}

/** The file as it is, but with two 32-bit sizes of its header replaced. */
class PatchedHeaderStream : public juce::InputStream
{
public:
    PatchedHeaderStream (std::unique_ptr<juce::FileInputStream> source, juce::int64 riffSizeAt, juce::uint32 riffSize,
                         juce::int64 dataSizeAt, juce::uint32 dataSize)
        : in (std::move (source))
    {
        patches[0] = { riffSizeAt, riffSize };
        patches[1] = { dataSizeAt, dataSize };
    }

    juce::int64 getTotalLength() override { return in->getTotalLength(); }
    bool isExhausted() override { return in->isExhausted(); }
    juce::int64 getPosition() override { return in->getPosition(); }
    bool setPosition (juce::int64 pos) override { return in->setPosition (pos); }

    int read (void* dest, int numBytes) override
    {
        // Taken before the read, which moves the position.
        const auto start = in->getPosition();
        const int got = in->read (dest, numBytes);
        for (auto& patch : patches)
        {
            char bytes[4];
            const auto value = juce::ByteOrder::swapIfBigEndian (patch.value);
            std::memcpy (bytes, &value, 4);
            for (int i = 0; i < 4; ++i)
            {
                // Index of this patch byte in dest. A read may begin or end inside a size field:
                // for a patch at 4 and a read from 6, the first two bytes give -2 and -1 and are
                // skipped, the last two land at 0 and 1.
                const auto at = patch.offset + i - start;
                if (at >= 0 && at < got)
                    static_cast<char*> (dest)[at] = bytes[i];
            }
        }
        return got;
    }

private:
    struct Patch { juce::int64 offset = 0; juce::uint32 value = 0; };
    std::unique_ptr<juce::FileInputStream> in;
    Patch patches[2];
};
} // namespace

std::unique_ptr<juce::AudioFormatReader> openUnfinishedWav (const juce::File& file)
{
    auto in = file.createInputStream();
    if (in == nullptr)
        return {};

    const auto fileLength = in->getTotalLength();
    char head[12];
    if (fileLength < 44 || in->read (head, 12) != 12 || std::memcmp (head, "RIFF", 4) != 0
        || std::memcmp (head + 8, "WAVE", 4) != 0)
        return {};

    // The RIFF size leaves out the first 8 bytes of the file, so a size of 36 ends at 44.
    const auto riffEnd = (juce::int64) readLE32 (head + 4) + 8;
    if (riffEnd >= fileLength)
        return {};   // finalised, or longer than the file: not ours to mend

    int blockAlign = 0;
    juce::int64 position = 12;
    while (position + 8 <= fileLength)
    {
        char chunk[8];
        if (! in->setPosition (position) || in->read (chunk, 8) != 8)
            return {};
        const auto size = (juce::int64) readLE32 (chunk + 4);

        if (std::memcmp (chunk, "fmt ", 4) == 0 && size >= 16)
        {
            char fmt[16];
            if (in->read (fmt, 16) != 16)
                return {};
            blockAlign = (int) juce::ByteOrder::littleEndianShort (fmt + 12);
        }
        else if (std::memcmp (chunk, "data", 4) == 0)
        {
            const auto dataStart = position + 8;
            // Only a data chunk that the header announced as the last one is extended.
            if (blockAlign <= 0 || dataStart + size < riffEnd)
                return {};
            // Cut to whole frames: 1000003 bytes with data from 44 leave 999959, and a block of 4
            // makes that 999956.
            auto available = fileLength - dataStart;
            available -= available % blockAlign;
            // Keeps the end of the data at or below 0xfffffff0, so that both patched sizes fit in
            // 32 bits.
            available = juce::jmin (available, (juce::int64) 0xfffffff0 - dataStart);
            if (available <= size)
                return {};

            // The walk has moved this stream, so the reader gets a fresh one that starts at byte
            // 0.
            in.reset();
            auto source = file.createInputStream();
            if (source == nullptr)
                return {};
            auto patched = std::make_unique<PatchedHeaderStream> (std::move (source), 4,
                                                                  (juce::uint32) (dataStart + available - 8),
                                                                  position + 4, (juce::uint32) available);
            juce::WavAudioFormat wav;
            // The reader takes over the stream; true has it deleted also when no reader can be
            // made.
            return std::unique_ptr<juce::AudioFormatReader> (wav.createReaderFor (patched.release(), true));
        }

        // Chunks are padded to an even length: one of 5 bytes moves on by 14.
        position += 8 + size + (size & 1);
    }
    return {};
}

} // namespace vesk
