#pragma once

#include "dsp/ResamplingFifo.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_events/juce_events.h>

#include <atomic>

namespace vesk
{

/** A second audio device beside the main one, for the actor's headphones and the
    director's talkback microphone.

    It owns its own device manager. The main engine writes the headphone pair into
    `toCard` at the main rate, and this device plays it on outputs 2p+1 and 2p+2; this
    device writes one input channel into `fromCard`, which the engine reads at the main
    rate. The rings convert between the two rates and follow the clock drift.

    Threads: pushHeadphones() and pullMic() on the main device's audio thread; the device
    callback on this device's audio thread; everything else on the message thread. The
    settings fields and rates are atomics that a change reaches at the next block. */
class SecondCard : public juce::AudioIODeviceCallback,
                   private juce::ChangeListener
{
public:
    SecondCard();
    ~SecondCard() override;

    //==============================================================================
    // Settings, stored under "card2.*"

    /** What goes through the card: the actor's headphones on its output pair (outputs
        2 pair + 1 and 2 pair + 2), the director's microphone from its input. */
    struct Routing
    {
        bool headphones = false;
        bool mic = false;
        int pair = 0;
        int micChannel = 0;
    };

    /** Sets the routing, taken by both devices at their next block, and restarts both
        rings. Message thread. */
    void setRouting (const Routing& routing) noexcept;

    /** The routing now. Any thread. */
    Routing routing() const noexcept;
    bool headphonesOnCard() const noexcept { return headphones.load(); }
    bool micOnCard() const noexcept { return mic.load(); }

    /** Reads "card2.out", "card2.in", "card2.pair" and "card2.mic" (negative reads as 0). */
    void loadSettings();

    /** Writes the four settings and, while open, the device state under "card2.xml";
        then saves the settings file if needed. */
    void saveSettings();

    //==============================================================================
    /** Opens the device saved under "card2.xml" (once; later calls only check). Returns
        an empty text when a device is running, else the text that asks to choose one. */
    juce::String open();

    /** Stops using the device: unregisters this object and closes it. */
    void close();

    bool isOpen() const noexcept { return opened; }

    juce::AudioDeviceManager& getDeviceManager() noexcept { return deviceManager; }

    /** The main device's format, when it starts; moves the ring targets. */
    void setMainFormat (double mainSampleRate, int mainBlockSize);

    /** Recomputes both ring targets from the two block sizes. */
    void updateFifoTargets();

    /** The target the rings keep for two devices with these block sizes (within the ring). */
    static int fifoTarget (int mainBlockSize, int cardBlockSize, int capacity);

    /** Three lines: device and format, the added delay, the link's health. */
    juce::String statusText() const;

    //==============================================================================
    // Main device's audio thread
    void pushHeadphones (const float* left, const float* right, int count) noexcept;
    void pullMic (float* output, int count) noexcept;

    //==============================================================================
    ResamplingFifo toCard;
    ResamplingFifo fromCard;

    std::atomic<double> mainRate { 48000.0 };
    std::atomic<double> cardRate { 48000.0 };
    std::atomic<int> mainBlock { 512 };
    std::atomic<int> cardBlock { 512 };

    //==============================================================================
    void audioDeviceIOCallbackWithContext (const float* const* inputs, int numInputs,
                                           float* const* outputs, int numOutputs, int numSamples,
                                           const juce::AudioIODeviceCallbackContext&) override;
    void audioDeviceAboutToStart (juce::AudioIODevice* device) override;
    void audioDeviceStopped() override {}

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    std::atomic<bool> headphones { false };
    std::atomic<bool> mic { false };
    std::atomic<int> headphonePair { 0 };
    std::atomic<int> micChannel { 0 };

    juce::AudioDeviceManager deviceManager;
    bool opened = false;

    JUCE_DECLARE_NON_COPYABLE (SecondCard)
};

} // namespace vesk
