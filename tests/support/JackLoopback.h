#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <vector>

namespace vesk::test
{

/** A JACK client standing in for an audio interface whose outputs are wired back into its
    inputs (a speaker heard by the microphone). Like a driver it declares its latencies on
    its ports: playbackLatency on its "play_N" inputs, captureLatency on its "mic_N" outputs,
    and it delivers to mic_N what reached play_N exactly playbackLatency + captureLatency
    samples earlier, counting the one period that JACK's graph adds on the way back to the
    client that played it. JUCE lists it as a device: one opened for output and input by
    its name plays into it and records from it.

    Both latencies together must be at least one JACK period. */
class JackLoopback
{
public:
    static constexpr int maxPorts = 2;

    JackLoopback (const juce::String& clientName, int playbackLatency, int captureLatency);
    ~JackLoopback();

    /** False when the client could not be opened or activated, or the latencies are
        shorter than one period. */
    bool isRunning() const noexcept { return client != nullptr; }

    juce::String getName() const;

    /** How many times the server has reported an xrun (a period some client missed, after
        which the streams no longer line up) since this client started. */
    int getXruns() const noexcept { return xruns.load(); }

private:
    static int processCallback (unsigned int numFrames, void* self);
    static void latencyCallback (int mode, void* self);
    int process (int numFrames);
    void declareLatencies (int mode);

    void* client = nullptr;
    std::array<void*, maxPorts> plays {}, mics {};
    int playLatency = 0, micLatency = 0;

    // One delay line a port, written and read on JACK's process thread only.
    std::array<std::vector<float>, maxPorts> lines;
    int delay = 0;
    size_t writeAt = 0;
    std::atomic<int> xruns { 0 };
};

} // namespace vesk::test
