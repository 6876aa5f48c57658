// Freeze, clip processing and join: renders of new files on the common render frame.

#include "model/ProjectClipRenders.h"

#include "dsp/AudioAnalysis.h"
#include "media/AssetLoader.h"
#include "media/MediaPaths.h"
#include "model/ClipRender.h"
#include "model/EditScope.h"
#include "model/JobStatus.h"

#include <algorithm>
#include <new>

namespace vesk
{

namespace
{
// Hands the text to the caller's callback, if there is one. An empty text means success: the
// polarity and freeze paths pass {}, the others an error string that stayed empty.
void report (const std::function<void (juce::String)>& done, const juce::String& text)
{
    if (done)
        done (text);
}

// Puts a rendered file of the clip's former range [offset, offset + length) in place of
// its audio. Envelope times and the sync point, positions in the old file, follow their
// samples: a reverse mirrors them inside the range, the other renders lower them by the
// offset.
void placeRender (Clip& clip, std::shared_ptr<Asset> asset, juce::int64 offset, juce::int64 length, bool reversed)
{
    if (reversed)
    {
        // For a range at offset 1000 with length 500, source position 1000 becomes 499 and 1499
        // becomes 0, the same move the reversed samples make.
        const auto mirror = [offset, length] (juce::int64 t) { return offset + length - 1 - t; };
        for (auto& p : clip.env)
            p.time = mirror (p.time);
        // Mirroring leaves the times in descending order; reversing the list makes them ascend
        // again, as the envelope code expects.
        std::reverse (clip.env.begin(), clip.env.end());
        // A sync point outside the rendered range has no sample in the new file and is removed.
        clip.sync = clip.sync >= offset && clip.sync < offset + length ? mirror (clip.sync) : -1;
        // The old end is now the beginning, so each fade has to change sides to stay with its
        // audio.
        std::swap (clip.fadeIn, clip.fadeOut);
    }
    else
    {
        for (auto& p : clip.env)
            p.time -= offset;
        // -1 means no sync point and must not be shifted into what looks like a position.
        if (clip.sync != -1)
            clip.sync -= offset;
    }

    // The new file holds just the rendered range, so the clip covers it from its first sample to
    // its last. The envelope and sync point were converted above from the offset passed in, not
    // from clip.offset.
    clip.length = asset->getLength();
    clip.offset = 0;
    clip.asset = std::move (asset);
}
} // namespace

//==============================================================================
void ProjectClipRenders::freezeTrack (int trackId, const juce::File& folder, std::function<void (juce::String)> done)
{
    // Renders the whole track to a new file and stores it in track->frozen. The clips are left as
    // they are, so unfreezing only has to drop that pointer. Refusals are reported at once, before
    // a job is started; later failures are reported by the completion.
    JUCE_ASSERT_MESSAGE_THREAD

    const auto* track = context.findTrack (trackId);
    if (track == nullptr)
        return report (done, TRANS ("La traccia non c'e' piu'."));
    if (track->frozen != nullptr)
        return report (done, TRANS ("La traccia e' gia' congelata."));

    // Muted takes are alternatives that never play; other muted clips count.
    juce::int64 end = 0;
    for (auto& clip : track->clips)
        if (! (clip.muted && clip.cueId != 0))
            end = std::max (end, clip.end());

    if (end <= 0)
        return report (done, TRANS ("La traccia e' vuota: non c'e' niente da congelare."));
    if (context.links.renderer == nullptr)
        return report (done, TRANS ("Freeze non riuscito."));

    const auto rate = context.session.sampleRate;
    // Two seconds are added after the last clip, leaving room for sound that rings on past it. At
    // 48000 Hz an end at 480000 gives a length of 576000 samples.
    const auto length = end + (juce::int64) (2.0 * rate);
    const auto prefix = legalFileName (track->name + "_freeze");

    // The frozen render plays through the track's delay and A/B switch like its clips did:
    // rendered into the file, the delay would sound twice.
    auto copy = std::make_shared<Session>();
    context.session.cloneForRender (*copy);
    for (auto& t : copy->tracks)
        if (t.id == trackId)
            t.live->delayMs = 0.0f;

    // The job creates, renders and loads the file, and the completion it returns makes the edit.
    // The track travels as an id and not as a pointer, because it may be deleted while the render
    // runs.
    context.runAsync ([this, copy, trackId, rate, length, folder, prefix, render = context.links.renderer,
               formats = &context.formatManager, cache = context.cacheFolder(), done = std::move (done)] (const JobStamp&) mutable -> JobLauncher::Completion
    {
        juce::String error;
        std::shared_ptr<Asset> asset;

        const auto file = createRenderFile (folder, prefix);
        if (file == juce::File())
        {
            error = cannotWriteRender (file, folder, prefix);
        }
        else
        {
            const auto status = TRANS ("Freeze della traccia");
            setJobStatus (context, status, 0.0f);
            const auto progress = [this, &status] (double fraction)
            {
                setJobStatus (context, status, (float) fraction);
                return true;
            };

            // Loading is tried only after a successful render, so asset stays null when either
            // step fails. The cleanup below and the completion both test for that null.
            if (render->renderTrack (*copy, trackId, rate, length, file, progress, error))
                asset = loadAsset (*formats, file, rate, error, nullptr, cache);
            if (asset == nullptr)
                file.deleteFile();   // made for this render: a partial file would only push the next one to "_2"
            setJobStatus (context, {}, -1.0f);
        }

        return [this, trackId, asset, error, rate, done = std::move (done)] (JobFate fate)
        {
            // The track is looked up again by its id. In another session the same id could belong
            // to a different track, so that case counts as not found.
            auto* t = fate != JobFate::otherSession ? context.findTrack (trackId) : nullptr;
            if (asset == nullptr || t == nullptr)
                return report (done, error.isNotEmpty() ? error : TRANS ("Freeze non riuscito."));
            // The samples were made for the launch rate and no longer fit a session that runs at
            // another one, so the result is not used.
            if (const auto moved = rateChangedSince (rate); moved.isNotEmpty())
                return report (done, moved);

            {
                // The braces end the EditScope before report() runs, so the caller's callback
                // comes after the edit is closed.
                EditScope edit (context.frame);
                edit.change();
                t->frozen = asset;
            }
            report (done, {});
        };
    });
}

void ProjectClipRenders::unfreezeTrack (int trackId)
{
    JUCE_ASSERT_MESSAGE_THREAD

    auto* track = context.findTrack (trackId);
    if (track == nullptr || track->frozen == nullptr)
        return;

    // Opened only after the checks, so unfreezing a track that is not frozen leaves no undo step.
    // The rendered file itself is not deleted here.
    EditScope edit (context.frame);
    edit.change();
    track->frozen = nullptr;
}

//==============================================================================
void ProjectClipRenders::processClips (const std::vector<juce::int64>& clipIds, int kind, double value, const juce::File& folder,
                            std::function<void (juce::String)> done)
{
    // Collects the usable clips, computes one result for each and applies the results by index.
    // Polarity only flips a flag, so it is done at once without a job. The loudness kinds measure
    // and set the clip gain; the remaining kinds write a new file per clip.
    JUCE_ASSERT_MESSAGE_THREAD

    struct Job
    {
        juce::int64 clipId = 0;
        // Shared ownership keeps the audio alive if the clip is deleted while the job runs.
        std::shared_ptr<Asset> asset;
        juce::int64 offset = 0, length = 0;
        juce::String name;
    };

    // The outcome of the job at the same index. When ok is set, an asset is new audio to put in
    // place, while a null asset means that only gainDb is to be applied.
    struct Result
    {
        std::shared_ptr<Asset> asset;
        double gainDb = 0.0;
        bool ok = false;
    };

    std::vector<Job> clipJobs;
    std::set<juce::int64> seen;
    for (const auto id : clipIds)
    {
        int index = -1;
        const auto* clip = context.findClip (id, &index);
        // The insert fails for an id already taken, so a clip listed twice is handled once.
        // Otherwise its polarity would be flipped and flipped back. Unusable clips are skipped
        // without stopping the others.
        if (clip == nullptr || ! seen.insert (id).second || ! context.session.tracks[(size_t) index].isEditable()
            || clip->asset == nullptr || clip->asset->missing || clip->length <= 0)
            continue;

        clipJobs.push_back ({ id, clip->asset, clip->offset, clip->length, legalFileName (clip->asset->name) });
    }

    if (clipJobs.empty())
        return report (done, TRANS ("Seleziona almeno un clip (non su una traccia bloccata)."));

    if (kind == processPolarity)
    {
        {
            // One scope spans the loop, so the whole selection is a single edit. The inner block
            // closes it before the callback is called.
            EditScope edit (context.frame);
            for (auto& job : clipJobs)
            {
                edit.change();
                auto& clip = *context.findClip (job.clipId);
                clip.invert = ! clip.invert;
            }
        }
        return report (done, {});
    }

    const auto rate = context.session.sampleRate;

    context.runAsync ([this, clipJobs = std::move (clipJobs), kind, value, rate, folder, cache = context.cacheFolder(),
               done = std::move (done)] (const JobStamp&) mutable -> JobLauncher::Completion
    {
        const bool loudness = kind == processLoudness || kind == processSpeechLoudness;
        const auto status = TRANS ("Elaboro i clip");
        std::vector<Result> results;
        // One text serves the whole batch: a clip that fails leaves its message here and the loop
        // goes on with the next.
        juce::String error;

        for (size_t i = 0; i < clipJobs.size(); ++i)
        {
            setJobStatus (context, status, (float) i / (float) clipJobs.size());
            const auto& job = clipJobs[i];
            Result result;

            if (loudness)
            {
                const auto measured = measureBufferLoudness (job.asset->buffer, job.offset, job.length, rate,
                                                             kind == processSpeechLoudness);
                // The gain is the target minus the measured level, held within 30 dB either way. A
                // target of -16 with -20 measured gives +4 dB; with -60 measured it would take +44
                // and gets +30. A level of -90 or lower counts as too quiet to measure.
                if (measured > -90.0)
                    result = { nullptr, juce::jlimit (-30.0, 30.0, value - measured), true };
                else
                    error = TRANS ("Un clip e' troppo silenzioso per misurarne il loudness.");
            }
            else
            {
                auto audio = clipAudio (*job.asset, (int) job.offset, (int) job.length);
                for (int ch = 0; ch < audio.getNumChannels(); ++ch)
                {
                    auto* samples = audio.getWritePointer (ch);
                    const auto n = audio.getNumSamples();
                    if (kind == processReverse)
                    {
                        std::reverse (samples, samples + n);
                    }
                    else
                    {
                        // Adding the negated mean centres the channel on zero: samples 0.3 and 0.1
                        // have the mean 0.2 and become 0.1 and -0.1. The sum is a double because a
                        // float total loses precision over a long clip, and max (1, n) avoids a
                        // division by zero.
                        double sum = 0.0;
                        for (int j = 0; j < n; ++j)
                            sum += samples[j];
                        juce::FloatVectorOperations::add (samples, (float) (-sum / std::max (1, n)), n);
                    }
                }

                const auto suffix = kind == processReverse ? "_rev" : "_dc";
                result.asset = writeRender (audio, folder, job.name + suffix, rate, cache, error);
                result.ok = result.asset != nullptr;
            }

            // Failed results are stored too, because the completion pairs results[i] with
            // clipJobs[i].
            results.push_back (std::move (result));
        }

        setJobStatus (context, {}, -1.0f);

        return [this, clipJobs = std::move (clipJobs), results = std::move (results), kind, error, rate,
                done = std::move (done)] (JobFate fate) mutable
        {
            bool changed = false;
            if (fate != JobFate::otherSession)
            {
                EditScope edit (context.frame);
                for (size_t i = 0; i < clipJobs.size(); ++i)
                {
                    auto& result = results[i];
                    // A failed result or a clip deleted in the meantime is skipped, and the rest
                    // of the batch is still applied under the same EditScope.
                    auto* clip = result.ok ? context.findClip (clipJobs[i].clipId) : nullptr;
                    if (clip == nullptr)
                        continue;

                    // Only a rendered file is tied to the launch rate. A measured gain stays valid
                    // when the rate changes, so that branch has no such check.
                    if (result.asset != nullptr)
                    {
                        if (const auto moved = rateChangedSince (rate); moved.isNotEmpty())
                        {
                            error = moved;
                            continue;
                        }
                        edit.change();
                        // The offset and length are those noted at launch, since they describe the
                        // range the file holds.
                        placeRender (*clip, std::move (result.asset), clipJobs[i].offset, clipJobs[i].length,
                                     kind == processReverse);
                    }
                    else
                    {
                        edit.change();
                        clip->gainDb = (float) result.gainDb;
                    }
                }
                changed = edit.hasChanged();
            }

            // A partial success still names what failed.
            report (done, changed || error.isNotEmpty() ? error : TRANS ("Elaborazione non riuscita."));
        };
    });
}

//==============================================================================
std::vector<Clip> ProjectClipRenders::joinableClips (const Track& track, const std::set<juce::int64>& clipIds)
{
    // Returns copies in the order of the track's list, which need not be the order in time;
    // joinClips sorts them itself. A track that is not editable gives an empty list.
    std::vector<Clip> clips;
    if (! track.isEditable())
        return clips;

    for (auto& clip : track.clips)
        if (clipIds.count (clip.id) != 0 && ! clip.muted && clip.asset != nullptr && ! clip.asset->missing
            && clip.length > 0)
            clips.push_back (clip);

    return clips;
}

int ProjectClipRenders::countJoinableTracks (const std::set<juce::int64>& clipIds) const
{
    // Applies the same filter and the same minimum of two clips as joinClips, so the count matches
    // the tracks a join would work on.
    return (int) std::count_if (context.session.tracks.begin(), context.session.tracks.end(),
                                [&clipIds] (const Track& t) { return joinableClips (t, clipIds).size() >= 2; });
}

void ProjectClipRenders::joinClips (const std::vector<juce::int64>& clipIds, const juce::File& folder,
                         std::function<void (juce::String)> done)
{
    // Mixes the chosen clips of each track into one file per track, then swaps them for a single
    // clip. Tracks with fewer than two usable clips are passed over, and a group that fails does
    // not hold back the others.
    JUCE_ASSERT_MESSAGE_THREAD

    struct Group
    {
        int trackId = 0;
        std::vector<Clip> clips;   // by start
        juce::int64 start = 0, length = 0;
        int channels = 1;
        juce::String prefix;
    };

    // The copies carry the crossfades the user hears.
    context.session.computeCrossfades();

    const std::set<juce::int64> ids (clipIds.begin(), clipIds.end());
    std::vector<Group> groups;
    for (auto& track : context.session.tracks)
    {
        auto clips = joinableClips (track, ids);
        if (clips.size() < 2)
            continue;

        // Sorting makes front() the earliest clip, which supplies the start, the file name and the
        // cue to compare with. Clips with equal starts keep their order from the track.
        std::stable_sort (clips.begin(), clips.end(), [] (const Clip& a, const Clip& b) { return a.start < b.start; });

        Group g;
        g.trackId = track.id;
        g.start = clips.front().start;
        juce::int64 end = g.start;
        for (auto& c : clips)
        {
            // The clip that starts last need not end last: clips over 0 to 1000 and 200 to 600
            // give an end of 1000.
            end = std::max (end, c.end());
            g.channels = std::max (g.channels, c.asset->buffer.getNumChannels());
        }
        g.length = end - g.start;
        g.prefix = legalFileName (clips.front().asset->name + "_join");
        g.clips = std::move (clips);
        groups.push_back (std::move (g));
    }

    if (groups.empty())
        return report (done, TRANS ("Seleziona almeno due clip sulla stessa traccia (i clip silenziati non si uniscono)."));
    if (context.links.renderer == nullptr)
        return report (done, TRANS ("Unione non riuscita."));

    const auto rate = context.session.sampleRate;

    context.runAsync ([this, groups = std::move (groups), rate, folder, mix = context.links.renderer,
               cache = context.cacheFolder(), done = std::move (done)] (const JobStamp&) mutable -> JobLauncher::Completion
    {
        std::vector<std::shared_ptr<Asset>> results;
        juce::String error;
        const auto tooLong = TRANS ("L'unione e' troppo lunga.");

        for (auto& g : groups)
        {
            std::shared_ptr<Asset> asset;

            // The whole mix is held at once; memory that cannot be had is a join too long.
            std::unique_ptr<float[]> memory;
            // Limits the block to 2000000000 floats, so two channels may have 1000000000 samples
            // each. This also keeps the length within the int that AudioBuffer takes. The nothrow
            // form gives null instead of an exception, so both cases meet in the test below.
            if (g.length >= 1 && g.length <= 2000000000 / g.channels)
                memory.reset (new (std::nothrow) float[(size_t) g.channels * (size_t) g.length]);

            if (memory == nullptr)
            {
                error = tooLong;
            }
            else
            {
                float* channels[2] = { memory.get(), memory.get() + (g.channels > 1 ? g.length : 0) };
                // The buffer only refers to the block and does not own it, so memory has to
                // outlive audio; it is declared in the outer scope for that.
                juce::AudioBuffer<float> audio (channels, g.channels, (int) g.length);
                // The new floats are uninitialised. Clearing them gives the mix silence to start
                // from and leaves gaps between clips silent.
                audio.clear();
                mix->mixClips (g.clips, g.start, audio);
                asset = writeRender (audio, folder, g.prefix, rate, cache, error);
            }

            // A null is stored for a failed group as well, to keep results and groups in step.
            results.push_back (std::move (asset));
        }

        return [this, groups = std::move (groups), results = std::move (results), error, rate,
                done = std::move (done)] (JobFate fate) mutable
        {
            context.selection.clips.clear();

            bool joined = false;
            if (fate != JobFate::otherSession)
            {
                EditScope edit (context.frame);
                for (size_t i = 0; i < groups.size(); ++i)
                {
                    // The null test comes first, so a group without a file keeps its original
                    // clips, as does one whose track has gone.
                    auto* track = results[i] != nullptr ? context.findTrack (groups[i].trackId) : nullptr;
                    if (track == nullptr)
                        continue;
                    if (const auto moved = rateChangedSince (rate); moved.isNotEmpty())
                    {
                        error = moved;
                        continue;
                    }

                    const auto& g = groups[i];
                    edit.change();

                    // The file holds every fade of the joined clips: the new clip has none.
                    Clip joinedClip;
                    joinedClip.id = context.nextClipId++;
                    joinedClip.asset = results[i];
                    joinedClip.start = g.start;
                    joinedClip.length = results[i]->getLength();

                    const auto& first = g.clips.front();
                    // The joined clip keeps a cue and take only if all its parts share both. Parts
                    // from two takes belong to neither, so the new clip then keeps the default
                    // values.
                    const bool onePair = std::all_of (g.clips.begin(), g.clips.end(), [&first] (const Clip& c)
                    {
                        return c.cueId == first.cueId && c.takeNo == first.takeNo;
                    });
                    if (onePair)
                    {
                        joinedClip.cueId = first.cueId;
                        joinedClip.takeNo = first.takeNo;
                    }

                    auto& clips = track->clips;
                    // Clips are matched by id and not by position, since the list may have changed
                    // since launch. One that was deleted meanwhile matches nothing.
                    clips.erase (std::remove_if (clips.begin(), clips.end(), [&g] (const Clip& c)
                    {
                        return std::any_of (g.clips.begin(), g.clips.end(), [&c] (const Clip& j) { return j.id == c.id; });
                    }), clips.end());
                    clips.push_back (joinedClip);
                    context.selection.clips.insert (joinedClip.id);
                }
                joined = edit.hasChanged();
            }

            report (done, joined || error.isNotEmpty() ? error : TRANS ("Unione non riuscita."));
        };
    });
}

} // namespace vesk
