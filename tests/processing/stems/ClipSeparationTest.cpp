// One clip through the separation with model functions written here: the stem files read
// back and judged by their samples, the masks, the expander, the lengths and rates, the
// failures, and a cancel while every chunk thread waits in the model.

#include "processing/stems/ClipSeparation.h"

#include "support/Clicks.h"
#include "support/MediaFiles.h"
#include "support/PeakMemory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>

using namespace vesk;
using namespace vesk::stems;
using namespace vesk::test;

namespace
{
constexpr double rate = 48000.0;

/** A model whose stems are fixed shares of the mixture's spectrum; counts its calls. */
struct ScaledModel
{
    std::array<float, 3> factors;
    std::shared_ptr<std::atomic<int>> calls = std::make_shared<std::atomic<int>> (0);

    ModelFn fn() const
    {
        return [f = factors, calls = calls] (const float* spectrum, float* stems, juce::String&) {
            ++*calls;
            for (int k = 0; k < 3; ++k)
                for (int i = 0; i < spectrumFloats; ++i)
                    stems[(size_t) k * spectrumFloats + (size_t) i] = f[(size_t) k] * spectrum[i];
            return true;
        };
    }
};

/** Channels of audio for separateClip: each a signal of its own. */
struct Clip
{
    std::vector<std::vector<float>> samples;

    Clip (int channels, juce::int64 length, const std::function<float (int, juce::int64)>& signal)
    {
        for (int ch = 0; ch < channels; ++ch)
        {
            samples.emplace_back ((size_t) length);
            for (juce::int64 i = 0; i < length; ++i)
                samples.back()[(size_t) i] = signal (ch, i);
        }
    }

    std::vector<const float*> pointers() const
    {
        std::vector<const float*> p;
        for (const auto& s : samples)
            p.push_back (s.data());
        return p;
    }
    int channels() const { return (int) samples.size(); }
    juce::int64 length() const { return (juce::int64) samples[0].size(); }
};

/** Speech-like material on the left, a different mixture on the right. */
float music (int ch, juce::int64 i)
{
    const double t = (double) i / rate;
    const double tau = juce::MathConstants<double>::twoPi;
    if (ch == 0)
        return (float) (0.4 * std::sin (tau * 440.0 * t) + 0.1 * std::sin (tau * 3000.0 * t) * std::sin (tau * 0.7 * t));
    return (float) (0.3 * std::sin (tau * 220.0 * t + 1.0) + 0.05 * std::sin (tau * 7000.0 * t));
}

std::array<juce::File, 3> outputsIn (const juce::File& folder)
{
    return { folder.getChildFile ("d.wav"), folder.getChildFile ("m.wav"), folder.getChildFile ("e.wav") };
}

struct Stems
{
    std::array<juce::AudioBuffer<float>, 3> audio;
    std::array<double, 3> rates {};
};

Stems readStems (const std::array<juce::File, 3>& files)
{
    Stems stems;
    for (size_t s = 0; s < 3; ++s)
        stems.audio[s] = readAudioFile (files[s], stems.rates[s]);
    return stems;
}

double rms (const float* x, int from, int to)
{
    double sum = 0.0;
    for (int i = from; i < to; ++i)
        sum += (double) x[i] * x[i];
    return std::sqrt (sum / std::max (1, to - from));
}

ClipOptions plainOptions (bool highQuality = false)
{
    ClipOptions options;
    options.highQuality = highQuality;
    options.threads = 4;
    options.expanderThresholdDb = 0.0f;   // off
    options.maskSharpness = 1.0f;         // off
    return options;
}
} // namespace

// Fixed shares and no expander or sharpening: each stem is its share of its own channel,
// and the three add up to the clip, in both qualities.
TEST (ClipSeparation, StemsAreTheirSharesOfEachChannelAndSumToTheClip)
{
    const Clip clip (2, (juce::int64) (20 * rate), music);
    const ScaledModel model { { 0.5f, 0.3f, 0.2f } };
    for (const bool high : { false, true })
    {
        SCOPED_TRACE (high ? "high quality" : "normal quality");
        const auto outputs = outputsIn (scratchFolder());
        juce::String error;
        ASSERT_TRUE (separateClip (clip.pointers().data(), 2, clip.length(), rate, plainOptions (high), outputs,
                                   model.fn(), {}, error)) << error;
        const auto stems = readStems (outputs);

        float worstSum = 0.0f, worstShare = 0.0f;
        for (size_t s = 0; s < 3; ++s)
        {
            ASSERT_EQ (stems.rates[s], rate);
            ASSERT_EQ (stems.audio[s].getNumChannels(), 2);
            ASSERT_EQ (stems.audio[s].getNumSamples(), clip.length());
        }
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < (int) clip.length(); ++i)
            {
                const float x = clip.samples[(size_t) ch][(size_t) i];
                float sum = 0.0f;
                for (size_t s = 0; s < 3; ++s)
                {
                    const float y = stems.audio[s].getSample (ch, i);
                    sum += y;
                    worstShare = std::max (worstShare, std::abs (y - model.factors[s] * x));
                }
                worstSum = std::max (worstSum, std::abs (sum - x));
            }
        EXPECT_LT (worstSum, 0.002f);
        EXPECT_LT (worstShare, 0.002f);
    }
}

// The files are at 48 kHz: another rate is converted (and the length with it), 48 kHz or
// within half a hertz of it is kept sample for sample.
TEST (ClipSeparation, OutputsAre48kHzOfTheClipsDuration)
{
    struct Case { const char* name; double rate; int channels; juce::int64 length; juce::int64 expected; };
    const Case cases[] = {
        { "10 s mono at 44.1 kHz", 44100.0, 1, 441000, 480000 },
        { "48 kHz, not a whole chunk", 48000.0, 2, 7 * 48000 + 123, 7 * 48000 + 123 },
        { "48000.3 Hz", 48000.3, 1, 5 * 48000 + 7, 5 * 48000 + 7 },
    };
    const ScaledModel model { { 0.5f, 0.3f, 0.2f } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const Clip clip (c.channels, c.length, [&] (int, juce::int64 i) {
            return (float) (0.5 * std::sin (juce::MathConstants<double>::twoPi * 440.0 * (double) i / c.rate));
        });
        const auto outputs = outputsIn (scratchFolder());
        juce::String error;
        ASSERT_TRUE (separateClip (clip.pointers().data(), c.channels, c.length, c.rate, plainOptions(), outputs,
                                   model.fn(), {}, error)) << error;
        const auto stems = readStems (outputs);
        for (size_t s = 0; s < 3; ++s)
        {
            EXPECT_EQ (stems.rates[s], 48000.0);
            EXPECT_EQ (stems.audio[s].getNumChannels(), c.channels);
            EXPECT_EQ (stems.audio[s].getNumSamples(), c.expected);
            // The 440 Hz tone at its share, away from the ends.
            const int n = stems.audio[s].getNumSamples();
            EXPECT_NEAR (rms (stems.audio[s].getReadPointer (0), n / 4, 3 * n / 4), model.factors[s] * 0.5 / std::sqrt (2.0),
                         0.002);
        }
    }
}

TEST (ClipSeparation, SilenceGivesSilentFilesWithoutTheModel)
{
    const Clip clip (2, (juce::int64) (10 * rate), [] (int, juce::int64) { return 0.0f; });
    const ScaledModel model { { 0.5f, 0.3f, 0.2f } };
    const auto outputs = outputsIn (scratchFolder());
    juce::String error;
    ASSERT_TRUE (separateClip (clip.pointers().data(), 2, clip.length(), rate, plainOptions(), outputs, model.fn(), {},
                               error)) << error;
    EXPECT_EQ (model.calls->load(), 0);
    const auto stems = readStems (outputs);
    for (const auto& stem : stems.audio)
    {
        EXPECT_EQ (stem.getNumSamples(), clip.length());
        EXPECT_EQ (stem.getMagnitude (0, stem.getNumSamples()), 0.0f);
    }
}

// With sharpening at 3, stems in phase at 8:1:1 come out at about 0.996, 0.002 and 0.002
// of the clip instead of 0.8, 0.1 and 0.1.
TEST (ClipSeparation, SharpeningFavoursTheStrongestStem)
{
    const Clip clip (1, (juce::int64) (10 * rate), music);
    const ScaledModel model { { 0.8f, 0.1f, 0.1f } };
    auto options = plainOptions();
    options.maskSharpness = 3.0f;
    const auto outputs = outputsIn (scratchFolder());
    juce::String error;
    ASSERT_TRUE (separateClip (clip.pointers().data(), 1, clip.length(), rate, options, outputs, model.fn(), {}, error))
        << error;
    const auto stems = readStems (outputs);
    const int n = (int) clip.length();
    const double input = rms (clip.samples[0].data(), 0, n);
    const double expected[] = { 0.996, 0.002, 0.002 };
    for (size_t s = 0; s < 3; ++s)
        EXPECT_NEAR (rms (stems.audio[s].getReadPointer (0), 0, n) / input, expected[s], 0.001) << "stem " << s;
}

// At -50 dB the expander pulls a music or effects stem steady at -70 dBFS down by 40 dB and
// leaves one at -30 dBFS alone; the dialogue is never touched.
TEST (ClipSeparation, ExpanderActsOnQuietMusicAndEffectsOnly)
{
    struct Case { const char* name; double stemDbfs; double expectedGainDb; };
    const Case cases[] = { { "-70 dBFS", -70.0, -40.0 }, { "-30 dBFS", -30.0, 0.0 } };
    const ScaledModel model { { 0.4f, 0.3f, 0.3f } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A 1 kHz sine whose 0.3 share has that mean-square level.
        const double amplitude = std::sqrt (2.0) * std::pow (10.0, c.stemDbfs / 20.0) / 0.3;
        const Clip clip (1, (juce::int64) (20 * rate), [&] (int, juce::int64 i) {
            return (float) (amplitude * std::sin (juce::MathConstants<double>::twoPi * 1000.0 * (double) i / rate));
        });
        auto options = plainOptions();
        options.expanderThresholdDb = -50.0f;
        const auto outputs = outputsIn (scratchFolder());
        juce::String error;
        ASSERT_TRUE (separateClip (clip.pointers().data(), 1, clip.length(), rate, options, outputs, model.fn(), {}, error))
            << error;
        const auto stems = readStems (outputs);

        const int from = (int) rate, to = (int) clip.length() - (int) rate;
        const double input = rms (clip.samples[0].data(), from, to);
        const auto gainDb = [&] (size_t s) {
            return 20.0 * std::log10 (rms (stems.audio[s].getReadPointer (0), from, to) / (model.factors[s] * input));
        };
        EXPECT_NEAR (gainDb (0), 0.0, 0.05) << "dialogue";
        EXPECT_NEAR (gainDb (1), c.expectedGainDb, c.expectedGainDb < 0.0 ? 1.0 : 0.05) << "music";
        EXPECT_NEAR (gainDb (2), c.expectedGainDb, c.expectedGainDb < 0.0 ? 1.0 : 0.05) << "effects";
    }
}

TEST (ClipSeparation, RefusesWhatItCannotSeparate)
{
    const Clip stereo (3, (juce::int64) (3 * rate), music);
    const auto folder = scratchFolder();
    ASSERT_TRUE (folder.getChildFile ("plain").replaceWithText ("a file, not a folder"));

    struct Case
    {
        const char* name;
        int channels;
        juce::int64 length;
        double sampleRate;
        bool stop;               // the progress answers false
        bool failingModel;
        juce::File dialogue;
        juce::String error;
    };
    const auto blocked = folder.getChildFile ("plain/d.wav");
    const Case cases[] = {
        { "three channels", 3, stereo.length(), rate, false, false, {}, "Servono uno o due canali." },
        { "no channel", 0, stereo.length(), rate, false, false, {}, "Servono uno o due canali." },
        { "one sample", 1, 1, rate, false, false, {}, "Audio troppo corto." },
        { "no rate", 1, stereo.length(), 0.0, false, false, {}, "Audio troppo corto." },
        { "cancelled at once", 2, stereo.length(), rate, true, false, {}, "Annullato." },
        { "the model fails", 2, stereo.length(), rate, false, true, {}, "il modello non risponde" },
        { "a folder that is a file", 2, stereo.length(), rate, false, false, blocked,
          "Impossibile scrivere " + blocked.getFullPathName() },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        std::atomic<int> calls { 0 };
        const ModelFn model = [&] (const float*, float* stems, juce::String& error) {
            ++calls;
            std::fill (stems, stems + stemsFloats, 0.0f);
            if (c.failingModel)
                error = "il modello non risponde";
            return ! c.failingModel;
        };
        auto outputs = outputsIn (scratchFolder());
        if (c.dialogue != juce::File())
            outputs[0] = c.dialogue;
        juce::String error;
        EXPECT_FALSE (separateClip (stereo.pointers().data(), c.channels, c.length, c.sampleRate, plainOptions(), outputs,
                                    model, [&] (float) { return ! c.stop; }, error));
        EXPECT_EQ (error, c.error);
        if (c.stop)
            EXPECT_EQ (calls.load(), 0);
    }
}

// An output's place taken by a folder: refused, before any output is replaced (the folder
// was deleted and a file written in its place).
TEST (ClipSeparation, AFolderWhereAnOutputGoesIsRefusedAndKept)
{
    const Clip stereo (2, (juce::int64) (3 * rate), music);
    for (size_t blocked = 0; blocked < 3; ++blocked)
    {
        SCOPED_TRACE (blocked);
        const auto outputs = outputsIn (scratchFolder());
        for (size_t s = 0; s < 3; ++s)
            ASSERT_TRUE (s == blocked ? outputs[s].createDirectory().wasOk() : outputs[s].replaceWithText ("vecchio"));

        juce::String error;
        EXPECT_FALSE (separateClip (stereo.pointers().data(), 2, stereo.length(), rate, plainOptions(), outputs,
                                    ScaledModel { { 0.5f, 0.3f, 0.2f } }.fn(), {}, error));
        EXPECT_EQ (error, "Non e' un file normale: " + outputs[blocked].getFullPathName());
        for (size_t s = 0; s < 3; ++s)
            EXPECT_TRUE (s == blocked ? outputs[s].isDirectory() : outputs[s].loadFileAsString() == "vecchio") << s;
    }
}

/** A clip read through separateClip's reader: from memory, or made up as it is read (a
    sine), so that its length costs no memory. Notes the longest range asked for. */
struct CountingReader : ClipReader
{
    const Clip* clip = nullptr;
    juce::int64 largestRead = 0, samplesRead = 0;

    void read (float* const* target, juce::int64 start, int count) override
    {
        largestRead = std::max<juce::int64> (largestRead, count);
        samplesRead += count;
        for (int ch = 0; clip != nullptr && ch < clip->channels(); ++ch)
            std::copy_n (clip->samples[(size_t) ch].data() + start, count, target[ch]);
        if (clip == nullptr)
            for (int i = 0; i < count; ++i)
                target[0][i] = 0.3f * (float) std::sin (0.05 * (double) (start + i));
    }
};

// A clip longer than two chunks read a batch of chunks at a time, at the model's rate and
// brought to it from others, gives exactly the files a reading of the whole clip gives.
TEST (ClipSeparation, ReadingABatchAtATimeGivesTheFilesOfAWholeReading)
{
    struct Case { const char* name; double sampleRate; int channels; bool highQuality; int threads; };
    const Case cases[] = {
        { "48 kHz stereo", 48000.0, 2, false, 2 },
        { "44.1 kHz mono, high quality", 44100.0, 1, true, 3 },
        { "16 kHz stereo", 16000.0, 2, false, 2 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // 20 s: more than two chunks at 48 kHz, so that the batches' ranges are read apart.
        const Clip clip (c.channels, (juce::int64) (20 * c.sampleRate), [&c] (int ch, juce::int64 i) {
            return music (ch, (juce::int64) ((double) i * rate / c.sampleRate));
        });
        auto options = plainOptions (c.highQuality);
        options.threads = c.threads;
        options.expanderThresholdDb = -30.0f;
        options.maskSharpness = 2.0f;

        std::array<std::array<juce::File, 3>, 2> outputs { outputsIn (scratchFolder()), outputsIn (scratchFolder()) };
        std::array<CountingReader, 2> readers;
        for (size_t run = 0; run < 2; ++run)
        {
            options.wholeClipLimit = run == 0 ? 4 * (juce::int64) chunkLength : 0;
            readers[run].clip = &clip;
            juce::String error;
            ASSERT_TRUE (separateClip (readers[run], c.channels, clip.length(), c.sampleRate, options, outputs[run],
                                       ScaledModel { { 0.6f, 0.3f, 0.1f } }.fn(), {}, error))
                << error;
        }
        for (size_t s = 0; s < 3; ++s)
        {
            EXPECT_GT (outputs[0][s].getSize(), 2'000'000) << s;
            EXPECT_TRUE (outputs[0][s].hasIdenticalContentTo (outputs[1][s])) << s;
        }
        // The whole reading read the clip once; the batches read parts of it, some twice.
        EXPECT_EQ (readers[0].samplesRead, clip.length());
        EXPECT_GT (readers[1].samplesRead, clip.length());
    }
}

// The memory a separation takes does not grow with the clip: two minutes take what half a
// minute takes, give or take a few megabytes (read whole, the 90 s more would add 17 MB).
TEST (ClipSeparation, MemoryStaysTheSameWhateverTheClipsLength)
{
    auto options = plainOptions();
    options.threads = 4;
    const auto outputs = outputsIn (scratchFolder());
    const auto model = ScaledModel { { 0.6f, 0.3f, 0.1f } }.fn();

    std::array<long long, 2> peaks {};
    const std::array<int, 2> seconds { 30, 120 };
    for (size_t run = 0; run < 2; ++run)
    {
        CountingReader reader;
        if (! resetPeakMemory())
            GTEST_SKIP() << "the kernel does not let this process reset its peak memory";
        const auto before = peakMemoryBytes();
        juce::String error;
        ASSERT_TRUE (separateClip (reader, 1, (juce::int64) (seconds[run] * rate), rate, options, outputs, model, {}, error))
            << error;
        peaks[run] = peakMemoryBytes() - before;
        EXPECT_LE (reader.largestRead, 1 << 16);
    }
    EXPECT_LT (peaks[1] - peaks[0], 6ll << 20) << "peaks " << (peaks[0] >> 20) << " and " << (peaks[1] >> 20) << " MB";
}

// Eight chunk threads each wait in a model that would take two minutes unless it is stopped:
// a cancel once all eight are in the model ends the call, and every model call returned
// because the cancel stopped it, not by itself. (The cancel waits for them: on some
// machines the chunks' half gigabyte of buffers alone takes more than a second to set up.)
TEST (ClipSeparation, CancelStopsTheChunksUnderWay)
{
    const Clip clip (2, (juce::int64) (60 * rate), music);
    std::mutex lock;
    std::condition_variable wake;
    bool ended = false;
    std::atomic<int> entered { 0 }, inside { 0 }, stoppedByTheCancel { 0 };
    const ModelFn model = [&] (const float*, float*, juce::String& error) {
        ++entered;
        ++inside;
        std::unique_lock<std::mutex> hold (lock);
        const bool stopped = wake.wait_for (hold, std::chrono::seconds (120), [&] { return ended; });
        if (stopped)
            ++stoppedByTheCancel;
        --inside;
        error = stopped ? "interrotto" : "troppo lento";
        return false;
    };

    auto options = plainOptions();
    options.threads = 8;
    options.stopModel = [&] {
        std::lock_guard<std::mutex> hold (lock);
        ended = true;
        wake.notify_all();
    };
    const auto started = juce::Time::getMillisecondCounterHiRes();
    bool cancelled = false;
    juce::String error;
    const bool ok = separateClip (clip.pointers().data(), 2, clip.length(), rate, options, outputsIn (scratchFolder()), model,
                                  [&] (float) {
                                      if (entered.load() < 8 && juce::Time::getMillisecondCounterHiRes() - started < 100000.0)
                                          return true;
                                      cancelled = true;
                                      return false;
                                  },
                                  error);

    EXPECT_FALSE (ok);
    ASSERT_TRUE (cancelled);
    EXPECT_EQ (error, "Annullato.");
    EXPECT_EQ (entered.load(), 8) << "not every chunk reached the model before the cancel";
    EXPECT_EQ (inside.load(), 0);
    EXPECT_EQ (stoppedByTheCancel.load(), entered.load()) << "a model call ran on after the cancel";
}

TEST (SumStemFiles, AddsTwoFilesSampleBySample)
{
    const auto folder = scratchFolder();
    const auto first = folder.getChildFile ("a.wav"), second = folder.getChildFile ("b.wav"),
               mono = folder.getChildFile ("mono.wav"), target = folder.getChildFile ("ME.wav");
    ASSERT_TRUE (writeAudioFile (first, rate, 2, 100000, [] (int ch, juce::int64 i) { return ch == 0 ? 0.25f : (float) (i % 100) / 400.0f; }));
    ASSERT_TRUE (writeAudioFile (second, rate, 2, 70000, [] (int ch, juce::int64 i) { return ch == 0 ? -0.5f : 0.125f; }));
    ASSERT_TRUE (writeAudioFile (mono, rate, 1, 1000, [] (int, juce::int64) { return 0.1f; }));

    juce::String error;
    ASSERT_TRUE (sumStemFiles (first, second, target, error)) << error;
    double sumRate = 0.0;
    const auto sum = readAudioFile (target, sumRate);
    EXPECT_EQ (sumRate, rate);
    ASSERT_EQ (sum.getNumChannels(), 2);
    ASSERT_EQ (sum.getNumSamples(), 70000);
    for (int i = 0; i < 70000; ++i)
    {
        ASSERT_NEAR (sum.getSample (0, i), -0.25f, 1e-6f) << i;
        ASSERT_NEAR (sum.getSample (1, i), (float) (i % 100) / 400.0f + 0.125f, 1e-6f) << i;
    }

    struct Case { const char* name; juce::File a, b, target; juce::String error; };
    const auto blocked = folder.getChildFile ("a.wav/ME.wav");
    const Case cases[] = {
        { "a missing file", first, folder.getChildFile ("none.wav"), target, "File degli stem non validi." },
        { "other channel counts", first, mono, target, "File degli stem non validi." },
        { "not a WAV file", first, folder.getChildFile ("text.wav"), target, "File degli stem non validi." },
        { "a target that cannot be written", first, second, blocked, "Impossibile scrivere " + blocked.getFullPathName() },
    };
    ASSERT_TRUE (folder.getChildFile ("text.wav").replaceWithText ("not audio"));
    for (const auto& c : cases)
    {
        EXPECT_FALSE (sumStemFiles (c.a, c.b, c.target, error)) << c.name;
        EXPECT_EQ (error, c.error) << c.name;
    }
}
