// Checks that the services the test command starts (Xvfb, JACK with its dummy driver)
// are usable from a test binary, so that device and window tests can rely on them.

#include "support/MessageLoop.h"
#include "support/TestEnvironment.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

namespace
{
// Opens a JACK device and a native window through JUCE to prove that both services answer. Each
// test first asks whether its service is there: if not, it fails when the run requires services
// and is skipped otherwise. For audio, the device's thread adds to an atomic count while the test
// thread runs the message loop until enough samples have passed.
struct CountingCallback : juce::AudioIODeviceCallback
{
    std::atomic<juce::int64> samples { 0 };

    void audioDeviceIOCallbackWithContext (const float* const*, int, float* const* outputs, int numOutputs,
                                           int numSamples, const juce::AudioIODeviceCallbackContext&) override
    {
        // JUCE does not promise cleared output buffers, so a callback that plays nothing must
        // still write silence.
        for (int ch = 0; ch < numOutputs; ++ch)
            juce::FloatVectorOperations::clear (outputs[ch], numSamples);
        samples += numSamples;
    }
    void audioDeviceAboutToStart (juce::AudioIODevice*) override {}
    void audioDeviceStopped() override {}
};
} // namespace

TEST (TestServices, JackDummyDeviceRuns)
{
    if (vesk::test::jackServerName().isEmpty())
    {
        if (vesk::test::servicesRequired())
            FAIL() << "the test command should have started a JACK server";
        GTEST_SKIP() << "no JACK server for this run";
    }
    // Declared before the device manager, so it is released after the manager is destroyed.
    const vesk::test::JackTestLock jackLock;

    juce::AudioDeviceManager devices;
    devices.setCurrentAudioDeviceType ("JACK", true);
    devices.initialise (2, 2, nullptr, false);
    auto* device = devices.getCurrentAudioDevice();
    ASSERT_NE (device, nullptr) << "JUCE could not open the JACK device";
    EXPECT_EQ (device->getCurrentSampleRate(), 48000.0);

    CountingCallback callback;
    devices.addAudioCallback (&callback);
    // At the 48000 Hz checked above, 48000 samples are one second of audio.
    EXPECT_TRUE (vesk::test::runMessageLoopUntil ([&] { return callback.samples.load() >= 48000; }, 30000))
        << "the dummy driver did not deliver a second of callbacks";
    // The callback is destroyed before the manager, being declared later, so it must be
    // unregistered first.
    devices.removeAudioCallback (&callback);
    devices.closeAudioDevice();
}

TEST (TestServices, WindowOpensUnderXvfb)
{
    if (! vesk::test::displayAvailable())
    {
        if (vesk::test::servicesRequired())
            FAIL() << "the test command should have started Xvfb";
        GTEST_SKIP() << "no display for this run";
    }

    ASSERT_NE (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay(), nullptr);

    juce::DocumentWindow window ("Quillory test", juce::Colours::black, juce::DocumentWindow::allButtons);
    window.setUsingNativeTitleBar (true);
    window.setSize (320, 200);
    window.setVisible (true);
    EXPECT_TRUE (vesk::test::runMessageLoopUntil ([&] { return window.isShowing(); }, 30000));
    EXPECT_NE (window.getPeer(), nullptr);
}
