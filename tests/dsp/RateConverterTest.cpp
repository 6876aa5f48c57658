/*
 * Checks a streaming sample-rate converter by pushing whole signals through it and examining what
 * its sink collects. One helper runs the full sequence of prepare, repeated push and finish, and
 * the timing and level tests both build on it, so the output length is checked on every conversion
 * they make. Timing is judged by where clicks land, filtering by the RMS level of a tone. The last
 * test covers the failing path, where prepare refuses the rates.
 */
#include "dsp/RateConverter.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using vesk::RateConverter;

namespace
{
using Channels = std::vector<std::vector<float>>;

// Converts the channels in pieces of pieceSize (0: one piece) and returns the output.
Channels convert (const Channels& input, double from, double to, int pieceSize)
{
    RateConverter converter;
    juce::String error;
    EXPECT_TRUE (converter.prepare ((int) input.size(), from, to, error)) << error;

    Channels output (input.size());
    // The sink may be called many times, from push and from finish, so it appends to each channel;
    // count is frames per channel.
    const RateConverter::Sink keep = [&] (const float* const* samples, int count)
    {
        for (size_t ch = 0; ch < output.size(); ++ch)
            output[ch].insert (output[ch].end(), samples[ch], samples[ch] + count);
        return true;
    };

    const auto length = (int) input[0].size();
    // With empty input the step can be 0, but the loop below then never runs.
    const int step = pieceSize > 0 ? pieceSize : length;
    for (int start = 0; start < length; start += step)
    {
        // Taking back() lets a single-channel input fill both pointers; there is room for two
        // channels at most.
        const float* pieces[2] = { input[0].data() + start, input.back().data() + start };
        EXPECT_TRUE (converter.push (pieces, std::min (step, length - start), keep));
    }
    EXPECT_TRUE (converter.finish (keep));
    // The length holds only after finish, whose last frames also go through the sink.
    EXPECT_EQ ((juce::int64) output[0].size(), converter.outputLengthFor (length)) << from << " -> " << to;
    return output;
}

// Index of the largest absolute value within reach of at, the earliest one on a tie, or -1 if the
// window holds nothing but zeros.
int loudestNear (const std::vector<float>& x, double at, int reach)
{
    int best = -1;
    float value = 0.0f;
    for (int i = std::max (0, (int) at - reach); i < std::min ((int) x.size(), (int) at + reach); ++i)
        if (std::abs (x[(size_t) i]) > value)
        {
            value = std::abs (x[(size_t) i]);
            best = i;
        }
    return best;
}

// The tiny constant keeps the logarithm finite: pure silence reads -300 dB. The range must not be
// empty.
double rmsDb (const std::vector<float>& x, size_t from, size_t to)
{
    double sum = 0.0;
    for (size_t i = from; i < to; ++i)
        sum += (double) x[i] * x[i];
    return 10.0 * std::log10 (sum / (double) (to - from) + 1.0e-30);
}

Channels sineAt (double rate, double frequency, double seconds, double amplitude)
{
    Channels s (2, std::vector<float> ((size_t) std::llround (rate * seconds)));
    for (size_t i = 0; i < s[0].size(); ++i)
    {
        s[0][i] = (float) (amplitude * std::sin (2.0 * juce::MathConstants<double>::pi * frequency * (double) i / rate));
        s[1][i] = -s[0][i];
    }
    return s;
}
} // namespace

// A click at each whole second lands on the output's whole second within a sample, at
// every pair of rates and however the input is cut into pieces; the length is the
// input's rescaled and rounded.
TEST (RateConverter, ClicksAtWholeSecondsKeepTheirTime)
{
    struct Case
    {
        double from, to;
    };
    const Case cases[] = { { 48000.0, 96000.0 }, { 48000.0, 44100.0 }, { 96000.0, 48000.0 },
                           { 44100.0, 48000.0 }, { 22050.0, 48000.0 }, { 48000.0, 8000.0 } };

    for (const auto& c : cases)
        for (int piece : { 0, 4096, 777 })
        {
            // The extra 123 frames make the length awkward: 110373 frames at 22050 Hz rescale to
            // about 240267.76 at 48000 Hz.
            Channels input (2, std::vector<float> ((size_t) (c.from * 5.0) + 123, 0.0f));
            for (int second = 1; second < 5; ++second)
            {
                // Different levels and signs on the two sides; the search goes by absolute value,
                // so it finds the negative click too.
                input[0][(size_t) (second * c.from)] = 0.8f;
                input[1][(size_t) (second * c.from)] = -0.5f;
            }

            const auto output = convert (input, c.from, c.to, piece);
            const auto where = std::to_string ((int) c.from) + " -> " + std::to_string ((int) c.to) + ", pieces of "
                               + std::to_string (piece);
            for (int second = 1; second < 5; ++second)
                for (int ch = 0; ch < 2; ++ch)
                    EXPECT_NEAR (loudestNear (output[(size_t) ch], second * c.to, 200), second * c.to, 1.0)
                        << where << ", second " << second << ", channel " << ch;
        }
}

// Downsampling removes what lies above the new Nyquist frequency instead of folding it
// back, and keeps the level of what lies well below it.
TEST (RateConverter, KeepsThePassBandAndStopsWhatWouldFoldBack)
{
    struct Case
    {
        double from, to, frequency;
        bool passes;
    };
    // Unfiltered, 30 kHz would fold to 18 kHz at a rate of 48 kHz, and 23 kHz to 21.1 kHz at 44.1
    // kHz.
    const Case cases[] = { { 96000.0, 48000.0, 10000.0, true }, { 96000.0, 48000.0, 30000.0, false },
                           { 48000.0, 44100.0, 18000.0, true }, { 48000.0, 44100.0, 23000.0, false },
                           { 48000.0, 96000.0, 15000.0, true } };

    for (const auto& c : cases)
    {
        const auto input = sineAt (c.from, c.frequency, 2.0, 0.5);
        const auto output = convert (input, c.from, c.to, 1000);
        // Leaves out 0.2 s at both ends, where the tone's abrupt start and stop would disturb the
        // level.
        const auto skip = (size_t) (0.2 * c.to);
        const auto level = rmsDb (output[0], skip, output[0].size() - skip);
        const auto where = std::to_string ((int) c.frequency) + " Hz, " + std::to_string ((int) c.from) + " -> "
                           + std::to_string ((int) c.to);
        // A sine of peak 0.5 has an RMS level of about -9.03 dB.
        if (c.passes)
            EXPECT_NEAR (level, 20.0 * std::log10 (0.5 / std::sqrt (2.0)), 0.01) << where;
        else
            EXPECT_LT (level, -120.0) << where;
    }
}

TEST (RateConverter, RefusesRatesThatAreNotPositive)
{
    // NaN needs its own case because it compares false with everything, so a plain "rate <= 0"
    // test would let it through.
    for (const auto& rates : { std::pair { 0.0, 48000.0 }, std::pair { 48000.0, -1.0 }, std::pair { 48000.0, std::nan ("") } })
    {
        RateConverter converter;
        juce::String error;
        EXPECT_FALSE (converter.prepare (2, rates.first, rates.second, error));
        EXPECT_FALSE (error.isEmpty());
        const float silence[1] = {};
        const float* input[2] = { silence, silence };
        // The sink accepts everything, so a false result comes from the converter itself, left
        // unprepared.
        EXPECT_FALSE (converter.push (input, 1, [] (const float* const*, int) { return true; }));
    }
}
