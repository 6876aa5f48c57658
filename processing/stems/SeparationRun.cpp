/*
 * Runs a whole separation in sequence: checks the request, fetches the engine if needed, loads the
 * model once, then takes the clips one after another. Each clip's samples go through separateClip
 * into stem files, which are loaded back as assets and, on request, split into voices. The same
 * OnnxCore serves all the clips and outlives the model functions made from it. Errors and cancels
 * leave through early returns with ok still false, so a caller must look at ok before using the
 * entries.
 */
#include "processing/stems/SeparationRun.h"

#include "base/ChildFile.h"
#include "media/AssetLoader.h"
#include "media/MediaPaths.h"
#include "processing/stems/ClipSeparation.h"
#include "processing/stems/OnnxCore.h"
#include "processing/voices/VoiceSplit.h"

namespace vesk::stems
{

namespace
{
constexpr const char* dialogueSuffix = "_dialoghi.wav";
constexpr const char* musicSuffix = "_musica.wav";
constexpr const char* effectsSuffix = "_effetti.wav";
constexpr const char* musicAndEffectsSuffix = "_ME.wav";
// The part of the progress bar given to the download when there is one: a download half done shows
// 0.1, and the separation then fills 0.2 to 1.
constexpr double downloadShare = 0.2;

/** The first of "", "_2", "_3", ... for which no stem file of base exists in folder. */
juce::String freeSuffix (const juce::File& folder, const juce::String& base)
{
    // All four endings are tested whichever mode is in use, so one suffix never mixes stems of two
    // runs: if only "Intro_ME.wav" exists, the next set is "Intro_2_...". Files written by earlier
    // clips of this run count too, which keeps two clips of the same name apart.
    for (int n = 1;; ++n)
    {
        const auto suffix = n == 1 ? juce::String() : "_" + juce::String (n);
        bool taken = false;
        for (const char* ending : { dialogueSuffix, musicSuffix, effectsSuffix, musicAndEffectsSuffix })
            taken = taken || childFile (folder, base + suffix + ending).exists();
        if (! taken)
            return suffix;
    }
}

void deleteAll (const juce::Array<juce::File>& files)
{
    for (const auto& file : files)
        file.deleteFile();
}
} // namespace

Outcome process (const Request& requested, const std::function<bool (double)>& progress,
                 const std::function<void (const juce::String&)>& status, const std::function<bool()>& cancelRequested,
                 const EngineSetup& engine)
{
    jassert (progress && status && cancelRequested);
    // The copy also holds a share of each asset, so the samples read below through raw pointers
    // stay alive even if the caller drops its request.
    const Request request = requested;
    Outcome outcome;

    // Negative lengths count as 0. The total is the divisor of the progress fraction, so the check
    // below that it is at least 1 also rules out a division by zero.
    juce::int64 total = 0;
    for (const auto& clip : request.clips)
        total += std::max<juce::int64> (0, clip.length);
    if (request.clips.empty() || total < 1)
    {
        outcome.message = TRANS ("Nessun audio da separare.");
        return outcome;
    }

    double share = 0.0;
    if (! engineInstalled (engine) && engine.baseUrl.isEmpty())
    {
        // Nothing to download from: no promise of a download, only what to copy where.
        outcome.message = engineMissingNote (engine);
        return outcome;
    }
    if (! engineInstalled (engine))
    {
        status (TRANS ("Scarico il motore di separazione (solo la prima volta)..."));
        share = downloadShare;
        juce::String error;
        // The download's own fraction is scaled into its share of the bar. Either a false from
        // progress or a cancel request makes the callback return false.
        const bool downloaded = downloadEngine (
            [&] (float fraction, const juce::String&) { return progress (fraction * share) && ! cancelRequested(); }, error,
            engine);
        if (! downloaded)
        {
            // A false result does not say here whether the user stopped or something failed, so
            // the cancel request is asked for again.
            outcome.cancelled = cancelRequested();
            outcome.message = error;
            return outcome;
        }
    }

    status (TRANS ("Carico il modello..."));
    // Created after the download because load checks the engine files, and outside the clip loop
    // so that the model is opened once.
    OnnxCore core (engine);
    {
        juce::String error;
        if (! core.load (error))
        {
            outcome.message = error;
            return outcome;
        }
    }

    request.outputFolder.createDirectory();
    // Declared at this level because formats may refer to it until the last clip is loaded.
    juce::AudioFormatManager basicFormats;
    if (request.formatManager == nullptr)
        basicFormats.registerBasicFormats();
    auto& formats = request.formatManager != nullptr ? *request.formatManager : basicFormats;

    juce::Array<juce::File> loaded;   // the stem files of the clips finished, removed when a later one fails
    juce::int64 done = 0;
    const auto clipCount = (int) request.clips.size();
    for (int index = 0; index < clipCount; ++index)
    {
        const auto& clip = request.clips[(size_t) index];
        status (TRANS ("Clip ") + juce::String (index + 1) + "/" + juce::String (clipCount) + ": " + clip.name);

        // The first two channels, from the clip's offset on, never past the asset's end.
        std::vector<const float*> channels;
        // The length is cut to what the asset still holds after the offset: with 1,000 samples,
        // offset 900 and length 300, 100 remain. An offset past the end is brought back to the end
        // and leaves 0. Without an asset no channel is passed and the requested length stands.
        juce::int64 length = std::max<juce::int64> (0, clip.length);
        if (const auto& asset = clip.asset; asset != nullptr)
        {
            const auto& buffer = asset->buffer;
            const auto offset = juce::jlimit<juce::int64> (0, buffer.getNumSamples(), clip.offset);
            length = std::min (length, (juce::int64) buffer.getNumSamples() - offset);
            for (int ch = 0; ch < std::min (2, buffer.getNumChannels()); ++ch)
                channels.push_back (buffer.getReadPointer (ch) + offset);
        }

        const auto base = legalFileName (
            clip.name.isNotEmpty() ? clip.name : clip.asset != nullptr ? clip.asset->name : juce::String());
        // Chosen just before this clip is written, since the answer depends on the files the
        // previous clips have left in the folder.
        const auto stem = base + freeSuffix (request.outputFolder, base);
        const std::array<juce::File, 3> outputs { childFile (request.outputFolder, stem + dialogueSuffix),
                                                  childFile (request.outputFolder, stem + musicSuffix),
                                                  childFile (request.outputFolder, stem + effectsSuffix) };

        ClipOptions options;
        options.highQuality = request.highQuality;
        options.threads = workerThreads();
        options.expanderThresholdDb = -50.0f;
        options.maskSharpness = 3.0f;
        // terminate also makes later calls on this core fail. That suits its use here, as a clip
        // that does not separate ends the whole run.
        options.stopModel = [&core] { core.terminate(); };

        const auto clipLength = length;
        juce::String error;
        const bool separated = separateClip (
            channels.data(), (int) channels.size(), length, request.sampleRate, options, outputs, core.fn(),
            [&] (float f) {
                // Clips weigh by their length. With no download and clips of 100 and 300 samples,
                // half of the second gives (100 + 150) / 400 = 0.625; after a download the same
                // point shows 0.2 + 0.8 * 0.625 = 0.7.
                const auto overall = share + (1.0 - share) * ((double) done + (double) f * (double) clipLength) / (double) total;
                return progress (overall) && ! cancelRequested();
            },
            error);
        if (! separated)
        {
            // This clip's files are not in loaded yet, as they are added there once read back, so
            // they are removed separately from those of the finished clips.
            for (const auto& file : outputs)
                file.deleteFile();
            outcome.cancelled = cancelRequested();
            outcome.message = error;
            deleteAll (loaded);
            return outcome;
        }

        juce::Array<juce::File> files { outputs[0], outputs[1], outputs[2] };
        if (request.twoStems)
        {
            // The sum is written to its own file before its two sources are deleted. The dialogue
            // file keeps the name taken for later calls of freeSuffix.
            const auto combined = childFile (request.outputFolder, stem + musicAndEffectsSuffix);
            if (! sumStemFiles (outputs[1], outputs[2], combined, error))
            {
                outcome.message = error;
                return outcome;
            }
            outputs[1].deleteFile();
            outputs[2].deleteFile();
            files = { outputs[0], combined };
        }

        ClipResult entry;
        entry.clipId = clip.clipId;
        // The position in files is the stem's slot: 0 is dialogue, 1 is music or the combined
        // file. In two-stem mode the loop ends there and slot 2 keeps its default.
        for (int s = 0; s < files.size(); ++s)
        {
            entry.stems[(size_t) s] = loadAsset (formats, files[s], request.sampleRate, error, {});
            if (entry.stems[(size_t) s] == nullptr)
            {
                outcome.message = error;
                return outcome;
            }
            loaded.add (files[s]);
        }

        if (request.splitVoices && entry.stems[0] != nullptr)
        {
            status (TRANS ("Riconoscimento delle voci..."));
            const auto& dialogue = *entry.stems[0];
            // The range is limited to the shorter of the loaded dialogue and the clip's trimmed
            // length, so the split stays within both.
            entry.voices = voices::split (dialogue.buffer, 0, std::min (dialogue.getLength(), clipLength),
                                          request.sampleRate, voices::Params {});
        }

        outcome.entries.push_back (std::move (entry));
        // Advances by the requested length, the measure used for total, even when the asset was
        // shorter, so that the finished clips add up to the whole.
        done += std::max<juce::int64> (0, clip.length);
    }

    outcome.ok = true;
    outcome.message = TRANS ("File creati in ") + request.outputFolder.getFullPathName();
    return outcome;
}

} // namespace vesk::stems
