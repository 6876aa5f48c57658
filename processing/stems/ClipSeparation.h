#pragma once

#include "processing/stems/FftPlan.h"
#include "processing/stems/OnnxCore.h"

#include <juce_core/juce_core.h>

#include <array>
#include <functional>
#include <vector>

namespace vesk::stems
{

/** The settings of one separateClip call. */
struct ClipOptions
{
    bool highQuality = false;          // chunks overlap by half instead of a quarter
    int threads = 1;                   // chunk threads, used clamped to 1..8
    float expanderThresholdDb = -50;   // music and effects expander; off at -1 and above
    float maskSharpness = 3;           // mask sharpening exponent; off at 1.001 and below

    /** Called once, on the calling thread, when a cancel arrives while chunks are under
        way: ends the model's calls in flight (OnnxCore::terminate). May be empty; the
        chunks then stop at the model's own pace. */
    std::function<void()> stopModel;

    /** A clip of up to this many samples at 48 kHz (never fewer than two chunks' worth)
        is read and brought to 48 kHz whole; a longer one a batch of chunks at a time, so
        that the memory taken stays the same whatever its length. Both give the same
        samples. */
    juce::int64 wholeClipLimit = 4 * (juce::int64) chunkLength;
};

/** The audio separateClip reads, a range at a time: its one or two channels. */
class ClipReader
{
public:
    virtual ~ClipReader() = default;

    /** Writes samples start .. start + count - 1 (all within the clip) of each channel to
        target[channel]; what cannot be read reads as silence. Called on separateClip's
        thread. */
    virtual void read (float* const* target, juce::int64 start, int count) = 0;
};

/** The buffers of one chunk thread, made once per clip and reused for every chunk that
    thread runs. Each chunk is 8 s of 48 kHz audio (chunkLength samples). */
struct ChunkWorker
{
    explicit ChunkWorker (int numChannels);

    float* inputOf (int channel) { return input.data() + (size_t) channel * chunkLength; }
    float* outOf (int stem, int channel) { return out.data() + outOffset (stem, channel); }
    const float* outOf (int stem, int channel) const { return out.data() + outOffset (stem, channel); }
    size_t outOffset (int stem, int channel) const { return ((size_t) stem * (size_t) channels + (size_t) channel) * chunkLength; }

    int channels;
    std::vector<float> input;            // channels x chunkLength, one channel after the other
    std::vector<float> mix;              // the mono mixture the model hears
    std::vector<float> mixSpectrum;      // spectrumFloats
    std::vector<float> modelOut;         // stemsFloats; turned into the three complex masks in place
    std::vector<float> channelSpectrum;  // spectrumFloats
    std::vector<float> maskedSpectrum;   // spectrumFloats
    std::vector<float> out;              // 3 stems x channels x chunkLength
    bool silent = false;
    bool ok = true;
    juce::String error;
};

/** The clip's fraction done (0..1); returns false to stop. */
using ClipProgress = std::function<bool (float fraction)>;

/** Separates one or two channels of `length` samples at sampleRate into dialogue, music
    and effects, written as 48 kHz 24-bit WAV files to outputs (in that order, replaced;
    something other than a file in an output's place is refused and kept).
    The audio is brought to 48 kHz, cut into 8 s chunks that overlap and are read mirrored
    at the ends, and each chunk's mono mixture goes through the model; the model's three
    spectra become complex masks (sharpened when asked) applied to each channel's own
    spectrum, so each stem keeps the clip's stereo image; music and effects pass an
    expander; the chunks are crossfaded back together in order. Silent chunks skip the
    model. Chunks run on up to options.threads threads at once; the model function is
    called from all of them.

    progress (may be empty) is asked between chunks and every 50 ms while chunks run;
    when it returns false the chunks under way are stopped (options.stopModel ends their
    model calls) and the call fails with "Annullato." within a fraction of a second.
    Returns false with the error (Italian) otherwise; the files are then closed, complete
    up to the failure. Blocks; any thread but the message and audio threads. */
bool separateClip (const float* const* channels, int numChannels, juce::int64 length, double sampleRate,
                   const ClipOptions& options, const std::array<juce::File, 3>& outputs, const ModelFn& model,
                   const ClipProgress& progress, juce::String& error);

/** The same, reading the clip from reader a batch of chunks at a time (see
    ClipOptions::wholeClipLimit) instead of from memory. */
bool separateClip (ClipReader& reader, int numChannels, juce::int64 length, double sampleRate, const ClipOptions& options,
                   const std::array<juce::File, 3>& outputs, const ModelFn& model, const ClipProgress& progress,
                   juce::String& error);

/** Writes the sample-wise sum of two WAV files (the shorter length, no limiting) to target
    as 24-bit WAV at the first file's rate. False with "File degli stem non validi." when
    either cannot be read or their channel counts differ, or "Impossibile scrivere " and
    the path. */
bool sumStemFiles (const juce::File& first, const juce::File& second, const juce::File& target, juce::String& error);

/** The physical processor cores, clamped to 1..8: the separation's chunk threads. */
int workerThreads();

} // namespace vesk::stems
