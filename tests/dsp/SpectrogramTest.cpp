// The spectrogram picture: where a tone lands on the logarithmic axis, what silence and
// empty input give, and which columns a tone that starts half-way lights. Judged by the
// picture's pixels.

#include "dsp/Spectrogram.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace vesk;

namespace
{
juce::AudioBuffer<float> tone (double frequency, double rate, int samples, float level, int channels = 1,
                               int silentBefore = 0)
{
    juce::AudioBuffer<float> b (channels, samples);
    b.clear();
    for (int ch = 0; ch < channels; ++ch)
        for (int i = silentBefore; i < samples; ++i)
            b.setSample (ch, i, level * (float) std::sin (2.0 * juce::MathConstants<double>::pi * frequency * i / rate));
    return b;
}

int brightness (juce::Colour c) { return c.getRed() + c.getGreen() + c.getBlue(); }

/** The rows of column x whose brightness is the column's largest. */
std::vector<int> brightestRows (const juce::Image& image, int x)
{
    int best = -1;
    std::vector<int> rows;
    for (int r = 0; r < image.getHeight(); ++r)
    {
        const auto b = brightness (image.getPixelAt (x, r));
        if (b > best)
        {
            best = b;
            rows.clear();
        }
        if (b == best)
            rows.push_back (r);
    }
    return rows;
}

bool allBlack (const juce::Image& image)
{
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (brightness (image.getPixelAt (x, y)) != 0)
                return false;
    return true;
}
} // namespace

TEST (Spectrogram, ATonesBrightestRowsSitAtItsFrequency)
{
    const auto image = renderSpectrogram (tone (1000.0, 48000.0, 48000, 0.5f), 0, 48000, 48000.0, 20, 200);
    ASSERT_EQ (image.getWidth(), 20);
    ASSERT_EQ (image.getHeight(), 200);
    EXPECT_EQ (image.getFormat(), juce::Image::RGB);

    for (int x : { 0, 10, 19 })
    {
        const auto rows = brightestRows (image, x);
        ASSERT_FALSE (rows.empty());
        for (const auto r : rows)
        {
            const auto hz = 60.0 * std::pow (200.0, (200.0 - r - 0.5) / 200.0);
            EXPECT_NEAR (hz, 1000.0, 120.0) << "column " << x << " row " << r;
        }
        EXPECT_EQ (image.getPixelAt (x, rows.front()), juce::Colours::white) << "a loud tone shows the top colour";
        EXPECT_EQ (brightness (image.getPixelAt (x, 0)), 0) << "nothing at 12 kHz, column " << x;
        EXPECT_EQ (brightness (image.getPixelAt (x, 199)), 0) << "nothing at 60 Hz, column " << x;
    }

    // The mean of the channels: a stereo tone reads as the mono one.
    const auto stereo = renderSpectrogram (tone (1000.0, 48000.0, 48000, 0.5f, 2), 0, 48000, 48000.0, 20, 200);
    for (int r = 0; r < 200; ++r)
        EXPECT_EQ (stereo.getPixelAt (10, r), image.getPixelAt (10, r)) << "row " << r;
}

TEST (Spectrogram, TheAxisEndsAtNyquistBelow24kHz)
{
    // At 22050 Hz the top row holds 11025 Hz, so a 10.9 kHz tone lights it.
    const auto image = renderSpectrogram (tone (10900.0, 22050.0, 22050, 0.5f), 0, 22050, 22050.0, 10, 100);
    for (int x : { 2, 7 })
    {
        const auto rows = brightestRows (image, x);
        ASSERT_FALSE (rows.empty());
        EXPECT_EQ (rows.front(), 0) << "column " << x;
    }

    // At 48 kHz the same tone lies below the top row (the axis goes on to 12 kHz).
    const auto higherRate = renderSpectrogram (tone (10900.0, 48000.0, 48000, 0.5f), 0, 48000, 48000.0, 10, 100);
    EXPECT_GT (brightestRows (higherRate, 5).front(), 0);
}

TEST (Spectrogram, ColumnsFollowTime)
{
    // Silence for the first half, a tone after: the columns whose frames lie in the first
    // half stay black, the others light the tone's rows.
    const auto image = renderSpectrogram (tone (2000.0, 48000.0, 48000, 0.5f, 1, 24000), 0, 48000, 48000.0, 20, 100);
    for (int x = 0; x < 20; ++x)
    {
        int lit = 0;
        for (int r = 0; r < 100; ++r)
            lit += brightness (image.getPixelAt (x, r)) > 0 ? 1 : 0;
        if (x <= 9)
            EXPECT_EQ (lit, 0) << "column " << x;
        else
            EXPECT_GT (lit, 0) << "column " << x;
    }

    // A stretch that starts later reads the buffer from there.
    const auto later = renderSpectrogram (tone (2000.0, 48000.0, 48000, 0.5f, 1, 24000), 24000, 24000, 48000.0, 10, 100);
    for (int x = 1; x < 10; ++x)
        EXPECT_GT (brightness (later.getPixelAt (x, brightestRows (later, x).front())), 0) << "column " << x;
}

TEST (Spectrogram, NothingToDrawGivesBlackAtTheAskedSize)
{
    juce::AudioBuffer<float> silence (2, 48000);
    silence.clear();
    juce::AudioBuffer<float> empty;
    const auto sine = tone (1000.0, 48000.0, 48000, 0.5f);

    struct Case
    {
        const char* name;
        const juce::AudioBuffer<float>& buffer;
        juce::int64 length;
        int width, height, expectedWidth, expectedHeight;
    };
    const Case cases[] = {
        { "silence", silence, 48000, 30, 40, 30, 40 },
        { "length 0", sine, 0, 30, 40, 30, 40 },
        { "negative length", sine, -5, 30, 40, 30, 40 },
        { "empty buffer", empty, 48000, 30, 40, 30, 40 },
        { "width 0", sine, 48000, 0, 40, 1, 40 },
        { "height 0", sine, 48000, 30, 0, 30, 1 },
        { "negative size", sine, 48000, -3, -7, 1, 1 },
    };
    for (const auto& c : cases)
    {
        const auto image = renderSpectrogram (c.buffer, 0, c.length, 48000.0, c.width, c.height);
        EXPECT_EQ (image.getWidth(), c.expectedWidth) << c.name;
        EXPECT_EQ (image.getHeight(), c.expectedHeight) << c.name;
        EXPECT_TRUE (allBlack (image)) << c.name;
    }

    // Frames past the buffer's end read zeros: a stretch beyond it is black too.
    EXPECT_TRUE (allBlack (renderSpectrogram (sine, 100000, 48000, 48000.0, 10, 20)));
}
