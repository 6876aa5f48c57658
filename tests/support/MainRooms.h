#pragma once

#include "engine/AudioEngine.h"
#include "model/Project.h"
#include "ui/main/MainTick.h"
#include "ui/main/MainUi.h"
#include "ui/main/RecordingController.h"
#include "ui/main/SessionLifecycle.h"
#include "ui/main/TransportController.h"

#include <memory>

namespace vesk::test
{

/** The rooms of the main window without the window: the audio engine on the saved device
    (see saveDeviceState; none saved opens the default one), a project at the engine's
    rate that publishes to it, and the recording, transport and session controllers and
    the main tick on a plain MainUi, whose questions and boxes go to dialogs::TestSeam.
    The tick runs at 30 Hz as the main timer does once startTicking() was called.
    The session never touches the recovery files. */
struct MainRooms : private juce::Timer,
                   private SessionListener
{
    MainRooms();
    ~MainRooms() override;

    void startTicking() { startTimerHz (30); }

    juce::AudioFormatManager formats;
    AudioEngine engine;
    std::unique_ptr<Project> project;
    MainUi ui;
    std::unique_ptr<RecordingController> recording;
    std::unique_ptr<TransportController> transport;
    std::unique_ptr<SessionLifecycle> session;
    std::unique_ptr<MainTick> tick;

private:
    /** The tick's share of the window: nothing is shown. */
    struct NoDisplay : MainTick::Display
    {
        void showPosition() override {}
        void showTimecodeFormat() override {}
        void endFieldTyping() override {}
        void showPicture() override {}
        void showCueOverlay() override {}
        void showInputLevels (float, float) override {}
        void showTransport (bool, bool, bool) override {}
        void showJobProgress() override {}
        void showStatusBar() override {}
    };

    void timerCallback() override { tick->tick(); }
    void sessionPublished (std::shared_ptr<const Session> published) override { engine.setSession (std::move (published)); }

    NoDisplay display;
};

} // namespace vesk::test
