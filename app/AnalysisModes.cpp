/*
 * Runs the analyses of an audio file that are started from the console and writes their results to
 * the given stream. Each mode opens its file through readerFor, which refuses files with
 * implausible headers or formats before any samples are decoded. The level analysis and the stem
 * separation stream the file in chunks, while the voice split needs it whole in memory. In all
 * three, samples pass through readChunk, so the analysers meet only finite values. The modes
 * return 0 on success and 1 on failure, as a process exit code.
 */
#include "app/AnalysisModes.h"

#include "media/AudioFileHeader.h"
#include "media/MediaPaths.h"
#include "processing/level/LevelCurve.h"
#include "processing/stems/EngineFiles.h"
#include "processing/stems/OnnxCore.h"
#include "processing/voices/VoiceSplit.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <new>

namespace commandLine
{
namespace
{
constexpr int chunkSamples = 1 << 16;

juce::File fileOf (const juce::StringArray& arguments)
{
    // A relative path is resolved against the working directory and an absolute one is kept. The
    // argument may still carry its quotes, and callers make sure there is one.
    return juce::File::getCurrentWorkingDirectory().getChildFile (arguments[0].unquoted());
}

// Only a regular file is opened (a FIFO would block), a WAV or AIFF only when its header
// declares what a real file holds, and a reader only within the limits of real files.
std::unique_ptr<juce::AudioFormatReader> readerFor (const juce::StringArray& arguments)
{
    if (arguments.isEmpty())
        return {};
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    const auto file = fileOf (arguments);
    if (! vesk::isRegularFile (file))
        return {};
    // The header is checked before a format reader is created, so a refused file does not reach
    // the decoders.
    const auto header = vesk::readAudioFileHeader (file);
    if (header.kind == vesk::AudioFileHeader::Kind::refused)
        return {};

    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    if (reader == nullptr)
        return {};
    // A maxFrames of 0 or more caps the length the reader reports, since the loops and buffers
    // here are sized from lengthInSamples. A negative value sets no cap.
    if (header.maxFrames >= 0)
        reader->lengthInSamples = juce::jmin (reader->lengthInSamples, header.maxFrames);

    using Limits = vesk::AudioFileLimits;
    // The rate test is written as a negated range so that a NaN rate, for which both comparisons
    // are false, is refused too.
    if (reader->numChannels < 1 || reader->numChannels > (unsigned int) Limits::maxChannels
        || ! (reader->sampleRate >= Limits::minRate && reader->sampleRate <= Limits::maxRate))
        return {};
    return reader;
}

// The reader of the file named by the first argument, or null after printing the mode's
// usage text.
std::unique_ptr<juce::AudioFormatReader> openAudio (const juce::StringArray& arguments, const char* mode, std::ostream& out)
{
    // No argument and an unreadable file end the same way, with the usage line.
    auto reader = readerFor (arguments);
    if (reader == nullptr)
        out << "uso: " << mode << " audio.wav" << std::endl;
    return reader;
}

// Reads num samples of every channel from position into the start of chunk; what cannot be
// decoded, and samples that are not finite, read as silence.
void readChunk (juce::AudioFormatReader& reader, juce::AudioBuffer<float>& chunk, int offset, juce::int64 position, int num)
{
    // chunk decides how many channels are read, and offset is where in it the samples land, which
    // lets readWhole fill one large buffer piece by piece.
    const int channels = chunk.getNumChannels();
    std::vector<float*> pointers;
    for (int ch = 0; ch < channels; ++ch)
        pointers.push_back (chunk.getWritePointer (ch, offset));
    // On a failed read the whole range is cleared in every channel, since the buffer may still
    // hold earlier or uninitialised samples.
    if (! reader.read (pointers.data(), channels, position, num))
        for (auto* p : pointers)
            juce::FloatVectorOperations::clear (p, num);

    // A single NaN or infinity would otherwise spread through the sums and filters of an analysis.
    for (auto* p : pointers)
        for (int i = 0; i < num; ++i)
            if (! std::isfinite (p[i]))
                p[i] = 0.0f;
}

// The first two channels of a file, read a range at a time for the separation as readChunk
// reads them, so that a file of any length streams through it.
class FileClip : public vesk::stems::ClipReader
{
public:
    // The clip keeps only a reference, so the reader must outlive it. scratch has all the file's
    // channels because readChunk fills as many as its buffer has, even though two at most are
    // passed on.
    explicit FileClip (juce::AudioFormatReader& source)
        : reader (source), scratch ((int) source.numChannels, chunkSamples)
    {
    }

    int channels() const { return juce::jmin (2, (int) reader.numChannels); }

    // target must have channels() pointers with room for count samples each. Requests longer than
    // scratch are split: 100000 samples are read as 65536 and then 34464.
    void read (float* const* target, juce::int64 start, int count) override
    {
        for (int done = 0; done < count;)
        {
            const int num = juce::jmin (chunkSamples, count - done);
            readChunk (reader, scratch, 0, start + done, num);
            for (int ch = 0; ch < channels(); ++ch)
                std::memcpy (target[ch] + done, scratch.getReadPointer (ch), sizeof (float) * (size_t) num);
            done += num;
        }
    }

private:
    juce::AudioFormatReader& reader;
    juce::AudioBuffer<float> scratch;
};

// The whole file in one buffer; false after printing why when it does not fit.
bool readWhole (juce::AudioFormatReader& reader, juce::AudioBuffer<float>& audio, const juce::StringArray& arguments,
                std::ostream& out)
{
    // An audio buffer counts its samples in an int.
    const auto length = reader.lengthInSamples;
    // Checked before the cast to int below, which would otherwise cut the length to a wrong size.
    if (length > std::numeric_limits<int>::max())
    {
        out << "File troppo lungo: " << fileOf (arguments).getFileName() << std::endl;
        return false;
    }
    try
    {
        audio.setSize ((int) reader.numChannels, (int) length);
    }
    catch (const std::bad_alloc&)
    {
        out << "Memoria insufficiente per caricare " << fileOf (arguments).getFileName() << std::endl;
        return false;
    }
    // setSize leaves the samples uninitialised; this loop writes every one of them, with silence
    // where decoding fails.
    for (juce::int64 position = 0; position < length;)
    {
        const auto num = (int) juce::jmin ((juce::int64) chunkSamples, length - position);
        readChunk (reader, audio, (int) position, position, num);
        position += num;
    }
    return true;
}
} // namespace

int analyseLevel (const juce::StringArray& arguments, std::ostream& out)
{
    const auto reader = openAudio (arguments, "--level", out);
    if (reader == nullptr)
        return 1;

    // The file streams through the analyser; only the per-block series grow.
    vesk::level::Analyzer analyzer (reader->sampleRate);
    juce::AudioBuffer<float> chunk ((int) reader->numChannels, chunkSamples);
    // For a mono file last is 0, so the analyser gets the same channel as left and right.
    const int last = chunk.getNumChannels() - 1;
    // The last chunk is usually shorter, so num and not the buffer size is passed on; samples past
    // it are left over from the chunk before.
    for (juce::int64 position = 0; position < reader->lengthInSamples;)
    {
        const auto num = (int) juce::jmin ((juce::int64) chunkSamples, reader->lengthInSamples - position);
        readChunk (*reader, chunk, 0, position, num);
        analyzer.process (chunk.getReadPointer (0), chunk.getReadPointer (last), num);
        position += num;
    }
    // Ends the input; it must come after the last process call and before the series is taken from
    // the analyser.
    analyzer.finish();

    const auto series = vesk::level::loudnessSeries (analyzer);
    const auto curve = vesk::level::computeCurve (series, vesk::level::Params {});

    for (size_t i = 0; i < series.lufs.size(); ++i)
    {
        // The curve's lists are checked against their own sizes, so a block they do not cover
        // prints as a pause with 0 dB.
        const bool speech = i < curve.speech.size() && curve.speech[i] != 0;
        const double gain = i < curve.gains.size() ? curve.gains[i] : 0.0;
        // One block is 0.1 s, so block 25 is printed as 2.5 s.
        out << juce::String ((double) i * 0.1, 1) << " s  " << juce::String (series.lufs[i], 1) << " LUFS  "
            << (series.voiced[i] != 0 ? "voce " : "     ") << (speech ? "PARLATO " : "pausa   ")
            << juce::String (gain, 1) << " dB" << std::endl;
    }
    out << "mediana del parlato " << juce::String (curve.medianLufs, 1) << " LUFS, variazione "
        << juce::String (curve.spreadBeforeDb, 1) << " -> " << juce::String (curve.spreadAfterDb, 1) << " dB" << std::endl;
    return 0;
}

int analyseGender (const juce::StringArray& arguments, std::ostream& out)
{
    const auto reader = openAudio (arguments, "--gender", out);
    if (reader == nullptr)
        return 1;
    juce::AudioBuffer<float> audio;
    if (! readWhole (*reader, audio, arguments, out))
        return 1;

    const auto rate = reader->sampleRate;
    // Start and length are in samples and become seconds through the file's rate: a start of 96000
    // and a length of 24000 at 48000 Hz print as "2.00 - 2.50 s".
    for (const auto& segment : vesk::voices::split (audio, 0, audio.getNumSamples(), rate, vesk::voices::Params {}))
    {
        out << juce::String ((double) segment.start / rate, 2) << " - "
            << juce::String ((double) (segment.start + segment.length) / rate, 2) << " s  "
            << (segment.female ? "FEMMINILE" : "maschile ") << "  F0 " << std::lround (segment.pitchHz) << " Hz"
            << (segment.uncertain ? "  (incerta)" : "") << std::endl;
    }
    return 0;
}

vesk::stems::ClipOptions separationOptions (const juce::StringArray& arguments)
{
    vesk::stems::ClipOptions options;
    options.highQuality = arguments.contains ("alta");
    options.expanderThresholdDb = -50.0f;
    options.maskSharpness = 3.0f;
    // The words are read in order, so a later one overrides an earlier one: "soglia=-40
    // soglia=-45" leaves -45. value is worked out for each word but used only after a known
    // prefix.
    for (const auto& word : arguments)
    {
        const auto value = word.fromFirstOccurrenceOf ("=", false, false).getFloatValue();
        if (word.startsWith ("nitidezza="))
            options.maskSharpness = value;
        else if (word.startsWith ("soglia="))
            options.expanderThresholdDb = value;
    }
    return options;
}

// The steps go from cheap to costly: arguments, input file, engine, and then the separation. A
// wrong path is thus reported before any download starts.
int separateStems (const juce::StringArray& arguments, std::ostream& out)
{
    namespace stems = vesk::stems;
    if (arguments.size() < 2)
    {
        out << "uso: --separate entrata.wav cartella [alta]" << std::endl;
        return 1;
    }
    const auto reader = readerFor (arguments);
    if (reader == nullptr)
    {
        out << "non riesco a leggere " << arguments[0].unquoted() << std::endl;
        return 1;
    }
    FileClip clip (*reader);
    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile (arguments[1].unquoted());
    // separateClip receives the files in this order: dialogue, music, effects.
    const std::array<juce::File, 3> outputs { folder.getChildFile ("dialoghi.wav"), folder.getChildFile ("musica.wav"),
                                              folder.getChildFile ("effetti.wav") };

    juce::String error;
    if (! stems::engineInstalled())
    {
        // A build without a download server says so in one line.
        const bool canDownload = stems::engineDownloadBase().isNotEmpty();
        if (canDownload)
            out << "scarico il motore (" << stems::downloadSizeMb() << " MB)..." << std::endl;
        juce::String shown;
        // The callback prints only when the text changes, since progress can arrive far more often
        // than whole percents. "\r" rewrites the same console line, and the trailing spaces cover
        // what a longer line left behind.
        const bool downloaded = stems::downloadEngine (
            [&] (float fraction, const juce::String& name) {
                const auto line = "\r" + name + " " + juce::String ((int) (fraction * 100.0f)) + "%   ";
                if (line != shown)
                    out << (shown = line) << std::flush;
                return true;
            },
            error);
        if (downloaded)
            out << std::endl;
        else
            out << (canDownload ? "\n" : "") << "errore: " << error << std::endl;
        // Whether to go on depends on the engine being installed now, not on the download's own
        // result.
        if (! stems::engineInstalled())
            return 1;
    }

    // core has to live until separateClip returns, as the separation runs through core.fn().
    stems::OnnxCore core;
    if (! core.load (error))
    {
        out << "errore: " << error << std::endl;
        return 1;
    }

    auto options = separationOptions (arguments);
    // separationOptions leaves one thread; the console run uses as many as workerThreads gives.
    options.threads = stems::workerThreads();
    const auto started = juce::Time::getMillisecondCounter();
    // Starts at -1 so that 0% is printed too. Later calls print only on a new whole percent: 0.371
    // and 0.379 both show 37.
    int shownPercent = -1;
    const bool separated = stems::separateClip (clip, clip.channels(), reader->lengthInSamples, reader->sampleRate, options,
                                                outputs, core.fn(),
                                                [&] (float fraction) {
                                                    if (const int percent = (int) (fraction * 100.0f); percent != shownPercent)
                                                        out << "\r" << (shownPercent = percent) << "%" << std::flush;
                                                    return true;
                                                },
                                                error);
    // Both counters are unsigned 32-bit values, so the difference stays right even if the counter
    // wraps during the run.
    const double seconds = (juce::Time::getMillisecondCounter() - started) / 1000.0;
    // The line break leaves the progress line, which "\r" kept open. The closing line is printed
    // on failure too, with the reason.
    out << "\n" << (separated ? juce::String ("fatto") : "errore: " + error) << " in " << seconds << " s (audio "
        << (double) reader->lengthInSamples / reader->sampleRate << " s)" << std::endl;
    return separated ? 0 : 1;
}

} // namespace commandLine
