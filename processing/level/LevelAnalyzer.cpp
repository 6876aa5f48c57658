/*
 * Cuts a stereo signal into blocks of a tenth of a second and measures each one, then smooths the
 * blocks into a loudness series. Samples run through filters whose state carries over from block
 * to block, and closeBlock stores a result whenever a block fills. The three result vectors grow
 * together, so one index means the same block in each, which loudnessSeries relies on.
 */
#include "processing/level/LevelAnalyzer.h"

#include "dsp/KWeighting.h"
#include "dsp/TrackEq.h"
#include "processing/voices/Pitch.h"

#include <algorithm>
#include <cmath>

namespace vesk::level
{

Analyzer::Analyzer (double sampleRate)
    : rate (sampleRate)
{
    // std::round halves away from zero; NaN and tiny rates give one sample.
    const double samples = std::round (0.1 * sampleRate);
    // The upper cap keeps the cast within int; 44100 Hz gives 4410 samples.
    blockLength = samples >= 1.0 ? (int) std::min (samples, 1.0e9) : 1;

    for (int side = 0; side < 2; ++side)
    {
        shelf[side].setCoefficients (kWeightingShelf (sampleRate));
        highPass[side].setCoefficients (kWeightingHighPass (sampleRate));
    }
    // The cutoff must stay below half the rate: at 6000 Hz it drops to 2700 Hz.
    lowPass.setCoefficients (BiquadCoeffs::design (TrackEq::lowPass, std::min (0.45 * sampleRate, 3500.0), 0.0,
                                                   1.4142 / 2.0, sampleRate));
    mono.reserve ((size_t) blockLength);
}

void Analyzer::process (const float* left, const float* right, int numSamples)
{
    for (int i = 0; i < numSamples; ++i)
    {
        const double l = highPass[0].process (shelf[0].process (left[i]));
        const double r = highPass[1].process (shelf[1].process (right[i]));
        energySum += l * l + r * r;
        // The peak comes from the raw input, not the weighted signal.
        peak = std::max (peak, std::max (std::abs (left[i]), std::abs (right[i])));
        mono.push_back ((float) lowPass.process (0.5 * ((double) left[i] + (double) right[i])));

        if (++count == blockLength)
            closeBlock();
    }
}

void Analyzer::finish()
{
    // Integer division: of 4410 samples, at least 1103 must be left. An empty remainder never
    // passes, so closeBlock cannot divide by zero.
    if (count > blockLength / 4)
        closeBlock();

    energySum = 0.0;
    count = 0;
    peak = 0.0f;
    mono.clear();
}

void Analyzer::closeBlock()
{
    // Dividing by count rather than blockLength keeps a short last block a true mean.
    energies.push_back (energySum / count);
    peaks.push_back (peak);
    // Reads mono, so it has to run before the clear below.
    voicedFlags.push_back (blockVoiced() ? 1 : 0);

    energySum = 0.0;
    count = 0;
    peak = 0.0f;
    mono.clear();
}

// The block taken at 16 kHz by picking samples (it is already low-passed), tested for pitch
// at its start and at its middle.
bool Analyzer::blockVoiced() const
{
    if (! (rate > 0.0))
        return false;

    const auto n = (juce::int64) mono.size();
    const auto m = (juce::int64) ((double) n * voices::analysisRate / rate);
    if (m < voices::pitchFrameLength)
        return false;

    std::vector<float> picked ((size_t) m);
    for (juce::int64 i = 0; i < m; ++i)
        picked[(size_t) i] = mono[(size_t) std::min ((juce::int64) ((double) i * rate / voices::analysisRate), n - 1)];

    // Pulled back where needed so that a whole frame still fits before the end.
    const auto middle = std::min (m - voices::pitchFrameLength, m / 2);
    return voices::estimatePitch (picked.data()) > 0.0f || voices::estimatePitch (picked.data() + middle) > 0.0f;
}

Series loudnessSeries (const Analyzer& analyzer)
{
    const auto& energies = analyzer.energies;
    const auto n = (int) energies.size();
    Series series;
    series.lufs.resize ((size_t) n);
    series.peakDb.resize ((size_t) n);
    series.voiced.resize ((size_t) n);

    for (int i = 0; i < n; ++i)
    {
        const int from = std::max (0, i - 2), to = std::min (n - 1, i + 1);
        double loudest = 0.0;
        float peak = 0.0f;
        uint8_t voiced = 0;
        for (int j = from; j <= to; ++j)
        {
            loudest = std::max (loudest, energies[(size_t) j]);
            peak = std::max (peak, analyzer.peaks[(size_t) j]);
            voiced = voiced | analyzer.voicedFlags[(size_t) j];
        }

        // A relative gate 20 dB below the window's loudest block.
        double sum = 0.0;
        int counted = 0;
        for (int j = from; j <= to; ++j)
        {
            // 20 dB is a factor of 100 in energy. With 0.01, 0.01, 0.00001 and 0.01 the third is
            // left out and the mean stays 0.01, or -20.691.
            if (energies[(size_t) j] >= 0.01 * loudest)
            {
                sum += energies[(size_t) j];
                ++counted;
            }
        }
        const double mean = counted > 0 ? sum / counted : 0.0;
        series.lufs[(size_t) i] = mean > 1.0e-12 ? (float) (10.0 * std::log10 (mean) - 0.691) : -100.0f;
        series.peakDb[(size_t) i] = peak > 0.0f ? std::max (20.0f * std::log10 (peak), -120.0f) : -120.0f;
        series.voiced[(size_t) i] = voiced;
    }
    return series;
}

} // namespace vesk::level
