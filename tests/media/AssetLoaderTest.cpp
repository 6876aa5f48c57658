/*
 * Checks the asset loader from the outside: files are written or encoded into a scratch folder,
 * loaded at a chosen session rate, and the buffer, the overview levels and the error text are
 * compared with values worked out beforehand. Two tests skip the files and call buildOverview on
 * an Asset they fill by hand. The others share a small struct that owns the format manager, which
 * has to outlive the loads that borrow it. The MP3, WMA and video checks depend on external
 * programs such as lame and ffmpeg.
 */
#include "media/AssetLoader.h"
#include "dsp/RateConverter.h"
#include "support/MediaFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

using namespace vesk;

namespace
{
struct Loader
{
    Loader() { formats.registerBasicFormats(); }

    // Passes a local string to loadAsset and copies it to errorOut on success as well as on
    // failure, so the caller's earlier text is gone either way. A null errorOut drops the message.
    std::shared_ptr<Asset> load (const juce::File& file, double sessionRate, juce::String* errorOut = nullptr,
                                 std::function<void (float)> progress = {})
    {
        juce::String error;
        auto asset = loadAsset (formats, file, sessionRate, error, progress);
        if (errorOut != nullptr)
            *errorOut = error;
        return asset;
    }

    juce::AudioFormatManager formats;
};

// RMS of the difference between a channel and an ideal sine at rate, delayed by `delay`
// seconds, over [from, from + num).
double errorAgainstSine (const juce::AudioBuffer<float>& b, int ch, int from, int num, double freq, double rate,
                         double level, double delay)
{
    // num must be above zero, since it divides the sum. For a 1 kHz sine of level 0.5 at 48 kHz, a
    // shift of one whole sample gives an RMS error of about 0.046, so a limit of 0.01 catches
    // delays above roughly a fifth of a sample.
    double sum = 0.0;
    for (int i = from; i < from + num; ++i)
    {
        const auto ideal = level * std::sin (2.0 * juce::MathConstants<double>::pi * freq * ((double) i / rate - delay));
        sum += juce::square (b.getSample (ch, i) - ideal);
    }
    return std::sqrt (sum / num);
}

int countChildren (const juce::File& folder)
{
    return folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles);
}
} // namespace

TEST (AssetLoader, ResamplesToTheSessionRate)
{
    struct Case
    {
        double fileRate;
        juce::int64 samples;
        double sessionRate;
        juce::int64 expected;
    };
    // The expected length is samples * sessionRate / fileRate rounded up: 1000000 * 48000 / 44100
    // is 1088435.37 and gives 1088436, and 96001 samples halved are 48000.5 and give 48001. The
    // other two rows come out whole.
    const Case cases[] = {
        { 44100.0, 44100, 48000.0, 48000 },
        { 44100.0, 1000000, 48000.0, 1088436 },
        { 96000.0, 96001, 48000.0, 48001 },
        { 48000.0, 48000, 44100.0, 44100 },
    };

    Loader loader;
    const auto folder = test::scratchFolder();

    for (auto& c : cases)
    {
        const auto name = juce::String (c.fileRate) + "_" + juce::String (c.samples) + ".wav";
        const auto file = folder.getChildFile (name);
        ASSERT_TRUE (test::writeAudioFile (file, c.fileRate, 2, c.samples, test::sine (1000.0, c.fileRate)));

        auto asset = loader.load (file, c.sessionRate);
        ASSERT_NE (asset, nullptr) << name;
        EXPECT_EQ (asset->buffer.getNumSamples(), c.expected) << name;
        EXPECT_EQ (asset->buffer.getNumChannels(), 2) << name;
        EXPECT_FALSE (asset->missing) << name;
        EXPECT_EQ (asset->file, file) << name;
        EXPECT_EQ (asset->name, file.getFileNameWithoutExtension()) << name;

        // Still a 1 kHz sine, now counted at the session rate, and not late by the
        // interpolator's own delay.
        const auto from = 256, num = (int) std::min<juce::int64> (20000, c.expected - 512);
        // The window leaves at least 256 samples out at both ends, where the interpolator lacks
        // neighbours on one side. Looking at channel 1 also shows that the second channel was
        // converted.
        EXPECT_LT (errorAgainstSine (asset->buffer, 1, from, num, 1000.0, c.sessionRate, 0.5, 0.0), 0.01) << name;
    }
}

TEST (AssetLoader, ChunkedResamplingMatchesOneRunOverTheWholeChannel)
{
    // More than two read chunks, so the conversion carries across chunk boundaries.
    constexpr juce::int64 samples = 2200003;
    const auto file = test::scratchFolder().getChildFile ("long.wav");
    ASSERT_TRUE (test::writeAudioFile (file, 44100.0, 2, samples, [] (int ch, juce::int64 i)
    {
        // The channels differ in level, sign and frequency, so swapped channels cannot match. The
        // i % 977 term makes the phase jump back by almost one radian every 977 samples, so a
        // block taken from the wrong place does not look like the right one.
        return (ch == 0 ? 0.4f : -0.3f) * (float) std::sin ((double) i * (ch == 0 ? 0.0123 : 0.0456) + 0.001 * (double) (i % 977));
    }));

    Loader loader;
    auto asset = loader.load (file, 48000.0);
    ASSERT_NE (asset, nullptr);

    std::unique_ptr<juce::AudioFormatReader> reader (loader.formats.createReaderFor (file));
    juce::AudioBuffer<float> source (2, (int) samples);
    // The reference reads its input from the same file and not from the formula above, so rounding
    // done by the file's sample format is the same on both sides.
    reader->read (&source, 0, (int) samples, 0, true, true);

    const auto outLength = (int) std::ceil ((double) samples * 48000.0 / 44100.0);
    ASSERT_EQ (asset->buffer.getNumSamples(), outLength);

    // One push of the whole file; the sample the rounding adds past the stream is silence.
    juce::AudioBuffer<float> expected (2, outLength);
    expected.clear();
    int made = 0;
    RateConverter whole;
    juce::String error;
    ASSERT_TRUE (whole.prepare (2, 44100.0, 48000.0, error)) << error;
    const RateConverter::Sink keep = [&] (const float* const* block, int count)
    {
        const int n = std::min (count, outLength - made);
        for (int ch = 0; ch < 2; ++ch)
            expected.copyFrom (ch, made, block[ch], n);
        made += n;
        return true;
    };
    ASSERT_TRUE (whole.push (source.getArrayOfReadPointers(), (int) samples, keep));
    ASSERT_TRUE (whole.finish (keep));

    for (int ch = 0; ch < 2; ++ch)
    {
        int mismatches = 0, first = -1;
        // The comparison is exact, as splitting the input into chunks must not change a single
        // sample. mismatches++ runs only for a differing sample, so first is set once, at the
        // earliest difference, and a failure prints one message per channel.
        for (int i = 0; i < outLength; ++i)
            if (expected.getSample (ch, i) != asset->buffer.getSample (ch, i) && mismatches++ == 0)
                first = i;
        EXPECT_EQ (mismatches, 0) << "channel " << ch << ", first at " << first;
    }
}

TEST (AssetLoader, WithinHalfAHertzTheSamplesAreTakenAsTheyAre)
{
    const auto file = test::scratchFolder().getChildFile ("exact.wav");
    const auto signal = test::sine (997.0, 48000.0, 0.7f);
    ASSERT_TRUE (test::writeAudioFile (file, 48000.0, 1, 30000, signal));

    Loader loader;
    // Resampling to 48000.4 would give 30000.25 samples, rounded up to 30001, so the length alone
    // would show it. At 47999.6 the result would be 29999.75 and round up to 30000 again, so there
    // the sample comparison has to tell.
    for (auto sessionRate : { 48000.4, 47999.6, 48000.0 })
    {
        auto asset = loader.load (file, sessionRate);
        ASSERT_NE (asset, nullptr);
        ASSERT_EQ (asset->buffer.getNumSamples(), 30000) << sessionRate;
        ASSERT_EQ (asset->buffer.getNumChannels(), 1);

        int differing = 0;
        for (int i = 0; i < 30000; ++i)
            differing += asset->buffer.getSample (0, i) != signal (0, i) ? 1 : 0;
        EXPECT_EQ (differing, 0) << sessionRate;

        EXPECT_TRUE (asset->overview[0].minR.empty()) << "a mono asset has no right overview";
        EXPECT_TRUE (asset->overview[0].maxR.empty());
    }

    EXPECT_EQ (loader.load (file, 48000.6)->buffer.getNumSamples(), 30001) << "0.6 Hz away it is resampled";
}

TEST (AssetLoader, KeepsTheFirstTwoOfSixChannels)
{
    const auto file = test::scratchFolder().getChildFile ("surround.wav");
    // Each channel alternates between plus and minus 0.1 * (ch + 1), so channel 0 peaks at 0.1 and
    // channel 5 at 0.6. A wrong channel or a mix of several would show in the exact comparison.
    const auto signal = [] (int ch, juce::int64 i) { return 0.1f * (float) (ch + 1) * (i % 2 == 0 ? 1.0f : -1.0f); };
    ASSERT_TRUE (test::writeAudioFile (file, 48000.0, 6, 1000, signal));

    Loader loader;
    auto asset = loader.load (file, 48000.0);
    ASSERT_NE (asset, nullptr);
    ASSERT_EQ (asset->buffer.getNumChannels(), 2);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 1000; ++i)
            ASSERT_EQ (asset->buffer.getSample (ch, i), signal (ch, i)) << ch << " " << i;
    EXPECT_EQ (asset->overview[0].maxR[0], 0.2f);
}

TEST (AssetLoader, ReadsEveryFormat)
{
    const auto folder = test::scratchFolder();
    const auto signal = test::sine (440.0, 44100.0, 0.5f);
    const auto source = folder.getChildFile ("source.wav");
    ASSERT_TRUE (test::writeAudioFile (source, 44100.0, 2, 44100, signal, 16));

    const auto mp3 = folder.getChildFile ("take.mp3");
    ASSERT_TRUE (test::runProgram ({ "lame", "--quiet", "-b", "192", source.getFullPathName(), mp3.getFullPathName() }));
    const auto wma = folder.getChildFile ("take.wma");
    ASSERT_TRUE (test::runProgram ({ "ffmpeg", "-nostdin", "-v", "error", "-y", "-i", source.getFullPathName(),
                                     "-c:a", "wmav2", "-b:a", "192k", wma.getFullPathName() }));

    struct Case
    {
        juce::String name;
        // Zero stands for a format without a bit depth; the loop takes such a file as already
        // encoded, except for Ogg.
        int bits;
        int lengthTolerance;    // WMA keeps its encoder's start-up delay
        double rmsTolerance;    // lame's encoding comes out about 0.3 dB lower
    };
    // The RMS tolerances follow the codec: 0.3 dB below 0.3536 is about 0.342, a difference of
    // 0.012, which passes the 0.02 for MP3 but would fail the 0.01 for Ogg.
    const Case cases[] = { { "take.wav", 24, 0, 0.002 }, { "take.aiff", 24, 0, 0.002 }, { "take.flac", 24, 0, 0.002 },
                           { "take.ogg", 0, 0, 0.01 }, { "take.mp3", 0, 1, 0.02 }, { "take.wma", 0, 4096, 0.02 } };

    Loader loader;
    for (auto& c : cases)
    {
        const auto file = folder.getChildFile (c.name);
        // The MP3 and WMA rows have bits 0 and exist already, so writing is skipped for them. Ogg
        // also has 0 but is written here, hence the extra test.
        if (c.bits != 0 || file.hasFileExtension ("ogg"))
            ASSERT_TRUE (test::writeAudioFile (file, 44100.0, 2, 44100, signal, c.bits)) << c.name;

        juce::String error;
        auto asset = loader.load (file, 48000.0, &error);
        ASSERT_NE (asset, nullptr) << c.name << ": " << error;
        EXPECT_EQ (asset->buffer.getNumChannels(), 2) << c.name;
        // One second stays one second, so 44100 samples become 48000. The RMS below covers the
        // middle half second, 220 whole periods of 440 Hz.
        EXPECT_NEAR (asset->buffer.getNumSamples(), 48000, c.lengthTolerance) << c.name;

        // A 0.5 sine has an RMS of 0.354 wherever it sounds.
        for (int ch = 0; ch < 2; ++ch)
            EXPECT_NEAR (asset->buffer.getRMSLevel (ch, 12000, 24000), 0.3536, c.rmsTolerance) << c.name << " channel " << ch;
    }
}

TEST (AssetLoader, RefusesWhatItCannotRead)
{
    const auto folder = test::scratchFolder();
    const auto temp = test::usePrivateTempFolder();

    const auto notAudio = folder.getChildFile ("notes.wav");
    ASSERT_TRUE (notAudio.replaceWithText ("this is not audio"));
    const auto unknown = folder.getChildFile ("notes.xyz");
    ASSERT_TRUE (unknown.replaceWithText ("neither is this"));
    const auto empty = folder.getChildFile ("empty.wav");
    ASSERT_TRUE (test::writeAudioFile (empty, 48000.0, 2, 0, test::sine (440.0, 48000.0)));
    const auto silentFilm = folder.getChildFile ("mute film.mp4");
    ASSERT_TRUE (test::makeTestVideo (silentFilm, 1.0, 0));

    Loader loader;
    for (auto& file : { notAudio, unknown, empty, folder.getChildFile ("gone.flac"), silentFilm })
    {
        // Loader::load overwrites this even if loadAsset writes nothing; the text would then be
        // empty, and the comparison below would fail.
        juce::String error = "before";
        EXPECT_EQ (loader.load (file, 48000.0, &error), nullptr) << file.getFileName();
        EXPECT_EQ (error, "Formato non supportato o file vuoto: " + file.getFileName());
    }
    EXPECT_EQ (countChildren (temp), 0) << "nothing left in the temporary folder";
}

TEST (AssetLoader, OverviewLevels)
{
    // Each bin count is samples / samplesPerBin rounded up: 1000000 / 512 is 1953.1, so 1954. The
    // rows expect a further level, eight times coarser, while the last one has more than 64 bins:
    // 4096 samples stop at 64 bins, 4097 make 65 and get a second level of 9. An empty buffer
    // still gets one bin.
    const struct { int samples; std::vector<std::pair<int, size_t>> levels; } cases[] = {
        { 1000000, { { 64, 15625 }, { 512, 1954 }, { 4096, 245 }, { 32768, 31 } } },
        { 4096, { { 64, 64 } } },
        { 4097, { { 64, 65 }, { 512, 9 } } },
        { 1, { { 64, 1 } } },
        { 0, { { 64, 1 } } },
    };

    for (auto& c : cases)
    {
        Asset asset;
        asset.buffer.setSize (2, c.samples);
        asset.buffer.clear();
        asset.buildOverview();
        asset.buildOverview();   // rebuilding replaces, never appends

        ASSERT_EQ (asset.overview.size(), c.levels.size()) << c.samples;
        for (size_t l = 0; l < c.levels.size(); ++l)
        {
            const auto& level = asset.overview[l];
            EXPECT_EQ (level.samplesPerBin, c.levels[l].first) << c.samples << " level " << l;
            EXPECT_EQ (level.minL.size(), c.levels[l].second) << c.samples << " level " << l;
            EXPECT_EQ (level.maxL.size(), level.minL.size());
            EXPECT_EQ (level.minR.size(), level.minL.size());
            EXPECT_EQ (level.maxR.size(), level.minL.size());
        }
    }
}

TEST (AssetLoader, OverviewHoldsTheExtremesOfEachBin)
{
    // All samples positive but two: a mono and a stereo buffer with a peak and a dip.
    for (int channels : { 1, 2 })
    {
        Asset asset;
        asset.buffer.setSize (channels, 40000);
        for (int ch = 0; ch < channels; ++ch)
            for (int i = 0; i < 40000; ++i)
                asset.buffer.setSample (ch, i, ch == 0 ? 0.25f : 0.125f);
        // Sample 100 falls in bin 1 of the 64-sample level (64 to 127). Sample 5000 falls in bins
        // 78, 9 and 1 of the three levels, and sample 39999 in the last bin of each: 624, 78 and
        // 9. These are the indices read below.
        asset.buffer.setSample (0, 100, 0.9f);
        asset.buffer.setSample (0, 5000, -0.8f);
        if (channels == 2)
            asset.buffer.setSample (1, 39999, -0.5f);

        asset.buildOverview();
        ASSERT_EQ (asset.overview.size(), 3u) << "625, 79 and 10 bins";

        const auto& l0 = asset.overview[0];
        EXPECT_EQ (l0.maxL[1], 0.9f);
        EXPECT_EQ (l0.minL[1], 0.0f) << "a bin without negative samples has 0 as its minimum";
        EXPECT_EQ (l0.minL[78], -0.8f);
        EXPECT_EQ (l0.maxL[78], 0.25f);
        EXPECT_EQ (l0.maxL[2], 0.25f);
        EXPECT_EQ (asset.overview[1].maxL[0], 0.9f);
        EXPECT_EQ (asset.overview[1].minL[9], -0.8f);
        EXPECT_EQ (asset.overview[2].minL[1], -0.8f);
        EXPECT_EQ (asset.overview[2].minL[0], 0.0f);

        if (channels == 1)
        {
            EXPECT_TRUE (l0.minR.empty() && l0.maxR.empty());
            continue;
        }
        EXPECT_EQ (l0.maxR[1], 0.125f);
        EXPECT_EQ (l0.minR[624], -0.5f);
        EXPECT_EQ (asset.overview[1].minR[78], -0.5f);
        EXPECT_EQ (asset.overview[2].minR[9], -0.5f);
        EXPECT_EQ (asset.overview[2].minR[8], 0.0f);
    }
}

TEST (AssetLoader, VideoSoundThroughFfmpeg)
{
    const auto temp = test::usePrivateTempFolder();
    const auto folder = test::scratchFolder();
    const auto film = folder.getChildFile ("film.mp4");
    const auto other = folder.getChildFile ("other.mov");
    ASSERT_TRUE (test::makeTestVideo (film, 3.0, 2));
    ASSERT_TRUE (test::makeTestVideo (other, 2.0, 1));

    Loader loader;
    std::vector<float> reported;
    juce::String error;
    auto asset = loader.load (film, 48000.0, &error, [&] (float f) { reported.push_back (f); });
    ASSERT_NE (asset, nullptr) << error;
    EXPECT_EQ (asset->name, "film");
    EXPECT_EQ (asset->file, film);
    EXPECT_EQ (asset->buffer.getNumChannels(), 2);
    EXPECT_NEAR (asset->buffer.getNumSamples(), 3 * 48000, 2048);
    EXPECT_GT (asset->buffer.getRMSLevel (0, 48000, 48000), 0.05f);

    // Four reports at least keep the first two and the last two apart, so the indices below do not
    // overlap and size() - 2 cannot wrap around.
    ASSERT_GE (reported.size(), 4u);
    EXPECT_EQ (reported[0], 0.1f);
    EXPECT_EQ (reported[1], 0.6f);
    EXPECT_EQ (reported.back(), 1.0f);
    EXPECT_EQ (reported[reported.size() - 2], 1.0f) << "the last chunk reads up to the whole length";
    EXPECT_EQ (countChildren (temp), 0) << "the extracted WAV is gone";

    // Two loads at the same moment, one of them again of the same film.
    std::shared_ptr<Asset> results[3];
    juce::String errors[3];
    {
        std::vector<std::thread> threads;
        // The film appears twice so that two extractions of one source run side by side; a
        // temporary name derived from the film alone would make them collide.
        const juce::File films[3] = { film, other, film };
        // i is captured by value because the loop changes it while threads run. Each thread writes
        // its own result and error slot, so these need no lock, and the joins come before anything
        // is read.
        for (int i = 0; i < 3; ++i)
            threads.emplace_back ([&, i] { results[i] = loadAsset (loader.formats, films[i], 44100.0, errors[i], {}); });
        for (auto& t : threads)
            t.join();
    }
    for (int i = 0; i < 3; ++i)
        ASSERT_NE (results[i], nullptr) << i << ": " << errors[i];
    EXPECT_NEAR (results[0]->buffer.getNumSamples(), 3 * 44100, 2048);
    EXPECT_EQ (results[1]->buffer.getNumChannels(), 1);
    EXPECT_NEAR (results[1]->buffer.getNumSamples(), 2 * 44100, 2048);
    EXPECT_EQ (results[2]->buffer.getNumSamples(), results[0]->buffer.getNumSamples());
    EXPECT_EQ (countChildren (temp), 0);
}

// A file at twice the session's rate is low-passed as it is decimated: a 40 kHz tone at
// -6 dBFS leaves nothing, a 1 kHz tone keeps its level.
TEST (AssetLoader, DownsamplingLeavesNothingAboveTheNewNyquist)
{
    Loader loader;
    // Spelling out std::pair in the first entry fixes the element type for both. A 40 kHz tone
    // lies above the new Nyquist of 24 kHz and without a filter would fold down to 8 kHz.
    for (auto [frequency, expectSilence] : { std::pair { 40000.0, true }, { 1000.0, false } })
    {
        const auto file = test::scratchFolder().getChildFile ("tone" + juce::String ((int) frequency) + ".wav");
        // One second, faded in and out over 50 ms so that the edges add nothing.
        ASSERT_TRUE (test::writeAudioFile (file, 96000.0, 2, 96000, [frequency = frequency] (int, juce::int64 i)
        {
            // Distance to the nearer end, 0 at both sample 0 and sample 95999. The raised cosine
            // turns it into a gain: 0 at edge 0, 0.5 at edge 2400 and 1 from 4800 on.
            const auto edge = (double) std::min<juce::int64> (i, 95999 - i);
            const double ramp = edge >= 4800.0 ? 1.0 : 0.5 - 0.5 * std::cos (juce::MathConstants<double>::pi * edge / 4800.0);
            return (float) (0.5 * ramp * std::sin (2.0 * juce::MathConstants<double>::pi * frequency * (double) i / 96000.0));
        }));

        auto asset = loader.load (file, 48000.0);
        ASSERT_NE (asset, nullptr);
        ASSERT_EQ (asset->buffer.getNumSamples(), 48000);
        for (int ch = 0; ch < 2; ++ch)
        {
            if (expectSilence)
            {
                EXPECT_LT (asset->buffer.getMagnitude (ch, 0, 48000), std::pow (10.0f, -90.0f / 20.0f)) << ch;
                continue;
            }
            // The steady middle holds whole periods: its RMS is that of a 0.5 sine.
            const double rms = asset->buffer.getRMSLevel (ch, 4800, 38400);
            // The fades end at output sample 2400 and begin again near 45600, well outside the
            // measured 4800 to 43199, which spans 800 periods. The limit of 0.01 dB allows a level
            // error of about 0.1 percent.
            EXPECT_NEAR (20.0 * std::log10 (rms), 20.0 * std::log10 (0.5 / std::sqrt (2.0)), 0.01) << ch;
        }
    }
}
