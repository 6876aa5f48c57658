#include "model/Project.h"

#include "model/JobStatus.h"
#include "model/SessionReader.h"
#include "video/VideoJobs.h"

#include <cmath>

namespace vesk
{

namespace
{
constexpr int maxLoadAttempt = 3;
constexpr int thumbnailHeight = 56;

void renumberPoints (std::vector<AutoPoint>& lane, int& nextPointId)
{
    for (auto& point : lane)
        point.id = nextPointId++;
}
} // namespace

void Project::giveFreshIds (Track& track)
{
    track.id = nextTrackId++;
    for (auto& clip : track.clips)
        clip.id = nextClipId++;
    for (auto& version : track.versions)
        for (auto& clip : version.clips)
            clip.id = nextClipId++;
    for (auto* lane : { &track.volAuto, &track.panAuto, &track.sendAAuto, &track.sendBAuto })
        renumberPoints (*lane, nextPointId);
}

void Project::loadSession (const juce::File& file, std::function<void (juce::String)> onDone, int attempt)
{
    JUCE_ASSERT_MESSAGE_THREAD

    const auto rate = sampleRate;
    auto* formats = &formatManager;

    runAsync ([this, file, rate, formats, attempt, onDone = std::move (onDone)] (const JobStamp&) mutable -> JobLauncher::Completion
    {
        auto result = std::make_shared<LoadResult> (readSessionFile (*this, file, rate, *formats, attempt, std::move (onDone)));
        result->project = this;

        return [this, result] (JobFate)
        {
            auto& r = *result;

            if (r.ok)
            {
                // The positions read are in samples at the rate of the start: when the
                // device moved meanwhile, read again, or give up after the last attempt.
                if (std::abs (r.rateAtStart - sampleRate) >= 0.5)
                {
                    if (r.attempt < maxLoadAttempt)
                    {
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

                current = *r.session;
                advanceGeneration();

                nextTrackId = 1;
                nextClipId = 1;
                nextPointId = 1;
                for (auto& track : current.tracks)
                    giveFreshIds (track);

                nextMarkerId = 1;
                for (auto& marker : current.markers)
                    marker.id = nextMarkerId++;

                nextCueId = 1;
                for (auto& cue : current.adrCues)
                    nextCueId = juce::jmax (nextCueId, cue.id + 1);

                undoStack.clear();
                redoStack.clear();
                recentCopies.clear();   // the old session's audio goes with its copies
                chosen.clips.clear();
                chosen.currentTrack = current.tracks.empty() ? -1 : current.tracks.front().id;

                currentFile = r.file;
                applyLoadedSettings (r);

                revisionsDue = true;
                publish();

                modified = false;
                quietUntil = juce::Time::getMillisecondCounterHiRes() + quietPeriodMs;
                if (links.listener != nullptr)
                    links.listener->sessionLoaded (current);
                modified = false;

                if (auto video = current.video; video != nullptr && video->thumbnails.empty())
                    startThumbnails (video);
            }

            if (r.onDone)
                r.onDone (r.messages);
        };
    });
}

void Project::startThumbnails (std::shared_ptr<VideoAsset> video)
{
    JUCE_ASSERT_MESSAGE_THREAD

    auto flag = alive;

    runAsync ([this, video, flag] (const JobStamp&) -> JobLauncher::Completion
    {
        const auto status = TRANS ("Carico il video: miniature");
        setJobStatus (*this, status, 0.02f);

        const auto interval = juce::jmax (1.0e-3, video->thumbnailInterval);
        const auto count = juce::jmax (0, (int) std::ceil (video->duration / interval));

        auto images = video::makeThumbnails (video->file, interval, count, thumbnailHeight,
                                             [this, status] (float x) { setJobStatus (*this, status, 0.02f + 0.9f * x); },
                                             [flag] { return ! flag->load(); });

        setJobStatus (*this, {}, -1.0f);

        return [video, images = std::move (images)] (JobFate) mutable
        {
            video->thumbnails = std::move (images);
        };
    });
}

} // namespace vesk
