// Block routines of the high-pass / low-pass filter, the de-esser, the gate / expander and
// the three-band compressor. Audio thread: no allocation, no lock; coefficients are
// designed only when their frequency changes.

#include "fx/BuiltinFx.h"

#include "dsp/DbLaw.h"
#include "dsp/TrackEq.h"

#include <algorithm>
#include <cmath>

namespace vesk
{

namespace
{
// Section pairs: Q 0.5412 then 1.3066 make a fourth-order Butterworth; two sections of
// Q 0.7071 make a fourth-order Linkwitz-Riley, whose two halves sum flat.
constexpr double butterworthQ1 = 0.5412, butterworthQ2 = 1.3066, linkwitzQ = 0.7071;

BiquadCoeffs highPass (float frequency, double q, double rate) noexcept
{
    return BiquadCoeffs::design (TrackEq::highPass, frequency, 0.0, q, rate);
}

BiquadCoeffs lowPass (float frequency, double q, double rate) noexcept
{
    return BiquadCoeffs::design (TrackEq::lowPass, frequency, 0.0, q, rate);
}

// Four sections (left stage 1, left stage 2, right stage 1, right stage 2) as a
// fourth-order Butterworth on each channel.
void butterworth (Biquad* sections, const BiquadCoeffs& stage1, const BiquadCoeffs& stage2) noexcept
{
    sections[0].setCoefficients (stage1);
    sections[1].setCoefficients (stage2);
    sections[2].setCoefficients (stage1);
    sections[3].setCoefficients (stage2);
}

// One-pole coefficient of a time constant, in single precision from the rate as float.
float onePole (float seconds, float rate) noexcept
{
    return std::exp (-1.0f / (seconds * rate));
}
} // namespace

double BuiltinFx::filterResponseDb (double frequency) const
{
    const auto plain = [this] (const char* id, double idle)
    {
        const auto* p = findParameter (id);
        return p != nullptr ? (double) p->convertFrom0to1 (p->getValue()) : idle;
    };
    const double hp = plain ("hp", 0.0);
    const double lp = plain ("lp", 20000.0);

    double magnitude = 1.0;
    if (hp > 20.5)
        magnitude *= 1.0 / (1.0 + std::pow (hp / frequency, 8.0));
    if (lp < 19500.0)
        magnitude *= 1.0 / (1.0 + std::pow (frequency / lp, 8.0));
    return 10.0 * std::log10 (magnitude);
}

void BuiltinFx::processFilter (juce::AudioBuffer<float>& buffer) noexcept
{
    const float hp = value (0);
    const float lp = value (1);

    if (hp != cutoffA)
    {
        cutoffA = hp;
        butterworth (filters.data(), highPass (hp, butterworthQ1, sampleRate), highPass (hp, butterworthQ2, sampleRate));
    }

    const float lpFrequency = std::min (lp, 0.45f * (float) sampleRate);
    if (lpFrequency != cutoffB)
    {
        cutoffB = lpFrequency;
        butterworth (filters.data() + 4, lowPass (lpFrequency, butterworthQ1, sampleRate),
                     lowPass (lpFrequency, butterworthQ2, sampleRate));
    }

    // The defaults (20 Hz, 20000 Hz) leave the block as it is; an idle stage keeps its history.
    const bool highPassOn = hp > 20.5f;
    const bool lowPassOn = lp < 19500.0f;
    if (! highPassOn && ! lowPassOn)
        return;

    const int n = buffer.getNumSamples();
    for (int ch = 0; ch < 2; ++ch)
    {
        auto* x = buffer.getWritePointer (ch);
        const size_t first = (size_t) ch * 2;
        if (highPassOn)
        {
            filters[first].processSamples (x, n);
            filters[first + 1].processSamples (x, n);
        }
        if (lowPassOn)
        {
            filters[first + 4].processSamples (x, n);
            filters[first + 5].processSamples (x, n);
        }
    }
}

void BuiltinFx::processDeesser (juce::AudioBuffer<float>& buffer) noexcept
{
    const float rate = (float) sampleRate;
    const float split = std::min (value (0), 0.45f * rate);
    const float threshold = value (1);
    const float maxReduction = value (2);

    if (split != cutoffA)
    {
        cutoffA = split;
        for (size_t i = 0; i < 4; ++i)
        {
            filters[i].setCoefficients (highPass (split, linkwitzQ, sampleRate));
            filters[i + 4].setCoefficients (lowPass (split, linkwitzQ, sampleRate));
        }
    }

    const float attack = onePole (0.001f, rate);
    const float release = onePole (0.05f, rate);

    auto* left = buffer.getWritePointer (0);
    auto* right = buffer.getWritePointer (1);
    float gain = 1.0f;

    for (int i = 0, n = buffer.getNumSamples(); i < n; ++i)
    {
        const float highL = filters[1].processSample (filters[0].processSample (left[i]));
        const float highR = filters[3].processSample (filters[2].processSample (right[i]));
        const float lowL = filters[5].processSample (filters[4].processSample (left[i]));
        const float lowR = filters[7].processSample (filters[6].processSample (right[i]));

        const float level = std::max (std::abs (highL), std::abs (highR));
        const float c = level > envelope ? attack : release;
        envelope = (1.0f - c) * level + c * envelope;

        // A fixed 4:1 above the threshold, never more than the maximum reduction.
        const float excess = gainToDb (envelope) - threshold;
        gain = excess > 0.0f ? dbToGain (-std::min (maxReduction, 0.75f * excess)) : 1.0f;

        left[i] = highL * gain + lowL;
        right[i] = highR * gain + lowR;
    }

    gainReduction[0].store (-gainToDb (gain));
}

void BuiltinFx::processGate (juce::AudioBuffer<float>& buffer) noexcept
{
    const float rate = (float) sampleRate;
    const float threshold = value (0);
    const float floorGain = dbToGain (-value (1));
    const float attack = onePole (value (2) * 0.001f, rate);
    const float release = onePole (value (3) * 0.001f, rate);
    const float fall = onePole (0.02f, rate);
    const float closeBelow = threshold - 4.0f;

    auto* left = buffer.getWritePointer (0);
    auto* right = buffer.getWritePointer (1);

    for (int i = 0, n = buffer.getNumSamples(); i < n; ++i)
    {
        const float level = std::max (std::abs (left[i]), std::abs (right[i]));
        envelope = level > envelope ? level : envelope * fall;

        // 4 dB of hysteresis: open above the threshold, closed below it minus 4 dB.
        const float envelopeDb = gainToDb (envelope);
        if (gateOpen && envelopeDb < closeBelow)
            gateOpen = false;
        else if (! gateOpen && envelopeDb > threshold)
            gateOpen = true;

        const float target = gateOpen ? 1.0f : floorGain;
        const float c = target > gateGain ? attack : release;
        gateGain = (gateGain - target) * c + target;

        left[i] *= gateGain;
        right[i] *= gateGain;
    }

    gainReduction[0].store (-gainToDb (gateGain));
}

void BuiltinFx::designCrossovers (float lower, float upper) noexcept
{
    // Six groups of four sections (left stage 1, left stage 2, right stage 1, right stage 2):
    // low-pass and high-pass at the upper crossover, then each split again at the lower one.
    const BiquadCoeffs groups[6] = { lowPass (upper, linkwitzQ, sampleRate), highPass (upper, linkwitzQ, sampleRate),
                                     lowPass (lower, linkwitzQ, sampleRate), highPass (lower, linkwitzQ, sampleRate),
                                     lowPass (lower, linkwitzQ, sampleRate), highPass (lower, linkwitzQ, sampleRate) };
    for (size_t i = 0; i < bandFilters.size(); ++i)
        bandFilters[i].setCoefficients (groups[i / 4]);
}

void BuiltinFx::processMultiband (juce::AudioBuffer<float>& buffer) noexcept
{
    const float rate = (float) sampleRate;
    const float lower = std::min (value (0), 0.2f * rate);
    const float upper = std::min (0.45f * rate, std::max (value (1), 1.5f * lower));

    if (lower != crossoverLow || upper != crossoverHigh)
    {
        crossoverLow = lower;
        crossoverHigh = upper;
        designCrossovers (lower, upper);
    }

    const float attack = onePole (value (2) * 0.001f, rate);
    const float release = onePole (value (3) * 0.001f, rate);
    const float outGain = dbToGain (value (4));

    float threshold[3], slope[3], bandGain[3];
    for (int b = 0; b < 3; ++b)
    {
        threshold[b] = value (5 + b * 3);
        slope[b] = 1.0f - 1.0f / value (6 + b * 3);
        bandGain[b] = dbToGain (value (7 + b * 3));
    }

    float* channels[2] = { buffer.getWritePointer (0), buffer.getWritePointer (1) };
    auto* f = bandFilters.data();

    for (int i = 0, n = buffer.getNumSamples(); i < n; ++i)
    {
        float band[3][2];   // [low, mid, high][left, right]
        for (int ch = 0; ch < 2; ++ch)
        {
            const int s = ch * 2;   // stage 1 of this channel within each group of four
            const float x = channels[ch][i];
            const float upperLow = f[s + 1].processSample (f[s].processSample (x));
            const float upperHigh = f[4 + s + 1].processSample (f[4 + s].processSample (x));
            band[0][ch] = f[8 + s + 1].processSample (f[8 + s].processSample (upperLow));
            band[1][ch] = f[12 + s + 1].processSample (f[12 + s].processSample (upperLow));
            // The high band passes the lower crossover too (both halves, summed), so all
            // three bands carry its phase turn and add up flat.
            band[2][ch] = f[16 + s + 1].processSample (f[16 + s].processSample (upperHigh))
                        + f[20 + s + 1].processSample (f[20 + s].processSample (upperHigh));
        }

        float weight[3];
        for (int b = 0; b < 3; ++b)
        {
            const float levelDb = gainToDb (std::max (std::abs (band[b][0]), std::abs (band[b][1])));
            const float target = std::max (0.0f, (levelDb - threshold[b]) * slope[b]);
            const float c = target > bandGr[(size_t) b] ? attack : release;
            bandGr[(size_t) b] = (bandGr[(size_t) b] - target) * c + target;
            weight[b] = dbToGain (-bandGr[(size_t) b]) * bandGain[b];
        }

        for (int ch = 0; ch < 2; ++ch)
            channels[ch][i] = (weight[0] * band[0][ch] + weight[1] * band[1][ch] + weight[2] * band[2][ch]) * outGain;
    }

    for (size_t b = 0; b < 3; ++b)
        gainReduction[b].store (bandGr[b]);
}

} // namespace vesk
