#pragma once

#include "dsp/Biquad.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <memory>
#include <vector>

namespace vesk
{

/** The program's own insert effect: one processor class carrying eight effects, one per
    instance, chosen at construction. It sits in an insert slot beside VST3 plug-ins and is
    recognised by its plug-in description (format name "ZEV Built-in", identifier
    "builtin:" + the kind's word).

    Threads: construction, the texts, describe, createFromDescription, the state calls and
    parameter changes on the message thread; prepareToPlay and reset never while
    processBlock of the same instance runs; processBlock on the audio thread, where it
    allocates nothing and takes no lock. The kind's routines live in BuiltinFxDynamics.cpp
    (filter, de-esser, gate, multiband) and BuiltinFxSpace.cpp (reverb, delay, saturation,
    chorus). */
class BuiltinFx : public juce::AudioProcessor
{
public:
    enum class Kind : int
    {
        filter = 0,
        deesser,
        gate,
        multiband,
        reverb,
        delay,
        saturator,
        chorus
    };

    static constexpr int numKinds = 8;

    /** The plug-in format name of every built-in description. */
    static const char* const formatName;

    explicit BuiltinFx (Kind kind);
    ~BuiltinFx() override;

    /** Texts of a kind; display name, description and category are translated, the tag
        ("HP", "DS", ...) is not. Empty for a value outside the eight kinds. */
    static juce::String kindName (Kind);
    static juce::String kindDescription (Kind);
    static juce::String kindCategory (Kind);
    static juce::String kindTag (Kind);

    /** The plug-in description of a kind: format "ZEV Built-in", identifier "builtin:" +
        word, stereo in and out, unique ids the hash of the bare word. */
    static juce::PluginDescription describe (Kind);

    /** A new effect of the kind the description names, or null when it names none
        (another format, an unknown or differently spelt word). */
    static std::unique_ptr<juce::AudioProcessor> createFromDescription (const juce::PluginDescription&);

    /** The kind's parameter with this id, or null. */
    juce::RangedAudioParameter* findParameter (const juce::String& parameterId) const;

    /** The filter kind's magnitude in dB at a frequency in Hz, for its response curve:
        the ideal fourth-order Butterworth magnitude of each active stage (high-pass above
        20.5 Hz, low-pass below 19500 Hz) at the current cutoffs; 0 when neither is
        active or the effect has no cutoffs. Message thread. */
    double filterResponseDb (double frequency) const;

    /** Length of each delay line in samples: 0 before the first preparation. */
    int lineLength() const noexcept { return (int) lines[0].size(); }

    /** The kind, fixed at construction (a Kind stored as int). */
    const int kind;

    /** Gain reduction in dB (positive = reduction) for the meters: entry 0 for the
        de-esser, the gate and the multiband's low band, 1 and 2 for its mid and high
        bands. Written by the audio thread, read by the editor's timer. */
    std::atomic<float> gainReduction[3] { { 0.0f }, { 0.0f }, { 0.0f } };

    // juce::AudioProcessor
    const juce::String getName() const override;
    void prepareToPlay (double rate, int maximumBlockSize) override;
    void releaseResources() override {}
    void reset() override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;
    bool isBusesLayoutSupported (const BusesLayout&) const override;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    bool hasEditor() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

private:
    /** The identifier word after "builtin:" ("filter", "deesser", ...); empty outside the
        eight kinds. */
    static juce::String kindWord (Kind);

    void addFloat (const juce::String& id, const juce::String& name, float minimum, float maximum, float defaultValue,
                   const juce::String& suffix, float skewCentre);
    void addBool (const juce::String& id, const juce::String& name, bool defaultValue);
    void createParameters();

    /** The plain value of the parameter at this index of params. */
    float value (int index) const noexcept;

    void processFilter (juce::AudioBuffer<float>&) noexcept;
    void processDeesser (juce::AudioBuffer<float>&) noexcept;
    void processGate (juce::AudioBuffer<float>&) noexcept;
    void processMultiband (juce::AudioBuffer<float>&) noexcept;
    void processReverb (juce::AudioBuffer<float>&) noexcept;

    /** The reverb's settings from the reverb kind's parameters. */
    juce::Reverb::Parameters reverbParameters() const noexcept;

    /** Clears the reverb and sets its levels to the parameters' at once: juce::Reverb
        glides for 10 ms from the last settings it was given (its defaults when new), so a
        prepared, reset or restored reverb would not start where it plays. At the reverb's
        own rate its filters keep their size, so nothing is allocated. Never on the audio
        thread. */
    void settleReverb();

    void processDelay (juce::AudioBuffer<float>&) noexcept;
    void processSaturator (juce::AudioBuffer<float>&) noexcept;
    void processChorus (juce::AudioBuffer<float>&) noexcept;

    /** A line read distance samples behind writePos, linearly interpolated. */
    float readLine (const std::vector<float>& line, float distance) const noexcept;

    void designCrossovers (float lower, float upper) noexcept;

    std::vector<juce::RangedAudioParameter*> params;
    double sampleRate = 48000.0;

    std::array<Biquad, 8> filters;
    float cutoffA = -1.0f, cutoffB = -1.0f;
    float envelope = 0.0f;
    float gateGain = 1.0f;
    bool gateOpen = false;

    std::array<Biquad, 24> bandFilters;
    std::array<float, 3> bandGr { 0.0f, 0.0f, 0.0f };
    float crossoverLow = -1.0f, crossoverHigh = -1.0f;

    juce::Reverb reverb;
    double reverbRate = 44100.0;   // the rate juce::Reverb starts at

    std::array<std::vector<float>, 2> lines;
    int writePos = 0;
    float smoothedDelay = -1.0f;
    std::array<float, 2> damp { 0.0f, 0.0f };
    double lfoPhase = 0.0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BuiltinFx)
};

} // namespace vesk
