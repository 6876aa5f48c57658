#pragma once

#include "selftest/ViewerWindow.h"

#include <functional>
#include <memory>
#include <vector>

/** The self-test's measurement of video playback: 6 s of a video played in a real viewer
    in a window ("probe", 640 x 480) while a 30 Hz timer moves the session time as the
    playhead would. It prints two information lines (the player's repositionings with the
    picture positions sampled every 15th tick, and the frames shown), decides nothing, then
    closes its window and posts the completion, which deletes it. Message thread. */
class VideoPlayProbe : private juce::Timer
{
public:
    VideoPlayProbe (std::shared_ptr<vesk::VideoAsset> video, std::function<void()> done);
    ~VideoPlayProbe() override;

    /** Starts the ticks. */
    void play();

    static constexpr double playSeconds = 6.0;

private:
    void timerCallback() override;

    struct Sample
    {
        double elapsed, position;
    };

    std::unique_ptr<ViewerWindow> stage;   // the viewer and its window
    std::function<void()> done;
    double started = 0.0;
    int ticks = 0;
    std::shared_ptr<vesk::VideoAsset> video;
    std::vector<Sample> samples;

    JUCE_DECLARE_WEAK_REFERENCEABLE (VideoPlayProbe)
    JUCE_DECLARE_NON_COPYABLE (VideoPlayProbe)
};
