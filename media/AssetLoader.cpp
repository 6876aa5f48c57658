#include "media/AssetLoader.h"
#include "dsp/RateConverter.h"
#include "media/AudioFileHeader.h"
#include "media/CountedFrames.h"
#include "media/MediaPaths.h"
#include "media/Mp3Gapless.h"
#include "media/UnfinishedWav.h"

#include "video/PrivateTempFolder.h"
#include "video/VideoJobs.h"
#include "video/VideoTools.h"

#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <vector>

#include <sys/mman.h>

namespace vesk
{

namespace
{
constexpr int chunkSamples = 1 << 20;
constexpr juce::int64 maxFileSamples = 2000000000;

// ffmpeg decodes the file's first audio stream into a WAV in a private temporary folder,
// which must outlive the reader it returns.
std::unique_ptr<juce::AudioFormatReader> readThroughFfmpeg (juce::AudioFormatManager& formats, const juce::File& file,
                                                           std::unique_ptr<video::PrivateTempFolder>& temp)
{
    temp = std::make_unique<video::PrivateTempFolder> ("adr_audio_");
    if (! temp->exists())
        return {};

    const auto wav = temp->getFolder().getChildFile ("adr_audio.wav");
    juce::String ignored;
    if (! video::extractAudio (file, wav, ignored))
        return {};

    return std::unique_ptr<juce::AudioFormatReader> (formats.createReaderFor (wav));
}

// NaN and infinite samples of a float file would poison every sum they enter (a mix, a
// meter, the resampler's neighbours): they load as silence.
void zeroNonFinite (float* const* channels, int numChannels, int num)
{
    for (int ch = 0; ch < numChannels; ++ch)
        for (int i = 0; i < num; ++i)
            if (! std::isfinite (channels[ch][i]))
                channels[ch][i] = 0.0f;
}

// Asks the kernel to back the samples of a large buffer with huge pages before they are
// first written: a feature-length file otherwise spends much of its load in page faults.
void preferHugePages (juce::AudioBuffer<float>& buffer)
{
    constexpr std::uintptr_t hugePage = 2u << 20;
    if (buffer.getNumChannels() < 1)
        return;

    const auto begin = reinterpret_cast<std::uintptr_t> (buffer.getWritePointer (0));
    const auto end = reinterpret_cast<std::uintptr_t> (buffer.getWritePointer (buffer.getNumChannels() - 1)
                                                       + buffer.getNumSamples());
    const auto from = (begin + hugePage - 1) & ~(hugePage - 1);
    const auto to = end & ~(hugePage - 1);
    if (to > from)
        madvise (reinterpret_cast<void*> (from), to - from, MADV_HUGEPAGE);
}

void readChunk (juce::AudioFormatReader& reader, float* const* dest, int channels, juce::int64 filePos, int num)
{
    float* channelPointers[2] = { dest[0], channels > 1 ? dest[1] : nullptr };
    // Regions a reader cannot decode (the tail of some MP3s) come back as silence.
    reader.read (channelPointers, channels, filePos, num);
    zeroNonFinite (channelPointers, channels, num);
}

// Only a regular file is opened (a FIFO or a device would block the job thread), and a
// WAV or AIFF header reaches JUCE's readers only when it declares what a real file holds.
bool headerAcceptable (const juce::File& file, bool isVideo, AudioFileHeader& header)
{
    if (! isRegularFile (file))
        return false;
    if (! isVideo)
        header = readAudioFileHeader (file);
    return header.kind != AudioFileHeader::Kind::refused;
}

// A PCM file holds no more frames than its bytes; a reader that believes its header's
// data size would read silence past the end of the file.
void limitToHeader (juce::AudioFormatReader& reader, const AudioFileHeader& header)
{
    if (header.maxFrames >= 0)
        reader.lengthInSamples = juce::jmin (reader.lengthInSamples, header.maxFrames);
}

// A FLAC or Ogg Vorbis header may claim a length that the file's bytes do not bound, and
// JUCE's readers give silence up to it: the length is what the file's frames or packets
// hold. A file whose audio cannot be walked has none.
void limitToCountedFrames (juce::AudioFormatReader& reader, const juce::File& file)
{
    juce::int64 counted = 0;
    if (reader.getFormatName() == juce::FlacAudioFormat().getFormatName())
        counted = countFlacFrames (file);
    else if (reader.getFormatName() == juce::OggVorbisAudioFormat().getFormatName())
        counted = countVorbisFrames (file);
    else
        return;

    reader.lengthInSamples = juce::jlimit ((juce::int64) 0, reader.lengthInSamples, counted);
}

bool withinFileLimits (const juce::AudioFormatReader& reader)
{
    using L = AudioFileLimits;
    return reader.numChannels >= 1 && reader.numChannels <= (unsigned int) L::maxChannels
        && reader.sampleRate >= L::minRate && reader.sampleRate <= L::maxRate;
}

// JUCE's MP3 reader hands over the encoder's delay and padding and its own decoder delay;
// when the file's info tag counts them, only the music between them is read.
std::unique_ptr<juce::AudioFormatReader> withoutMp3Padding (std::unique_ptr<juce::AudioFormatReader> reader,
                                                            const juce::File& file)
{
    Mp3Gapless gapless;
    if (reader == nullptr || reader->getFormatName() != juce::MP3AudioFormat().getFormatName()
        || ! readMp3Gapless (file, gapless) || gapless.skip >= reader->lengthInSamples)
        return reader;

    auto available = reader->lengthInSamples - gapless.skip;
    const auto length = gapless.length >= 0 ? juce::jmin (gapless.length, available) : available;
    const auto skip = gapless.skip;
    return std::make_unique<juce::AudioSubsectionReader> (reader.release(), skip, length, true);
}

void logLine (const juce::String& line)
{
    juce::Logger::writeToLog (line);
}

/** The reader of an audio file that JUCE's readers (or the unfinished-WAV reader) take,
    its length limited to what the file holds; null for a file only ffmpeg may read. */
std::unique_ptr<juce::AudioFormatReader> openPlainReader (juce::AudioFormatManager& formats, const juce::File& file)
{
    // A recording cut short by a crash still loads: its header never got its sizes.
    auto reader = openUnfinishedWav (file);
    if (reader == nullptr)
    {
        reader = withoutMp3Padding (std::unique_ptr<juce::AudioFormatReader> (formats.createReaderFor (file)), file);
        if (reader != nullptr)
            limitToCountedFrames (*reader, file);
    }
    return reader;
}

/** The samples at the session rate of a reader's length at its own rate. */
juce::int64 lengthAtRate (const juce::AudioFormatReader& reader, juce::int64 length, double sessionRate)
{
    const auto ratio = reader.sampleRate / sessionRate;
    return std::abs (reader.sampleRate - sessionRate) > 0.5 ? (juce::int64) std::ceil ((double) length / ratio) : length;
}

std::shared_ptr<Asset> named (std::shared_ptr<Asset> asset, const juce::File& file)
{
    asset->file = file;
    asset->name = file.getFileNameWithoutExtension();
    return asset;
}

// Where a source's cache file may lie: in the folder asked for and, when that is not the
// per-user folder, in the per-user one (for a session folder that cannot be written to,
// on a read-only share for one). None without a folder: the audio is held in memory.
std::vector<AssetCacheKey> cacheKeys (const juce::File& source, double rate, const juce::File& folder)
{
    std::vector<AssetCacheKey> keys;
    if (folder == juce::File())
        return keys;

    for (const auto& place : { folder, userAssetCacheFolder() })
        if (auto key = assetCacheKey (source, rate, place); key.isValid() && (keys.empty() || keys.front().cacheFile != key.cacheFile))
            keys.push_back (std::move (key));
    return keys;
}

// Where decoded samples go, appended in order: the first cache file of keys that can be
// written, or a buffer in memory when there is none. The decoder fills room() with up to
// capacity() samples of each channel and commits them.
class SampleOutput
{
public:
    SampleOutput (const std::vector<AssetCacheKey>& keys, int channels, juce::int64 lengthIn) : length (lengthIn)
    {
        for (auto& key : keys)
        {
            writer = std::make_unique<AssetCacheWriter> (key, channels, length);
            if (writer->isOpen())
            {
                target = key.cacheFile;
                break;
            }
            logLine ("Cache audio non scrivibile: " + key.cacheFile.getFullPathName());
            writer.reset();
        }

        if (writer == nullptr)
        {
            try
            {
                buffer.setSize (channels, (int) length);
                preferHugePages (buffer);
            }
            catch (const std::bad_alloc&)
            {
                outOfMemory = true;
            }
        }
    }

    /** The cache file being written; none for memory. */
    const juce::File& getTarget() const noexcept { return target; }

    bool ready() const noexcept { return ! outOfMemory; }

    int capacity() const noexcept
    {
        return (int) juce::jmin ((juce::int64) AssetCacheWriter::pieceSamples, length - position);
    }

    float* const* room()
    {
        if (writer != nullptr)
            return writer->room();

        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            pointers[ch] = buffer.getWritePointer (ch, (int) position);
        return pointers;
    }

    bool commit (int num)
    {
        position += num;
        return writer == nullptr || writer->commit (num);
    }

    std::shared_ptr<Asset> finish()
    {
        if (writer != nullptr)
            return writer->finish();

        auto asset = std::make_shared<Asset>();
        asset->buffer = std::move (buffer);
        asset->buildOverview();
        return asset;
    }

private:
    std::unique_ptr<AssetCacheWriter> writer;
    juce::File target;
    juce::AudioBuffer<float> buffer;
    float* pointers[2] = {};
    juce::int64 length, position = 0;
    bool outOfMemory = false;
};

/** Reads the first `channels` channels of the reader's `length` samples in chunks and
    hands outLength samples at the session rate to output: as they are, or resampled by
    ratio (file rate / session rate). False when output refused them. */
bool decode (juce::AudioFormatReader& reader, int channels, juce::int64 length, bool resample, double ratio,
             juce::int64 outLength, SampleOutput& output, const std::function<void (float)>& report,
             const std::function<bool()>& keepGoing, bool& cancelled)
{
    juce::int64 filePos = 0, produced = 0;

    const auto stopAsked = [&]
    {
        cancelled = cancelled || (keepGoing != nullptr && ! keepGoing());
        return cancelled;
    };

    const auto readNext = [&] (float* const* dest)
    {
        const auto num = (int) juce::jmin ((juce::int64) chunkSamples, length - filePos);
        readChunk (reader, dest, channels, filePos, num);
        filePos += num;
        report ((float) ((double) filePos / (double) length));
        return num;
    };

    // Straight into the output, a chunk (which fits the output's room) at a time.
    static_assert (chunkSamples <= AssetCacheWriter::pieceSamples);
    if (! resample)
    {
        while (filePos < length)
            if (stopAsked() || ! output.commit (readNext (output.room())))
                return false;
        return true;
    }

    // Converted in one stream over the whole file; the converter's blocks are gathered
    // into the output's room and handed over a room at a time.
    RateConverter converter;
    juce::String error;
    if (! converter.prepare (channels, reader.sampleRate, reader.sampleRate / ratio, error))
        return false;

    float* const* room = nullptr;
    int filled = 0;
    const auto hand = [&]
    {
        const bool ok = filled == 0 || output.commit (filled);
        room = nullptr;
        filled = 0;
        return ok;
    };

    const RateConverter::Sink take = [&] (const float* const* samples, int count)
    {
        for (int done = 0; done < count && produced < outLength;)
        {
            if (room != nullptr && filled == output.capacity() && ! hand())
                return false;
            if (room == nullptr)
                room = output.room();
            const auto n = (int) juce::jmin ((juce::int64) (count - done), (juce::int64) (output.capacity() - filled),
                                             outLength - produced);
            for (int ch = 0; ch < channels; ++ch)
                juce::FloatVectorOperations::copy (room[ch] + filled, samples[ch] + done, n);
            filled += n;
            produced += n;
            done += n;
        }
        return true;
    };

    juce::AudioBuffer<float> input (channels, chunkSamples);
    while (filePos < length)
    {
        if (stopAsked())
            return false;
        const auto num = readNext (input.getArrayOfWritePointers());
        if (! converter.push (input.getArrayOfReadPointers(), num, take))
            return false;
    }
    if (! converter.finish (take))
        return false;

    // The rounding of the length may ask for a sample more than the stream gives.
    input.clear();
    while (produced < outLength)
        if (! take (input.getArrayOfReadPointers(), chunkSamples))
            return false;
    return hand();
}

/** An asset of length samples of `channels` channels that fill writes into an output:
    the first cache file of keys that can be written, else (no key, or a disk that refused
    the file or filled up half-way) memory, filled again. Null when memory is short as
    well, or when the work was cancelled. */
std::shared_ptr<Asset> produce (const std::vector<AssetCacheKey>& keys, int channels, juce::int64 length,
                                const std::function<bool (SampleOutput&)>& fill, const bool& cancelled)
{
    const auto run = [&] (SampleOutput& output) { return output.ready() && fill (output) ? output.finish() : nullptr; };

    try
    {
        juce::File target;
        {
            SampleOutput output (keys, channels, length);
            target = output.getTarget();
            if (auto asset = run (output))
                return asset;
        }
        if (target == juce::File() || cancelled)
            return nullptr;

        logLine ("Cache audio non scritta, l'audio resta in memoria: " + target.getFullPathName());
        SampleOutput memory ({}, channels, length);
        return run (memory);
    }
    catch (const std::bad_alloc&)
    {
        return nullptr;
    }
}
} // namespace

std::shared_ptr<Asset> loadAsset (juce::AudioFormatManager& formats, const juce::File& file, double sessionRate,
                                  juce::String& error, const std::function<void (float)>& progress,
                                  const juce::File& cacheFolder, const std::function<bool()>& keepGoing)
{
    const auto report = [&progress] (float fraction)
    {
        if (progress)
            progress (fraction);
    };

    const auto fail = [&error, &file] (const juce::String& text)
    {
        error = text + file.getFileName();
        return std::shared_ptr<Asset>();
    };

    if (! isRegularFile (file))
        return fail (TRANS ("Formato non supportato o file vuoto: "));

    // The source as it is now, decoded before at this rate: nothing to decode.
    const auto keys = cacheKeys (file, sessionRate, cacheFolder);
    juce::StringArray problems;
    for (auto& key : keys)
    {
        juce::String problem;
        if (auto cached = openAssetCache (key, problem))
        {
            report (1.0f);
            return named (std::move (cached), file);
        }
        if (problem.isNotEmpty())
            problems.add ("Cache audio ricostruita (" + problem + "): " + key.cacheFile.getFullPathName());
    }
    for (auto& line : problems)
        logLine (line);

    // Declared first so that it goes after the reader, which may read from it.
    std::unique_ptr<video::PrivateTempFolder> temp;
    std::unique_ptr<juce::AudioFormatReader> reader;

    const bool isVideo = video::isVideoFile (file);
    AudioFileHeader header;
    if (! headerAcceptable (file, isVideo, header))
        return fail (TRANS ("Formato non supportato o file vuoto: "));

    if (isVideo)
    {
        report (0.1f);
        reader = readThroughFfmpeg (formats, file, temp);
        report (0.6f);
    }

    if (reader == nullptr && ! isVideo)
        reader = openPlainReader (formats, file);
    else if (reader == nullptr)
    {
        reader = withoutMp3Padding (std::unique_ptr<juce::AudioFormatReader> (formats.createReaderFor (file)), file);
        if (reader != nullptr)
            limitToCountedFrames (*reader, file);
    }

    // What no registered reader takes (WMA, AAC...) goes through ffmpeg as well.
    if (reader == nullptr && ! isVideo && file.existsAsFile())
    {
        report (0.1f);
        reader = readThroughFfmpeg (formats, file, temp);
        report (0.6f);
    }

    if (reader != nullptr)
        limitToHeader (*reader, header);

    if (reader == nullptr || reader->lengthInSamples <= 0 || ! withinFileLimits (*reader))
        return fail (TRANS ("Formato non supportato o file vuoto: "));

    const auto length = reader->lengthInSamples;
    if (length > maxFileSamples)
        return fail (TRANS ("File troppo lungo: "));

    const auto channels = (int) juce::jmin (reader->numChannels, 2u);
    const auto fileRate = reader->sampleRate;
    const bool resample = std::abs (fileRate - sessionRate) > 0.5;
    const auto ratio = fileRate / sessionRate;
    const auto outLength = lengthAtRate (*reader, length, sessionRate);

    // An asset buffer counts its samples in an int.
    if (outLength > std::numeric_limits<int>::max())
        return fail (TRANS ("File troppo lungo: "));

    bool cancelled = false;
    auto asset = produce (keys, channels, outLength, [&] (SampleOutput& output)
    {
        return decode (*reader, channels, length, resample, ratio, outLength, output, report, keepGoing, cancelled);
    }, cancelled);
    if (asset == nullptr && cancelled)
    {
        error.clear();
        return nullptr;
    }
    if (asset == nullptr)
        return fail (TRANS ("Memoria insufficiente per caricare "));

    reader.reset();
    temp.reset();

    report (1.0f);
    return named (std::move (asset), file);
}

juce::int64 probeAssetLength (juce::AudioFormatManager& formats, const juce::File& file, double sessionRate)
{
    if (! isRegularFile (file))
        return 0;
    if (video::isVideoFile (file))
        return -1;

    AudioFileHeader header;
    if (! headerAcceptable (file, false, header))
        return 0;

    const auto reader = openPlainReader (formats, file);
    if (reader == nullptr)
        return -1;

    limitToHeader (*reader, header);
    if (reader->lengthInSamples <= 0 || ! withinFileLimits (*reader) || reader->lengthInSamples > maxFileSamples)
        return 0;

    const auto outLength = lengthAtRate (*reader, reader->lengthInSamples, sessionRate);
    return outLength > std::numeric_limits<int>::max() ? 0 : outLength;
}

std::shared_ptr<Asset> assetFromRender (const juce::AudioBuffer<float>& samples, const juce::File& file, double rate,
                                        const juce::File& cacheFolder, juce::String& error)
{
    const auto length = samples.getNumSamples();
    const auto channels = juce::jmin (samples.getNumChannels(), 2);
    const bool neverCancelled = false;
    if (length <= 0 || channels <= 0)
    {
        error = TRANS ("Formato non supportato o file vuoto: ") + file.getFileName();
        return nullptr;
    }

    auto asset = produce (cacheKeys (file, rate, cacheFolder), channels, length, [&] (SampleOutput& output)
    {
        for (int from = 0; from < length;)
        {
            const auto num = juce::jmin (output.capacity(), length - from);
            auto* const* room = output.room();
            for (int ch = 0; ch < channels; ++ch)
                juce::FloatVectorOperations::copy (room[ch], samples.getReadPointer (ch, from), num);
            zeroNonFinite (room, channels, num);
            if (! output.commit (num))
                return false;
            from += num;
        }
        return true;
    }, neverCancelled);

    if (asset == nullptr)
    {
        error = TRANS ("Memoria insufficiente per caricare ") + file.getFileName();
        return nullptr;
    }
    return named (std::move (asset), file);
}

} // namespace vesk
