#include "video/FramePlayback.h"

#include "video/VideoTools.h"

#include <cmath>

namespace vesk
{

FramePlayback::FramePlayback() = default;

FramePlayback::~FramePlayback()
{
    decoder.reset();
}

//==============================================================================
juce::Point<int> FramePlayback::outputSize (int width, int height)
{
    const auto scale = juce::jmin (1.0, 1280.0 / juce::jmax (1, width));
    const auto even = [scale] (int side)
    {
        const auto scaled = juce::roundToInt (side * scale) & ~1;
        return scaled <= 2 ? 2 : scaled;
    };
    return { even (width), even (height) };
}

juce::int64 FramePlayback::frameAt (double seconds, double fps)
{
    // A time written with a few decimals (4.0400, 133.4667) may fall a hair before the
    // start of its own frame.
    const auto frame = std::floor (seconds * fps + 1.0e-6);
    return frame > 0.0 ? (juce::int64) frame : 0;
}

juce::int64 FramePlayback::frameOfTime (double seconds) const
{
    return juce::jmin (frameAt (seconds, frameRate), lastFrame);
}

double FramePlayback::now()
{
    return juce::Time::getMillisecondCounterHiRes() * 0.001;
}

//==============================================================================
void FramePlayback::loadAsync (const juce::URL& url, std::function<void (const juce::URL&, juce::Result)> callback)
{
    JUCE_ASSERT_MESSAGE_THREAD

    close();
    const auto load = ++loadCount;
    const auto file = url.getLocalFile();

    // The probe runs on a job; the completion comes only while this player lives.
    jobs.launch ([this, file, url, callback = std::move (callback), load] (const JobStamp& stamp) -> JobLauncher::Completion
    {
        auto probed = video::probe (file, [&stamp] { return ! stamp.stopAsked(); });
        if (! probed.has_value())
            return {};   // the player is going

        return [this, file, url, callback, load, info = std::move (*probed)] (JobFate)
        {
            auto* player = this;
            if (player->loadCount != load)
                return;   // closed or loaded again meanwhile

            if (! info.valid)
            {
                if (callback)
                    callback (url, juce::Result::fail (info.error));
                return;
            }

            player->filePath = file.getFullPathName();
            player->frameRate = info.fps;
            player->duration = info.duration;

            // The last frame as the stream counts them: the longer of the container's and
            // the stream's lengths can name one frame past the end.
            const auto frames = info.frameCount > 0 ? info.frameCount
                                                    : (juce::int64) std::ceil (info.duration * info.fps - 1.0e-6);
            player->lastFrame = juce::jmax ((juce::int64) 0, frames - 1);

            const auto size = outputSize (info.width, info.height);
            player->outputWidth = size.x;
            player->outputHeight = size.y;

            player->decoder = std::make_unique<Decoder> (*player, file, size.x, size.y, info.fps, player->ffmpegPath);
            player->decoder->startThread();
            player->loaded = true;
            player->playbackOpened();

            if (callback)
                callback (url, juce::Result::ok());
        };
    });
}

void FramePlayback::close()
{
    JUCE_ASSERT_MESSAGE_THREAD

    decoder.reset();
    dropQueued();
    forgetPicture();
    loaded = false;
    lastStillFrame = -1;
    playRequestStart = -1.0;
    playing = false;
    basePosition = 0.0;
    ++loadCount;
    playbackClosed();
}

void FramePlayback::forgetPicture()
{
    currentFrame = {};
    shownPts = 0.0;
    shownDecodeTime = 0.0;
}

int FramePlayback::dropQueued()
{
    const juce::ScopedLock sl (queueLock);
    queue.clear();
    return ++generation;
}

void FramePlayback::requestDecode (bool continuous, double startTime)
{
    if (decoder == nullptr)
        return;

    const auto start = (double) frameOfTime (startTime) / frameRate;
    const auto g = dropQueued();
    playRequestStart = continuous ? start : -1.0;
    decoder->request (continuous, start, g);
}

//==============================================================================
double FramePlayback::getPosition() const
{
    if (playing)
        return juce::jmin (duration, now() - anchorTime + basePosition);
    return basePosition;
}

void FramePlayback::play()
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (! loaded || playing)
        return;

    playing = true;
    awaitingFirstFrame = true;
    anchorTime = requestTime = now();
    lastStillFrame = -1;   // the picture moves on: the next still is always decoded
    requestDecode (true, basePosition + decodeLatency);
}

void FramePlayback::pause()
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (! playing)
        return;

    const auto position = getPosition();
    playing = false;
    playRequestStart = -1.0;
    basePosition = juce::jmin (position, duration);

    if (decoder != nullptr)
    {
        dropQueued();
        decoder->request (false, -1.0, 0);
    }
}

void FramePlayback::seek (double seconds)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (! loaded || ! std::isfinite (seconds))
        return;

    const auto target = seconds < 0.0 ? 0.0 : juce::jmin (seconds, duration);

    if (playing)
    {
        const auto position = getPosition();
        if (target < position - 0.3 || target > position + 1.0)
        {
            basePosition = target;
            awaitingFirstFrame = true;
            anchorTime = requestTime = now();
            ++repositions;
            requestDecode (true, target + decodeLatency);
        }
        else
        {
            basePosition = target;
            anchorTime = now();
        }
        return;
    }

    basePosition = target;

    // Frame numbers, not times, decide: 3.999 s and 4.001 s are two frames at 25 fps.
    const auto frame = frameOfTime (target);
    if (frame != lastStillFrame)
    {
        lastStillFrame = frame;
        requestDecode (false, target);
    }
}

//==============================================================================
bool FramePlayback::advance()
{
    const auto clock = getPosition();
    bool took = false;

    {
        const juce::ScopedLock sl (queueLock);

        if (playing)
        {
            while (queue.size() >= 2 && queue[1].pts <= clock + 0.001)
                queue.pop_front();

            if (! queue.empty() && queue.front().pts <= clock + 0.02)
            {
                const auto& frame = queue.front();
                currentFrame = frame.image;
                shownPts = frame.pts;
                shownDecodeTime = frame.decodeTime;
                queue.pop_front();
                ++framesShown;
                took = true;

                if (awaitingFirstFrame)
                {
                    awaitingFirstFrame = false;
                    decodeLatency = juce::jlimit (0.05, 2.0,
                                                  0.5 * (shownDecodeTime - requestTime + 0.03) + 0.5 * decodeLatency);
                }
            }
        }
        else if (! queue.empty())
        {
            const auto& frame = queue.back();
            currentFrame = frame.image;
            shownPts = frame.pts;
            shownDecodeTime = frame.decodeTime;
            queue.clear();
            took = true;
        }
    }

    // A picture held on the film's last frame does not lag: there is nothing to catch up.
    // Nor does a decode still starting (its first frame not come, for up to 3 s): a
    // restart would only start it over.
    const bool starting = awaitingFirstFrame && now() - requestTime < 3.0;
    const bool lagging = playing && ! starting && currentFrame.isValid() && clock - shownPts > 0.4
                         && frameAt (shownPts, frameRate) < lastFrame;
    if (lagging)
    {
        const auto t = now();
        if (lagStart == 0.0)
        {
            lagStart = t;
        }
        else if (t - lagStart > 1.0 && t - lastResync > 3.0)
        {
            lastResync = t;
            lagStart = 0.0;
            decodeLatency = juce::jmin (2.0, decodeLatency + 0.2);
            requestTime = t;
            awaitingFirstFrame = true;
            ++repositions;
            requestDecode (true, clock + decodeLatency);
        }
    }
    else
    {
        lagStart = 0.0;
    }

    return took;
}

} // namespace vesk
