#include "export/ConvertToTarget.h"

#include "dsp/Limiter.h"
#include "dsp/LoudnessMeter.h"
#include "dsp/RateConverter.h"
#include "dsp/TruePeak.h"
#include "export/ExportWriter.h"
#include "export/Mp3Encoder.h"
#include "export/TemporaryRender.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <climits>
#include <cmath>

namespace vesk
{

namespace
{
constexpr int chunkSize = 4096;
constexpr int mp3Kbps = 320;
constexpr int ditherSeed = 24301;
constexpr float ditherStep = 1.0f / 32768.0f;
constexpr int maxRetries = 2;

/** The value a file holds for a sample: integer formats take JUCE's rounding to 32 bits
    and keep the top bits, floating-point files keep the sample. */
struct Quantiser
{
    bool floatingPoint = true;
    int bits = 32;

    float operator() (float x) const noexcept
    {
        if (floatingPoint)
            return x;
        if (! (x == x))
            return 0.0f;

        const int full = x <= -1.0f ? INT_MIN
                       : x >= 1.0f  ? INT_MAX
                                    : juce::roundToInt ((double) INT_MAX * (double) x);
        return (float) (full >> (32 - bits)) / (float) (1 << (bits - 1));
    }
};

/** One run of the pass from the rendered file into a writer, with a given ceiling. */
class Conversion
{
public:
    struct Setup
    {
        double sessionRate = 48000.0;
        double outputRate = 48000.0;
        bool convertRate = false;
        bool mono = false;
        bool dither = false;
        juce::int64 inputLength = 0;
        juce::int64 outputLength = 0;
        double progressStart = 0.0;
        double progressSpan = 1.0;
    };

    Conversion (juce::AudioFormatReader& source, const Setup& s, const std::function<bool (double)>& progressCallback)
        : reader (source), setup (s), progress (progressCallback)
    {
    }

    /** False with the error on a failure or a cancel. */
    bool run (ExportWriter& writer, float gain, bool useLimiter, float ceiling, Measure& measured, float& reduction,
              float& peakBeforeFile, juce::String& error)
    {
        const auto& format = writer.getFormatWriter();
        quantise = { format.isFloatingPoint(), (int) format.getBitsPerSample() };

        // The limiter holds the true peak under the ceiling, less a hundredth of a dB for
        // the gain's change across the samples an oversampled value mixes; dither and the
        // file's rounding may add up to two steps of an integer file's last bit.
        limiting = useLimiter;
        limitCeiling = ceiling * 0.9989f;
        if (! quantise.floatingPoint)
            limitCeiling -= 2.0f / (float) (1 << (quantise.bits - 1));
        if (limiting)
            limiter.prepare (setup.outputRate);
        for (auto& detector : detectors)
            detector.reset();
        held.assign (2 * TruePeak::delay, 0.0f);
        previousLevel = 0.0f;
        maxReduction = 0.0f;

        if (setup.convertRate && ! converter.prepare (2, setup.sessionRate, setup.outputRate, error))
        {
            error = TRANS ("Conversione della frequenza di campionamento non riuscita.");
            return false;
        }

        meter = std::make_unique<Loudness::Meter>();
        meter->prepare (setup.outputRate);
        random.setSeed (ditherSeed);
        outputToDrop = limiting ? limiter.lookahead - 1 + TruePeak::delay : 0;
        written = 0;
        reduction = 0.0f;
        signalPeak = 0.0f;

        juce::AudioBuffer<float> input (2, chunkSize);
        const RateConverter::Sink toStage = [this, &writer, &error] (const float* const* samples, int n)
        {
            return stage (writer, samples, n, error);
        };

        for (juce::int64 position = 0; position < setup.inputLength && written < setup.outputLength; position += chunkSize)
        {
            const int n = (int) juce::jmin ((juce::int64) chunkSize, setup.inputLength - position);
            if (! reader.read (&input, 0, n, position, true, true))
            {
                error = TRANS ("File temporaneo non leggibile.");
                return false;
            }

            input.applyGain (0, n, gain);
            const auto* const* channels = input.getArrayOfReadPointers();
            if (! (setup.convertRate ? converter.push (channels, n, toStage) : stage (writer, channels, n, error)))
                return failed (error);
        }

        if (setup.convertRate && written < setup.outputLength && ! converter.finish (toStage))
            return failed (error);

        // The delays of the detector and the limiter, and whatever the conversion's
        // rounding left short of the length, come out of silence.
        input.clear();
        while (written < setup.outputLength)
            if (! stage (writer, input.getArrayOfReadPointers(), chunkSize, error))
                return false;

        reduction = maxReduction;
        measured.samplePeak = meter->samplePeak.load();
        measured.truePeak = meter->truePeak.load();
        measured.loudnessLufs = meter->integrated.load();
        measured.lraLu = meter->loudnessRange.load();
        peakBeforeFile = signalPeak;
        return true;
    }

private:
    /** A failure of the conversion itself has no text of the writer's. */
    static bool failed (juce::String& error)
    {
        if (error.isEmpty())
            error = TRANS ("Conversione della frequenza di campionamento non riuscita.");
        return false;
    }

    /** Takes n samples at the output rate: the limiter, when it runs, delays them until
        the true peak around each is known and holds it under the ceiling; then emit. */
    bool stage (ExportWriter& writer, const float* const* samples, int n, juce::String& error)
    {
        for (int done = 0; done < n;)
        {
            const int piece = juce::jmin (chunkSize, n - done);
            for (int ch = 0; ch < 2; ++ch)
                staged.copyFrom (ch, 0, samples[ch] + done, piece);

            if (limiting)
                limit (piece);

            if (! emit (writer, staged, 0, piece, error))
                return false;
            done += piece;
        }
        return true;
    }

    void limit (int n)
    {
        float* levelsLeft = levels.getWritePointer (0);
        float* levelsRight = levels.getWritePointer (1);
        detectors[0].segmentLevels (staged.getReadPointer (0), levelsLeft, n);
        detectors[1].segmentLevels (staged.getReadPointer (1), levelsRight, n);

        // Sample i - delay lies between the segments that end at i - 1 and at i.
        for (int i = 0; i < n; ++i)
        {
            const float level = juce::jmax (levelsLeft[i], levelsRight[i]);
            levelsLeft[i] = juce::jmax (level, previousLevel);
            previousLevel = level;
        }

        for (int ch = 0; ch < 2; ++ch)
        {
            float* line = delayLine.getWritePointer (ch);
            std::copy (held.begin() + ch * TruePeak::delay, held.begin() + (ch + 1) * TruePeak::delay, line);
            std::copy (staged.getReadPointer (ch), staged.getReadPointer (ch) + n, line + TruePeak::delay);
            std::copy (line + n, line + n + TruePeak::delay, held.begin() + ch * TruePeak::delay);
            staged.copyFrom (ch, 0, line, n);
        }

        maxReduction = juce::jmax (maxReduction, limiter.process (staged, 0, n, limitCeiling, levelsLeft));
    }

    /** Writes samples [start, start + n) of block as the file's next samples: drops the
        detector's and the limiter's delay, stops at the output length, folds to mono, dithers, measures
        what the file holds and reports progress. */
    bool emit (ExportWriter& writer, juce::AudioBuffer<float>& block, int start, int n, juce::String& error)
    {
        const int drop = (int) juce::jmin ((juce::int64) n, outputToDrop);
        outputToDrop -= drop;
        start += drop;
        n = (int) juce::jmin ((juce::int64) (n - drop), setup.outputLength - written);
        if (n <= 0)
            return true;

        float* left = block.getWritePointer (0, start);
        float* right = block.getWritePointer (1, start);

        if (setup.mono)
            for (int i = 0; i < n; ++i)
                left[i] = (left[i] + right[i]) * 0.5f;

        const int channels = setup.mono ? 1 : 2;
        if (setup.dither)
        {
            for (int ch = 0; ch < channels; ++ch)
            {
                float* data = block.getWritePointer (ch, start);
                for (int i = 0; i < n; ++i)
                {
                    const float r1 = random.nextFloat();
                    const float r2 = random.nextFloat();
                    data[i] += (r1 - r2) * ditherStep;
                }
            }
        }

        if (! writer.write (block, start, n))
        {
            error = TRANS ("Impossibile scrivere ") + writer.getTarget().getFullPathName();
            return false;
        }

        // A mono file is measured as the same signal on both sides.
        float* heldLeft = metered.getWritePointer (0);
        float* heldRight = metered.getWritePointer (1);
        for (int i = 0; i < n; ++i)
        {
            signalPeak = juce::jmax (signalPeak, std::abs (left[i]), setup.mono ? 0.0f : std::abs (right[i]));
            heldLeft[i] = quantise (left[i]);
            heldRight[i] = setup.mono ? heldLeft[i] : quantise (right[i]);
        }
        meter->process (heldLeft, heldRight, n);

        written += n;
        const double share = (double) juce::jmin (written, setup.outputLength)
                             / (double) juce::jmax (setup.outputLength, (juce::int64) 1);
        if (progress && ! progress (setup.progressStart + setup.progressSpan * share))
        {
            error = TRANS ("Esportazione annullata.");
            return false;
        }
        return true;
    }

    juce::AudioFormatReader& reader;
    const Setup setup;
    const std::function<bool (double)>& progress;

    Quantiser quantise;
    RateConverter converter;
    Limiter limiter;
    bool limiting = false;
    float limitCeiling = 1.0f;
    float maxReduction = 0.0f;
    TruePeak detectors[2];
    float previousLevel = 0.0f;
    std::vector<float> held;   // the detector's delay of each channel, left then right
    juce::AudioBuffer<float> staged { 2, chunkSize };
    juce::AudioBuffer<float> levels { 2, chunkSize };
    juce::AudioBuffer<float> delayLine { 2, chunkSize + TruePeak::delay };
    std::unique_ptr<Loudness::Meter> meter;
    juce::AudioBuffer<float> metered { 2, chunkSize };
    juce::Random random;
    juce::int64 outputToDrop = 0;
    juce::int64 written = 0;
    float signalPeak = 0.0f;
};
} // namespace

bool convertToTarget (const juce::File& rendered, double sessionRate, const ExportOptions& options, double gain,
                      bool limiter, double ceiling, const juce::File& target, double progressStart,
                      double progressSpan, const std::function<bool (double)>& progress, juce::String& error,
                      double* limiterReductionDb, Measure* written, float* peakBeforeFile)
{
    if (limiterReductionDb != nullptr)
        *limiterReductionDb = 0.0;

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (rendered));
    if (reader == nullptr)
    {
        error = TRANS ("File temporaneo non leggibile.");
        return false;
    }

    const bool mp3 = options.format.equalsIgnoreCase ("mp3");

    Conversion::Setup setup;
    setup.sessionRate = sessionRate;
    setup.outputRate = options.rate > 0.0 ? options.rate : sessionRate;
    if (mp3)
        setup.outputRate = juce::jmin (48000.0, setup.outputRate);
    setup.convertRate = std::abs (setup.outputRate - sessionRate) > 0.5;
    setup.mono = options.mono;
    setup.dither = options.dither && (mp3 || options.depth == 16);
    setup.inputLength = reader->lengthInSamples;
    setup.outputLength = setup.convertRate
                             ? (juce::int64) std::llround ((double) setup.inputLength / (sessionRate / setup.outputRate))
                             : setup.inputLength;
    setup.progressStart = progressStart;
    setup.progressSpan = progressSpan;

    std::unique_ptr<TemporaryRender> encoderInput;
    if (mp3)
    {
        encoderInput = std::make_unique<TemporaryRender> ("velmora_mp3");
        if (! encoderInput->claimed (error))
            return false;
    }
    const auto output = mp3 ? encoderInput->getFile() : target;

    Conversion conversion (*reader, setup, progress);
    std::unique_ptr<ExportWriter> writer;
    Measure measured;
    float reduction = 0.0f;
    float signalPeak = 0.0f;
    float runCeiling = (float) ceiling;

    for (int attempt = 0;; ++attempt)
    {
        writer.reset();
        writer = createExportWriter (mp3 ? juce::String ("wav") : options.format, output, setup.outputRate,
                                     mp3 ? 16 : options.depth, error, options.mono ? 1 : 2);
        if (writer == nullptr)
            return false;

        measured = {};
        if (! conversion.run (*writer, (float) gain, limiter, runCeiling, measured, reduction, signalPeak, error))
            return false;

        // The limiter works on the converted signal and holds its true peak, so one pass
        // is the rule; another, with the ceiling lowered by the excess, only if the file
        // still measures above it.
        if (! limiter || measured.truePeak <= (float) ceiling || attempt == maxRetries)
            break;
        runCeiling *= (float) ceiling / measured.truePeak;
    }

    if (! writer->finish (error))
        return false;
    writer.reset();

    if (limiterReductionDb != nullptr)
        *limiterReductionDb = limiter ? (double) reduction : 0.0;
    if (written != nullptr)
        *written = measured;
    if (peakBeforeFile != nullptr)
        *peakBeforeFile = signalPeak;

    if (! mp3)
        return true;

    return encodeMp3 (output, target, mp3Kbps, error,
                      [&] { return ! progress || progress (progressStart + progressSpan); });
}

} // namespace vesk
