/*
 * Links a video to the session, moves its offset, and swaps the audio behind clips. Loading and
 * relinking do the slow work in a job: they probe the file, make thumbnails and, when loading,
 * decode the audio. The job changes nothing in the session itself; it returns a completion that
 * first looks at the job's fate and then links the finished record in one undo step. Progress goes
 * from 0 to 1, and -1 with an empty text ends the display.
 */
#include "model/ProjectFiles.h"

#include "media/AssetLoader.h"
#include "model/EditScope.h"
#include "model/JobStatus.h"
#include "model/RelinkResult.h"
#include "model/StripFields.h"
#include "video/VideoJobs.h"
#include "video/VideoTools.h"

#include <cmath>

namespace vesk
{

namespace
{
constexpr int thumbnailHeight = 56;
constexpr double maxVideoOffset = 30.0;
const juce::Colour guideColour (0xff6fbf73);

// A video record from a probe, with its thumbnails (progress x shown as from + span * x).
std::shared_ptr<VideoAsset> makeVideoRecord (ProjectContext& context, const juce::File& file, const video::VideoInfo& info,
                                             const juce::String& status, float from, float span,
                                             const std::shared_ptr<std::atomic<bool>>& alive)
{
    auto video = std::make_shared<VideoAsset>();
    video->file = file;
    video->duration = info.duration;
    video->fps = info.fps;
    video->width = info.width;
    video->height = info.height;
    // At least one second apart, and wide enough for at most 240 thumbnails: 90 s gives 1 s and 90
    // pictures, 600 s gives ceil (2.5) = 3 s and 200.
    video->thumbnailInterval = juce::jmax (1.0, std::ceil (info.duration / 240.0));

    setJobStatus (context, status, from);
    const auto count = (int) std::ceil (info.duration / video->thumbnailInterval);
    video->thumbnails = video::makeThumbnails (file, video->thumbnailInterval, count, thumbnailHeight,
                                               [&context, status, from, span] (float x) { setJobStatus (context, status, from + span * x); },
                                               [alive] { return ! alive->load(); });
    return video;
}

// Source positions of a clip's envelope and sync point, moved to a file that starts where
// the old offset was.
void shiftSourcePositions (Clip& clip, juce::int64 by)
{
    // A point earlier than the old offset ends up negative. A negative sync means there is no sync
    // point, so it is not shifted.
    for (auto& point : clip.env)
        point.time -= by;
    if (clip.sync >= 0)
        clip.sync -= by;
}
} // namespace

void ProjectFiles::setVideo (const juce::File& file, std::function<void (juce::String)> done)
{
    JUCE_ASSERT_MESSAGE_THREAD

    auto* formats = &context.formatManager;
    auto flag = context.alive;

    // The cache folder is worked out here, before the job starts, and handed over as a value.
    context.runAsync ([this, file, formats, flag, cache = cacheFolder(),
               done = std::move (done)] (const JobStamp& launch) mutable -> JobLauncher::Completion
    {
        setJobStatus (context, TRANS ("Carico il video: lettura delle informazioni"), 0.01f);
        const auto info = video::probe (file);

        if (! info.valid)
        {
            setJobStatus (context, {}, -1.0f);
            // The fate does not matter here, since there is nothing to link.
            return [error = info.error, done = std::move (done)] (JobFate)
            {
                if (done)
                    done (error);
            };
        }

        // Thumbnails take the progress from 0.03 to 0.40 and the audio the rest, so audio half
        // loaded shows 0.7.
        auto video = makeVideoRecord (context, file, info, TRANS ("Carico il video: miniature"), 0.03f, 0.37f, flag);

        std::shared_ptr<Asset> audio;
        juce::String message;
        // Failing audio does not stop the video: audio stays null, the picture is still linked,
        // and done receives the message. A file without audio leaves the message empty.
        if (info.hasAudio)
        {
            const auto status = TRANS ("Carico il video: audio");
            setJobStatus (context, status, 0.4f);
            juce::String error;
            audio = loadAsset (*formats, file, launch.sampleRate, error,
                               [this, status] (float x) { setJobStatus (context, status, 0.4f + 0.6f * x); }, cache);
            if (audio == nullptr)
                message = TRANS ("Il video e' stato caricato, ma non riesco a estrarne l'audio: ") + error;
        }

        setJobStatus (context, {}, -1.0f);

        return [this, video, audio, message, info, done = std::move (done)] (JobFate fate)
        {
            if (fate == JobFate::otherSession)
            {
                if (done)
                    done (TRANS ("Un'altra sessione e' stata aperta durante il caricamento del video: non l'ho collegato."));
                return;
            }

            // The audio was loaded for the rate at launch, so its length in samples would not fit
            // the session now.
            if (fate == JobFate::otherRate)
            {
                if (done)
                    done (TRANS ("La frequenza di campionamento e' cambiata."));
                return;
            }

            {
                EditScope edit (context.frame);
                edit.change();
                context.session.video = video;

                // The tolerance lets 23.976 and 23.98 count as the same rate, while 29.97 and 30
                // differ by 0.03 and switch the format.
                if (info.fpsKnown && std::abs (info.fps - context.timecodeFormat().fps) > 0.01)
                    context.settings.tcFormat = timecodeFormatForFps (info.fps);

                if (audio != nullptr)
                {
                    // An empty first track is reused. Otherwise a new track is appended and
                    // rotated to the front, with the others keeping their order: A, B, new becomes
                    // new, A, B. The empty list is tested first because front() needs a track.
                    if (context.session.tracks.empty() || ! context.session.tracks.front().clips.empty())
                    {
                        context.createTrack();
                        std::rotate (context.session.tracks.rbegin(), context.session.tracks.rbegin() + 1, context.session.tracks.rend());
                    }

                    auto& track = context.session.tracks.front();
                    context.selection.currentTrack = track.id;
                    track.name = "Audio video";
                    // The bus is stored after the preset, so it stands whatever the preset wrote.
                    applyRolePreset (*track.live, 4);
                    track.live->outBus.store (4);   // the guide's group bus
                    track.colour = guideColour;

                    Clip clip;
                    clip.id = context.nextClipId++;
                    clip.asset = audio;
                    clip.length = audio->getLength();
                    track.clips.push_back (std::move (clip));
                }
            }

            if (done)
                done (message);
        };
    });
}

void ProjectFiles::removeVideo()
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (context.session.video == nullptr)
        return;

    EditScope edit (context.frame);
    edit.change();
    // Only the link to the picture goes; the audio track that setVideo made stays.
    context.session.video = nullptr;
}

void ProjectFiles::setVideoOffset (double seconds)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (context.session.video == nullptr)
        return;

    const auto value = juce::jlimit (-maxVideoOffset, maxVideoOffset, seconds);
    // A value that is the same after limiting, such as 45 when the offset is already 30, does not
    // mark the project modified.
    if (std::abs (value - context.session.video->offset.load()) < 1.0e-9)
        return;

    // The record is shared with the undo copies and the engine's session: all see it at once.
    context.session.video->offset.store (value);
    context.frame.markModified();
}

void ProjectFiles::relinkVideo (const juce::File& file, std::function<void (juce::String)> done)
{
    JUCE_ASSERT_MESSAGE_THREAD

    const auto offset = context.missingVideoOffset;
    auto flag = context.alive;

    context.runAsync ([this, file, offset, flag, done = std::move (done)] (const JobStamp&) mutable -> JobLauncher::Completion
    {
        const auto status = TRANS ("Ricollego il video");
        setJobStatus (context, status, 0.01f);
        const auto info = video::probe (file);

        std::shared_ptr<VideoAsset> video;
        if (info.valid)
        {
            video = makeVideoRecord (context, file, info, TRANS ("Ricollego il video: miniature"), 0.02f, 0.95f, flag);
            // The offset was read from the context before the job started, and is set before the
            // record reaches the session.
            video->offset.store (offset);
        }

        setJobStatus (context, {}, -1.0f);

        return [this, video, error = info.error, done = std::move (done)] (JobFate fate)
        {
            // Tested before the fate, so a failed probe reports its own error even when another
            // session is open.
            if (video == nullptr)
            {
                if (done)
                    done (error);
                return;
            }

            // A changed sample rate is no obstacle here, unlike in setVideo: no audio is loaded,
            // and the record's times are in seconds.
            if (fate == JobFate::otherSession)
            {
                if (done)
                    done (TRANS ("Un'altra sessione e' stata aperta durante il caricamento del video: non l'ho collegato."));
                return;
            }

            {
                EditScope edit (context.frame);
                edit.change();
                context.session.video = video;
                context.missingVideoPath.clear();
            }

            if (done)
                done ({});
        };
    });
}

void ProjectFiles::setClipAsset (juce::int64 clipId, std::shared_ptr<Asset> asset)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (asset == nullptr || context.findClip (clipId) == nullptr)
        return;

    EditScope edit (context.frame);
    edit.change();
    auto& clip = *context.findClip (clipId);
    // The new file begins at the old offset: with an offset of 48000, an envelope point at 60000
    // moves to 12000. This must run before the offset is set to 0.
    shiftSourcePositions (clip, clip.offset);
    clip.asset = std::move (asset);
    clip.offset = 0;
    clip.length = juce::jmin (clip.length, clip.asset->getLength());
}

void ProjectFiles::replaceAssets (const relink::Result& result)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (result.replacements.empty())
        return;

    EditScope edit (context.frame);
    edit.change();
    for (auto& track : context.session.tracks)
        for (auto& clip : track.clips)
        {
            // Looked up by the identity of the old asset, so clips that share one also share its
            // replacement.
            auto it = result.replacements.find (clip.asset.get());
            if (it == result.replacements.end() || it->second == nullptr)
                continue;

            clip.asset = it->second;
            const auto length = clip.asset->getLength();
            // Here the offset and envelope keep their source positions. The offset is limited
            // first because the length depends on it: in a file of 1000 samples, offset 800 and
            // length 300 become 800 and 200, while offset 1200 becomes 1000 with length 0.
            clip.offset = juce::jlimit ((juce::int64) 0, length, clip.offset);
            clip.length = juce::jmin (clip.length, length - clip.offset);
        }
}

} // namespace vesk
