// The frame player's decoding: a 1920 x 1080 H.264 film at 25 fps (GOP 50, made by ffmpeg
// here) decoded without a break into 1280 x 720 images through the pipe, in frames per
// second (three times real time is 75); and the time from a still request on a paused
// player to its frame on screen, in milliseconds.

#include "ui/video/FfmpegFramePlayer.h"

#include <benchmark/benchmark.h>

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
                                                 "-c:v", "libx264", "-preset", "veryfast", "-g", "50",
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

void decodeWholeFilm (benchmark::State& state)
{
    if (! film().made)
    {
        state.SkipWithError ("ffmpeg could not make the film");
        return;
    }

    const auto size = vesk::FfmpegFramePlayer::outputSize (1920, 1080);
    const auto frameBytes = (size_t) size.x * (size_t) size.y * 4;
    juce::HeapBlock<juce::uint8> buffer (frameBytes);
    juce::int64 frames = 0;
    double seconds = 0.0;

    for (auto _ : state)
    {
        const auto start = now();
        vesk::FfmpegFramePlayer::PipeProcess process;
        if (! process.start (vesk::FfmpegFramePlayer::decodeCommand (vesk::FfmpegFramePlayer::locateFfmpeg(), film().file,
                                                                     size.x, size.y, fps, 0, true)))
        {
            state.SkipWithError ("ffmpeg did not start");
            break;
        }
        while (process.readFully (buffer.get(), frameBytes) == frameBytes)
        {
            auto image = vesk::FfmpegFramePlayer::imageFromBgra (buffer.get(), size.x, size.y);
            benchmark::DoNotOptimize (image);
            ++frames;
        }
        process.close();
        seconds += now() - start;
    }

    state.counters["framesPerSecond"] = seconds > 0.0 ? (double) frames / seconds : 0.0;
    state.counters["xRealTime"] = seconds > 0.0 ? (double) frames / seconds / fps : 0.0;
}

// Stills all over the film: at key frames and up to 49 frames after one.
void stillToScreen (benchmark::State& state)
{
    if (! film().made)
    {
        state.SkipWithError ("ffmpeg could not make the film");
        return;
    }

    vesk::FfmpegFramePlayer player;
    player.setSize (1280, 720);

    bool loaded = false;
    player.loadAsync (juce::URL (film().file), [&] (const juce::URL&, juce::Result r) { loaded = r.wasOk(); });
    const auto deadline = now() + 60.0;
    while (! loaded && now() < deadline)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    if (! loaded)
    {
        state.SkipWithError ("the film did not load");
        return;
    }

    const auto frames = (juce::int64) (filmSeconds * fps);
    juce::int64 n = 0, stills = 0;
    double total = 0.0, longest = 0.0;

    for (auto _ : state)
    {
        n = (n + 37) % frames;
        const auto pts = (double) n / fps;
        const auto start = now();
        player.seek (pts);
        while (player.shownPts != pts && now() - start < 30.0)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (1);

        const auto took = now() - start;
        total += took;
        longest = juce::jmax (longest, took);
        ++stills;
    }

    state.counters["meanMs"] = stills > 0 ? 1000.0 * total / (double) stills : 0.0;
    state.counters["longestMs"] = 1000.0 * longest;
}
} // namespace

BENCHMARK (decodeWholeFilm)->Unit (benchmark::kSecond)->Iterations (3)->UseRealTime();
BENCHMARK (stillToScreen)->Unit (benchmark::kMillisecond)->Iterations (40)->UseRealTime();
