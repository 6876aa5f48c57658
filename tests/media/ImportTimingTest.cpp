// Imported audio keeps every sample's time: clicks at whole seconds of the source land on
// whole seconds of the session, through resampling, MP3 decoding and a film's AAC track.

#include "media/AssetLoader.h"
#include "media/Mp3Gapless.h"
#include "support/Clicks.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace vesk;
using namespace vesk::test;

namespace
{
constexpr double sourceRate = 44100.0, sessionRate = 48000.0;
constexpr int seconds = 5;
constexpr juce::int64 sourceSamples = seconds * 44100;

std::shared_ptr<Asset> load (const juce::File& file, juce::String& error)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    return loadAsset (formats, file, sessionRate, error, {});
}

// Where ffmpeg's own decode of `file` puts each click, counted at the session rate.
std::vector<double> clicksDecodedByFfmpeg (const juce::File& file, int firstSecond)
{
    const auto wav = file.getSiblingFile (file.getFileNameWithoutExtension() + "_ffmpeg.wav");
    std::vector<double> positions;
    juce::String output;
    if (! runProgram ({ "ffmpeg", "-nostdin", "-v", "error", "-y", "-i", file.getFullPathName(), "-vn", "-c:a", "pcm_f32le",
                        wav.getFullPathName() }, &output))
    {
        ADD_FAILURE() << "ffmpeg could not decode " << file.getFileName() << ": " << output;
        return positions;
    }
    double rate = 0.0;
    const auto decoded = readAudioFile (wav, rate);
    EXPECT_EQ (rate, sourceRate);
    for (int s = firstSecond; s < seconds; ++s)
        positions.push_back (clickPosition (decoded, 0, s * sourceRate, sourceRate) * sessionRate / sourceRate);
    return positions;
}
} // namespace

TEST (ImportTiming, ClicksLandOnWholeSecondsOfTheSession)
{
    const auto folder = scratchFolder();
    const auto source = folder.getChildFile ("clicks.wav");
    ASSERT_TRUE (writeAudioFile (source, sourceRate, 2, sourceSamples, clicksAtWholeSeconds (sourceRate), 24));
    // Codecs smear a click at the very start into the time before it, so theirs start at 1 s.
    const auto later = folder.getChildFile ("clicks_from_1s.wav");
    ASSERT_TRUE (writeAudioFile (later, sourceRate, 2, sourceSamples, clicksAtWholeSeconds (sourceRate, 1), 16));

    struct Case
    {
        juce::String name;
        juce::StringArray make;   // the encoder's command line; empty for the WAV itself
        bool film = false;
    };
    const auto in = later.getFullPathName();
    const Case cases[] = {
        { "clicks.wav", {} },
        { "cbr128.mp3", { "lame", "--quiet", "-b", "128", in } },
        { "cbr320.mp3", { "lame", "--quiet", "-b", "320", in } },
        { "vbr.mp3", { "lame", "--quiet", "-V", "2", in } },
        { "vbr_tagged.mp3", { "lame", "--quiet", "-V", "5", "--add-id3v2", "--tt", "Scena 12", in } },
        { "film.mp4", { "ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
                        "testsrc=size=160x120:rate=25:duration=" + juce::String (seconds), "-i", in, "-map", "0:v",
                        "-map", "1:a", "-c:v", "mpeg4", "-c:a", "aac", "-b:a", "192k", "-ar", "44100" }, true },
    };

    for (auto& c : cases)
    {
        const auto file = c.make.isEmpty() ? source : folder.getChildFile (c.name);
        if (! c.make.isEmpty())
        {
            auto args = c.make;
            args.add (file.getFullPathName());
            juce::String output;
            ASSERT_TRUE (runProgram (args, &output)) << c.name << ": " << output;
        }

        juce::String error;
        const auto asset = load (file, error);
        ASSERT_NE (asset, nullptr) << c.name << ": " << error;

        if (c.make.isEmpty())
        {
            // Sample for sample: a click at k seconds is the loudest sample at k * 48000,
            // the first one included, and the length is the source's at the new rate. The
            // conversion band-limits the click (the first one also loses the half of the
            // filter before the start), so its height drops a little.
            EXPECT_EQ (asset->buffer.getNumSamples(), seconds * 48000) << c.name;
            for (int s = 0; s < seconds; ++s)
                for (int ch = 0; ch < 2; ++ch)
                {
                    EXPECT_EQ (loudestSample (asset->buffer, ch, s * sessionRate, sessionRate), s * 48000) << c.name << " " << s;
                    EXPECT_NEAR (asset->buffer.getSample (ch, s * 48000), 0.8f, s == 0 ? 0.1f : 0.05f) << c.name << " " << s;
                }
            continue;
        }

        // Lossy files: where ffmpeg's own decode has the clicks, within a sample.
        const auto expected = clicksDecodedByFfmpeg (file, 1);
        ASSERT_EQ (expected.size(), (size_t) seconds - 1) << c.name;
        for (int s = 1; s < seconds; ++s)
        {
            EXPECT_NEAR (expected[(size_t) s - 1], s * sessionRate, 2.0) << c.name << ": ffmpeg's own decode, second " << s;
            EXPECT_NEAR (clickPosition (asset->buffer, 0, s * sessionRate, sessionRate), expected[(size_t) s - 1], 1.0)
                << c.name << ", second " << s;
        }
        if (! c.film)
            EXPECT_NEAR (asset->buffer.getNumSamples(), seconds * 48000, 1) << c.name << ": the source's length";
    }
}

TEST (ImportTiming, Mp3InfoTags)
{
    // The first frame of an MPEG-1 stereo file with an Info tag: delay 576, padding 1260,
    // 193 frames; then the same with ID3 tags in front, and without a LAME tag at all.
    std::vector<juce::uint8> frame (417, 0);
    frame[0] = 0xff; frame[1] = 0xfb; frame[2] = 0x90; frame[3] = 0x64;
    const size_t xing = 4 + 32;
    std::memcpy (&frame[xing], "Info", 4);
    frame[xing + 7] = 0x0f;                  // frames, bytes, TOC, quality
    frame[xing + 8 + 3] = 193;
    std::memcpy (&frame[xing + 120], "LAME3.100", 9);
    const auto d = xing + 120 + 21;
    frame[d] = 576 >> 4;
    frame[d + 1] = (juce::uint8) (((576 & 15) << 4) | (1260 >> 8));
    frame[d + 2] = 1260 & 0xff;

    std::vector<juce::uint8> tagged { 'I', 'D', '3', 4, 0, 0, 0, 0, 1, 0 };   // a 128-byte tag, then another
    tagged.resize (10 + 128, 0);
    for (auto b : { 'I', 'D', '3', '\3', '\0', '\0', '\0', '\0', '\0', '\5' })
        tagged.push_back ((juce::uint8) b);
    tagged.resize (tagged.size() + 5, 0);
    tagged.insert (tagged.end(), frame.begin(), frame.end());

    auto untagged = frame;
    std::memcpy (&untagged[xing + 120], "Other enc", 9);

    struct Case
    {
        const char* name;
        const std::vector<juce::uint8>* bytes;
        bool found;
    };
    for (auto c : { Case { "plain", &frame, true }, Case { "behind ID3 tags", &tagged, true },
                    Case { "no LAME tag", &untagged, false } })
    {
        Mp3Gapless g;
        EXPECT_EQ (parseMp3Gapless (c.bytes->data(), c.bytes->size(), g), c.found) << c.name;
        if (! c.found)
            continue;
        EXPECT_EQ (g.skip, 576 + 529) << c.name;
        EXPECT_EQ (g.length, 193 * 1152 - 576 - 1260) << c.name;
    }

    // Truncated inside the tag: no answer rather than a read past the end.
    Mp3Gapless g;
    EXPECT_FALSE (parseMp3Gapless (frame.data(), xing + 130, g));
}
