#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <functional>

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

private:
    static int processCallback (unsigned int numFrames, void* self);
    int process (int numFrames);

    void* client = nullptr;
    std::array<void*, maxPorts> inputs {}, outputs {};
    int numIns = 0, numOuts = 0;
    std::array<std::atomic<float>, maxPorts> peaks {};
    std::atomic<float> toneLevel { 0.0f };
    std::atomic<double> toneHz { 1000.0 };
    double rate = 48000.0;
    double phase = 0.0;
    Hook hook;
};

/** Unique per process, so that parallel tests on one server do not meet. */
juce::String uniqueJackClientName (const juce::String& prefix);

} // namespace vesk::test
