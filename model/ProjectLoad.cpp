/*
 * Opens a session in two stages and makes the thumbnails of its video. A job thread reads the file
 * into a separate result, with positions in samples at the rate of the start. The completion
 * checks that rate on the message thread, then swaps the session in, renumbers it, empties the
 * history, applies the settings and publishes, in that order. When the rate has moved, the read
 * starts again with the next attempt number.
 */
#include "model/Project.h"

#include "model/JobStatus.h"
#include "model/SessionReader.h"
#include "video/VideoJobs.h"

#include <cmath>

namespace vesk
{

namespace
{
// Attempts count from 0, so 3 allows four reads.
constexpr int maxLoadAttempt = 3;
constexpr int thumbnailHeight = 56;
} // namespace

void ProjectFiles::loadSession (const juce::File& file, std::function<void (juce::String)> onDone, int attempt)
{
    JUCE_ASSERT_MESSAGE_THREAD

    const auto rate = context.sampleRate;
    auto* formats = &context.formatManager;

    context.runAsync ([this, file, rate, formats, attempt, onDone = std::move (onDone)] (const JobStamp&) mutable -> JobLauncher::Completion
    {
        // onDone moves into the result, from where a new read takes it on or the completion calls
        // it.
        auto result = std::make_shared<LoadResult> (readSessionFile (project, file, rate, *formats, attempt, std::move (onDone)));
        result->project = &project;

        return [this, result] (JobFate)
        {
            auto& r = *result;

            if (r.ok)
            {
                // The positions read are in samples at the rate of the start: when the
                // device moved meanwhile, read again, or give up after the last attempt.
                if (std::abs (r.rateAtStart - context.sampleRate) >= 0.5)
                {
                    if (r.attempt < maxLoadAttempt)
                    {
                        // Returns without reporting, since onDone now belongs to the new read.
                        loadSession (r.file, std::move (r.onDone), r.attempt + 1);
                        return;
                    }

                    if (r.onDone)
                    {
                        auto text = r.messages;
                        if (text.isNotEmpty())
                            text << "\n";
                        text << TRANS ("La frequenza della scheda audio e' cambiata durante il caricamento: riapri la sessione.");
                        r.onDone (text);
                    }
                    return;
                }

                context.session = std::move (*r.session);
                context.advanceGeneration();

                // The counters restart before the tracks are renumbered, because the fresh ids are
                // drawn from them.
                context.nextTrackId = 1;
                context.nextClipId = 1;
                context.nextPointId = 1;
                for (auto& track : context.session.tracks)
                    context.giveFreshIds (track);

                context.nextMarkerId = 1;
                for (auto& marker : context.session.markers)
                    marker.id = context.nextMarkerId++;

                // Cues keep the ids they were read with, so the counter goes past the highest: ids
                // 3 and 7 make the next one 8.
                context.nextCueId = 1;
                for (auto& cue : context.session.adrCues)
                    context.nextCueId = juce::jmax (context.nextCueId, cue.id + 1);

                context.undoStack.clear();
                context.redoStack.clear();
                context.published.clear();   // the old session's audio goes with its copies
                context.selection.clips.clear();
                context.selection.currentTrack = context.session.tracks.empty() ? -1 : context.session.tracks.front().id;

                context.currentFile = r.file;
                // Needs the new session in place, as the snapshots are bound to its tracks by
                // position.
                applyLoadedSettings (r);

                context.revisionsDue = true;
                context.frame.publish();

                context.modified = false;
                context.quietUntil = juce::Time::getMillisecondCounterHiRes() + ProjectContext::quietPeriodMs;
                if (context.links.listener != nullptr)
                    context.links.listener->sessionLoaded (context.session);
                // Cleared once more in case the listener's restoring has marked the session as
                // modified.
                context.modified = false;

                if (auto video = context.session.video; video != nullptr && video->thumbnails.empty())
                    startThumbnails (video);
            }

            if (r.onDone)
                r.onDone (r.messages);
        };
    });
}

void ProjectFiles::startThumbnails (std::shared_ptr<VideoAsset> video)
{
    JUCE_ASSERT_MESSAGE_THREAD

    auto flag = context.alive;

    // The job holds its own reference to the alive flag and polls it, so the decoding can stop
    // early when the project ends.
    context.runAsync ([this, video, flag] (const JobStamp&) -> JobLauncher::Completion
    {
        const auto status = TRANS ("Carico il video: miniature");
        setJobStatus (context, status, 0.02f);

        // The floor of one millisecond keeps a zero interval out of the division below.
        const auto interval = juce::jmax (1.0e-3, video->thumbnailInterval);
        // Rounded up so that the last part of the video gets its image too: 25 s at 10 s give 3.
        const auto count = juce::jmax (0, (int) std::ceil (video->duration / interval));

        auto images = video::makeThumbnails (video->file, interval, count, thumbnailHeight,
                                             [this, status] (float x) { setJobStatus (context, status, 0.02f + 0.9f * x); },
                                             [flag] { return ! flag->load(); });

        setJobStatus (context, {}, -1.0f);

        // The fate can be ignored: the images go to the video object held here, whichever session
        // is open by then.
        return [video, images = std::move (images)] (JobFate) mutable
        {
            video->thumbnails = std::move (images);
        };
    });
}

} // namespace vesk
