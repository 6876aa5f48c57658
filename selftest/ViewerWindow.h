#pragma once

#include "model/VideoAsset.h"
#include "ui/video/VideoViewer.h"
#include "video/VideoTools.h"

#include <memory>

/** A video viewer of a given size in a window of its own on the display, for the timed
    measurements of playback: the window ("bench", "probe") has a black background and all
    three title-bar buttons, shows the viewer without owning it and is sized to it. The
    viewer is given the video at once; its player loads it in the background. The window
    goes before the viewer. Message thread. */
struct ViewerWindow
{
    ViewerWindow (const juce::String& title, int width, int height, std::shared_ptr<vesk::VideoAsset> video);
    ~ViewerWindow();

    std::unique_ptr<vesk::VideoViewer> viewer;
    std::unique_ptr<juce::DocumentWindow> window;

    JUCE_DECLARE_NON_COPYABLE (ViewerWindow)
};

/** The video record of a probed file: its duration, frame rate and size, offset 0. */
std::shared_ptr<vesk::VideoAsset> videoAssetFor (const juce::File& file, const vesk::video::VideoInfo& info);
