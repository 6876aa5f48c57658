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

void FfmpegFramePlayer::resized()
{
    setShownSize (getWidth(), getHeight());
}

void FfmpegFramePlayer::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black);

    const auto& frame = picture();
    if (! frame.isValid())
        return;

    // A frame that fills the width or the height (to the pixel its even sides may lose) is
    // copied unscaled, the cheapest drawing there is; any other is scaled to fit.
    const int w = frame.getWidth(), h = frame.getHeight();
    const bool fits = w <= getWidth() && h <= getHeight() && (getWidth() - w <= 1 || getHeight() - h <= 1);
    if (fits)
        g.drawImageAt (frame, (getWidth() - w) / 2, (getHeight() - h) / 2);
    else
        g.drawImageWithin (frame, 0, 0, getWidth(), getHeight(), juce::RectanglePlacement::centred);
}

} // namespace vesk
