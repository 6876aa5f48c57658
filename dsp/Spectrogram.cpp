/*
 * Draws audio as an image with one Fourier transform per column. renderSpectrogram() first assigns
 * each row a range of bins; then, for each column, it stores a windowed mono frame in bit-reversed
 * order, transforms it in place with butterflies(), and colours each row by the loudest bin in its
 * range. The window and index tables are built on first use and only read afterwards, so
 * concurrent calls share no changing state.
 */
#include "dsp/Spectrogram.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <vector>

namespace vesk
{

namespace
{
constexpr int frameSize = 1024;
// The input is real, so the bins above the Nyquist frequency mirror those below and are not
// needed.
constexpr int bins = frameSize / 2 + 1;
constexpr float floorDb = -120.0f;

/** The periodic Hann window, made on first use (a function-local static is initialised
    once, thread-safely). */
const std::array<float, frameSize>& hannWindow()
{
    static const auto table = [] {
        std::array<float, frameSize> w {};
        for (int i = 0; i < frameSize; ++i)
            w[(size_t) i] = (float) (0.5 - 0.5 * std::cos (2.0 * juce::MathConstants<double>::pi * i / frameSize));
        return w;
    }();
    return table;
}

/** The bit-reversed index of each of the frameSize positions. */
const std::array<int, frameSize>& bitReversed()
{
    static const auto table = [] {
        std::array<int, frameSize> r {};
        for (int i = 1, j = 0; i < frameSize; ++i)
        {
            // Adds one to j with the carry running from the top bit downwards: i = 1, 2, 3 gives
            // 512, 256, 768. Entry 0 stays 0.
            int bit = frameSize >> 1;
            for (; (j & bit) != 0; bit >>= 1)
                j ^= bit;
            j ^= bit;
            r[(size_t) i] = j;
        }
        return r;
    }();
    return table;
}

/** The butterflies of a radix-2 forward FFT over frameSize values already in bit-reversed
    order. */
void butterflies (std::complex<float>* x)
{
    // Each pass merges pairs of finished transforms of half the size, which is why the input must
    // already be in bit-reversed order. Ten passes lead from size 2 to 1024.
    for (int size = 2; size <= frameSize; size <<= 1)
    {
        const auto angle = -2.0 * juce::MathConstants<double>::pi / size;
        const std::complex<float> step ((float) std::cos (angle), (float) std::sin (angle));
        const int half = size / 2;
        for (int first = 0; first < frameSize; first += size)
        {
            // The twiddle is built by repeated multiplication; restarting at 1 for each group
            // keeps rounding errors from carrying over between groups.
            std::complex<float> twiddle (1.0f, 0.0f);
            for (int k = 0; k < half; ++k)
            {
                const auto a = x[first + k];
                const auto b = x[first + k + half];
                // (b * twiddle) written out: std::complex's operator* checks for NaN at length.
                const std::complex<float> odd (b.real() * twiddle.real() - b.imag() * twiddle.imag(),
                                               b.real() * twiddle.imag() + b.imag() * twiddle.real());
                x[first + k + half] = a - odd;
                x[first + k] = a + odd;
                twiddle = { twiddle.real() * step.real() - twiddle.imag() * step.imag(),
                            twiddle.real() * step.imag() + twiddle.imag() * step.real() };
            }
        }
    }
}

juce::uint8 toByte (float v)
{
    return (juce::uint8) juce::jlimit (0, 255, (int) std::lround (v * 255.0f));
}

juce::PixelRGB colourOf (float levelDb)
{
    // Maps -90 dB to 0 and -20 dB to 1. The segments below meet at their ends, so the colour has
    // no jumps: at -55 dB, t is 0.5 and both neighbouring formulas give green 1 and blue 0.8.
    const auto t = juce::jlimit (0.0f, 1.0f, (levelDb + 90.0f) / 70.0f);
    float r, g, b;
    if (t < 0.25f)
    {
        r = 0.0f; g = 0.0f; b = 3.2f * t;
    }
    else if (t < 0.5f)
    {
        r = 0.0f; g = 4.0f * (t - 0.25f); b = 0.8f;
    }
    else if (t < 0.75f)
    {
        const auto u = 4.0f * (t - 0.5f);
        r = u; g = 1.0f; b = 0.8f * (1.0f - u);
    }
    else
    {
        r = 1.0f; g = 1.0f; b = 4.0f * (t - 0.75f);
    }

    juce::PixelRGB pixel;
    pixel.setARGB (255, toByte (r), toByte (g), toByte (b));
    return pixel;
}
} // namespace

juce::Image renderSpectrogram (const juce::AudioBuffer<float>& buffer, juce::int64 start, juce::int64 length,
                               double sampleRate, int width, int height)
{
    // The image starts cleared, so the early return below hands back black.
    juce::Image image (juce::Image::RGB, std::max (1, width), std::max (1, height), true);

    const auto available = (juce::int64) buffer.getNumSamples();
    const auto channels = buffer.getNumChannels();
    if (length <= 0 || available <= 0 || channels <= 0 || buffer.hasBeenCleared() || width <= 0 || height <= 0 || sampleRate <= 0.0)
        return image;

    const auto& window = hannWindow();
    const auto fmax = (float) std::min (sampleRate / 2.0, 12000.0);

    // The bins each row shows; the same for every column.
    std::vector<std::pair<int, int>> rowBins ((size_t) height);
    for (int r = 0; r < height; ++r)
    {
        const auto ratio = fmax / 60.0f;
        // Converts a multiple of 60 Hz to a bin number. At 48000 Hz it is 1.28, so the bottom row
        // starts in bin 1 and the top row ends near bin 256, at 12 kHz.
        const auto scale = 60.0f / (float) sampleRate * (float) frameSize;
        const auto lo = (int) std::floor (std::pow (ratio, (float) (height - r - 1) / (float) height) * scale);
        const auto hi = (int) std::floor (std::pow (ratio, (float) (height - r) / (float) height) * scale);
        // The maximum keeps at least one bin in a row, also when fmax is below 60 Hz and the
        // powers fall instead of rise.
        rowBins[(size_t) r] = { lo, std::max (lo, hi) };
    }

    std::vector<std::complex<float>> frame ((size_t) frameSize);
    std::vector<float> power ((size_t) bins);   // |X[k]|^2: a row's loudest bin is its largest power
    const auto& reversed = bitReversed();
    const auto channelScale = 1.0f / (float) channels;
    // A Hann window sums to half the frame size and a sine splits its energy between two mirrored
    // bins, so a full-scale sine centred on a bin comes out at 1, or 0 dB.
    const auto magnitudeScale = 4.0f / (float) frameSize;

    juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);

    for (int c = 0; c < width; ++c)
    {
        const auto centre = start + (juce::int64) ((c + 0.5) * (double) length / (double) width);
        // May be negative: with start 0, length 4000 and width 4, column 0 is centred at 500 and
        // its frame starts at -12.
        const auto first = centre - frameSize / 2;

        for (int j = 0; j < frameSize; ++j)
        {
            const auto index = first + j;
            float value = 0.0f;
            if (index >= 0 && index < available)
            {
                for (int ch = 0; ch < channels; ++ch)
                    value += buffer.getReadPointer (ch)[index];
                value *= channelScale;
            }
            // The index table is a permutation, so every slot is overwritten for each column and
            // the previous transform needs no clearing.
            frame[(size_t) reversed[(size_t) j]] = { value * window[(size_t) j], 0.0f };
        }

        butterflies (frame.data());

        for (int k = 0; k < bins; ++k)
            power[(size_t) k] = std::norm (frame[(size_t) k]);

        for (int r = 0; r < height; ++r)
        {
            float loudest = 0.0f;
            const auto [lo, hi] = rowBins[(size_t) r];
            for (int k = std::max (0, lo); k <= std::min (hi, bins - 1); ++k)
                loudest = std::max (loudest, power[(size_t) k]);

            const auto m = std::sqrt (loudest) * magnitudeScale;
            // Zero has no logarithm, so a silent row takes the floor, which lies below the colour
            // scale and draws black.
            const auto level = m > 0.0f ? std::max (floorDb, 20.0f * std::log10 (m)) : floorDb;
            *reinterpret_cast<juce::PixelRGB*> (pixels.getPixelPointer (c, r)) = colourOf (level);
        }
    }

    return image;
}

} // namespace vesk
