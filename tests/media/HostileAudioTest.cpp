// Damaged and made-up audio files through vesk::loadAsset: refused with the loader's text
// before a reader trusts their header, no longer than their bytes hold, and without a
// NaN or an infinity in the asset.

#include "media/AssetLoader.h"
#include "support/MediaFiles.h"
#include "support/PeakMemory.h"
#include "support/TestFifo.h"

#include <gtest/gtest.h>
#include <ogg/ogg.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>
#include <thread>

using namespace vesk;

namespace
{
// Describes a WAV header field by field, with each value independent so that a header can
// contradict itself or the data behind it. The cases fill it by position, so the order of the
// members matters, and trailing ones left out keep their defaults.
struct WavSpec
{
    int tag = 1, channels = 1;
    juce::uint32 rate = 48000, byteRate = 96000;
    int bits = 16;
    juce::uint32 dataSize = 0;   // as the header states it
    int dataBytes = 0;           // as the file holds them (zeros)
    bool secondFormat = false;   // a second, absurd format chunk after the first
};

juce::MemoryBlock wavFile (const WavSpec& w)
{
    juce::MemoryOutputStream out;
    const auto format = [&] (int channels)
    {
        out.write ("fmt ", 4);
        out.writeInt (16);
        out.writeShort ((short) w.tag);
        out.writeShort ((short) channels);
        out.writeInt ((int) w.rate);
        out.writeInt ((int) w.byteRate);
        out.writeShort ((short) (channels * w.bits / 8));
        out.writeShort ((short) w.bits);
    };

    out.write ("RIFF", 4);
    out.writeInt (0);   // patched below
    out.write ("WAVE", 4);
    format (w.channels);
    if (w.secondFormat)
        format (5000);
    out.write ("data", 4);
    out.writeInt ((int) w.dataSize);
    out.writeRepeatedByte (0, (size_t) w.dataBytes);

    juce::MemoryBlock block (out.getData(), out.getDataSize());
    // The RIFF size counts what follows its own field and is taken from the real block, so it
    // stays true even when dataSize is not. copyFrom copies raw memory, which gives the
    // little-endian order RIFF wants on a little-endian host.
    const auto riffSize = (juce::uint32) block.getSize() - 8;
    block.copyFrom (&riffSize, 4, 4);
    return block;
}

// An 80-bit float, as AIFF stores its rate.
void writeExtended (juce::MemoryOutputStream& out, double rate)
{
    // rate must be above zero, as it goes through a logarithm. 48000 lies between 2^15 and 2^16,
    // so the exponent is 15 and is stored as 16398 with the bias.
    const int exponent = (int) std::floor (std::log2 (rate));
    out.writeShortBigEndian ((short) (16383 + exponent));
    // Scales the value so that its top bit lands in bit 63, as this format stores the leading 1
    // explicitly. The result is 2^63 or more, which does not fit a signed 64-bit integer, hence
    // the cast to juce::uint64 first.
    const auto mantissa = (juce::uint64) std::ldexp (rate, 63 - exponent);
    out.writeInt64BigEndian ((juce::int64) mantissa);
}

juce::MemoryBlock aiffFile (int channels, double rate, int bits, juce::uint32 frames, int dataBytes)
{
    juce::MemoryOutputStream out;
    out.write ("FORM", 4);
    out.writeIntBigEndian (4 + 26 + 16 + dataBytes);
    out.write ("AIFF", 4);
    out.write ("COMM", 4);
    out.writeIntBigEndian (18);
    out.writeShortBigEndian ((short) channels);
    out.writeIntBigEndian ((int) frames);
    out.writeShortBigEndian ((short) bits);
    writeExtended (out, rate);
    out.write ("SSND", 4);
    // Follows the claimed frames at two bytes a sample, whatever bits says, plus 8 for offset and
    // block size. The product is made in 64 bits and capped at the largest signed 32-bit value, so
    // that a huge claim cannot wrap into a small one.
    out.writeIntBigEndian ((int) std::min<juce::uint64> ((juce::uint64) frames * (juce::uint64) channels * 2 + 8, 0x7fffffff));
    out.writeIntBigEndian (0);
    out.writeIntBigEndian (0);
    for (int i = 0; i < dataBytes; ++i)
        out.writeByte ((char) (i * 7));
    return juce::MemoryBlock (out.getData(), out.getDataSize());
}

struct Loader
{
    Loader() { formats.registerBasicFormats(); }

    std::shared_ptr<Asset> load (const juce::File& file, double rate, juce::String& error)
    {
        return loadAsset (formats, file, rate, error, {});
    }

    juce::AudioFormatManager formats;
};

// The page of an Ogg file that starts at `at` gets its checksum right again.
void setOggChecksum (juce::MemoryBlock& bytes, size_t at)
{
    // at must be the start of a page. Its fixed header is 27 bytes, with the number of segments in
    // byte 26, followed by one length byte per segment; their sum is the body size. Three segments
    // of 255, 255 and 10 give a 30-byte header and a 520-byte body. The page points into the
    // block, so the checksum is written in place.
    auto* header = static_cast<unsigned char*> (bytes.getData()) + at;
    ogg_page page;
    page.header = header;
    page.header_len = 27 + header[26];
    page.body = header + page.header_len;
    page.body_len = 0;
    for (int i = 0; i < header[26]; ++i)
        page.body_len += header[27 + i];
    ogg_page_checksum_set (&page);
}

bool allFinite (const juce::AudioBuffer<float>& b)
{
    for (int ch = 0; ch < b.getNumChannels(); ++ch)
        for (int i = 0; i < b.getNumSamples(); ++i)
            if (! std::isfinite (b.getSample (ch, i)))
                return false;
    return true;
}
} // namespace

TEST (HostileAudio, HeadersNoRealFileHoldsAreRefusedBeforeAReaderSeesThem)
{
    const auto folder = test::scratchFolder();
    // 61440 one-byte frames at 1 Hz last a little over 17 hours. At 48 kHz that would be about 2.9
    // billion samples, more than a 32-bit int can count, from a 60 kB file.
    const auto sixtyKb = 60 * 1024;

    struct Case { const char* name; juce::MemoryBlock bytes; };
    const Case cases[] = {
        // 65 bits and a rate of -1: JUCE's reader divides INT_MIN by it.
        { "bits65.wav", wavFile ({ 1, 2, 0xffffffffu, 0x80000000u, 65, 4000, 4000 }) },
        // Frames wider than JUCE's read buffer: its read loop never advances.
        { "channels5000.wav", wavFile ({ 1, 5000, 48000, 48000 * 10000, 16, 20000, 20000 }) },
        { "channels5000.aif", aiffFile (5000, 48000.0, 16, 2, 20000) },
        { "second format.wav", wavFile ({ 1, 1, 48000, 96000, 16, 2000, 2000, true }) },
        { "rate1.wav", wavFile ({ 1, 1, 1, 1, 8, (juce::uint32) sixtyKb, sixtyKb }) },
        { "rate1.aif", aiffFile (1, 1.0, 8, (juce::uint32) sixtyKb, sixtyKb) },
        { "rate300.wav", wavFile ({ 1, 1, 300, 300, 8, (juce::uint32) sixtyKb, sixtyKb }) },
        { "rate2G.wav", wavFile ({ 1, 1, 0x7fffffffu, 0x7fffffffu, 8, 1000, 1000 }) },
        { "bits12.wav", wavFile ({ 1, 1, 48000, 72000, 12, 3000, 3000 }) },
        { "no channels.wav", wavFile ({ 1, 0, 48000, 0, 16, 2000, 2000 }) },
    };

    Loader loader;
    const bool measured = test::resetPeakMemory();
    // Read after the reset and before the loop, so the 64 MB limit holds for all the refusals
    // together. Where the reset reports failure, the check is skipped.
    const auto start = test::peakMemoryBytes();
    for (auto& c : cases)
    {
        const auto file = folder.getChildFile (c.name);
        ASSERT_TRUE (file.replaceWithData (c.bytes.getData(), c.bytes.getSize())) << c.name;

        juce::String error;
        EXPECT_EQ (loader.load (file, 48000.0, error), nullptr) << c.name;
        EXPECT_EQ (error, "Formato non supportato o file vuoto: " + file.getFileName()) << c.name;

        juce::MemoryBlock after;
        file.loadFileAsData (after);
        EXPECT_TRUE (after == c.bytes) << c.name << " is left as it was";
    }
    if (measured)
        EXPECT_LT (test::peakMemoryBytes() - start, 64ll * 1024 * 1024);

    // Real files at the edges of the limits still load.
    for (double rate : { 8000.0, 500.0, 384000.0 })
    {
        // File and session rate are equal, so nothing is resampled and 1000 samples stay 1000. The
        // 500 Hz file has to load although the 300 Hz file above has to be refused, so a changed
        // lower limit must stay between them.
        const auto file = folder.getChildFile ("edge " + juce::String ((int) rate) + ".wav");
        ASSERT_TRUE (test::writeAudioFile (file, rate, 2, 1000, test::sine (100.0, rate), 16));
        juce::String error;
        const auto asset = loader.load (file, rate, error);
        ASSERT_NE (asset, nullptr) << rate << ": " << error;
        EXPECT_EQ (asset->buffer.getNumSamples(), 1000) << rate;
    }
}

TEST (HostileAudio, APcmFileIsNoLongerThanItsBytes)
{
    const auto folder = test::scratchFolder();
    Loader loader;

    // 1 kB of 16-bit mono whose header claims 750 million frames.
    const auto wav = folder.getChildFile ("claims 750M.wav");
    // 1500000000 stated bytes at 2 per frame are the 750 million frames; the 980 bytes present
    // after the 44-byte header hold 490.
    const auto wavBytes = wavFile ({ 1, 1, 48000, 96000, 16, 1500000000u, 1024 - 44 });
    ASSERT_TRUE (wav.replaceWithData (wavBytes.getData(), wavBytes.getSize()));
    ASSERT_EQ (wav.getSize(), 1024);

    // An AIFF whose COMM and SSND chunks both claim far more than the file holds.
    const auto aiff = folder.getChildFile ("claims 750M.aif");
    const auto aiffBytes = aiffFile (1, 44100.0, 16, 750000000u, 970);
    ASSERT_TRUE (aiff.replaceWithData (aiffBytes.getData(), aiffBytes.getSize()));

    struct Case { juce::File file; double rate; int frames; };
    for (auto& c : { Case { wav, 48000.0, (1024 - 44) / 2 }, Case { aiff, 44100.0, 970 / 2 } })
    {
        // Measured for each file by itself. A float buffer for 750 million frames would take 3 GB,
        // far above the 64 MB allowed.
        const bool measured = test::resetPeakMemory();
        const auto start = test::peakMemoryBytes();
        juce::String error;
        const auto asset = loader.load (c.file, c.rate, error);
        ASSERT_NE (asset, nullptr) << c.file.getFileName() << ": " << error;
        EXPECT_EQ (asset->buffer.getNumSamples(), c.frames) << c.file.getFileName();
        if (measured)
            EXPECT_LT (test::peakMemoryBytes() - start, 64ll * 1024 * 1024) << c.file.getFileName();
    }
}

// Real files written by JUCE, then their headers edited: a 1 kB FLAC whose STREAMINFO
// claims 2^36 - 1 frames (JUCE's reader takes 2^32 - 1 of them) and a five-second Ogg
// Vorbis whose last granule position claims ten hours.
TEST (HostileAudio, FlacAndOggAreNoLongerThanTheirAudio)
{
    const auto folder = test::scratchFolder();
    Loader loader;
    constexpr double rate = 48000.0;

    const auto flac = folder.getChildFile ("real.flac");
    ASSERT_TRUE (test::writeAudioFile (flac, rate, 1, 1500, test::sine (440.0, rate), 16));
    juce::MemoryBlock flacBytes;
    ASSERT_TRUE (flac.loadFileAsData (flacBytes));
    ASSERT_LT (flacBytes.getSize(), 2048u);
    ASSERT_EQ (juce::String::fromUTF8 (static_cast<const char*> (flacBytes.getData()), 4), "fLaC");
    // Skips the 4-byte marker and the 4-byte block header. The edits touch this copy in memory;
    // real.flac stays intact on disk as the reference.
    auto* info = static_cast<unsigned char*> (flacBytes.getData()) + 8;   // STREAMINFO, the first block
    // The upper half of this byte belongs to the bits per sample, so it is kept with |= and just
    // the low four bits are set. With the four bytes after it they make 36 ones.
    info[13] |= 0x0f;                                                       // total samples: 36 bits from here
    for (int i = 14; i < 18; ++i)
        info[i] = 0xff;
    const auto flacClaims = folder.getChildFile ("claims 68G.flac");
    ASSERT_TRUE (flacClaims.replaceWithData (flacBytes.getData(), flacBytes.getSize()));

    const auto ogg = folder.getChildFile ("real.ogg");
    ASSERT_TRUE (test::writeAudioFile (ogg, rate, 1, 5 * 48000, test::sine (440.0, rate)));
    juce::MemoryBlock oggBytes;
    ASSERT_TRUE (ogg.loadFileAsData (oggBytes));
    const auto* oggData = static_cast<const char*> (oggBytes.getData());
    size_t lastPage = 0;
    // Each match overwrites lastPage, so the loop ends on the last one. The bound keeps a whole
    // 27-byte fixed header in range.
    for (size_t at = 0; at + 27 <= oggBytes.getSize(); ++at)
        if (std::memcmp (oggData + at, "OggS", 4) == 0)
            lastPage = at;
    ASSERT_GT (lastPage, 0u);
    const juce::int64 tenHours = (juce::int64) (10 * 3600 * rate);
    // The granule position sits 6 bytes into the page, after the capture pattern, version and type
    // bytes, and is 8 bytes long, lowest byte first. For Vorbis it counts samples, so ten hours at
    // 48 kHz are 1728000000.
    auto* granule = static_cast<unsigned char*> (oggBytes.getData()) + lastPage + 6;
    for (int i = 0; i < 8; ++i)
        granule[i] = (unsigned char) (tenHours >> (8 * i));
    // Has to come after the granule edit, since the checksum covers it; libogg drops a page whose
    // checksum does not match.
    setOggChecksum (oggBytes, lastPage);
    const auto oggClaims = folder.getChildFile ("claims 10h.ogg");
    ASSERT_TRUE (oggClaims.replaceWithData (oggBytes.getData(), oggBytes.getSize()));

    struct Case { juce::File real, claims; juce::int64 claimAtLeast; int extraAtMost; };
    for (const auto& c : { Case { flac, flacClaims, 4000000000ll, 0 }, Case { ogg, oggClaims, tenHours, 2048 } })
    {
        SCOPED_TRACE (c.claims.getFileName());

        // JUCE's reader believes the edited header.
        std::unique_ptr<juce::AudioFormatReader> reader (loader.formats.createReaderFor (c.claims));
        // Without this proof that the edit took effect, the test could pass on a file that claims
        // nothing unusual. The reader is then released before the load opens the file.
        ASSERT_NE (reader, nullptr);
        ASSERT_GE (reader->lengthInSamples, c.claimAtLeast);
        reader.reset();

        juce::String error;
        const auto real = loader.load (c.real, rate, error);
        ASSERT_NE (real, nullptr) << error;

        const bool measured = test::resetPeakMemory();
        const auto start = test::peakMemoryBytes();
        const auto asset = loader.load (c.claims, rate, error);
        ASSERT_NE (asset, nullptr) << error;
        if (measured)
            EXPECT_LT (test::peakMemoryBytes() - start, 64ll * 1024 * 1024);

        // The audio the file holds, sample for sample; past it at most the block that the
        // real last granule would have trimmed.
        const auto length = real->buffer.getNumSamples();
        ASSERT_GE (asset->buffer.getNumSamples(), length);
        ASSERT_LE (asset->buffer.getNumSamples(), length + c.extraAtMost);
        float difference = 0.0f;
        for (int i = 0; i < length; ++i)
            difference = std::max (difference, std::abs (asset->buffer.getSample (0, i) - real->buffer.getSample (0, i)));
        EXPECT_EQ (difference, 0.0f);
        // Two silent buffers would pass the comparison above, so the reference must have some
        // level.
        EXPECT_GT (real->buffer.getMagnitude (0, 0, length), 0.1f);
    }
}

TEST (HostileAudio, NanAndInfinitySamplesLoadAsSilence)
{
    const auto folder = test::scratchFolder();
    constexpr int frames = 9600;
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    const auto inf = std::numeric_limits<float>::infinity();

    // Two float files at 44.1 kHz: one with NaN and infinities, one with zeros there.
    const auto floatWav = [&] (const juce::File& file, bool poisoned)
    {
        juce::MemoryOutputStream out;
        out.write ("RIFF", 4);
        // A frame is two 4-byte floats, so 9600 frames are 76800 bytes of data, plus 36 for what
        // lies between this field and the samples.
        out.writeInt (36 + frames * 8);
        out.write ("WAVE", 4);
        out.write ("fmt ", 4);
        out.writeInt (16);
        // Format tag 3 is IEEE float; with 1 the same bits would be read as integers and hold no
        // NaN.
        out.writeShort (3);
        out.writeShort (2);
        out.writeInt (44100);
        out.writeInt (44100 * 8);
        out.writeShort (8);
        out.writeShort (32);
        out.write ("data", 4);
        out.writeInt (frames * 8);
        for (int i = 0; i < frames; ++i)
            for (int ch = 0; ch < 2; ++ch)
            {
                float v = 0.5f * (float) std::sin (0.05 * i + ch);
                // Frames 1000 and 5001 carry a NaN on the left and minus infinity on the right,
                // frame 7000 plus infinity on the right alone. The other file has zeros in the
                // same places, so it gives the expected result.
                if (i == 1000 || i == 5001)
                    v = poisoned ? (ch == 0 ? nan : -inf) : 0.0f;
                if (i == 7000 && ch == 1)
                    v = poisoned ? inf : 0.0f;
                out.writeFloat (v);
            }
        return file.replaceWithData (out.getData(), out.getDataSize());
    };

    const auto poisoned = folder.getChildFile ("nan.wav");
    const auto clean = folder.getChildFile ("clean.wav");
    ASSERT_TRUE (floatWav (poisoned, true));
    ASSERT_TRUE (floatWav (clean, false));

    Loader loader;
    // 44.1 kHz takes the samples as they are, 48 kHz runs the converter. A NaN that reached the
    // interpolator would spread to neighbouring output samples, so matching the reference there
    // shows that the zeros were put in before the conversion.
    for (double sessionRate : { 44100.0, 48000.0 })
    {
        juce::String error;
        const auto asset = loader.load (poisoned, sessionRate, error);
        const auto reference = loader.load (clean, sessionRate, error);
        ASSERT_NE (asset, nullptr) << error;
        ASSERT_NE (reference, nullptr) << error;

        const auto& b = asset->buffer;
        EXPECT_TRUE (allFinite (b)) << sessionRate;
        ASSERT_EQ (b.getNumSamples(), reference->buffer.getNumSamples());
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < b.getNumSamples(); ++i)
                ASSERT_EQ (b.getSample (ch, i), reference->buffer.getSample (ch, i)) << sessionRate << " Hz, " << ch << ":" << i;

        for (auto& level : asset->overview)
            for (size_t i = 0; i < level.minL.size(); ++i)
                ASSERT_TRUE (std::isfinite (level.minL[i]) && std::isfinite (level.maxR[i]));
    }
}

TEST (HostileAudio, AFifoIsNeverOpened)
{
    // The name ends in .wav, so the extension gives no reason to refuse it. Opening a FIFO for
    // reading normally blocks until something opens it for writing.
    test::TestFifo fifo (test::scratchFolder().getChildFile ("voce.wav"));
    ASSERT_TRUE (fifo.made);

    // Loaded on a thread of its own, so that a load waiting in open() fails the test.
    Loader loader;
    juce::String error;
    const bool ended = fifo.endsWithoutWaitingOnIt ([&] { loader.load (fifo.file, 48000.0, error); });

    EXPECT_TRUE (ended) << "the load waited on the FIFO";
    EXPECT_EQ (error, "Formato non supportato o file vuoto: voce.wav");
}
