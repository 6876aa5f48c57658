/*
 * Turns a project's cues into two outputs: a tab-separated marker listing as text, and a 24-bit
 * WAV file for each clip of a cue's active take. The audio path has two halves:
 * activeTakesToExport copies cues and clips out of the project, then writeTakes works from those
 * copies alone. Below it, exportTake looks after the life of one file and writeClipAudio streams
 * the samples, reporting each block upward through blockDone. A false return travels back down the
 * same path, and the unfinished file is deleted. Both outputs place cues with the same offset from
 * startOffsetSamples.
 */
#include "adr/AdrExports.h"

#include "base/ChildFile.h"
#include "media/MediaPaths.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <iterator>
#include <memory>

namespace vesk
{

namespace
{
/** Pro Tools' names of the time-code formats, in the order of timecodeFormats. */
constexpr const char* proToolsFormatNames[] = { "23.976 Frame", "24 Frame", "25 Frame", "29.97 Frame",
                                                "29.97 Drop Frame", "30 Frame", "50 Frame", "60 Frame" };
// The format index picks a name from this table, so a format added to timecodeFormats without a
// name must not compile.
static_assert (std::size (proToolsFormatNames) == timecodeFormats.size());

/** The session start as a sample count at the session rate. */
juce::int64 startOffsetSamples (const Project& project)
{
    // Rounded, not truncated, so that a product a hair under a whole sample does not lose one:
    // 3600 s at 48000 gives 172800000.
    return (juce::int64) std::llround (project.settings().tcStart * project.session().sampleRate);
}

/** A field on one line that keeps the columns and the comment's pairs apart. */
juce::String oneLine (const juce::String& text)
{
    // Each character maps to one space, so the length stays the same and a CR LF pair leaves two
    // spaces.
    return text.replaceCharacters ("\r\n\t|", "    ");
}

// Cue 7, character ANNA, scene 12, take 3 gives 07_ANNA_sc12_T3. legalFileName runs last, over the
// whole stem, since character and scene are free text.
juce::String takeFileStem (const AdrCue& cue, int take)
{
    auto stem = juce::String::formatted ("%02d_", cue.number) + (cue.character.isEmpty() ? juce::String ("ZEV") : cue.character);
    if (cue.scene.isNotEmpty())
        stem << "_sc" << cue.scene;
    stem << "_T" << take;
    return legalFileName (stem);
}

// The time reference is the clip's timeline position plus the session start, in samples: a clip at
// 96000 in a session that starts at 172800000 is stamped 172896000. It follows the clip's own
// start, not the cue's in point, because the audio in the file begins with the clip.
juce::StringPairArray bwavMetadata (const TakeToExport& take)
{
    const auto& cue = take.cue;
    const auto now = juce::Time::getCurrentTime();
    juce::StringPairArray meta;
    meta.set (juce::WavAudioFormat::bwavTimeReference, juce::String (take.clip.start + take.startOffset));
    meta.set (juce::WavAudioFormat::bwavDescription, "ZEV " + juce::String (cue.number) + " " + cue.character + " " + cue.scene);
    meta.set (juce::WavAudioFormat::bwavOriginator, "Quillory");
    meta.set (juce::WavAudioFormat::bwavOriginatorRef, "ZEV" + juce::String (cue.number));
    meta.set (juce::WavAudioFormat::bwavOriginationDate, now.formatted ("%Y-%m-%d"));
    meta.set (juce::WavAudioFormat::bwavOriginationTime, now.formatted ("%H:%M:%S"));
    return meta;
}

/** Writes the clip's stretch of its asset times its gain, block by block; samples past the
    end of the asset's audio are silence. After each block, blockDone gets the samples
    written and returns false to stop. False when a write fails or it was stopped. */
bool writeClipAudio (juce::AudioFormatWriter& writer, const Clip& clip, const std::function<bool (int)>& blockDone)
{
    const auto& source = clip.asset->buffer;
    const int channels = source.getNumChannels();
    // At or below -100 dB the clip is written as silence; above that the usual conversion applies,
    // so -6 dB gives about 0.501.
    const float gain = clip.gainDb <= -100.0f ? 0.0f : juce::Decibels::decibelsToGain (clip.gainDb, -1000.0f);
    constexpr int blockSize = 65536;
    juce::AudioBuffer<float> block (channels, blockSize);

    for (juce::int64 done = 0; done < clip.length;)
    {
        // The last block is shorter: 100000 samples go out as 65536 and then 34464. A clip of
        // length zero skips the loop and counts as written.
        const int count = (int) juce::jmin ((juce::int64) blockSize, clip.length - done);
        const auto from = clip.offset + done;
        // How much of this block the asset can fill. With 80000 samples in the asset and from at
        // 65536, a count of 34464 gets 14464 samples of audio and 20000 of silence. Further on the
        // difference turns negative and is held at 0.
        const auto available = juce::jlimit ((juce::int64) 0, (juce::int64) count, (juce::int64) source.getNumSamples() - from);

        // addFrom mixes into what is already there: without the clear, the previous block would
        // sound through and the part past the asset's end would not be silent.
        block.clear();
        // A negative from would still leave available above zero, so it is tested on its own
        // before it serves as a read index.
        if (from >= 0 && available > 0)
            for (int ch = 0; ch < channels; ++ch)
                block.addFrom (ch, 0, source, ch, (int) from, (int) available, gain);

        if (! writer.writeFromAudioSampleBuffer (block, 0, count))
            return false;
        done += count;
        if (! blockDone (count))
            return false;
    }
    return true;
}

/** Writes one take file; returns the error text, empty on success. Creates nothing when
    the take's audio is not there to write. When blockDone stops it, the file goes and
    stopped is set. */
juce::String exportTake (const TakeToExport& take, const juce::File& folder, const std::function<bool (int)>& blockDone,
                         bool& stopped)
{
    const auto& cue = take.cue;
    const auto& clip = take.clip;
    const auto& asset = *clip.asset;
    if (asset.missing)
        return TRANS ("Il file di ") + asset.name + TRANS (" non e' stato trovato: il take non si puo' esportare.");

    const auto file = nonexistentChildFile (folder, takeFileStem (cue, clip.takeNo), ".wav", false);
    const auto cannotCreate = TRANS ("Impossibile creare ") + file.getFileName();

    auto stream = std::make_unique<juce::FileOutputStream> (file, 32768);
    if (stream->failedToOpen())
        return cannotCreate;

    juce::WavAudioFormat wav;
    const int channels = asset.buffer.getNumChannels();
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (stream.get(), take.sampleRate, (unsigned int) channels, 24, bwavMetadata (take), 0));
    if (writer == nullptr)
    {
        // On a null return the stream still belongs to this function. It is closed before the
        // delete, since some platforms refuse to delete an open file.
        stream.reset();
        file.deleteFile();
        return cannotCreate;
    }
    stream.release();   // the writer owns it now

    bool goOn = true;
    // writeClipAudio returns false both for a failed write and for a stop; goOn keeps the two
    // apart for the tests below.
    auto written = writeClipAudio (*writer, clip, [&] (int samples) { return goOn = blockDone (samples); });
    // The size check and the deletes below depend on the file being closed at this point.
    writer.reset();     // closes the file and completes its header

    // A stop asked for on the last block also discards the file, although its samples were all
    // handed to the writer.
    if (! goOn)
    {
        stopped = true;
        file.deleteFile();
        return {};
    }

    // The stream flushes its last block on closing without telling: the size shows it.
    constexpr juce::int64 wavHeaderBytes = 44;
    // Three bytes per sample and channel: a stereo clip of 100000 samples needs at least 600044
    // bytes. The metadata makes the file larger, so this is a lower bound and not an exact match.
    written = written && file.getSize() >= wavHeaderBytes + 3 * (juce::int64) channels * clip.length;
    if (! written)
    {
        file.deleteFile();
        return TRANS ("Impossibile scrivere ") + file.getFileName();
    }
    return {};
}
} // namespace

// Each marker line gives the in point twice: as time code, and as cue.in plus the session start in
// samples, which is not tied to whole frames. Character and scene are written even when empty,
// while reel, dialogue and notes appear only when set.
juce::String proToolsMarkerText (const Project& project, const juce::String& sessionName, juce::Array<int>* changedCues)
{
    const auto rate = project.session().sampleRate;
    // Held to the eight entries of proToolsFormatNames, so a stored value outside 0 to 7 cannot
    // index past the table.
    const auto formatIndex = (size_t) juce::jlimit (0, 7, project.settings().tcFormat);
    const auto start = startOffsetSamples (project);

    juce::String text;
    text << "SESSION NAME:\t" << oneLine (sessionName) << "\n"
         << "SAMPLE RATE:\t" << juce::String (rate, 6) << "\n"
         << "BIT DEPTH:\t24-bit\n"
         << "SESSION START TIMECODE:\t" << project.formatTimecode (0.0) << "\n"
         << "TIMECODE FORMAT:\t" << proToolsFormatNames[formatIndex] << "\n\n\n"
         << "M A R K E R S  L I S T I N G\n"
         << "#   \tLOCATION     \tTIME REFERENCE      \tUNITS    \tNAME                             \tCOMMENTS\n";

    for (auto& cue : project.session().adrCues)
    {
        const auto changed = [&cue] {
            for (auto* field : { &cue.character, &cue.scene, &cue.reel, &cue.dialogue, &cue.notes })
                if (field->containsAnyOf ("\r\n\t|"))
                    return true;
            return false;
        };
        // Tested on the raw fields, because oneLine below removes the very characters looked for.
        // A cue is added once, however many of its fields change.
        if (changedCues != nullptr && changed())
            changedCues->add (cue.number);

        const auto character = oneLine (cue.character);
        text << cue.number << "\t" << project.formatTimecode ((double) cue.in / rate) << "\t" << (cue.in + start)
             << "\tSamples\t" << character << "\t"
             << "CHARACTER: " << character << " | SCENE: " << oneLine (cue.scene)
             << " | OUT: " << project.formatTimecode ((double) cue.out / rate);
        if (cue.reel.isNotEmpty())
            text << " | REEL: " << oneLine (cue.reel);
        if (cue.dialogue.isNotEmpty())
            text << " | DIALOGUE: " << oneLine (cue.dialogue);
        if (cue.notes.isNotEmpty())
            text << " | NOTES: " << oneLine (cue.notes);
        text << "\n";
    }
    return text;
}

int exportAdrTakes (const Project& project, const juce::File& folder, juce::StringArray& errors)
{
    // The empty progress function means that nothing stops this export before its end.
    return writeTakes (activeTakesToExport (project), folder, errors, {});
}

// Takes come in cue order, then track order, then clip order. A cue whose active take has clips on
// two tracks gives two entries; one without a matching clip gives none, and no error. Clips with a
// null asset are kept out here, which writeTakes and exportTake rely on when they dereference it.
std::vector<TakeToExport> activeTakesToExport (const Project& project)
{
    std::vector<TakeToExport> takes;
    for (auto& cue : project.session().adrCues)
    {
        if (cue.activeTake <= 0)
            continue;
        for (auto& track : project.session().tracks)
            for (auto& clip : track.clips)
                if (clip.cueId == cue.id && clip.takeNo == cue.activeTake && clip.asset != nullptr)
                    takes.push_back ({ cue, clip, project.session().sampleRate, startOffsetSamples (project) });
    }
    return takes;
}

int writeTakes (const std::vector<TakeToExport>& takes, const juce::File& folder, juce::StringArray& errors,
                const std::function<bool (double)>& progress)
{
    folder.createDirectory();

    // Missing assets count as zero because exportTake turns them away before it reports a block.
    // done runs on across the takes: with two takes of 48000 samples, the end of the first reports
    // 0.5.
    juce::int64 total = 0, done = 0;
    for (auto& take : takes)
        total += take.clip.asset->missing ? 0 : take.clip.length;
    const auto blockDone = [&] (int samples)
    {
        done += samples;
        return progress == nullptr || progress ((double) done / (double) juce::jmax ((juce::int64) 1, total));
    };

    int count = 0;
    for (auto& take : takes)
    {
        bool stopped = false;
        const auto error = exportTake (take, folder, blockDone, stopped);
        // Tested before error, because a stopped take also comes back with an empty error and
        // would be counted as written.
        if (stopped)
            break;
        if (error.isEmpty())
            ++count;
        else
            errors.add (error);
    }
    return count;
}

} // namespace vesk
