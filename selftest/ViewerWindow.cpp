/*
 * Puts a video viewer in a juce window for timed playback, and turns the result of a probe into
 * the shared record such a viewer is given.
 */
#include "selftest/ViewerWindow.h"

ViewerWindow::ViewerWindow (const juce::String& title, int width, int height, std::shared_ptr<vesk::VideoAsset> video)
    : viewer (std::make_unique<vesk::VideoViewer>())
{
    viewer->setSize (width, height);
    window = std::make_unique<juce::DocumentWindow> (title, juce::Colours::black, juce::DocumentWindow::allButtons, true);
    window->setContentNonOwned (viewer.get(), true);
    window->setVisible (true);
    viewer->setVideo (std::move (video));
}

ViewerWindow::~ViewerWindow()
{
    // The window holds the viewer as content it does not own, so it has to go first.
    window.reset();
    viewer.reset();
}

std::shared_ptr<vesk::VideoAsset> videoAssetFor (const juce::File& file, const vesk::video::VideoInfo& info)
{
    auto video = std::make_shared<vesk::VideoAsset>();
    video->file = file;
    video->duration = info.duration;
    video->fps = info.fps;
    video->width = info.width;
    video->height = info.height;
    return video;
}
