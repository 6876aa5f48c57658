#pragma once

// Shared by the second card's device and panel tests: a JACK client of the test's own
// plays the second device, and a stand-in for the main engine's audio thread.

#include "base/Settings.h"
#include "engine/SecondCard.h"
#include "support/JackProbe.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <vector>

namespace vesk::test
{

/** Skips the test without a JACK server, or fails it when the run promised one; then
    takes the run's JACK lock for the rest of the test. */
#define QUILLORY_REQUIRE_JACK()                                                   \
    if (vesk::test::jackServerName().isEmpty())                                   \
    {                                                                             \
        if (vesk::test::servicesRequired())                                       \
            FAIL() << "the test command should have started a JACK server";       \
        GTEST_SKIP() << "no JACK server for this run";                            \
    }                                                                             \
    const vesk::test::JackTestLock jackLock;

/** Points JACK clients of this process at another server (a name no server has: none)
    for the object's life. */
struct JackServerSwitch
{
    explicit JackServerSwitch (const juce::String& server) : previous (jackServerName())
    {
        setenv ("JACK_DEFAULT_SERVER", server.toRawUTF8(), 1);
    }
    ~JackServerSwitch() { setenv ("JACK_DEFAULT_SERVER", previous.toRawUTF8(), 1); }
    juce::String previous;
};

/** Forgets every "card2.*" setting, so a test starts from the defaults even when an
    earlier test of the same process stored some. */
inline void forgetCardSettings()
{
    for (auto key : { "card2.out", "card2.in", "card2.pair", "card2.mic", "card2.xml" })
        getSettings()->removeValue (key);
}

/** Stores "card2.xml" so that the card opens this JACK client as its device, with the
    given channel bits (for example "1111" for four channels). */
inline void storeCardDevice (const juce::String& clientName, const juce::String& outputBits, const juce::String& inputBits)
{
    juce::XmlElement state ("DEVICESETUP");
    state.setAttribute ("deviceType", "JACK");
    state.setAttribute ("audioOutputDeviceName", clientName);
    state.setAttribute ("audioInputDeviceName", clientName);
    state.setAttribute ("audioDeviceOutChans", outputBits);
    state.setAttribute ("audioDeviceInChans", inputBits);
    getSettings()->setValue ("card2.xml", state.toString());
}

/** What the main engine does with the card once per block, on the probe's JACK thread:
    pushes a headphone pair (a 1 kHz sine at 0.5 left and 0.25 right) and pulls the
    microphone, keeping its peak. */
struct MainEngineStandIn
{
    explicit MainEngineStandIn (SecondCard& c) : card (c) {}

    void period (int numSamples)
    {
        if (numSamples > (int) left.size())
            return;

        if (pushing.load())
        {
            for (int j = 0; j < numSamples; ++j, phase += 2.0 * juce::MathConstants<double>::pi * 1000.0 / 48000.0)
            {
                left[(size_t) j] = 0.5f * (float) std::sin (phase);
                right[(size_t) j] = 0.5f * left[(size_t) j];
            }
            phase = std::fmod (phase, 2.0 * juce::MathConstants<double>::pi);
            card.pushHeadphones (left.data(), right.data(), numSamples);
        }

        card.pullMic (mic.data(), numSamples);
        float peak = 0.0f;
        for (int j = 0; j < numSamples; ++j)
            peak = std::max (peak, std::abs (mic[(size_t) j]));
        for (auto old = micPeak.load(); peak > old && ! micPeak.compare_exchange_weak (old, peak);)
        {
        }
    }

    float takeMicPeak() { return micPeak.exchange (0.0f); }

    SecondCard& card;
    std::atomic<bool> pushing { true };
    std::atomic<float> micPeak { 0.0f };
    std::vector<float> left = std::vector<float> (8192), right = std::vector<float> (8192), mic = std::vector<float> (8192);
    double phase = 0.0;
};

} // namespace vesk::test
