// Cost of one audio block through the second card's headphone ring: a 512-sample stereo
// write at 48 kHz and the matching read at 44.1 kHz (about 470 output samples).

#include "dsp/ResamplingFifo.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

using namespace vesk;

static void resamplingFifoBlock (benchmark::State& state)
{
    const int writeBlock = 512, readBlock = (int) state.range (0);
    const double ratio = 48000.0 / 44100.0;

    ResamplingFifo fifo;
    fifo.target = 1152;

    std::vector<float> left (writeBlock), right (writeBlock), outLeft ((size_t) readBlock), outRight ((size_t) readBlock);
    for (int i = 0; i < writeBlock; ++i)
        right[(size_t) i] = -(left[(size_t) i] = (float) std::sin (i * 0.13));
    const float* in[] = { left.data(), right.data() };
    float* out[] = { outLeft.data(), outRight.data() };

    // Keep writer and reader in step: one write, then reads until the consumed writer
    // samples catch up, as the two callbacks do in real time.
    double owed = 0.0;
    for (auto _ : state)
    {
        fifo.write (in, writeBlock);
        owed += writeBlock;
        while (owed >= readBlock * ratio)
        {
            fifo.read (out, readBlock, ratio);
            owed -= readBlock * ratio;
        }
        benchmark::DoNotOptimize (outLeft.data());
    }
    state.SetItemsProcessed (state.iterations() * writeBlock);
    state.counters["underruns"] = fifo.underruns.load();
    state.counters["resyncs"] = fifo.resyncs.load();
}
BENCHMARK (resamplingFifoBlock)->Arg (256)->Arg (470);
