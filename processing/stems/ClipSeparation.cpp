#include "processing/stems/ClipSeparation.h"

#include "base/RegularFile.h"
#include "processing/stems/Resample.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

namespace vesk::stems
{

namespace
{
constexpr double modelRate = 48000.0;
constexpr int maxThreads = 8;
constexpr int pollMs = 50;
constexpr int writerBufferSize = 32768;
constexpr int expanderBlock = 480;   // 10 ms
constexpr float silenceLevel = 1.0e-6f;

/** Where chunks start (hop) and how long neighbours overlap (fade); hop + fade is always
    one chunk. */
struct Chunking
{
    int hop;
    int fade;
};

Chunking chunkingFor (bool highQuality)
{
    return highQuality ? Chunking { 192000, 192000 } : Chunking { 288000, 96000 };
}

juce::String outOfMemory()
{
    return TRANS ("Memoria insufficiente per la separazione.");
}

/** The part of the clip at 48 kHz that the chunks under way read: positions first .. end - 1
    of each channel, of a clip of length positions. */
struct Source
{
    std::vector<std::vector<float>> channels;
    juce::int64 first = 0, end = 0;
    juce::int64 length = 0;
};

/** Position p of a signal of length samples, read mirrored at both ends (the end sample
    not repeated); every position reads sample 0 of a one-sample signal. */
juce::int64 mirrored (juce::int64 p, juce::int64 length)
{
    if (length <= 1)
        return 0;
    const juce::int64 period = 2 * length - 2;
    const juce::int64 e = ((p % period) + period) % period;
    return e < length ? e : period - e;
}

void readMirrored (const Source& source, int channel, juce::int64 start, float* target, int count)
{
    const auto& window = source.channels[(size_t) channel];
    const auto length = source.length;
    for (int n = 0; n < count;)
    {
        const juce::int64 p = start + n;
        if (p >= 0 && p < length)
        {
            const int run = (int) std::min<juce::int64> (count - n, length - p);
            jassert (p >= source.first && p + run <= source.end);
            std::memcpy (target + n, window.data() + (p - source.first), (size_t) run * sizeof (float));
            n += run;
        }
        else
        {
            const auto m = mirrored (p, length);
            jassert (m >= source.first && m < source.end);
            target[n++] = window[(size_t) (m - source.first)];
        }
    }
}

/** The model's three spectra turned in place into three complex masks: each stem's share
    of the sum of the three (its complex ratio, or its power share where the three cancel
    out), sharpened towards the strongest stem when sharpness is above 1.001. */
void makeMasks (float* spectra, float sharpness)
{
    const bool sharpen = sharpness > 1.001f;
    float* s[3] = { spectra, spectra + spectrumFloats, spectra + 2 * spectrumFloats };

    for (int cell = 0; cell < spectrumFloats; cell += 2)
    {
        float re[3], im[3], power[3], gain[3] = { 1.0f, 1.0f, 1.0f };
        for (int k = 0; k < 3; ++k)
        {
            re[k] = s[k][cell];
            im[k] = s[k][cell + 1];
            power[k] = re[k] * re[k] + im[k] * im[k];
        }
        const float total = power[0] + 1.0e-20f + power[1] + power[2];
        const float sumRe = re[0] + re[1] + re[2];
        const float sumIm = im[0] + im[1] + im[2];
        const float sumPower = sumRe * sumRe + sumIm * sumIm;

        if (sharpen)
        {
            float magnitude[3], ratio[3], q[3];
            for (int k = 0; k < 3; ++k)
                magnitude[k] = std::sqrt (power[k]);
            const float g = magnitude[0] + 1.0e-10f + magnitude[1] + magnitude[2];
            for (int k = 0; k < 3; ++k)
            {
                ratio[k] = magnitude[k] / g;
                q[k] = std::pow (ratio[k], sharpness);
            }
            const float qSum = q[0] + 1.0e-10f + q[1] + q[2];
            for (int k = 0; k < 3; ++k)
                gain[k] = magnitude[k] > 1.0e-12f ? q[k] / qSum / ratio[k] : 0.0f;
        }

        for (int k = 0; k < 3; ++k)
        {
            float maskRe, maskIm;
            if (sumPower > 0.01f * total)
            {
                // s_k * conj(S) / |S|^2
                maskRe = (re[k] * sumRe + im[k] * sumIm) / sumPower;
                maskIm = (im[k] * sumRe - re[k] * sumIm) / sumPower;
            }
            else
            {
                maskRe = power[k] / total;
                maskIm = 0.0f;
            }
            s[k][cell] = maskRe * gain[k];
            s[k][cell + 1] = maskIm * gain[k];
        }
    }
}

void applyMask (const float* mask, const float* spectrum, float* target)
{
    for (int cell = 0; cell < spectrumFloats; cell += 2)
    {
        const float mr = mask[cell], mi = mask[cell + 1];
        const float xr = spectrum[cell], xi = spectrum[cell + 1];
        target[cell] = mr * xr - mi * xi;
        target[cell + 1] = mr * xi + mi * xr;
    }
}

/** A downward expander over one stem of one chunk: 10 ms blocks below the threshold are
    pulled down by twice their distance to it (at most 60 dB), with a gain that falls fast
    and rises slowly and starts at 1 in every chunk. */
void expandStem (ChunkWorker& worker, int stem, float thresholdDb)
{
    float gain = 1.0f;
    for (int start = 0; start < chunkLength; start += expanderBlock)
    {
        double sum = 0.0;
        for (int ch = 0; ch < worker.channels; ++ch)
        {
            const float* x = worker.outOf (stem, ch) + start;
            for (int i = 0; i < expanderBlock; ++i)
                sum += (double) x[i] * (double) x[i];
        }
        const auto level = (float) (10.0 * std::log10 (sum / (worker.channels * expanderBlock) + 1.0e-14));
        const float targetDb = level >= thresholdDb ? 0.0f : std::max (2.0f * (level - thresholdDb), -60.0f);
        const float target = std::pow (10.0f, targetDb / 20.0f);
        gain += (target - gain) * (target > gain ? 0.15f : 0.4f);

        for (int ch = 0; ch < worker.channels; ++ch)
            juce::FloatVectorOperations::multiply (worker.outOf (stem, ch) + start, gain, expanderBlock);
    }
}

/** The chunk of 48 kHz positions start .. start + chunkLength through the model into the
    worker's three stems. Stops between its stages once stop is set. */
void processChunk (ChunkWorker& worker, const Source& source, juce::int64 start, const ClipOptions& options,
                   const ModelFn& model, const std::atomic<bool>& stop)
{
    worker.silent = true;
    worker.ok = true;
    worker.error.clear();

    const int channels = worker.channels;
    for (int ch = 0; ch < channels; ++ch)
    {
        float* in = worker.inputOf (ch);
        readMirrored (source, ch, start, in, chunkLength);
        if (worker.silent)
            worker.silent = std::none_of (in, in + chunkLength, [] (float x) { return std::abs (x) > silenceLevel; });
    }
    if (worker.silent)
        return;

    auto stopped = [&] {
        if (! stop.load())
            return false;
        worker.ok = false;
        worker.error = TRANS ("Annullato.");
        return true;
    };

    float* mix = worker.mix.data();
    if (channels == 1)
        std::memcpy (mix, worker.inputOf (0), sizeof (float) * chunkLength);
    else
        for (int n = 0; n < chunkLength; ++n)
            mix[n] = (worker.inputOf (0)[n] + worker.inputOf (1)[n]) * 0.5f;

    stft (mix, worker.mixSpectrum.data());
    if (stopped())
        return;
    if (! model (worker.mixSpectrum.data(), worker.modelOut.data(), worker.error))
    {
        worker.ok = false;
        return;
    }
    if (stopped())
        return;

    makeMasks (worker.modelOut.data(), options.maskSharpness);
    for (int ch = 0; ch < channels; ++ch)
    {
        stft (worker.inputOf (ch), worker.channelSpectrum.data());
        for (int stem = 0; stem < 3; ++stem)
        {
            applyMask (worker.modelOut.data() + (size_t) stem * spectrumFloats, worker.channelSpectrum.data(),
                       worker.maskedSpectrum.data());
            istft (worker.maskedSpectrum.data(), worker.outOf (stem, ch));
            if (stopped())
                return;
        }
    }

    if (options.expanderThresholdDb < -1.0f)
    {
        expandStem (worker, 1, options.expanderThresholdDb);
        expandStem (worker, 2, options.expanderThresholdDb);
    }
}

/** The chunk threads of one batch. Leaving the scope before every chunk has finished (a
    cancel, or a thread that could not be started) stops them and ends the model's calls;
    the threads are always joined. */
class Batch
{
public:
    Batch (std::atomic<bool>& stopFlag, const std::function<void()>& stopModelCalls)
        : stop (stopFlag), stopModel (stopModelCalls)
    {
    }

    ~Batch()
    {
        if (! complete)
        {
            stop = true;
            if (stopModel)
                stopModel();
        }
        for (auto& thread : threads)
            if (thread.joinable())
                thread.join();
    }

    template <typename Fn>
    void start (Fn&& fn)
    {
        threads.emplace_back (std::forward<Fn> (fn));
    }

    bool complete = false;

private:
    std::atomic<bool>& stop;
    const std::function<void()>& stopModel;
    std::vector<std::thread> threads;
};

/** Runs task (0 .. count - 1) for every index, each on a thread of its own when threaded
    (the calling thread takes index 0), and returns when all have ended. */
void inParallel (int count, bool threaded, const std::function<void (int)>& task)
{
    if (! threaded)
    {
        for (int i = 0; i < count; ++i)
            task (i);
        return;
    }
    std::vector<std::thread> threads;
    struct Joiner
    {
        std::vector<std::thread>& threads;
        ~Joiner()
        {
            for (auto& thread : threads)
                thread.join();
        }
    } joiner { threads };
    for (int i = 1; i < count; ++i)
        threads.emplace_back (task, i);
    task (0);
}

/** Fills the Source with the 48 kHz positions the chunks of a batch read, from the clip's
    reader: the whole clip once when it is short, else only the positions of the batch (and
    those its mirrored ends read), so a clip of any length takes the same memory. Another
    rate is converted in pieces on the chunk threads (on one thread the conversion would
    hold up the chunks); every sample is the one a conversion of the whole clip gives. */
class SourceWindow
{
public:
    SourceWindow (ClipReader& clip, int numChannels, juce::int64 clipLength, double clipRate, juce::int64 modelLength,
                  bool readWhole, int threadCount)
        : reader (clip), channels (numChannels), length (clipLength), rate (clipRate), whole (readWhole), threads (threadCount)
    {
        source.length = modelLength;
        source.channels.resize ((size_t) numChannels);
    }

    /** Makes the source hold what chunks reading positions a .. b - 1 need. */
    void cover (juce::int64 a, juce::int64 b)
    {
        const auto [from, to] = neededRange (a, b);
        if (from >= source.first && to <= source.end)
            return;

        source.first = from;
        source.end = to;
        const auto count = to - from;
        for (auto& channel : source.channels)
            channel.resize ((size_t) count);

        if (std::abs (rate - modelRate) < 0.5)
        {
            readInto (source.channels, from, count);
            return;
        }

        int64_t inFrom = 0, inTo = 0;
        resampleReach (length, rate, modelRate, from, count, inFrom, inTo);
        input.resize ((size_t) channels);
        for (auto& channel : input)
            channel.resize ((size_t) (inTo - inFrom));
        readInto (input, inFrom, inTo - inFrom);

        const int pieces = std::max (1, threads / channels);
        const juce::int64 piece = (count + pieces - 1) / pieces;
        inParallel (channels * pieces, threads > 1, [&] (int task) {
            const int ch = task / pieces;
            const juce::int64 offset = (task % pieces) * piece;
            const juce::int64 n = std::min (piece, count - offset);
            if (n > 0)
                resampleWindowInto (input[(size_t) ch].data(), inFrom, length, rate, modelRate, from + offset, n,
                                    source.channels[(size_t) ch].data() + offset);
        });
    }

    const Source& get() const { return source; }

private:
    // Positions a .. b - 1 read mirrored at the ends. A clip longer than two chunks is
    // mirrored at most once at each end by any chunk (a >= -fade, b < length + chunkLength).
    std::pair<juce::int64, juce::int64> neededRange (juce::int64 a, juce::int64 b) const
    {
        const auto total = source.length;
        if (whole)
            return { 0, total };
        juce::int64 lo = std::max<juce::int64> (a, 0), hi = std::min (b, total);
        if (a < 0)
        {
            lo = 0;
            hi = std::max (hi, 1 - a);
        }
        if (b > total)
        {
            lo = std::min (lo, 2 * total - 1 - b);
            hi = total;
        }
        return { lo, hi };
    }

    void readInto (std::vector<std::vector<float>>& target, juce::int64 from, juce::int64 count)
    {
        constexpr int block = 1 << 16;
        std::vector<float*> pointers ((size_t) channels);
        for (juce::int64 done = 0; done < count;)
        {
            const int n = (int) std::min<juce::int64> (block, count - done);
            for (size_t ch = 0; ch < pointers.size(); ++ch)
                pointers[ch] = target[ch].data() + done;
            reader.read (pointers.data(), from + done, n);
            done += n;
        }
    }

    ClipReader& reader;
    const int channels;
    const juce::int64 length;
    const double rate;
    const bool whole;
    const int threads;
    Source source;
    std::vector<std::vector<float>> input;   // the clip's own samples that a conversion reads
};

/** A clip the caller holds in memory. */
class MemoryClip : public ClipReader
{
public:
    MemoryClip (const float* const* channelData, int numChannels) : channels (channelData), count (numChannels) {}

    void read (float* const* target, juce::int64 start, int samples) override
    {
        for (int ch = 0; ch < count; ++ch)
            std::memcpy (target[ch], channels[ch] + start, (size_t) samples * sizeof (float));
    }

private:
    const float* const* channels;
    const int count;
};

/** Folds the chunks, in order, into the three stem files: each chunk weighted by the
    crossfade window, every sample written once the chunks that reach it are in. Deleting it
    completes the files. */
class Assembler
{
public:
    Assembler (int numChannels, Chunking chunking, juce::int64 totalLength)
        : channels (numChannels),
          hop (chunking.hop),
          fade (chunking.fade),
          total (totalLength),
          window ((size_t) chunkLength, 1.0f),
          acc ((size_t) (3 * numChannels) * chunkLength, 0.0f),
          weights ((size_t) chunkLength, 0.0f),
          finished ((size_t) (3 * numChannels) * (size_t) chunking.hop)
    {
        // Neighbouring chunks' windows sum to exactly 1 over their overlap.
        for (int j = 0; j < fade; ++j)
        {
            const auto g = (float) (0.5 - 0.5 * std::cos ((j + 0.5) * juce::MathConstants<double>::pi / fade));
            window[(size_t) j] = g;
            window[(size_t) (chunkLength - fade + j)] = 1.0f - g;
        }
    }

    /** Opens the three WAV writers (the files are replaced). */
    bool open (const std::array<juce::File, 3>& files, juce::String& error)
    {
        outputs = files;
        // A folder (or a FIFO) in an output's place is not ours to delete: refused before
        // any output is replaced.
        for (const auto& file : outputs)
            if (file.exists() && ! isRegularFile (file))
            {
                error = TRANS ("Non e' un file normale: ") + file.getFullPathName();
                return false;
            }

        juce::WavAudioFormat wav;
        for (size_t s = 0; s < 3; ++s)
        {
            const auto& file = outputs[s];
            file.getParentDirectory().createDirectory();
            file.deleteFile();
            auto stream = std::make_unique<juce::FileOutputStream> (file, writerBufferSize);
            if (stream->openedOk())
                writers[s].reset (wav.createWriterFor (stream.get(), modelRate, (unsigned int) channels, 24, {}, 0));
            if (writers[s] == nullptr)
            {
                error = TRANS ("Impossibile scrivere ") + file.getFullPathName();
                return false;
            }
            stream.release();   // the writer owns it now
        }
        return true;
    }

    bool complete() const { return written >= total; }

    /** Adds the chunk that starts at start (48 kHz position) and writes what is final. */
    bool add (const ChunkWorker& worker, juce::int64 start, juce::String& error)
    {
        if (! worker.silent)
            for (int stem = 0; stem < 3; ++stem)
                for (int ch = 0; ch < channels; ++ch)
                {
                    float* row = rowOf (stem, ch);
                    const float* out = worker.outOf (stem, ch);
                    for (int n = 0; n < chunkLength; ++n)
                        row[n] += window[(size_t) n] * out[n];
                }
        // A silent chunk still counts in the weights.
        juce::FloatVectorOperations::add (weights.data(), window.data(), chunkLength);

        // Everything before the next chunk's start is final now.
        const juce::int64 end = std::min (total, start + hop);
        if (end > written && ! write ((int) (written - start), (int) (end - written), error))
            return false;
        written = std::max (written, end);

        // The overlap with the next chunk moves to the front.
        for (int row = 0; row < 3 * channels; ++row)
            shiftOut (acc.data() + (size_t) row * chunkLength);
        shiftOut (weights.data());
        return true;
    }

private:
    float* rowOf (int stem, int ch) { return acc.data() + (size_t) (stem * channels + ch) * chunkLength; }

    bool write (int from, int count, juce::String& error)
    {
        for (int stem = 0; stem < 3; ++stem)
        {
            const float* rows[2] {};
            for (int ch = 0; ch < channels; ++ch)
            {
                const float* row = rowOf (stem, ch) + from;
                float* target = finished.data() + (size_t) (stem * channels + ch) * (size_t) hop;
                for (int n = 0; n < count; ++n)
                {
                    const float weight = weights[(size_t) (from + n)];
                    target[n] = weight > 1.0e-6f ? row[n] / weight : 0.0f;
                }
                rows[ch] = target;
            }
            if (! writers[(size_t) stem]->writeFromFloatArrays (rows, channels, count))
            {
                error = TRANS ("Impossibile scrivere ") + outputs[(size_t) stem].getFullPathName();
                return false;
            }
        }
        return true;
    }

    void shiftOut (float* row) const
    {
        std::memmove (row, row + hop, sizeof (float) * (size_t) fade);
        std::fill (row + fade, row + chunkLength, 0.0f);
    }

    const int channels, hop, fade;
    const juce::int64 total;
    std::vector<float> window, acc, weights, finished;
    std::array<juce::File, 3> outputs;
    std::array<std::unique_ptr<juce::AudioFormatWriter>, 3> writers;
    juce::int64 written = 0;
};

/** Runs one batch of chunks, first .. first + workers.size() - 1, one thread each. The
    cancel is asked every pollMs while they run; on a cancel the chunks are stopped and
    joined and false is returned. */
bool runBatch (std::vector<std::unique_ptr<ChunkWorker>>& workers, int count, juce::int64 first, juce::int64 chunks,
               const Source& source, Chunking chunking, const ClipOptions& options, const ModelFn& model,
               const ClipProgress& progress)
{
    std::atomic<bool> stop { false };
    std::mutex lock;
    std::condition_variable changed;
    int done = 0;
    Batch batch (stop, options.stopModel);
    for (int j = 0; j < count; ++j)
        batch.start ([&, j] {
            auto& worker = *workers[(size_t) j];
            try
            {
                processChunk (worker, source, (first + j) * chunking.hop - chunking.fade, options, model, stop);
            }
            catch (const std::bad_alloc&)
            {
                worker.ok = false;
                worker.error = outOfMemory();
            }
            std::lock_guard<std::mutex> hold (lock);
            ++done;
            changed.notify_all();
        });

    std::unique_lock<std::mutex> hold (lock);
    while (! changed.wait_for (hold, std::chrono::milliseconds (pollMs), [&] { return done == count; }))
    {
        const int seen = done;
        hold.unlock();
        const bool goOn = ! progress || progress ((float) (first + seen) / (float) chunks);
        if (! goOn)
            return false;   // the batch stops its chunks and joins them
        hold.lock();
    }
    batch.complete = true;
    return true;
}

bool separate (ClipReader& reader, int numChannels, juce::int64 length, double sampleRate, const ClipOptions& options,
               const std::array<juce::File, 3>& outputs, const ModelFn& model, const ClipProgress& progress,
               juce::String& error)
{
    const int threads = juce::jlimit (1, maxThreads, options.threads);
    const auto chunking = chunkingFor (options.highQuality);

    const bool sameRate = std::abs (sampleRate - modelRate) < 0.5;
    const juce::int64 modelLength = sameRate ? length : resampledLength (length, sampleRate, modelRate);
    if (modelLength < 1)
    {
        error = TRANS ("Audio troppo corto.");
        return false;
    }
    const bool whole = modelLength <= std::max (options.wholeClipLimit, 2 * (juce::int64) chunkLength);
    SourceWindow source (reader, numChannels, length, sampleRate, modelLength, whole, threads);
    if (whole)
        source.cover (0, modelLength);

    Assembler assembler (numChannels, chunking, modelLength);
    if (! assembler.open (outputs, error))
        return false;

    const juce::int64 chunks = (modelLength - chunking.hop + chunkLength - 1) / chunking.hop + 1;
    std::vector<std::unique_ptr<ChunkWorker>> workers;
    for (juce::int64 i = 0; i < std::min<juce::int64> (threads, chunks); ++i)
    {
        // Each worker's buffers take a while to clear on a busy machine: a cancel meanwhile counts.
        workers.push_back (std::make_unique<ChunkWorker> (numChannels));
        if (progress && ! progress (0.0f))
        {
            error = TRANS ("Annullato.");
            return false;
        }
    }

    for (juce::int64 first = 0; first < chunks && ! assembler.complete(); first += threads)
    {
        const int count = (int) std::min<juce::int64> (threads, chunks - first);
        const auto start = first * chunking.hop - chunking.fade;
        source.cover (start, start + (count - 1) * (juce::int64) chunking.hop + chunkLength);
        if ((progress && ! progress ((float) first / (float) chunks))
            || ! runBatch (workers, count, first, chunks, source.get(), chunking, options, model, progress))
        {
            error = TRANS ("Annullato.");
            return false;
        }

        for (int j = 0; j < count; ++j)
        {
            const auto& worker = *workers[(size_t) j];
            if (! worker.ok)
            {
                error = worker.error;
                return false;
            }
            if (! assembler.add (worker, (first + j) * chunking.hop - chunking.fade, error))
                return false;
        }
    }

    if (progress)
        progress (1.0f);
    return true;
}
} // namespace

ChunkWorker::ChunkWorker (int numChannels)
    : channels (numChannels),
      input ((size_t) numChannels * chunkLength),
      mix ((size_t) chunkLength),
      mixSpectrum ((size_t) spectrumFloats),
      modelOut ((size_t) stemsFloats),
      channelSpectrum ((size_t) spectrumFloats),
      maskedSpectrum ((size_t) spectrumFloats),
      out ((size_t) (3 * numChannels) * chunkLength)
{
}

bool separateClip (ClipReader& reader, int numChannels, juce::int64 length, double sampleRate, const ClipOptions& options,
                   const std::array<juce::File, 3>& outputs, const ModelFn& model, const ClipProgress& progress,
                   juce::String& error)
{
    error.clear();
    if (numChannels != 1 && numChannels != 2)
    {
        error = TRANS ("Servono uno o due canali.");
        return false;
    }
    if (length < 2 || ! (sampleRate > 0.0))
    {
        error = TRANS ("Audio troppo corto.");
        return false;
    }

    // The buffers of eight chunk threads take about half a gigabyte.
    try
    {
        return separate (reader, numChannels, length, sampleRate, options, outputs, model, progress, error);
    }
    catch (const std::bad_alloc&)
    {
        error = outOfMemory();
    }
    catch (const std::system_error&)   // a chunk thread that could not be started
    {
        error = outOfMemory();
    }
    return false;
}

bool separateClip (const float* const* channels, int numChannels, juce::int64 length, double sampleRate,
                   const ClipOptions& options, const std::array<juce::File, 3>& outputs, const ModelFn& model,
                   const ClipProgress& progress, juce::String& error)
{
    MemoryClip clip (channels, juce::jlimit (0, 2, numChannels));
    return separateClip (clip, numChannels, length, sampleRate, options, outputs, model, progress, error);
}

bool sumStemFiles (const juce::File& first, const juce::File& second, const juce::File& target, juce::String& error)
{
    juce::WavAudioFormat wav;
    auto readerOf = [&wav] (const juce::File& file) {
        auto stream = std::make_unique<juce::FileInputStream> (file);
        std::unique_ptr<juce::AudioFormatReader> reader;
        if (stream->openedOk())
            reader.reset (wav.createReaderFor (stream.release(), true));
        return reader;
    };
    const auto a = readerOf (first);
    const auto b = readerOf (second);
    if (a == nullptr || b == nullptr || a->numChannels != b->numChannels || a->numChannels < 1)
    {
        error = TRANS ("File degli stem non validi.");
        return false;
    }

    target.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream> (target, writerBufferSize);
    std::unique_ptr<juce::AudioFormatWriter> writer;
    if (stream->openedOk())
        writer.reset (wav.createWriterFor (stream.get(), a->sampleRate, a->numChannels, 24, {}, 0));
    if (writer == nullptr)
    {
        error = TRANS ("Impossibile scrivere ") + target.getFullPathName();
        return false;
    }
    stream.release();

    constexpr int block = 65536;
    const int channels = (int) a->numChannels;
    juce::AudioBuffer<float> sum (channels, block), other (channels, block);
    const auto length = std::min (a->lengthInSamples, b->lengthInSamples);
    for (juce::int64 position = 0; position < length; position += block)
    {
        const int count = (int) std::min<juce::int64> (block, length - position);
        a->read (&sum, 0, count, position, true, true);
        b->read (&other, 0, count, position, true, true);
        for (int ch = 0; ch < channels; ++ch)
            sum.addFrom (ch, 0, other, ch, 0, count);
        if (! writer->writeFromAudioSampleBuffer (sum, 0, count))
        {
            error = TRANS ("Impossibile scrivere ") + target.getFullPathName();
            return false;
        }
    }
    return true;
}

int workerThreads()
{
    return juce::jlimit (1, maxThreads, juce::SystemStats::getNumPhysicalCpus());
}

} // namespace vesk::stems
