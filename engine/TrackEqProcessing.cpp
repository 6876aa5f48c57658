// Audio-thread processing and the response curve of the strip EQ (model/TrackEq.h).

#include "model/TrackEq.h"

#include "engine/BiquadCoeffs.h"

#include <algorithm>
#include <cmath>

namespace vesk
{

namespace
{
// Settings are read and coefficients updated once per this many samples, which bounds how long a
// change waits within a block.
constexpr int subBlock = 64;
constexpr float flatDb = 0.01f;
// Share of the remaining distance covered per sub-block: from 0 towards 10 dB the gain goes 3,
// 5.1, 6.57 and so on.
constexpr float glide = 0.3f;

// Pass filters shape the sound even at 0 dB, so the tests that skip flat bands must exempt them.
bool isPassType (int type) noexcept
{
    return type == TrackEq::highPass || type == TrackEq::lowPass;
}

void clearFilter (TrackEq::BandState& s) noexcept
{
    s.z1[0] = s.z1[1] = 0.0;
    s.z2[0] = s.z2[1] = 0.0;
}

// Transposed direct form II, 64-bit state and arithmetic.
void runFilter (const TrackEq::BandState& s, double& z1, double& z2, float* data, int n) noexcept
{
    const double b0 = s.b0, b1 = s.b1, b2 = s.b2, a1 = s.a1, a2 = s.a2;
    double s1 = z1, s2 = z2;

    for (int i = 0; i < n; ++i)
    {
        const double x = data[i];
        const double y = b0 * x + s1;
        // s1 needs the old s2, so the two updates cannot be swapped.
        s1 = b1 * x - a1 * y + s2;
        s2 = b2 * x - a2 * y;
        data[i] = (float) y;
    }

    // The state goes back to the band so that the next sub-block continues without a break.
    z1 = s1;
    z2 = s2;
}
} // namespace

void TrackEq::process (float* left, float* right, int numSamples, double sampleRate) noexcept
{
    bool anyActive = false;

    if (enabled.load (std::memory_order_relaxed))
    {
        for (auto& band : bands)
        {
            // This looks at the target settings, not the gliding ones: one band that is on and
            // either a pass type or beyond 0.01 dB is enough to run the EQ.
            if (band.on.load (std::memory_order_relaxed)
                && (isPassType (band.type.load (std::memory_order_relaxed))
                    || std::abs (band.gain.load (std::memory_order_relaxed)) > flatDb))
            {
                anyActive = true;
                break;
            }
        }
    }

    if (! anyActive)
    {
        // Clearing the memory keeps an old tail from sounding when the EQ returns, and dropping
        // the design makes each band start at its settings instead of gliding from stale ones.
        for (auto& s : states)
        {
            clearFilter (s);
            s.smoothGain = 0.0f;
            s.designed = false;
        }
        return;
    }

    for (int pos = 0; pos < numSamples; pos += subBlock)
    {
        // The last piece may be shorter: 150 samples are handled as 64, 64 and 22.
        const int n = std::min (subBlock, numSamples - pos);

        for (size_t b = 0; b < bands.size(); ++b)
        {
            auto& band = bands[b];
            auto& s = states[b];

            const bool on = band.on.load (std::memory_order_relaxed);
            const int type = band.type.load (std::memory_order_relaxed);
            const float freq = band.freq.load (std::memory_order_relaxed);
            const float gain = band.gain.load (std::memory_order_relaxed);
            const float q = band.q.load (std::memory_order_relaxed);

            if (! on)
            {
                clearFilter (s);
                s.smoothGain = 0.0f;
                s.smoothFreq = freq;
                s.smoothQ = q;
                s.designed = false;
                continue;
            }

            // Both the target and the gliding gain must be flat. While another band keeps the EQ
            // running, a band turned from 6 dB to 0 is filtered for 18 more sub-blocks, until 6 x
            // 0.7^18 falls below 0.01, so it fades out instead of stopping abruptly.
            if (! isPassType (type) && std::abs (gain) <= flatDb && std::abs (s.smoothGain) <= flatDb)
            {
                clearFilter (s);
                s.smoothFreq = freq;
                s.smoothGain = gain;
                s.smoothQ = q;
                s.designed = false;
                continue;
            }

            // A band with no valid design has nothing to glide from, so it takes its settings at
            // once.
            if (! s.designed)
            {
                s.smoothFreq = freq;
                s.smoothGain = gain;
                s.smoothQ = q;
            }
            else
            {
                // The frequency glides on a log scale; a value that has no logarithm jumps.
                // (in double, so that a settled value maps exactly onto itself).
                if (s.smoothFreq > 0.0f && freq > 0.0f)
                {
                    // The step is 0.3 of the distance in octaves: from 100 towards 1000 Hz the
                    // first step lands near 200 Hz, where a linear one would reach 370.
                    const double logF = std::log ((double) s.smoothFreq);
                    s.smoothFreq = (float) std::exp (logF + 0.3 * (std::log ((double) freq) - logF));
                }
                else
                {
                    s.smoothFreq = freq;
                }

                s.smoothGain += glide * (gain - s.smoothGain);
                s.smoothQ += glide * (q - s.smoothQ);
            }

            // Exact comparison is intended: once the glide stops moving, the values repeat bit for
            // bit and the costly design is skipped. A new type or sample rate forces a redesign
            // but keeps the filter memory.
            if (! (s.designed && type == s.designedType && s.smoothFreq == s.designedFreq
                   && s.smoothGain == s.designedGain && s.smoothQ == s.designedQ
                   && sampleRate == s.designedRate))
            {
                const auto c = BiquadCoeffs::design (type, s.smoothFreq, s.smoothGain, s.smoothQ, sampleRate);
                s.b0 = c.b0;
                s.b1 = c.b1;
                s.b2 = c.b2;
                s.a1 = c.a1;
                s.a2 = c.a2;
                s.designedType = type;
                s.designedFreq = s.smoothFreq;
                s.designedGain = s.smoothGain;
                s.designedQ = s.smoothQ;
                s.designedRate = sampleRate;
                s.designed = true;
            }

            // Both channels share the coefficients but have their own memory. Filtering is in
            // place, so the next band receives this band's output and the bands act in series.
            runFilter (s, s.z1[0], s.z2[0], left + pos, n);
            runFilter (s, s.z1[1], s.z2[1], right + pos, n);
        }
    }
}

// Designs each band afresh from its target settings, so the curve shows where the sound will
// settle, not the glide, and leaves the audio thread's states alone. Bands in series multiply, so
// their decibels add: +3 and -1 give +2.
double TrackEq::responseDb (double frequency, double sampleRate) const noexcept
{
    if (! enabled.load())
        return 0.0;

    double total = 0.0;
    for (auto& band : bands)
        if (band.on.load())
            total += BiquadCoeffs::design (band.type.load(), band.freq.load(), band.gain.load(), band.q.load(), sampleRate)
                         .responseDb (frequency, sampleRate);

    return total;
}

} // namespace vesk
