/*
 * Turns a list of audio files into clips on consecutive tracks. Decoding runs on a job thread at
 * the rate the job was launched with; the completion then places the whole batch in one edit on
 * the message thread, or none of it when the session or the rate has changed. Errors of single
 * files and the refusal of the batch reach the caller in the same list.
 */
#include "model/ProjectFiles.h"

#include "media/AssetLoader.h"
#include "model/EditScope.h"
#include "model/JobStatus.h"

namespace vesk
{

void ProjectFiles::importFiles (juce::Array<juce::File> files, int trackId, juce::int64 position,
                                std::function<void (juce::StringArray)> done)
{
    JUCE_ASSERT_MESSAGE_THREAD

    auto* formats = &context.formatManager;

    // Clips decoded at the launch's rate are placed only if the session still runs at it.
    context.runAsync ([this, files = std::move (files), formats, trackId, position,
               cache = cacheFolder(), done = std::move (done)] (const JobStamp& launch) mutable -> JobLauncher::Completion
    {
        const auto launchRate = launch.sampleRate;
        std::vector<std::shared_ptr<Asset>> assets;
        juce::StringArray errors;

        const auto n = files.size();
        const auto denominator = (float) juce::jmax (n, 1);

        for (int i = 0; i < n; ++i)
        {
            const auto& file = files.getReference (i);
            auto status = TRANS ("Carico l'audio: ") + file.getFileName();
            if (n >= 2)
                status << "  (" << (i + 1) << "/" << n << ")";

            setJobStatus (context, status, (float) i / denominator);

            juce::String error;
            // The loader's own progress is scaled into this file's share: the second of 4 files,
            // half decoded, shows (1 + 0.5) / 4 = 0.375.
            auto asset = loadAsset (*formats, file, launchRate, error,
                                    [this, &status, i, denominator] (float x)
                                    { setJobStatus (context, status, ((float) i + x) / denominator); }, cache);
            // Failed files leave no gap: when the second of three fails, the third goes on the
            // track right after the first.
            if (asset != nullptr)
                assets.push_back (std::move (asset));
            else
                errors.add (error);
        }

        setJobStatus (context, {}, -1.0f);

        return [this, assets = std::move (assets), errors, trackId, position,
                done = std::move (done)] (JobFate fate) mutable
        {
            if (fate == JobFate::otherSession)
            {
                errors.add (TRANS ("Un'altra sessione e' stata aperta durante l'importazione: non ho inserito nulla."));
            }
            else if (fate == JobFate::otherRate)
            {
                errors.add (TRANS ("La frequenza di campionamento e' cambiata durante l'importazione."));
            }
            else if (! assets.empty())
            {
                EditScope edit (context.frame);
                edit.change();

                // The track is looked up only now, since it may have moved or gone during the
                // decoding. Without it the clips start after the last track.
                const auto targetIndex = trackId >= 0 ? context.trackIndex (trackId) : -1;
                const auto first = targetIndex >= 0 ? targetIndex : (int) context.session.tracks.size();
                // Milliseconds to samples: 100 ms at 48000 Hz are 4800.
                const auto autoFade = context.selection.autoFadeMs > 0 ? (juce::int64) ((double) context.selection.autoFadeMs * context.sampleRate / 1000.0) : 0;

                context.selection.clips.clear();

                for (size_t k = 0; k < assets.size(); ++k)
                {
                    const auto index = (size_t) first + k;
                    // Adds tracks until the index exists, so a batch may run past the last track.
                    while (context.session.tracks.size() <= index)
                        context.createTrack();

                    Clip clip;
                    clip.id = context.nextClipId++;
                    clip.asset = assets[k];
                    clip.start = juce::jmax ((juce::int64) 0, position);
                    clip.offset = 0;
                    clip.length = clip.asset->getLength();
                    // A quarter of the clip at most, so the two fades never cover more than half
                    // of it: 8000 samples get fades of 2000, even when 4800 are asked.
                    clip.fadeIn = clip.fadeOut = context.selection.autoFadeMs > 0 ? juce::jmin (clip.length / 4, autoFade) : 0;
                    clip.sync = -1;

                    context.session.tracks[index].clips.push_back (clip);
                    context.selection.clips.insert (clip.id);
                }
            }

            if (done)
                done (errors);
        };
    });
}

} // namespace vesk
