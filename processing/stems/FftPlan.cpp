/*
 * Turns a chunk of samples into a windowed spectrum and back with a radix-2 FFT. stft cuts
 * overlapping frames, windows each and keeps the lower half of its bins; istft rebuilds the upper
 * half, transforms back, windows again and divides by the summed squared window. Both share the
 * tables of FftPlan::get() and the cell order of cellIndex, so a change of window, scale or order
 * in one must be matched in the other.
 */
#include "processing/stems/FftPlan.h"

#include <cmath>
#include <vector>

namespace vesk::stems
{

namespace
{
constexpr int fftBits = 11;
constexpr int mirrorPeriod = 2 * (chunkLength - 1);   // 767,998: the chunk and its mirror image

// The second remainder brings negative positions into range: -1 becomes 767,997 and reads sample
// 1; 384,000 reads sample 383,998.
inline int mirrored (int p)
{
    const int e = ((p % mirrorPeriod) + mirrorPeriod) % mirrorPeriod;
    return e < chunkLength ? e : mirrorPeriod - e;
}

// Frames of one bin are 2 floats apart, bins 1502: bin 1, frame 0 starts at 1502.
inline int cellIndex (int bin, int frame) { return 2 * (bin * frameCount + frame); }
} // namespace

FftPlan::FftPlan()
{
    const double pi = 3.14159265358979323846;
    for (int i = 0; i < fftSize / 2; ++i)
    {
        const double angle = -2.0 * pi * i / fftSize;
        twiddles[(size_t) i] = { (float) std::cos (angle), (float) std::sin (angle) };
    }

    for (int i = 0; i < fftSize; ++i)
    {
        // Index 3 (bits 0 and 1) becomes 1024 + 512 = 1536.
        int reversed = 0;
        for (int b = 0; b < fftBits; ++b)
            if ((i >> b) & 1)
                reversed |= 1 << (fftBits - 1 - b);
        bitReverse[(size_t) i] = reversed;
    }

    double sumOfSquares = 0.0;
    for (int k = 0; k < fftSize; ++k)
    {
        window[(size_t) k] = (float) (0.5 - 0.5 * std::cos (2.0 * pi * k / fftSize));
        sumOfSquares += (double) window[(size_t) k] * (double) window[(size_t) k];
    }
    norm = (float) std::sqrt (sumOfSquares);
}

const FftPlan& FftPlan::get()
{
    static const FftPlan plan;
    return plan;
}

void fft (float* data, bool inverse)
{
    const auto& plan = FftPlan::get();

    for (int i = 0; i < fftSize; ++i)
    {
        const int j = plan.bitReverse[(size_t) i];
        // Swaps each pair once; without the test the second visit would undo the first.
        if (i < j)
        {
            std::swap (data[2 * i], data[2 * j]);
            std::swap (data[2 * i + 1], data[2 * j + 1]);
        }
    }

    const float sign = inverse ? -1.0f : 1.0f;
    for (int size = 2; size <= fftSize; size *= 2)
    {
        const int half = size / 2;
        // Shorter stages step through the same table: size 2 uses entry 0 alone, size 2048 each of
        // the 1024.
        const int stride = fftSize / size;
        for (int group = 0; group < fftSize; group += size)
            for (int i = 0; i < half; ++i)
            {
                const auto& t = plan.twiddles[(size_t) (i * stride)];
                const float tr = t.real(), ti = sign * t.imag();
                float* a = data + 2 * (group + i);
                float* b = data + 2 * (group + i + half);
                const float vr = b[0] * tr - b[1] * ti;
                const float vi = b[0] * ti + b[1] * tr;
                const float ur = a[0], ui = a[1];
                a[0] = ur + vr;
                a[1] = ui + vi;
                b[0] = ur - vr;
                b[1] = ui - vi;
            }
    }
}

void stft (const float* chunk, float* spectrum)
{
    const auto& plan = FftPlan::get();
    const float scale = 1.0f / plan.norm;
    std::vector<float> work (2 * fftSize);

    for (int frame = 0; frame < frameCount; ++frame)
    {
        // Frame 0 starts at -1024 and frame 750 at 382,976, so both ends need the mirror.
        const int start = frame * hopSize - fftSize / 2;
        for (int j = 0; j < fftSize; ++j)
        {
            work[(size_t) (2 * j)] = chunk[mirrored (start + j)] * plan.window[(size_t) j];
            work[(size_t) (2 * j + 1)] = 0.0f;
        }

        fft (work.data(), false);

        // The input is real, so the bins above 1024 are conjugates of those kept.
        for (int k = 0; k < binCount; ++k)
        {
            const int cell = cellIndex (k, frame);
            spectrum[cell] = work[(size_t) (2 * k)] * scale;
            spectrum[cell + 1] = work[(size_t) (2 * k + 1)] * scale;
        }
    }
}

void istft (const float* spectrum, float* chunk)
{
    const auto& plan = FftPlan::get();
    // Undoes stft's division by the norm and the factor 2048 that the unscaled transforms leave.
    const float gain = plan.norm * (1.0f / (float) fftSize);
    std::vector<float> work (2 * fftSize);
    // The last frame ends at 750 * 512 + 2048 = 386,048, exactly this size.
    std::vector<float> sum ((size_t) (chunkLength + fftSize), 0.0f);
    std::vector<float> weight ((size_t) (chunkLength + fftSize), 0.0f);

    for (int frame = 0; frame < frameCount; ++frame)
    {
        for (int k = 0; k < binCount; ++k)
        {
            const int cell = cellIndex (k, frame);
            work[(size_t) (2 * k)] = spectrum[cell];
            work[(size_t) (2 * k + 1)] = (k == 0 || k == binCount - 1) ? 0.0f : spectrum[cell + 1];
        }
        // Bins 1 to 1023 fill 2047 down to 1025 as conjugates, which makes the result real.
        for (int k = 1; k < binCount - 1; ++k)
        {
            work[(size_t) (2 * (fftSize - k))] = work[(size_t) (2 * k)];
            work[(size_t) (2 * (fftSize - k) + 1)] = -work[(size_t) (2 * k + 1)];
        }

        fft (work.data(), true);

        const size_t offset = (size_t) (frame * hopSize);
        for (int j = 0; j < fftSize; ++j)
        {
            const float w = plan.window[(size_t) j];
            sum[offset + (size_t) j] += gain * work[(size_t) (2 * j)] * w;
            weight[offset + (size_t) j] += w * w;
        }
    }

    for (int n = 0; n < chunkLength; ++n)
    {
        // The sums start 1024 samples before the chunk. Sample 0 has weight 1 + 0.25 = 1.25, a
        // sample well inside 1.5; the division evens this out.
        const size_t at = (size_t) (n + fftSize / 2);
        chunk[n] = weight[at] > 1e-8f ? sum[at] / weight[at] : 0.0f;
    }
}

} // namespace vesk::stems
