// Recording on a private JACK server with the dummy driver (48 kHz, 512-sample periods,
// 16 capture ports), in real time:
//   recording16Tracks: 16 armed tracks, each on its own input, for a punch of
//                      QUILLORY_BENCH_RECORD_SECONDS (600 when not set). Reports the
//                      samples lost over all tracks (must be 0), the refused writes and
//                      sub-blocks that missed the stream lock, and the writer FIFO's
//                      high-water mark in samples (the FIFO holds 262144).

#include "bench/PrivateJack.h"

#include <benchmark/benchmark.h>

using namespace vesk;

namespace
{
void recording16Tracks (benchmark::State& state)
{
    const int seconds = juce::jmax (1, juce::SystemStats::getEnvironmentVariable ("QUILLORY_BENCH_RECORD_SECONDS", "600").getIntValue());
    constexpr int tracks = 16;

    for (auto _ : state)
    {
        test::PrivateJackServer server ("quillory-bench", 48000, 512, 16, 2);
        AudioEngine engine;
        if (! bench::openOnPrivateJack (server, engine) || ! engine.ensureInputOpen() || engine.activeInputs() < tracks)
        {
            state.SkipWithError ("jackd or its device with 16 inputs did not start");
            return;
        }
        engine.setSession (std::make_shared<Session>());

        const auto folder = juce::File::createTempFile ("quillory-rec-bench");
        std::vector<AudioEngine::RecordTarget> targets;
        for (int t = 0; t < tracks; ++t)
            targets.push_back ({ t + 1, folder.getChildFile ("track" + juce::String (t + 1) + ".wav"), 10 + t });

        const auto length = (juce::int64) seconds * 48000;
        engine.recording.setPunch (0, length);
        const auto error = engine.startRecording (targets);
        if (error.isNotEmpty())
        {
            state.SkipWithError (error.toRawUTF8());
            return;
        }
               engine.transport.play();
        while (engine.transport.playPosition() < length + 4096)
            juce::Thread::sleep (50);
        engine.transport.stop();

        const int dropped = engine.recording.droppedWrites();
        const int lockedOut = engine.recording.lockedOutBlocks();
        const int highWater = engine.recording.writerHighWater();
        const auto takes = engine.stopRecording();
        engine.shutdown();

        juce::int64 lost = (juce::int64) (tracks - (int) takes.size()) * length;
        for (auto& take : takes)
            lost += std::abs (length - take.samplesWritten) + std::abs (take.firstSample);
        folder.deleteRecursively();

        state.counters["lostSamples"] = (double) lost;
        state.counters["droppedWrites"] = dropped;
        state.counters["lockedOutBlocks"] = lockedOut;
        state.counters["fifoHighWater"] = highWater;
        state.counters["seconds"] = seconds;
        if (lost != 0 || dropped != 0)
            state.SkipWithError ("samples were lost");
    }
}
} // namespace

BENCHMARK (recording16Tracks)->Iterations (1)->Unit (benchmark::kSecond);
