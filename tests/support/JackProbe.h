#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <functional>
#include <vector>

namespace vesk::test
{

/** A JACK client of the test's own on the running JACK server, to stand on the other side
    of a device under test. JUCE's JACK device type lists it as a device: its input ports
    make an output device, its output ports an input device.

    It keeps the peak of each input port, can play a sine on its outputs, and calls a hook
    once per JACK period on JACK's process thread (for a test that acts as the main audio
    device). The hook is fixed at construction. */
class JackProbe
{
public:
    static constexpr int maxPorts = 8;

    using Hook = std::function<void (int numSamples)>;

    JackProbe (const juce::String& clientName, int numInputs, int numOutputs, Hook perPeriod = {});
    ~JackProbe();

    /** False when the client could not be opened or activated. */
    bool isRunning() const noexcept { return client != nullptr; }

    juce::String getName() const;
    double getSampleRate() const;
    int getBlockSize() const;

    /** The largest absolute sample seen on an input port since the last call. */
    float takeInputPeak (int port) noexcept;

    /** Plays a sine of this level and frequency on every output port (0 = silence). */
    void setOutputTone (float level, double hz) noexcept;

    /** Plays, in place of the tone, a one-sample click of this level on every output port
        every `period` samples (0 = no clicks). */
    void setOutputClicks (float level, int period) noexcept;

    /** Where the samples of input port 0 whose magnitude passed `threshold` arrived, in
        samples after the start of the click period they fell in, oldest first, since the
        last call (at most clickLogSize between calls). */
    std::vector<int> takeClickArrivals (float threshold = 0.1f);

    static constexpr int clickLogSize = 4096;

    /** How many times the server has reported an xrun since this client started. */
    int getXruns() const noexcept { return xruns.load(); }

private:
    static int processCallback (unsigned int numFrames, void* self);
    int process (int numFrames);

    void* client = nullptr;
    std::array<void*, maxPorts> inputs {}, outputs {};
    int numIns = 0, numOuts = 0;
    std::array<std::atomic<float>, maxPorts> peaks {};
    std::atomic<float> toneLevel { 0.0f };
    std::atomic<double> toneHz { 1000.0 };
    std::atomic<float> clickLevel { 0.0f };
    std::atomic<int> clickPeriod { 0 };
    std::atomic<float> arrivalThreshold { 0.1f };
    juce::int64 frame = 0;   // samples since the start, JACK's process thread only
    std::array<std::atomic<int>, clickLogSize> arrivals {};
    std::atomic<int> arrivalsWritten { 0 }, arrivalsRead { 0 };
    std::atomic<int> xruns { 0 };
    double rate = 48000.0;
    double phase = 0.0;
    Hook hook;
};

/** Unique per process, so that parallel tests on one server do not meet. */
juce::String uniqueJackClientName (const juce::String& prefix);

} // namespace vesk::test
