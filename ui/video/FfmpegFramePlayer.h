#pragma once

#include "video/FramePlayback.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vesk
{

/** Shows a film's picture: the frame playback's picture, taken by a 60 Hz timer while a
    film is loaded and drawn fitted inside the component on black. Message thread only. */
class FfmpegFramePlayer : public juce::Component,
                          public juce::Timer,
                          public FramePlayback
{
public:
    FfmpegFramePlayer();
    ~FfmpegFramePlayer() override;

    /** The clock's video time, not the component's place. */
    using FramePlayback::getPosition;

    /** Black, with the frame on screen fitted inside and centred: a frame decoded at the
        size shown is drawn as it is. */
    void paint (juce::Graphics&) override;

    /** Frames are decoded at the new size. */
    void resized() override;

    /** 60 Hz: shows the queued frame that is due, and restarts a decode that lags. */
    void timerCallback() override;

private:
    void playbackOpened() override;
    void playbackClosed() override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FfmpegFramePlayer)
};

} // namespace vesk
