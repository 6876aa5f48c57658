// The frame player on a 1920 x 1080 H.264 film at 25 fps (GOP 25, made by ffmpeg here):
// - decodeWholeFilm: the player's decode path (its ffmpeg started ahead and told where to
//   go, the pipe, the images) without a break, in frames per second, and against
//   `ffmpeg -f null` on the same film in the same run: from the request (ratioToFfmpegNull)
//   and with the ffmpeg's start counted as well (ratioWithItsStart);
// - stillToScreen: from a still request on a paused player to its frame on screen, in
//   milliseconds (mean, median, longest); with the argument 2000, each locate comes after
//   the picture has rested 2 s, with 0 right after the last still;
// - locateInTakes: the locates of a dubbing pass: to each of 5 cue starts across the film,
//   then 3 takes of it, each at least 1 s of playing (until the picture has moved on) and
//   a locate back to the cue's start; the median from the locate to its frame on screen
//   for the first locates (freshMedianMs), the returns (returnMedianMs) and all 20
//   (medianMs);
// - playInStep: 8 s of playing while the clock is moved 30 times a second as the viewer
//   does: the mean delay of the picture behind the clock after the first 2 s, the oldest
//   frame shown in frame periods and the share of the frames shown;
// - pictureWhileRecording: the main window records a cue (private JACK server, dummy
//   driver) with the film as the session's video; 20 times during the take the picture on
//   screen is compared with the play position, in frames (worstFrames, samplesWithin2),
//   and afterwards each sampled picture with ffmpeg's own frame of its time stamp
//   (picturesNotTheirFrame: must be 0). Needs a display.
// Run them with a busy loop on every core for the figures under load.

#include "bench/PrivateJack.h"
#include "model/Project.h"
#include "ui/main/MainComponent.h"
#include "ui/main/TransportController.h"
#include "ui/video/FfmpegFramePlayer.h"
#include "video/ToolProcess.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <set>
#include <vector>

namespace
{
constexpr double filmSeconds = 10.0;
constexpr double fps = 25.0;

struct Film
{
    Film()
    {
        file = juce::File::getSpecialLocation (juce::File::tempDirectory)
                   .getNonexistentChildFile ("quillory-bench-film", ".mp4", false);
        juce::ChildProcess ffmpeg;
        made = ffmpeg.start (juce::StringArray { "ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
                                                 "testsrc2=size=1920x1080:rate=25:duration=" + juce::String (filmSeconds),
                                                 "-c:v", "libx264", "-preset", "veryfast", "-g", "25",
                                                 "-pix_fmt", "yuv420p", file.getFullPathName() },
                             0)
               && ffmpeg.waitForProcessToFinish (300000) && ffmpeg.getExitCode() == 0;
    }

    ~Film() { file.deleteFile(); }

    juce::File file;
    bool made = false;
};

const Film& film()
{
    static Film f;
    return f;
}

double now()
{
    return juce::Time::getMillisecondCounterHiRes() * 0.001;
}

/** Loads the bench's film into player, running the message loop meanwhile (at most 60 s). */
bool loadFilm (vesk::FfmpegFramePlayer& player)
{
    bool loaded = false;
    player.loadAsync (juce::URL (film().file), [&] (const juce::URL&, juce::Result r) { loaded = r.wasOk(); });
    const auto deadline = now() + 60.0;
    while (! loaded && now() < deadline)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    return loaded;
}

/** A 1280 x 720 player with the bench's film loaded; false (the benchmark skipped with the
    reason) when the film could not be made or loaded. */
bool playerReady (benchmark::State& state, vesk::FfmpegFramePlayer& player)
{
    if (! film().made)
    {
        state.SkipWithError ("ffmpeg could not make the film");
        return false;
    }
    player.setSize (1280, 720);
    if (! loadFilm (player))
    {
        state.SkipWithError ("the film did not load");
        return false;
    }
    return true;
}

/** Runs the message loop for that long. */
void runLoopFor (double seconds)
{
    const auto until = now() + seconds;
    while (now() < until)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
}

/** Locates a paused player to a frame's time; seconds until that frame is on screen. */
double locateTo (vesk::FfmpegFramePlayer& player, double pts)
{
    const auto start = now();
    player.seek (pts);
    while (player.shownPts != pts && now() - start < 30.0)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
    return now() - start;
}

double medianMs (std::vector<double> seconds)
{
    std::sort (seconds.begin(), seconds.end());
    return seconds.empty() ? 0.0 : 1000.0 * seconds[seconds.size() / 2];
}

void decodeWholeFilm (benchmark::State& state)
{
    if (! film().made)
    {
        state.SkipWithError ("ffmpeg could not make the film");
        return;
    }

    const auto size = vesk::FfmpegFramePlayer::outputSize (1920, 1080);
    const auto frameBytes = (size_t) size.x * (size_t) size.y * 4;
    juce::int64 frames = 0;
    double seconds = 0.0, coldSeconds = 0.0, nullSeconds = 0.0;

    for (auto _ : state)
    {
        // ffmpeg alone, decoding the whole film and throwing the frames away.
        const auto nullStart = now();
        juce::ChildProcess alone;
        if (! alone.start (juce::StringArray { vesk::FfmpegFramePlayer::locateFfmpeg(), "-nostdin", "-v", "error", "-i",
                                               film().file.getFullPathName(), "-f", "null", "-" }, 0)
            || ! alone.waitForProcessToFinish (600000))
        {
            state.SkipWithError ("ffmpeg -f null did not run");
            break;
        }
        nullSeconds += now() - nullStart;

        // As the player does: an ffmpeg started ahead of need, told to decode from frame 0
        // once it waits; timed from then (ready) and from its start (cold).
        const auto coldStart = now();
        vesk::FfmpegFramePlayer::PipeProcess process;
        const auto command = vesk::FfmpegFramePlayer::waitingCommand (vesk::FfmpegFramePlayer::locateFfmpeg(), size.x,
                                                                      size.y, true, true);
        if (! process.startWaiting (command.first, command.second)
            || process.tell (vesk::FfmpegFramePlayer::inputList (film().file, 0.0, fps, 0), [] { return true; })
                   != vesk::FfmpegFramePlayer::PipeProcess::Told::told)
        {
            state.SkipWithError ("ffmpeg did not start");
            break;
        }
        const auto start = now();
        // As the decoder does: each frame read straight into an image that is used again.
        juce::Image image (juce::Image::ARGB, size.x, size.y, false, juce::SoftwareImageType());
        for (;;)
        {
            const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);
            if (process.readFully (pixels.data, frameBytes) != frameBytes)
                break;
            benchmark::DoNotOptimize (pixels.data);
            ++frames;
        }
        process.close();
        seconds += now() - start;
        coldSeconds += now() - coldStart;
    }

    state.counters["framesPerSecond"] = seconds > 0.0 ? (double) frames / seconds : 0.0;
    state.counters["xRealTime"] = seconds > 0.0 ? (double) frames / seconds / fps : 0.0;
    state.counters["ratioToFfmpegNull"] = seconds > 0.0 ? nullSeconds / seconds : 0.0;
    state.counters["ratioWithItsStart"] = coldSeconds > 0.0 ? nullSeconds / coldSeconds : 0.0;
}

// Stills all over the film: at key frames and up to 49 frames after one.
void stillToScreen (benchmark::State& state)
{
    vesk::FfmpegFramePlayer player;
    if (! playerReady (state, player))
        return;

    const auto frames = (juce::int64) (filmSeconds * fps);
    juce::int64 n = 0, stills = 0;
    double total = 0.0, longest = 0.0;
    std::vector<double> times;

    for (auto _ : state)
    {
        // A locate after the picture has rested for a while (as a user locates), or right
        // after the last still (stills in a row, as when scrubbing).
        if (state.range (0) > 0)
        {
            state.PauseTiming();
            runLoopFor (state.range (0) * 0.001);
            state.ResumeTiming();
        }

        n = (n + 37) % frames;
        const auto took = locateTo (player, (double) n / fps);
        times.push_back (took);
        total += took;
        longest = juce::jmax (longest, took);
        ++stills;
    }

    state.counters["meanMs"] = stills > 0 ? 1000.0 * total / (double) stills : 0.0;
    state.counters["longestMs"] = 1000.0 * longest;
    state.counters["medianMs"] = medianMs (times);
}

void locateInTakes (benchmark::State& state)
{
    vesk::FfmpegFramePlayer player;
    if (! playerReady (state, player))
        return;

    std::vector<double> fresh, returns;
    for (auto _ : state)
    {
        for (int cue = 0; cue < 5; ++cue)
        {
            const auto start = (double) (13 + cue * 47) / fps;   // frames inside their GOPs
            runLoopFor (1.0);
            fresh.push_back (locateTo (player, start));
            for (int take = 0; take < 3; ++take)
            {
                runLoopFor (0.5);
                player.play();
                const auto played = now();
                while ((player.shownPts < start + 0.5 || now() - played < 1.0) && now() - played < 30.0)
                    juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
                player.pause();
                runLoopFor (0.3);
                returns.push_back (locateTo (player, start));
            }
        }
    }

    auto all = fresh;
    all.insert (all.end(), returns.begin(), returns.end());
    state.counters["freshMedianMs"] = medianMs (fresh);
    state.counters["returnMedianMs"] = medianMs (returns);
    state.counters["medianMs"] = medianMs (all);
    state.counters["longestMs"] = all.empty() ? 0.0 : 1000.0 * *std::max_element (all.begin(), all.end());
}

// The viewer's way of playing: the clock moved to the wall clock 30 times a second, the
// player's timer at 60 Hz.
void playInStep (benchmark::State& state)
{
    constexpr double playSeconds = 8.0;
    double lagSum = 0.0;
    juce::int64 lagTicks = 0;
    int shown = 0, runs = 0;
    double oldest = 0.0;

    for (auto _ : state)
    {
        vesk::FfmpegFramePlayer player;
        if (! playerReady (state, player))
            return;

        const auto start = now();
        auto nextSeek = start;
        for (auto elapsed = 0.0; elapsed < playSeconds; elapsed = now() - start)
        {
            if (now() >= nextSeek)
            {
                player.seek (elapsed);
                if (elapsed == 0.0)
                    player.play();
                if (elapsed > 2.0)
                {
                    lagSum += elapsed - player.shownPts;
                    ++lagTicks;
                }
                nextSeek += 1.0 / 30.0;
            }
            juce::MessageManager::getInstance()->runDispatchLoopUntil (2);
        }
        shown += player.framesShown;
        oldest = juce::jmax (oldest, player.oldestShown);
        ++runs;
        player.close();
    }

    state.counters["meanDelayMs"] = lagTicks > 0 ? 1000.0 * lagSum / (double) lagTicks : -1.0;
    state.counters["oldestShownPeriods"] = oldest * fps;
    state.counters["shownRatio"] = runs > 0 ? (double) shown / (runs * playSeconds * fps) : 0.0;
}

bool runUntil (const std::function<bool()>& condition, int timeoutMs)
{
    const auto end = now() + timeoutMs * 0.001;
    while (! condition())
    {
        if (now() > end)
            return false;
        juce::MessageManager::getInstance()->runDispatchLoopUntil (2);
    }
    return true;
}

// ffmpeg's frames of the film, by frame number, scaled as the player scales them.
std::map<juce::int64, juce::Image> ffmpegFrames (const std::set<juce::int64>& frames, int width, int height)
{
    std::map<juce::int64, juce::Image> result;
    juce::StringArray picks;
    for (auto n : frames)
        picks.add ("eq(n\\," + juce::String (n) + ")");

    vesk::video::ToolProcess ffmpeg;
    if (frames.empty()
        || ! ffmpeg.start ({ vesk::FfmpegFramePlayer::locateFfmpeg(), "-nostdin", "-v", "error", "-i",
                             film().file.getFullPathName(), "-vf",
                             "select=" + picks.joinIntoString ("+") + ",scale=" + juce::String (width) + ":"
                                 + juce::String (height) + ":flags=fast_bilinear",
                             "-vsync", "0", "-pix_fmt", "bgra", "-f", "rawvideo", "pipe:1" },
                           true, false, 16 * 1024 * 1024))
        return result;

    const auto frameBytes = (size_t) width * (size_t) height * 4;
    for (auto n : frames)
    {
        juce::Image image (juce::Image::ARGB, width, height, false, juce::SoftwareImageType());
        const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);
        if (ffmpeg.readFully (pixels.data, frameBytes) != frameBytes)
            break;
        result[n] = image;
    }
    ffmpeg.waitForExit (60000);
    return result;
}

void pictureWhileRecording (benchmark::State& state)
{
    if (! film().made || std::getenv ("DISPLAY") == nullptr)
    {
        state.SkipWithError ("needs the film and a display");
        return;
    }

    struct Sample
    {
        double position, pts;
        juce::Image picture;
    };
    std::vector<Sample> samples;

    for (auto _ : state)
    {
        vesk::test::PrivateJackServer server ("quillory-bench-picture", 48000, 512, 2, 2);
        if (! server.running)
        {
            state.SkipWithError ("jackd did not start");
            return;
        }
        setenv ("JACK_DEFAULT_SERVER", server.name.toRawUTF8(), 1);
        vesk::MainComponent main;
        main.setSize (1400, 900);
        main.addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        main.setVisible (true);
        auto& p = main.getProject();
        auto& engine = main.getEngine();
        auto& devices = engine.deviceManager;
        if (devices.getCurrentAudioDeviceType() != "JACK")
            devices.setCurrentAudioDeviceType ("JACK", true);
        auto setup = devices.getAudioDeviceSetup();
        setup.outputDeviceName = "system";
        devices.setAudioDeviceSetup (setup, true);
        if (devices.getCurrentAudioDevice() == nullptr)
        {
            state.SkipWithError ("the JACK device did not open");
            return;
        }

        bool attached = false;
        p.files().setVideo (film().file, [&] (juce::String) { attached = true; });
        auto& viewer = main.getVideoPane().viewer;
        if (! runUntil ([&] { return attached && viewer.isVideoReady(); }, 120000))
        {
            state.SkipWithError ("the video did not load");
            return;
        }

        p.tracks().createTrack();
        vesk::AdrCue cue;
        cue.number = 1;
        cue.character = "Sam";
        cue.in = 4 * 48000;
        cue.out = 9 * 48000;
        const int cueId = p.cues().addCue (cue);
        runUntil ([] { return false; }, 500);

        main.getRecording().recordCue (cueId);
        if (! engine.recording.isRecording())
        {
            state.SkipWithError ("the recording did not start");
            return;
        }

        // 20 samples, every 0.25 s from the cue's start.
        const auto& player = viewer.framePlayer();
        const auto videoTime = [&] { return (double) (vesk::currentPosition (engine) - engine.outputLatency()) / 48000.0; };
        runUntil ([&] { return videoTime() >= 4.0; }, 60000);
        for (int i = 0; i < 20; ++i)
        {
            const auto due = now() + 0.25;
            runUntil ([&] { return now() >= due; }, 1000);
            samples.push_back ({ videoTime(), player.shownPts, player.picture() });
        }
        main.getRecording().finishRecording();
        runUntil ([&] { return ! main.getRecording().handingOver(); }, 20000);
        main.removeFromDesktop();
    }

    int within = 0, wrongPictures = 0;
    double worst = 0.0;
    std::set<juce::int64> frames;
    for (auto& sample : samples)
    {
        const auto apart = std::abs ((double) (vesk::FfmpegFramePlayer::frameAt (sample.position, fps)
                                               - vesk::FfmpegFramePlayer::frameAt (sample.pts, fps)));
        worst = juce::jmax (worst, apart);
        within += apart <= 2.0 ? 1 : 0;
        frames.insert (vesk::FfmpegFramePlayer::frameAt (sample.pts, fps));
    }
    if (! samples.empty() && samples.front().picture.isValid())
    {
        const auto references = ffmpegFrames (frames, samples.front().picture.getWidth(), samples.front().picture.getHeight());
        for (auto& sample : samples)
        {
            const auto it = references.find (vesk::FfmpegFramePlayer::frameAt (sample.pts, fps));
            bool same = it != references.end() && sample.picture.isValid()
                        && it->second.getWidth() == sample.picture.getWidth() && it->second.getHeight() == sample.picture.getHeight();
            if (same)
            {
                const juce::Image::BitmapData a (sample.picture, juce::Image::BitmapData::readOnly);
                const juce::Image::BitmapData b (it->second, juce::Image::BitmapData::readOnly);
                for (int y = 0; same && y < a.height; ++y)
                    same = std::memcmp (a.getLinePointer (y), b.getLinePointer (y), (size_t) a.width * 4) == 0;
            }
            wrongPictures += same ? 0 : 1;
        }
    }
    state.counters["worstFrames"] = worst;
    state.counters["samplesWithin2"] = within;
    state.counters["samples"] = (double) samples.size();
    state.counters["picturesNotTheirFrame"] = wrongPictures;
}
} // namespace

BENCHMARK (decodeWholeFilm)->Unit (benchmark::kSecond)->Iterations (3)->UseRealTime();
BENCHMARK (stillToScreen)->Unit (benchmark::kMillisecond)->Iterations (20)->UseRealTime()->Arg (2000)->Arg (0);
BENCHMARK (locateInTakes)->Unit (benchmark::kSecond)->Iterations (1)->UseRealTime();
BENCHMARK (pictureWhileRecording)->Unit (benchmark::kSecond)->Iterations (1)->UseRealTime();
BENCHMARK (playInStep)->Unit (benchmark::kSecond)->Iterations (1)->Repetitions (5)->UseRealTime();
