/*
 * Measures a test signal by its strongest frequency and by its level; the two functions share no
 * state and only read their input.
 */
#include "support/Spectrum.h"

#include <juce_dsp/juce_dsp.h>

#include <cmath>
#include <vector>

namespace vesk::test
{

double peakFrequency (const float* samples, int n, double rate)
{
    // For 1000 samples the loop ends at order 12, a size of 4096.
    int order = 1;
    while ((1 << order) < 4 * n)
        ++order;
    const int size = 1 << order;

    std::vector<float> data ((size_t) (2 * size), 0.0f);
    for (int i = 0; i < n; ++i)
        data[(size_t) i] = samples[i] * (float) (0.5 - 0.5 * std::cos (2.0 * juce::MathConstants<double>::pi * i / n));

    juce::dsp::FFT fft (order);
    fft.performFrequencyOnlyForwardTransform (data.data());

    // Bin 0 (DC) is left out, and the search stops short of the upper end so that best has a
    // neighbour on both sides for the parabola.
    int best = 1;
    for (int k = 1; k < size / 2 - 1; ++k)
        if (data[(size_t) k] > data[(size_t) best])
            best = k;

    const auto a = std::log (data[(size_t) best - 1] + 1e-20), b = std::log (data[(size_t) best] + 1e-20),
               c = std::log (data[(size_t) best + 1] + 1e-20);
    const auto shift = 0.5 * (a - c) / (a - 2.0 * b + c);
    return (best + shift) * rate / size;
}

double rms (const float* samples, int n)
{
    double sum = 0.0;
    for (int i = 0; i < n; ++i)
        sum += (double) samples[i] * samples[i];
    return n > 0 ? std::sqrt (sum / n) : 0.0;
}

} // namespace vesk::test
