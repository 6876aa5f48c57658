// Recording on a private JACK server with the dummy driver (48 kHz, 512-sample periods,
// 16 capture ports), in real time:
//   recording16Tracks: 16 armed tracks, each on its own input, for a punch of
//                      QUILLORY_BENCH_RECORD_SECONDS (600 when not set). Reports the
//                      samples lost over all tracks (must be 0), the refused writes and
//                      sub-blocks that missed the stream lock, and the writer FIFO's
//                      high-water mark in samples (the FIFO holds 262144).

#include "engine/AudioEngine.h"

#include <benchmark/benchmark.h>

#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

using namespace vesk;

namespace
{
struct BenchJackServer
{
    BenchJackServer()
        : name ("quillory-bench-" + juce::String (juce::Time::currentTimeMillis()))
    {
        std::vector<std::string> args { "jackd", "-n", name.toStdString(), "-r", "-d", "dummy", "-r", "48000",
                                        "-p", "512", "-C", "16", "-P", "2" };
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back (a.data());
        argv.push_back (nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init (&actions);
        posix_spawn_file_actions_addopen (&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen (&actions, 2, "/dev/null", O_WRONLY, 0);
        if (posix_spawnp (&pid, "jackd", &actions, nullptr, argv.data(), environ) != 0)
            pid = -1;
        posix_spawn_file_actions_destroy (&actions);

        juce::ChildProcess wait;
        running = pid > 0 && wait.start (juce::StringArray { "jack_wait", "-s", name, "-w", "-t", "15" })
                  && wait.waitForProcessToFinish (20000) && wait.getExitCode() == 0;
        if (running)
            setenv ("JACK_DEFAULT_SERVER", name.toRawUTF8(), 1);
    }

    ~BenchJackServer()
    {
        if (pid > 0)
        {
            kill (pid, SIGTERM);
            int status = 0;
            waitpid (pid, &status, 0);
        }
    }

    juce::String name;
    pid_t pid = -1;
    bool running = false;
};

void recording16Tracks (benchmark::State& state)
{
    const int seconds = juce::jmax (1, juce::SystemStats::getEnvironmentVariable ("QUILLORY_BENCH_RECORD_SECONDS", "600").getIntValue());
    constexpr int tracks = 16;

    for (auto _ : state)
    {
        BenchJackServer server;
        if (! server.running)
        {
            state.SkipWithError ("jackd could not be started");
            return;
        }

        AudioEngine engine;
        juce::XmlElement saved ("DEVICESETUP");
        saved.setAttribute ("deviceType", "JACK");
        saved.setAttribute ("audioOutputDeviceName", "system");
        if (! engine.initialise (&saved) || ! engine.ensureInputOpen() || engine.activeInputs.load() < tracks)
        {
            state.SkipWithError ("the JACK device with 16 inputs did not open");
            return;
        }
        engine.setSession (std::make_shared<Session>());

        const auto folder = juce::File::createTempFile ("quillory-rec-bench");
        std::vector<AudioEngine::RecordTarget> targets;
        for (int t = 0; t < tracks; ++t)
            targets.push_back ({ t + 1, folder.getChildFile ("track" + juce::String (t + 1) + ".wav"), 10 + t });

        const auto length = (juce::int64) seconds * 48000;
        engine.punchIn = 0;
        engine.punchOut = length;
        const auto error = engine.startRecording (targets);
        if (error.isNotEmpty())
        {
            state.SkipWithError (error.toRawUTF8());
            return;
        }
        engine.stopCountdown = 0;
        engine.playing = true;
        while (engine.playPosition.load() < length + 4096)
            juce::Thread::sleep (50);
        engine.playing = false;

        const int dropped = engine.droppedWrites.load();
        const int lockedOut = engine.lockedOutBlocks.load();
        const int highWater = engine.writerFifoHighWater.load();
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
