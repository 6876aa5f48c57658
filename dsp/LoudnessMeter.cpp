/*
 * Measures the loudness of a stereo stream in steps of one block, a tenth of a second long.
 * process cuts its input at block ends and sends each piece through measure, which silences bad
 * samples, to runSegment, which filters it and adds to the running energy sums and peaks. When a
 * block is full, endBlock stores its mean energies in rings, publishes the momentary and
 * short-term readings and passes windows above the gate to the histograms behind the integrated
 * loudness and the range. prepare must come first, and a single thread does all this work; other
 * threads see only atomics.
 */
#include "dsp/LoudnessMeter.h"
#include "dsp/KWeighting.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Loudness
{
namespace
{
constexpr double pi = 3.14159265358979323846;
constexpr double noReading = -100.0;
// Also the lower edge of histogram bin 0, so a loudness that passes this gate has a bin of its
// own.
constexpr double absoluteGate = -70.0;

// Loudness of a mean K-weighted energy.
double loudnessOf (double energy) noexcept
{
    // Zero or NaN energy fails the comparison and gives noReading, so log10 never sees it. An
    // energy of 1.0 gives -0.691 LUFS.
    return energy > 1.0e-12 ? 10.0 * std::log10 (energy) - 0.691 : noReading;
}

// Bin i of a histogram stands for (i + 0.5) * 0.1 - 70 LUFS.
double binLevel (int bin) noexcept
{
    return (bin + 0.5) * 0.1 - 70.0;
}

// Only called with a loudness above -70, so never with NaN.
int binOf (double lufs) noexcept
{
    // -23.0 LUFS gives bin 470, which stands for its centre, -22.95. The clamp puts everything
    // from 10 LUFS up into the last bin.
    const double bin = std::floor ((lufs + 70.0) * 10.0);
    return (int) std::clamp (bin, 0.0, 799.0);
}

// Mean energy at each bin's centre, the inverse of loudnessOf, so that gating a histogram needs no
// pow per bin.
struct BinEnergies
{
    BinEnergies()
    {
        for (int i = 0; i < 800; ++i)
            value[(size_t) i] = std::pow (10.0, (binLevel (i) + 0.691) / 10.0);
    }

    std::array<double, 800> value {};
};

// Built before main, so the audio thread never runs its initialisation.
const BinEnergies binEnergies;

// A corner at or above half the rate would make the bilinear design unstable: such a
// low-pass or shelf has nothing left to shape and passes the signal unchanged, such a
// high-pass lets nothing through.
bool belowNyquist (double frequency, double sampleRate) noexcept
{
    return frequency < 0.5 * sampleRate;
}

// With all coefficients zero the output is silent once the state is cleared, which the reset at
// the end of prepare does.
template <typename SectionType>
void makeBlocking (SectionType& s) noexcept
{
    s.b0 = s.b1 = s.b2 = s.a1 = s.a2 = 0.0;
}

template <typename SectionType>
void makeIdentity (SectionType& s) noexcept
{
    s.b0 = 1.0;
    s.b1 = s.b2 = s.a1 = s.a2 = 0.0;
}

template <typename SectionType>
void design (SectionType& s, const vesk::BiquadCoeffs& c) noexcept
{
    s.b0 = c.b0;
    s.b1 = c.b1;
    s.b2 = c.b2;
    s.a1 = c.a1;
    s.a2 = c.a2;
}

// Second-order low-pass or high-pass with a Q of about 0.707 (1.4142 is 2Q), every coefficient
// divided by 1 + alpha so that a0 is 1. At a rate of 6000 the 3400 Hz low-pass lies above half the
// rate and becomes the identity, while the 300 Hz high-pass is designed as usual.
template <typename SectionType>
void designSpeechBand (SectionType& s, double f0, double fs, bool highPass) noexcept
{
    if (! belowNyquist (f0, fs))
    {
        if (highPass)
            return makeBlocking (s);
        return makeIdentity (s);
    }

    const double w = 2.0 * pi * f0 / fs;
    const double cw = std::cos (w);
    const double alpha = std::sin (w) / 1.4142;
    if (highPass)
    {
        s.b0 = s.b2 = (1.0 + cw) / 2.0 / (1.0 + alpha);
        s.b1 = -(1.0 + cw) / (1.0 + alpha);
    }
    else
    {
        s.b0 = s.b2 = (1.0 - cw) / 2.0 / (1.0 + alpha);
        s.b1 = (1.0 - cw) / (1.0 + alpha);
    }
    s.a1 = -2.0 * cw / (1.0 + alpha);
    s.a2 = (1.0 - alpha) / (1.0 + alpha);
}

template <typename SectionType>
inline double tick (SectionType& s, double x) noexcept
{
    // The order matters: y needs the old z1, and the new z1 needs the old z2, so z2 is written
    // last.
    const double y = s.b0 * x + s.z1;
    s.z1 = s.b1 * x - s.a1 * y + s.z2;
    s.z2 = s.b2 * x - s.a2 * y;
    return y;
}

constexpr int lanes = 8;

// Largest |sample| over both channels.
float samplePeakOf (const float* left, const float* right, int n) noexcept
{
    // Eight independent maxima let the loop vectorise without reordering float comparisons; they
    // are merged at the end, and samples left over from the last full group go into the first one.
    float m[lanes] = {};
    int i = 0;
    for (; i + lanes <= n; i += lanes)
        for (int k = 0; k < lanes; ++k)
        {
            const float a = std::max (std::abs (left[i + k]), std::abs (right[i + k]));
            m[k] = a > m[k] ? a : m[k];
        }
    for (; i < n; ++i)
    {
        const float a = std::max (std::abs (left[i]), std::abs (right[i]));
        m[0] = a > m[0] ? a : m[0];
    }
    return *std::max_element (std::begin (m), std::end (m));
}

// NaN or an infinity, told by the exponent bits alone so that the test stays cheap and
// vectorises.
bool allFinite (const float* x, int n) noexcept
{
    // Flags are gathered without an early exit, as a branch out of the loop would hinder
    // vectorising.
    uint32_t special = 0;
    for (int i = 0; i < n; ++i)
    {
        uint32_t bits;
        std::memcpy (&bits, x + i, sizeof (bits));
        special |= (uint32_t) ((bits & 0x7f800000u) == 0x7f800000u);
    }
    return special == 0;
}

void copyFinite (const float* x, float* out, int n) noexcept
{
    for (int i = 0; i < n; ++i)
        out[i] = std::isfinite (x[i]) ? x[i] : 0.0f;
}

// Load and exchange are two steps, which is enough while the processing thread is the only writer.
// With a second writer, a larger value stored between them could be lost; raiseMeterTo handles
// that case with a compare-exchange loop.
void raiseTo (std::atomic<float>& reading, float value) noexcept
{
    if (value > reading.load (std::memory_order_relaxed))
        reading.exchange (value, std::memory_order_release);
}
} // namespace

Meter::Meter() = default;

void Meter::prepare (double sampleRate)
{
    design (sections[shelfL], vesk::kWeightingShelf (sampleRate));
    design (sections[shelfR], vesk::kWeightingShelf (sampleRate));
    design (sections[highPassL], vesk::kWeightingHighPass (sampleRate));
    design (sections[highPassR], vesk::kWeightingHighPass (sampleRate));
    designSpeechBand (sections[speechHighPass], 300.0, sampleRate, true);
    designSpeechBand (sections[speechLowPass], 3400.0, sampleRate, false);

    // std::round halves away from zero; NaN and tiny rates fall to one sample.
    const double samples = std::round (0.1 * sampleRate);
    // 44100 gives 4410 samples. The upper bound keeps the cast within int32_t, and the lower one
    // keeps process advancing and endBlock from dividing by zero.
    blockLength = samples >= 1.0 ? (int32_t) std::min (samples, 1.0e9) : 1;

    // Needed after a change of block length: a blockSamples left from a longer block could exceed
    // the new length and make process compute a negative piece.
    reset();
}

void Meter::reset() noexcept
{
    for (auto& s : sections)
        s.z1 = s.z2 = 0.0;

    for (auto& channel : truePeaks)
        channel.reset();

    monoHistory.fill (0.0);
    speechHistory.fill (0.0);
    kHistory.fill (0.0);
    integratedHistogram.fill (0);
    shortTermHistogram.fill (0);
    monoSum = speechSum = kSum = 0.0;
    speechBlocks = countedBlocks = 0;
    ringIndex = filled = blockSamples = 0;

    // The readings are stored one by one, so another thread may briefly see old and new values
    // side by side.
    momentary.exchange ((float) noReading, std::memory_order_release);
    shortTerm.exchange ((float) noReading, std::memory_order_release);
    integrated.exchange ((float) noReading, std::memory_order_release);
    loudnessRange.exchange (0.0f, std::memory_order_release);
    samplePeak.exchange (0.0f, std::memory_order_release);
    truePeak.exchange (0.0f, std::memory_order_release);
    speechShare.exchange (0.0f, std::memory_order_release);
}

void Meter::process (const float* left, const float* right, int numSamples) noexcept
{
    // The plain load spares the usual call a read-modify-write. The flag is cleared before the
    // reset, so a request that arrives during it stays pending for the next call. This stands
    // before the argument checks, so an empty call applies a reset too.
    if (resetRequested.load (std::memory_order_relaxed) && resetRequested.exchange (false, std::memory_order_acq_rel))
        reset();

    if (numSamples <= 0 || left == nullptr || right == nullptr)
        return;

    float peak = 0.0f, interpolated = 0.0f;
    int done = 0;
    while (done < numSamples)
    {
        // Never crosses a block end: with 4700 of 4800 samples gathered, an input of 512 is
        // measured as 100, then 412. blockSamples is below blockLength here, so n is at least 1.
        const int n = std::min (numSamples - done, blockLength - blockSamples);
        measure (left + done, right + done, n, peak, interpolated);
        done += n;
        blockSamples += n;
        if (blockSamples >= blockLength)
            endBlock();
    }

    raiseTo (samplePeak, peak);
    raiseTo (truePeak, interpolated);
}

void Meter::measure (const float* left, const float* right, int numSamples, float& peak, float& interpolated) noexcept
{
    if (allFinite (left, numSamples) && allFinite (right, numSamples))
        return runSegment (left, right, numSamples, peak, interpolated);

    // One NaN would stay in the filters and the histograms for good: such samples count
    // as silence.
    constexpr int scratchSize = 256;
    // Fixed stack buffers avoid allocation. Splitting the piece changes no result, because
    // runSegment carries the filter states and sums on from call to call.
    float cleanLeft[scratchSize], cleanRight[scratchSize];
    for (int done = 0; done < numSamples; done += scratchSize)
    {
        const int n = std::min (scratchSize, numSamples - done);
        copyFinite (left + done, cleanLeft, n);
        copyFinite (right + done, cleanRight, n);
        runSegment (cleanLeft, cleanRight, n, peak, interpolated);
    }
}

void Meter::runSegment (const float* left, const float* right, int numSamples,
                        float& peak, float& interpolated) noexcept
{
    // The biquads run serially on local copies, so that the states stay in registers;
    // the peaks are measured in separate passes that vectorise.
    auto sl = sections[shelfL], sr = sections[shelfR];
    auto hl = sections[highPassL], hr = sections[highPassR];
    auto sh = sections[speechHighPass], sp = sections[speechLowPass];
    double k = 0.0, mono = 0.0, speech = 0.0;

    for (int i = 0; i < numSamples; ++i)
    {
        const double xl = left[i], xr = right[i];

        const double yl = tick (hl, tick (sl, xl));
        const double yr = tick (hr, tick (sr, xr));
        // The two channels' energies are added, not averaged, so the same signal on both sides
        // reads about 3 dB louder than on one.
        k += yl * yl + yr * yr;

        // The speech test works on the unweighted half-sum of the channels, so monoSum and
        // speechSum compare like with like. Signals of opposite phase cancel here and do not count
        // as speech.
        const double m = (xl + xr) * 0.5;
        mono += m * m;
        const double s = tick (sp, tick (sh, m));
        speech += s * s;
    }

    sections[shelfL] = sl; sections[shelfR] = sr;
    sections[highPassL] = hl; sections[highPassR] = hr;
    sections[speechHighPass] = sh; sections[speechLowPass] = sp;
    kSum += k;
    monoSum += mono;
    speechSum += speech;

    // The true peak is never below the sample peak, also for the last samples whose
    // oversampled neighbours are still to come.
    const float samples = samplePeakOf (left, right, numSamples);
    peak = std::max (peak, samples);
    interpolated = std::max ({ interpolated, samples, truePeaks[0].process (left, numSamples),
                               truePeaks[1].process (right, numSamples) });
}

void Meter::endBlock() noexcept
{
    const double n = (double) blockSamples;
    kHistory[(size_t) ringIndex] = kSum / n;
    monoHistory[(size_t) ringIndex] = monoSum / n;
    speechHistory[(size_t) ringIndex] = speechSum / n;
    // From here on ringIndex is the next slot to write, so the newest block is one step back. At
    // ringIndex 2 the last four blocks are slots 1, 0, 29 and 28.
    ringIndex = (ringIndex + 1) % ringSize;
    filled = std::min (filled + 1, ringSize);
    kSum = monoSum = speechSum = 0.0;
    blockSamples = 0;

    // A momentary window is four blocks, so no loudness is published before the fourth one.
    if (filled < 4)
        return;

    double lastFour = 0.0, all = 0.0;
    for (int back = 1; back <= 4; ++back)
        lastFour += kHistory[(size_t) ((ringIndex - back + ringSize) % ringSize)];
    // Until the ring is full, the stored blocks lie in slots 0 to filled - 1, so this sum is right
    // in both cases; short-term loudness then covers only what has been heard so far.
    for (int i = 0; i < filled; ++i)
        all += kHistory[(size_t) i];

    const double momentaryLufs = loudnessOf (lastFour / 4.0);
    const double shortTermLufs = loudnessOf (all / filled);
    momentary.exchange ((float) momentaryLufs, std::memory_order_release);
    shortTerm.exchange ((float) shortTermLufs, std::memory_order_release);

    if (momentaryLufs > absoluteGate)
        updateIntegrated (momentaryLufs);

    // The range takes full windows of 30 blocks only, unlike the short-term reading itself.
    if (filled == ringSize && shortTermLufs > absoluteGate)
        updateRange (shortTermLufs);
}

void Meter::updateIntegrated (double momentaryLufs) noexcept
{
    // Switching the gate affects later windows only: entries already in the histogram stay until a
    // reset.
    if (speechOnly.load (std::memory_order_relaxed))
    {
        double m = 0.0, s = 0.0;
        for (int back = 1; back <= 4; ++back)
        {
            const auto index = (size_t) ((ringIndex - back + ringSize) % ringSize);
            m += monoHistory[index];
            s += speechHistory[index];
        }

        // A window is speech when over half of its mono energy is within the speech band. The
        // first test also keeps the division away from zero.
        const bool speech = m > 1.0e-10 && s / m > 0.5;
        ++countedBlocks;
        if (speech)
            ++speechBlocks;
        speechShare.exchange ((float) speechBlocks / (float) countedBlocks, std::memory_order_release);
        if (! speech)
            return;
    }

    ++integratedHistogram[(size_t) binOf (momentaryLufs)];

    const double e1 = gatedMeanEnergy (integratedHistogram, absoluteGate);
    if (e1 <= 0.0)
    {
        integrated.exchange ((float) noReading, std::memory_order_release);
        return;
    }

    // Second gating pass, 10 LU below the mean of the first. With equal counts at -20 and -40
    // LUFS, the first mean is about -22.9, the gate about -32.9, and the quiet half drops out,
    // leaving about -19.95.
    const double e2 = gatedMeanEnergy (integratedHistogram, loudnessOf (e1) - 10.0);
    integrated.exchange ((float) loudnessOf (e2), std::memory_order_release);
}

void Meter::updateRange (double shortTermLufs) noexcept
{
    ++shortTermHistogram[(size_t) binOf (shortTermLufs)];

    // The gate lies 20 LU below the mean energy of all stored windows, not below the loudest one.
    const double gate = loudnessOf (gatedMeanEnergy (shortTermHistogram, absoluteGate)) - 20.0;

    uint32_t total = 0;
    for (int i = 0; i < histogramBins; ++i)
        if (binLevel (i) >= gate)
            total += shortTermHistogram[(size_t) i];

    if (total < 2)
    {
        loudnessRange.exchange (0.0f, std::memory_order_release);
        return;
    }

    const double low = percentile (shortTermHistogram, gate, total, 0.10);
    const double high = percentile (shortTermHistogram, gate, total, 0.95);
    loudnessRange.exchange ((float) std::max (high - low, 0.0), std::memory_order_release);
}

// Averages energies, not decibels, over bins whose centre reaches the gate; 0 when none holds a
// count. The cost is the same however long the measurement runs.
double Meter::gatedMeanEnergy (const Histogram& histogram, double gateLufs) noexcept
{
    double energy = 0.0;
    uint64_t count = 0;
    for (int i = 0; i < histogramBins; ++i)
    {
        const auto c = histogram[(size_t) i];
        if (c > 0 && binLevel (i) >= gateLufs)
        {
            energy += (double) c * binEnergies.value[(size_t) i];
            count += c;
        }
    }
    return count > 0 ? energy / (double) count : 0.0;
}

// Returns the centre of the first bin where the running count reaches p x total, without
// interpolation: with total 40 and p 0.10, the bin holding the fourth-lowest window. total must be
// counted with the same gate, as updateRange does.
double Meter::percentile (const Histogram& histogram, double gateLufs, uint32_t total, double p) noexcept
{
    const double wanted = p * (double) total;
    uint64_t running = 0;
    for (int i = 0; i < histogramBins; ++i)
    {
        if (binLevel (i) < gateLufs)
            continue;
        running += histogram[(size_t) i];
        if ((double) running >= wanted)
            return binLevel (i);
    }
    return gateLufs;
}

} // namespace Loudness
