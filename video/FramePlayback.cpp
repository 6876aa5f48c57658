#include "video/FramePlayback.h"

#include "video/VideoTools.h"

#include <algorithm>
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

juce::Point<int> FramePlayback::outputSize (int width, int height, int shownWidth, int shownHeight)
{
    const auto full = outputSize (width, height);
    if (shownWidth <= 0 || shownHeight <= 0 || width <= 0 || height <= 0)
        return full;

    const auto scale = juce::jmin ((double) shownWidth / width, (double) shownHeight / height);
    const auto even = [] (double side)
    {
        const auto sized = (int) std::floor (side + 1.0e-6) & ~1;
        return sized <= 2 ? 2 : sized;
    };
    const juce::Point<int> fitted { even (width * scale), even (height * scale) };
    return fitted.x < full.x ? fitted : full;
}

void FramePlayback::setShownSize (int width, int height)
{
    JUCE_ASSERT_MESSAGE_THREAD

    const juce::Point<int> size { juce::jmax (0, width), juce::jmax (0, height) };
    if (size == wantedShownSize)
        return;
    wantedShownSize = size;
    shownSizeSince = now();
    if (! loaded)
        shownSize = size;   // taken at the next load
}

void FramePlayback::applyShownSize()
{
    if (wantedShownSize == shownSize || now() - shownSizeSince < 0.25)
        return;
    shownSize = wantedShownSize;
    if (! loaded)
        return;

    const auto size = outputSize (filmWidth, filmHeight, shownSize.x, shownSize.y);
    if (size == juce::Point<int> (outputWidth, outputHeight))
        return;

    // The picture on screen stays, drawn scaled, until the first frame of the new size.
    keptStills.clear();
    const auto hardware = decoder == nullptr || decoder->hardwareAllowed();
    decoder.reset();
    dropQueued();
    outputWidth = size.x;
    outputHeight = size.y;
    decoder = std::make_unique<Decoder> (*this, juce::File (filePath), size.x, size.y, frameRate, ffmpegPath, filmStart,
                                         pictureStart);
    if (! hardware)
        decoder->disableHardware();
    decoder->startThread();

    if (playing)
    {
        awaitingFirstFrame = true;
        requestTime = now();
        requestDecode (true, countedClock() + decodeLatency);
    }
    else if (lastStillFrame >= 0)
    {
        requestDecode (false, basePosition);
    }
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
    return juce::jmin (frameAt (seconds - pictureStart, frameRate), lastFrame);
}

double FramePlayback::timeOfFrame (juce::int64 frame) const
{
    return pictureStart + (double) frame / frameRate;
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
            player->filmStart = info.startTime;
            player->pictureStart = info.pictureStart;

            // The last frame as the stream counts them, else as the picture's length gives it.
            const auto frames = info.frameCount > 0
                                    ? info.frameCount
                                    : (juce::int64) std::ceil ((info.duration - info.pictureStart) * info.fps - 1.0e-6);
            player->lastFrame = juce::jmax ((juce::int64) 0, frames - 1);

            player->filmWidth = info.width;
            player->filmHeight = info.height;
            player->shownSize = player->wantedShownSize;
            const auto size = outputSize (info.width, info.height, player->shownSize.x, player->shownSize.y);
            player->outputWidth = size.x;
            player->outputHeight = size.y;

            player->decoder = std::make_unique<Decoder> (*player, file, size.x, size.y, info.fps, player->ffmpegPath,
                                                         info.startTime, info.pictureStart);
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
    keptStills.clear();
    loaded = false;
    lastStillFrame = -1;
    playRequestStart = -1.0;
    playing = false;
    clockLoops = false;
    basePosition = 0.0;
    publishClock();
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
    newestDecoded = -1.0;
    newestDecodedPts = -1.0;
    firstDecodedAt = 0.0;
    return ++generation;
}

void FramePlayback::publishClock()
{
    const juce::ScopedLock sl (queueLock);
    clockRunning = playing;
    clockCounts = clockLoops;
    clockBase = basePosition;
    clockAnchor = anchorTime;
}

FramePlayback::Use FramePlayback::useOfFrame (double pts, double due, int frameGeneration, bool continuous, bool read)
{
    const juce::ScopedLock sl (queueLock);
    if (frameGeneration != generation)
        return Use::stop;

    if (read)
    {
        newestDecoded = due;
        newestDecodedPts = pts;
        if (firstDecodedAt == 0.0)
            firstDecodedAt = now();
    }

    // A frame the clock has already passed is never shown: it is not even copied.
    if (continuous && clockRunning)
    {
        const auto counted = now() - clockAnchor + clockBase;
        const auto clock = clockCounts ? counted : juce::jmin (duration, counted);
        if (due < clock - staleFrames / frameRate)
        {
            if (read)
                ++framesDropped;
            return Use::skip;
        }
    }
    return Use::show;
}

void FramePlayback::requestDecode (bool continuous, double startTime)
{
    if (decoder == nullptr)
        return;

    const auto loop = continuous ? loopPassAt (startTime) : LoopPass {};
    const auto start = timeOfFrame (frameOfTime (continuous ? videoTime (startTime) : startTime));
    const auto g = dropQueued();
    playRequestStart = continuous ? start : -1.0;
    decoder->request (continuous, start, g, loop);
}

//==============================================================================
double FramePlayback::getPosition() const
{
    if (playing)
        return juce::jmin (duration, videoTime (countedClock()));
    return basePosition;
}

double FramePlayback::countedClock() const
{
    const auto counted = now() - anchorTime + basePosition;
    return clockLoops ? counted : juce::jmin (duration, counted);
}

double FramePlayback::videoTime (double counted) const
{
    if (! clockLoops || counted < loopOut)
        return counted;
    return loopIn + std::fmod (counted - loopOut, loopOut - loopIn);
}

FramePlayback::LoopPass FramePlayback::loopPassAt (double counted) const
{
    if (! clockLoops)
        return {};
    const auto pass = counted < loopOut ? 0 : 1 + (int) std::floor ((counted - loopOut) / (loopOut - loopIn));
    return { loopIn, loopOut, pass };
}

void FramePlayback::anchorClock (double videoSeconds)
{
    basePosition = videoSeconds;
    anchorTime = now();
    clockLoops = loopOut > loopIn && videoSeconds < loopOut;
}

void FramePlayback::setLoop (double start, double end)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (! std::isfinite (start) || ! std::isfinite (end) || ! (end - start >= minLoopSeconds))
        start = end = 0.0;
    if (start == loopIn && end == loopOut)
        return;

    const auto position = getPosition();   // under the loop it had
    loopIn = start;
    loopOut = end;
    if (! playing)
        return;

    // Under the new loop the counted time means another picture: the clock goes on from
    // the picture's time, and a decode from there follows the new loop.
    anchorClock (position);
    requestTime = anchorTime;
    awaitingFirstFrame = true;
    publishClock();
    requestDecode (true, position + decodeLatency);
}

void FramePlayback::play()
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (! loaded || playing)
        return;

    playing = true;
    awaitingFirstFrame = true;
    anchorClock (basePosition);
    requestTime = anchorTime;
    lastStillFrame = -1;   // the picture moves on: the next still is always decoded
    publishClock();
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
    publishClock();
    if (currentFrame.isValid())
        keepStill (frameOfTime (shownPts), currentFrame);

    if (decoder != nullptr)
    {
        dropQueued();
        decoder->request (false, -1.0, 0, {});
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
        // The move from the clock, across the loop's jump the short way round when that
        // lands on the time: the transport has just jumped back, or is about to.
        const auto counted = countedClock();
        auto move = target - juce::jmin (duration, videoTime (counted));
        if (clockLoops)
            for (const auto round : { move + (loopOut - loopIn), move - (loopOut - loopIn) })
                if (std::abs (round) < std::abs (move) && std::abs (videoTime (counted + round) - target) < 1.0e-6)
                    move = round;

        if (move < -0.3 || move > 1.0)
        {
            anchorClock (target);
            requestTime = anchorTime;
            awaitingFirstFrame = true;
            ++repositions;
            publishClock();
            requestDecode (true, target + decodeLatency);
        }
        else
        {
            basePosition = counted + move;
            anchorTime = now();
            publishClock();
        }
        return;
    }

    basePosition = target;
    publishClock();

    // Frame numbers, not times, decide: 3.999 s and 4.001 s are two frames at 25 fps.
    const auto frame = frameOfTime (target);
    if (frame != lastStillFrame)
    {
        lastStillFrame = frame;
        if (! showKeptStill (frame))
            requestDecode (false, target);
    }
}

void FramePlayback::keepStill (juce::int64 frame, const juce::Image& image)
{
    if (image.getWidth() != outputWidth || image.getHeight() != outputHeight)
        return;   // drawn scaled until a frame of the new size comes: not kept

    const auto kept = std::find_if (keptStills.begin(), keptStills.end(),
                                    [frame] (const KeptStill& still) { return still.frame == frame; });
    if (kept != keptStills.end())
    {
        const auto same = kept->image == image;
        auto keeping = std::move (*kept);
        keptStills.erase (kept);
        if (same)
        {
            keptStills.push_back (std::move (keeping));   // shown from here: the newest again
            return;
        }
    }
    if (keptStills.size() >= maxKeptStills)
        keptStills.erase (keptStills.begin());

    // A copy: the decoder writes its own images again once nothing else holds them.
    keptStills.push_back ({ frame, image.createCopy() });
}

bool FramePlayback::showKeptStill (juce::int64 frame)
{
    const auto kept = std::find_if (keptStills.begin(), keptStills.end(),
                                    [frame] (const KeptStill& still) { return still.frame == frame; });
    if (kept == keptStills.end() || decoder == nullptr)
        return false;

    const auto image = kept->image;
    dropQueued();
    decoder->request (false, -1.0, 0, {});   // only ends a still in flight
    const juce::ScopedLock sl (queueLock);
    const auto pts = timeOfFrame (frame);
    queue.push_back (Frame { image, pts, now(), pts });
    return true;
}

//==============================================================================
namespace
{
constexpr double maxDecodeLatency = 10.0;
}

bool FramePlayback::catchesUp (double lag, double rate) const
{
    // rate: seconds of film decoded per second of clock; above 1 the lag shrinks by rate - 1.
    return rate > 1.0 && lag / (rate - 1.0) < decodeLatency;
}

bool FramePlayback::advance()
{
    applyShownSize();

    // While playing, the queue's frames are due at counted times.
    const auto clock = playing ? countedClock() : getPosition();
    const auto t = now();
    bool took = false, still = false;
    double newest = -1.0, newestPts = -1.0, firstDecoded = 0.0;

    {
        const juce::ScopedLock sl (queueLock);

        if (playing)
        {
            // Too old to be shown, or overtaken by a frame that is due as well.
            const auto oldest = clock - staleFrames / frameRate;
            while (! queue.empty() && (queue.front().due < oldest || (queue.size() >= 2 && queue[1].due <= clock + 0.001)))
            {
                queue.pop_front();
                ++framesDropped;
            }

            if (! queue.empty() && queue.front().due <= clock + 0.02)
            {
                const auto& frame = queue.front();
                currentFrame = frame.image;
                shownPts = frame.pts;
                shownDecodeTime = frame.decodeTime;
                oldestShown = juce::jmax (oldestShown, clock - frame.due);
                queue.pop_front();
                ++framesShown;
                took = true;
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
            still = true;
        }

        newest = newestDecoded;
        newestPts = newestDecodedPts;
        firstDecoded = firstDecodedAt;
    }

    if (still)
        keepStill (frameOfTime (shownPts), currentFrame);

    // The time from a request to its first frame out of ffmpeg, shown or come too late,
    // is how far ahead of the clock the next request starts. A busy machine can take many
    // seconds to start ffmpeg: a request less far ahead would only bring frames too old to
    // show, and its restart the same again.
    if (playing && awaitingFirstFrame && firstDecoded > 0.0)
    {
        awaitingFirstFrame = false;
        // Later than foreseen: the next request starts that far ahead at once, since each
        // request that falls short costs a whole start of ffmpeg again.
        const auto measured = firstDecoded - requestTime + 0.03;
        decodeLatency = juce::jlimit (0.05, maxDecodeLatency,
                                      measured > decodeLatency ? measured + 0.1 : 0.5 * measured + 0.5 * decodeLatency);
    }

    // The decode lags when the newest frame it gave is well behind the clock: it is started
    // again ahead of the clock, since going on would show nothing or old pictures. Not while
    // a decode is still starting (no frame yet, however long that takes on a busy machine):
    // a restart would only start it over; nor once the film's last frame has come; nor while
    // it gains on the clock fast enough to catch up sooner than a restart would bring its
    // first frame.
    const bool lagging = playing && newest >= 0.0 && clock - newest > juce::jmax (0.3, 6.0 / frameRate)
                         && frameOfTime (newestPts) < lastFrame;
    if (lagging)
    {
        if (lagStart == 0.0)
        {
            lagStart = t;
            lagStartNewest = newest;
        }
        else if (t - lagStart > 0.3 && t - lastResync > 1.5 && ! catchesUp (clock - newest, (newest - lagStartNewest) / (t - lagStart)))
        {
            lastResync = t;
            lagStart = 0.0;
            decodeLatency = juce::jmin (maxDecodeLatency, decodeLatency + 0.2);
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
