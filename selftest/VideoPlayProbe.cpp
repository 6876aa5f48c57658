/*
 * Plays a video against the clock and prints what the player did. Each timer tick moves the
 * viewer's time and some ticks store a sample; the first tick past the play time stops the timer,
 * prints, closes the window and posts the completion.
 */
#include "selftest/VideoPlayProbe.h"

#include <iostream>

// Members initialise in declaration order, so stage copies the pointer before video moves from it;
// declaring video first would hand the window an empty one.
VideoPlayProbe::VideoPlayProbe (std::shared_ptr<vesk::VideoAsset> asset, std::function<void()> completion)
    : stage (std::make_unique<ViewerWindow> ("probe", 640, 480, asset)),
      done (std::move (completion)),
      video (std::move (asset))
{
}

VideoPlayProbe::~VideoPlayProbe()
{
    stopTimer();
}

void VideoPlayProbe::play()
{
    startTimerHz (30);
}

void VideoPlayProbe::timerCallback()
{
    const auto now = juce::Time::getMillisecondCounterHiRes() / 1000.0;
    if (ticks == 0)
        started = now;
    const auto elapsed = now - started;

    auto& viewer = *stage->viewer;
    viewer.setTime (elapsed, true);
    ++ticks;

    // At 30 Hz this samples about every half second, roughly 12 times in 6 s.
    if (ticks % 15 == 0)
        samples.push_back ({ elapsed, viewer.framePlayer().getPosition() });

    if (elapsed <= playSeconds)
        return;

    // Stopped first, since a later tick would use the stage that is reset below.
    stopTimer();
    juce::String positions;
    for (auto& s : samples)
        positions << juce::String (s.elapsed, 1) << "->" << juce::String (s.position, 2) << " ";
    std::cout << "     video: riposizionamenti in 6 s di riproduzione: " << viewer.framePlayer().repositions
              << " (posizione del video a campione: " << positions << ")" << std::endl;
    std::cout << "     video: fotogrammi mostrati in 6 s: " << viewer.framePlayer().framesShown << std::endl;

    viewer.setTime (0.0, false);
    stage.reset();

    juce::MessageManager::callAsync ([weak = juce::WeakReference<VideoPlayProbe> (this)]
    {
        if (auto* probe = weak.get(); probe != nullptr && probe->done != nullptr)
        {
            // The completion deletes the probe: it runs from a copy of its own.
            auto completion = std::move (probe->done);
            probe->done = nullptr;
            completion();
        }
    });
}
