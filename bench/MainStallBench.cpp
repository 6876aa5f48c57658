// How long the main window's message thread stops answering while slow work starts: a 5 ms
// timer on the message thread notes the longest gap between its calls (the goal is under
// 100 ms), beside the longest gap of the same timer for as long again with nothing to do
// (what the machine's load alone makes).
//   manualFirstOpen: the Italian manual opened the first time (no unpacked copy) until
//                    its window has loaded the page. Needs a display and WebKitGTK.
//   cueRecordingStart: a cue recorded on a private JACK server (dummy driver) with no
//                    input open yet, from the command until the transport plays plus
//                    half a second.

#include "bench/PrivateJack.h"
#include "engine/AudioEngine.h"
#include "model/Project.h"
#include "tests/support/GapWatch.h"
#include "ui/main/MainComponent.h"
#include "ui/main/ManualCommands.h"
#include "ui/manual/ManualPages.h"
#include "ui/manual/ManualWindow.h"

#include <benchmark/benchmark.h>

using namespace vesk;

namespace
{
using test::GapWatch;

bool runUntil (const std::function<bool()>& condition, int timeoutMs)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;
        juce::MessageManager::getInstance()->runDispatchLoopUntil (2);
    }
    return true;
}

double idleGap (int ms)
{
    GapWatch idle;
    runUntil ([] { return false; }, ms);
    return idle.longest;
}

void manualFirstOpen (benchmark::State& state)
{
    if (std::getenv ("DISPLAY") == nullptr || ! manual::webViewAvailable())
    {
        state.SkipWithError ("needs a display and WebKitGTK");
        return;
    }
    // The web view's process runs this binary anew, as in the program.
    const auto previous = juce::JUCEApplicationBase::createInstance;
    juce::JUCEApplicationBase::createInstance = [] () -> juce::JUCEApplicationBase* { return nullptr; };

    double stall = 0.0, seconds = 0.0, idle = 0.0;
    for (auto _ : state)
    {
        manual::manualFolder ("it").deleteRecursively();
        ManualCommands commands ([] (const juce::String&) {});
        const auto start = juce::Time::getMillisecondCounterHiRes();
        {
            GapWatch watch;
            commands.open (false);
            auto view = [&commands] () -> manual::ManualView* {
                return commands.window() != nullptr ? dynamic_cast<manual::ManualView*> (commands.window()->getContentComponent()) : nullptr;
            };
            if (! runUntil ([&] { return view() != nullptr && ! view()->isLoading(); }, 60000))
            {
                state.SkipWithError ("the manual's page never loaded");
                break;
            }
            stall = watch.longest;
        }
        seconds = (juce::Time::getMillisecondCounterHiRes() - start) / 1000.0;
        idle = idleGap ((int) (seconds * 1000.0));
        commands.closeWindows();
    }
    juce::JUCEApplicationBase::createInstance = previous;
    manual::manualFolder ("it").deleteRecursively();
    state.counters["maxStallMs"] = stall;
    state.counters["idleStallMs"] = idle;
    state.counters["openSeconds"] = seconds;
}

void cueRecordingStart (benchmark::State& state)
{
    double stall = 0.0, idle = 0.0;
    for (auto _ : state)
    {
        test::PrivateJackServer server ("quillory-bench-stall", 48000, 512, 2, 2);
        if (! server.running)
        {
            state.SkipWithError ("jackd did not start");
            return;
        }
        setenv ("JACK_DEFAULT_SERVER", server.name.toRawUTF8(), 1);
        MainComponent main;
        auto& p = main.getProject();
        auto& engine = main.getEngine();
        auto& devices = engine.deviceManager;
        if (devices.getCurrentAudioDeviceType() != "JACK")
            devices.setCurrentAudioDeviceType ("JACK", true);
        auto setup = devices.getAudioDeviceSetup();
        setup.outputDeviceName = "system";
        setup.inputDeviceName = {};
        devices.setAudioDeviceSetup (setup, true);
        if (devices.getCurrentAudioDevice() == nullptr || engine.activeInputs() > 0)
        {
            state.SkipWithError ("the JACK device did not open");
            return;
        }
        p.tracks().createTrack();
        AdrCue cue;
        cue.number = 1;
        cue.character = "Sam";
        cue.in = 2 * 48000;
        cue.out = 4 * 48000;
        const int cueId = p.cues().addCue (cue);
        runUntil ([] { return false; }, 300);

        {
            GapWatch watch;
            runUntil ([] { return false; }, 20);
            main.getRecording().recordCue (cueId);
            if (! engine.recording.isRecording())
            {
                state.SkipWithError ("the recording did not start");
                return;
            }
            runUntil ([] { return false; }, 500);
            stall = watch.longest;
        }
        main.getRecording().finishRecording();
        runUntil ([&] { return ! main.getRecording().handingOver(); }, 20000);
        idle = idleGap (520);
    }
    state.counters["maxStallMs"] = stall;
    state.counters["idleStallMs"] = idle;
}
} // namespace

BENCHMARK (manualFirstOpen)->Iterations (1)->Unit (benchmark::kSecond);
BENCHMARK (cueRecordingStart)->Iterations (1)->Unit (benchmark::kSecond);
