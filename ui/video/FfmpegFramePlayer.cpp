#include "ui/video/FfmpegFramePlayer.h"

namespace vesk
{

FfmpegFramePlayer::FfmpegFramePlayer()
{
    setOpaque (true);
}

FfmpegFramePlayer::~FfmpegFramePlayer()
{
    stopTimer();
}

void FfmpegFramePlayer::timerCallback()
{
    if (advance())
        repaint();
}

void FfmpegFramePlayer::playbackOpened()
{
    startTimerHz (60);
}

void FfmpegFramePlayer::playbackClosed()
{
    stopTimer();
    repaint();
}

void FfmpegFramePlayer::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black);

    const auto& frame = picture();
    if (frame.isValid())
        g.drawImageWithin (frame, 0, 0, getWidth(), getHeight(), juce::RectanglePlacement::centred);
}

} // namespace vesk
