#pragma once

#include <array>
#include <complex>
#include <cstdint>

namespace vesk::stems
{

/** The fixed sizes of the separation's spectra. The model works on 8-second chunks of
    48 kHz audio: 751 frames of a 2048-point transform, one every 512 samples, centred on
    the multiples of 512. A spectrum holds 1025 bins x 751 frames of complex cells, bin-major:
    the cell of bin k and frame i has its real part at 2 * (k * 751 + i) and its imaginary
    part right after. The model answers with three such spectra one after the other
    (dialogue, music, effects). */
inline constexpr int chunkLength = 384000;
inline constexpr int fftSize = 2048;
inline constexpr int hopSize = 512;
inline constexpr int binCount = fftSize / 2 + 1;               // 1025
inline constexpr int frameCount = chunkLength / hopSize + 1;   // 751
inline constexpr int spectrumFloats = 2 * binCount * frameCount;
inline constexpr int stemsFloats = 3 * spectrumFloats;

/** The tables of the 2048-point FFT and of the frames' window, made once per process on
    first use and only read afterwards (any thread). */
class FftPlan
{
public:
    static const FftPlan& get();

    std::array<std::complex<float>, fftSize / 2> twiddles;   // exp(-2 pi i k / 2048)
    std::array<int32_t, fftSize> bitReverse;                 // 11-bit reversal of each index
    std::array<float, fftSize> window;                       // periodic Hann
    float norm = 0.0f;                                       // sqrt of the sum of window^2 (sqrt 768)

private:
    FftPlan();
};

/** A 2048-point FFT in place over interleaved real and imaginary parts, radix 2 in single
    precision. Forward uses exp(-2 pi i k n / N), inverse its conjugate; neither scales.
    Any thread. */
void fft (float* data, bool inverse);

/** The spectrum (spectrumFloats) of one chunk (chunkLength samples): periodic Hann frames
    reaching over the chunk's ends by reading it mirrored (the end sample not repeated),
    each bin divided by the window's norm. Any thread; allocates its work buffer. */
void stft (const float* chunk, float* spectrum);

/** The chunk (chunkLength samples) of a spectrum: the inverse of stft by weighted
    overlap-add; a chunk comes back from stft and istft within 1e-4. The imaginary parts of
    bins 0 and 1024 are ignored. Any thread; allocates its accumulators. */
void istft (const float* spectrum, float* chunk);

} // namespace vesk::stems
