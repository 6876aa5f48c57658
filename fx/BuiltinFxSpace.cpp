// Block routines of the room reverb, the stereo echo, the soft saturation and the chorus.
// Audio thread: no allocation (the delay lines are sized by prepareToPlay), no lock.

#include "fx/BuiltinFx.h"

#include "dsp/DbLaw.h"
#include "dsp/TrackEq.h"

#include <algorithm>
#include <cmath>

namespace vesk
{

float BuiltinFx::readLine (const std::vector<float>& line, float distance) const noexcept
{
    const auto length = (int) line.size();
    double p = (double) writePos - (double) distance;
    while (p < 0.0)
        p += length;

    const double whole = std::floor (p);
    const int i = (int) whole % length;
    const int j = i + 1 == length ? 0 : i + 1;
    const auto f = (float) (p - whole);
    return (1.0f - f) * line[(size_t) i] + f * line[(size_t) j];
}

juce::Reverb::Parameters BuiltinFx::reverbParameters() const noexcept
{
    // JUCE scales wet by 3 and dry by 2: mix 0 passes the dry signal at unity, mix 100
    // gives the reverberated signal alone.
    const float mix = value (3) * 0.01f;
    juce::Reverb::Parameters p;
    p.roomSize = value (0);
    p.damping = value (1);
    p.wetLevel = mix * 0.5f;
    p.dryLevel = (1.0f - mix) * 0.5f;
    p.width = value (2);
    p.freezeMode = 0.0f;
    return p;
}

void BuiltinFx::processReverb (juce::AudioBuffer<float>& buffer) noexcept
{
    reverb.setParameters (reverbParameters());
    reverb.processStereo (buffer.getWritePointer (0), buffer.getWritePointer (1), buffer.getNumSamples());
}

void BuiltinFx::processDelay (juce::AudioBuffer<float>& buffer) noexcept
{
    if (lines[0].empty())
        return;

    const float rate = (float) sampleRate;
    const auto length = (int) lines[0].size();
    float target = rate * value (0) * 0.001f;
    target = target < 1.0f ? 1.0f : std::min (target, (float) (length - 2));

    const float feedback = value (1) * 0.01f;
    const float wet = value (2) * 0.01f;
    const bool pingPong = value (3) >= 0.5f;
    // One pole at 6 kHz in the feedback path: 2 pi 6000 = 37699.113.
    const float dampingCoefficient = std::exp (-37699.113f / rate);
    const float dampStep = 1.0f - dampingCoefficient;

    // A fresh delay starts at its time; later changes glide, with pitch bend.
    if (smoothedDelay < 0.0f)
        smoothedDelay = target;

    auto* left = buffer.getWritePointer (0);
    auto* right = buffer.getWritePointer (1);
    auto& lineL = lines[0];
    auto& lineR = lines[1];

    for (int i = 0, n = buffer.getNumSamples(); i < n; ++i)
    {
        smoothedDelay += (target - smoothedDelay) * 0.0005f;

        const float tapL = readLine (lineL, smoothedDelay);
        const float tapR = readLine (lineR, smoothedDelay);
        damp[0] += (tapL - damp[0]) * dampStep;
        damp[1] += (tapR - damp[1]) * dampStep;

        const float inL = left[i];
        const float inR = right[i];
        const auto w = (size_t) writePos;
        if (pingPong)
        {
            // The mono sum enters on the left; each repeat crosses to the other side.
            lineL[w] = damp[1] * feedback + (inL + inR) * 0.5f;
            lineR[w] = damp[0] * feedback;
        }
        else
        {
            lineL[w] = damp[0] * feedback + inL;
            lineR[w] = damp[1] * feedback + inR;
        }

        // The dry signal stays at full level; the undamped taps are heard.
        left[i] = inL + tapL * wet;
        right[i] = inR + tapR * wet;

        if (++writePos >= length)
            writePos = 0;
    }
}

void BuiltinFx::processSaturator (juce::AudioBuffer<float>& buffer) noexcept
{
    const float drive = dbToGain (value (0));
    const float normaliser = std::tanh (drive);   // maps an input of 1.0 to exactly 1.0
    const float tone = value (1);
    const float wet = value (2) * 0.01f;
    const float outGain = dbToGain (value (3));

    const float toneFrequency = std::min (tone, 0.45f * (float) sampleRate);
    if (toneFrequency != cutoffB)
    {
        cutoffB = toneFrequency;
        const auto c = BiquadCoeffs::design (TrackEq::lowPass, toneFrequency, 0.0, 0.7071, sampleRate);
        filters[4].setCoefficients (c);
        filters[6].setCoefficients (c);
    }
    const bool toneOn = tone < 19500.0f;

    for (int ch = 0; ch < 2; ++ch)
    {
        auto* x = buffer.getWritePointer (ch);
        auto& toneFilter = filters[ch == 0 ? 4 : 6];
        for (int i = 0, n = buffer.getNumSamples(); i < n; ++i)
        {
            float shaped = std::tanh (drive * x[i]) / normaliser;
            if (toneOn)
                shaped = toneFilter.processSample (shaped);
            x[i] = ((1.0f - wet) * x[i] + wet * shaped) * outGain;
        }
    }
}

void BuiltinFx::processChorus (juce::AudioBuffer<float>& buffer) noexcept
{
    if (lines[0].empty())
        return;

    const float rate = (float) sampleRate;
    const float baseDelay = rate * 0.014f;
    const float depth = rate * value (1) * 0.001f;
    const float wet = value (2) * 0.01f;
    const double phaseStep = (double) value (0) / sampleRate;
    const float dryWeight = 1.0f - 0.5f * wet;
    const float wetWeight = 0.5f * wet;
    const auto length = (int) lines[0].size();

    auto* left = buffer.getWritePointer (0);
    auto* right = buffer.getWritePointer (1);

    for (int i = 0, n = buffer.getNumSamples(); i < n; ++i)
    {
        // The right LFO leads the left by a quarter cycle.
        const auto angle = (float) (lfoPhase * juce::MathConstants<double>::twoPi);
        const float offsetL = std::sin (angle) * depth + baseDelay;
        const float offsetR = std::sin (angle + juce::MathConstants<float>::halfPi) * depth + baseDelay;

        const float tapL = readLine (lines[0], offsetL);
        const float tapR = readLine (lines[1], offsetR);
        lines[0][(size_t) writePos] = left[i];
        lines[1][(size_t) writePos] = right[i];

        left[i] = dryWeight * left[i] + wetWeight * tapL;
        right[i] = dryWeight * right[i] + wetWeight * tapR;

        if (++writePos >= length)
            writePos = 0;
        lfoPhase += phaseStep;
        if (lfoPhase >= 1.0)
            lfoPhase -= 1.0;
    }
}

} // namespace vesk
