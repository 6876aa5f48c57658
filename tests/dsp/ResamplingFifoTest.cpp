// The rate-converting ring between two audio callbacks, driven by two simulated clocks:
// a writer and a reader whose callbacks fire at their own (slightly wrong) rates.

#include "dsp/ResamplingFifo.h"
#include "engine/SecondCard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace vesk;

namespace
{
constexpr double writerNominal = 48000.0, readerNominal = 44100.0;
constexpr double toneHz = 1000.0, toneLevel = 0.5;

struct ClockRun
{
    double writerPpm = 0.0, readerPpm = 0.0;   // how far each clock is off its nominal rate
    double seconds = 60.0;
    double stallFrom = -1.0, stallTo = -1.0;    // reader callbacks lost in this span
    double writerStopsAt = 1.0e9;               // the writer's last callback
};

struct RunResult
{
    std::vector<float> left, right;  // the reader's output, callback after callback
    std::vector<int> fills;          // lastFill after each read
    std::vector<double> readTimes;
    int firstSoundingRead = -1;
};

// Writer: a 1 kHz sine (left) and its negation (right) at 48 kHz in 512-sample blocks.
// Reader: 256-sample blocks at 44.1 kHz, told the nominal ratio 48000 / 44100.
RunResult run (ResamplingFifo& fifo, const ClockRun& c)
{
    const int writerBlock = 512, readerBlock = 256;
    const double writerRate = writerNominal * (1.0 + c.writerPpm * 1.0e-6);
    const double readerRate = readerNominal * (1.0 + c.readerPpm * 1.0e-6);

    RunResult r;
    std::vector<float> wl (writerBlock), wr (writerBlock), ol (readerBlock), orr (readerBlock);
    juce::int64 writes = 0, reads = 0, n = 0;

    for (;;)
    {
        const double tw = (double) writes * writerBlock / writerRate;
        const double tr = (double) reads * readerBlock / readerRate;
        if (std::min (tw, tr) >= c.seconds)
            break;

        if (tw <= tr)
        {
            ++writes;
            if (tw > c.writerStopsAt)
                continue;
            for (int j = 0; j < writerBlock; ++j, ++n)
            {
                wl[(size_t) j] = (float) (toneLevel * std::sin (2.0 * juce::MathConstants<double>::pi * toneHz * (double) n / writerNominal));
                wr[(size_t) j] = -wl[(size_t) j];
            }
            const float* in[] = { wl.data(), wr.data() };
            fifo.write (in, writerBlock);
        }
        else
        {
            ++reads;
            if (tr >= c.stallFrom && tr < c.stallTo)
                continue;
            float* out[] = { ol.data(), orr.data() };
            fifo.read (out, readerBlock, writerNominal / readerNominal);
            if (r.firstSoundingRead < 0)
                for (auto s : ol)
                    if (s != 0.0f)
                    {
                        r.firstSoundingRead = (int) r.fills.size();
                        break;
                    }
            r.left.insert (r.left.end(), ol.begin(), ol.end());
            r.right.insert (r.right.end(), orr.begin(), orr.end());
            r.fills.push_back (fifo.lastFill.load());
            r.readTimes.push_back (tr);
        }
    }
    return r;
}

// Frequency of a sine by its rising zero crossings (interpolated), in Hz at the reader's rate.
double measuredFrequency (const std::vector<float>& x, size_t from, size_t to)
{
    double first = -1.0, last = -1.0;
    int crossings = 0;
    for (size_t i = from + 1; i < to; ++i)
        if (x[i - 1] < 0.0f && x[i] >= 0.0f)
        {
            const double t = (double) (i - 1) + x[i - 1] / (double) (x[i - 1] - x[i]);
            if (first < 0.0)
                first = t;
            last = t;
            ++crossings;
        }
    return crossings > 1 ? (crossings - 1) * readerNominal / (last - first) : 0.0;
}

float largestStep (const std::vector<float>& x, size_t from)
{
    float step = 0.0f;
    for (size_t i = from + 1; i < x.size(); ++i)
        step = std::max (step, std::abs (x[i] - x[i - 1]));
    return step;
}
} // namespace

TEST (ResamplingFifo, FollowsDriftingClocksForAMinute)
{
    struct Case { double writerPpm, readerPpm; };
    const Case cases[] = { { 0.0, 0.0 }, { 50.0, -50.0 }, { -80.0, 40.0 } };

    // The largest step of a clean 1 kHz sine of level 0.5 at 44.1 kHz is 0.0712.
    const float cleanStep = (float) (toneLevel * 2.0 * juce::MathConstants<double>::pi * toneHz / readerNominal) * 1.05f;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "writer " << c.writerPpm << " ppm, reader " << c.readerPpm << " ppm");

        ResamplingFifo fifo;
        fifo.target = SecondCard::fifoTarget (512, 256, fifo.getCapacity());
        ASSERT_EQ (fifo.target.load(), 1152);

        const auto r = run (fifo, { c.writerPpm, c.readerPpm });

        ASSERT_GE (r.firstSoundingRead, 0);
        EXPECT_LT (r.readTimes[(size_t) r.firstSoundingRead], 0.05) << "priming took too long";
        EXPECT_EQ (fifo.underruns.load(), 0);
        EXPECT_EQ (fifo.resyncs.load(), 0);

        // The fill, averaged over each second, settles near the target. Priming happens
        // just after a writer block, so the mean fill starts about 14 % low; the slow
        // correction brings it in within about ten seconds.
        const size_t readsPerSecond = 44100 / 256;
        const size_t settled = (size_t) (20.0 * 44100 / 256);
        for (size_t s = settled; s + readsPerSecond <= r.fills.size(); s += readsPerSecond)
        {
            double sum = 0.0;
            for (size_t i = s; i < s + readsPerSecond; ++i)
                sum += r.fills[i];
            const double mean = sum / (double) readsPerSecond;
            EXPECT_NEAR (mean, 1152.0, 115.2) << "second starting at " << r.readTimes[s] << " s";
        }

        // The tone comes out at its own pitch: the reader consumed the writer's samples at
        // the real ratio of the two clocks.
        const size_t start = (size_t) (r.firstSoundingRead + 1) * 256;
        const double expected = toneHz * (1.0 + c.writerPpm * 1.0e-6) / (1.0 + c.readerPpm * 1.0e-6);
        EXPECT_NEAR (measuredFrequency (r.left, settled * 256, r.left.size()), expected, 0.05);

        EXPECT_LT (largestStep (r.left, start), cleanStep) << "a discontinuity in the output";
        for (size_t i = start; i < r.left.size(); ++i)
            ASSERT_EQ (r.right[i], -r.left[i]) << "channels mixed up at output sample " << i;
    }
}

TEST (ResamplingFifo, StalledReaderResyncsOnce)
{
    ResamplingFifo fifo;
    fifo.target = 1152;

    ClockRun c;
    c.seconds = 30.0;
    c.stallFrom = 10.0;
    c.stallTo = 10.5;
    const auto r = run (fifo, c);

    EXPECT_EQ (fifo.resyncs.load(), 1);
    EXPECT_EQ (fifo.underruns.load(), 0);

    // The fill seen just after the stall is back at the target, not 0.5 s behind.
    size_t afterStall = 0;
    while (r.readTimes[afterStall] < c.stallTo)
        ++afterStall;
    EXPECT_EQ (r.fills[afterStall], 1152);
    EXPECT_NEAR (measuredFrequency (r.left, (afterStall + 1) * 256, r.left.size()), toneHz, 0.05);
}

TEST (ResamplingFifo, NeverWrittenRingGivesSilence)
{
    ResamplingFifo fifo;
    fifo.prepare (1, ResamplingFifo::defaultCapacity);

    std::vector<float> out (512, 1.0f);
    float* channels[] = { out.data() };
    for (int i = 0; i < 100; ++i)
        fifo.read (channels, 512, 1.0);

    for (auto s : out)
        ASSERT_EQ (s, 0.0f);
    EXPECT_EQ (fifo.underruns.load(), 0);
    EXPECT_EQ (fifo.resyncs.load(), 0);
}

// When the writer stops, the reader plays what is left, counts one underrun and then stays
// silent: it must not replay the last stretch over and over. When the writer comes back,
// the reader primes again on the new samples only.
TEST (ResamplingFifo, StoppedWriterIsNotReplayed)
{
    ResamplingFifo fifo;
    fifo.target = 1152;

    ClockRun c;
    c.seconds = 5.0;
    c.writerStopsAt = 2.0;
    const auto r = run (fifo, c);

    EXPECT_EQ (fifo.underruns.load(), 1);
    EXPECT_EQ (fifo.resyncs.load(), 0);

    size_t silentFrom = 0;
    while (r.readTimes[silentFrom] < 2.1)
        ++silentFrom;
    for (size_t i = silentFrom * 256; i < r.left.size(); ++i)
        ASSERT_EQ (r.left[i], 0.0f) << "stale audio at output sample " << i;

    // The writer resumes with new material: a ramp well above the sine's range.
    std::vector<float> ramp (512), rampR (512);
    std::vector<float> out (256), outR (256);
    const float* in[] = { ramp.data(), rampR.data() };
    float* outs[] = { out.data(), outR.data() };
    float next = 10.0f;
    bool heard = false;
    for (int block = 0; block < 8; ++block)
    {
        for (auto& s : ramp)
            s = (next += 0.001f);
        fifo.write (in, 512);
        for (int k = 0; k < 2; ++k)
        {
            fifo.read (outs, 256, 1.0);
            for (auto s : out)
            {
                if (s != 0.0f)
                    heard = true;
                ASSERT_TRUE (s == 0.0f || s > 10.0f) << "old samples after the writer resumed";
            }
        }
    }
    EXPECT_TRUE (heard);
    EXPECT_EQ (fifo.underruns.load(), 1);
}
