/*
 * Keeps one viewer component either docked at the right of the main window or inside its own
 * window, and feeds it the session's video and the play position. A non-null videoWindow is what
 * the methods here read as the detached state. The change between the two goes through
 * setViewerDetached, which moves the viewer and then lays out again; layoutVideo decides whether
 * the picture shows.
 */
#include "ui/main/MainComponent.h"

#include "model/Project.h"

namespace vesk
{

void MainComponent::setUpViewer()
{
    addChildComponent (viewer);
    viewer.onToggleDetached = [this] { setViewerDetached (videoWindow == nullptr); };
    viewer.onToggleFullScreen = [this] { toggleVideoFullScreen(); };
    viewer.onOffsetChanged = [this] (double seconds) {
        project->setVideoOffset (seconds);
        if (timeline != nullptr)
            timeline->repaint();
    };
    viewer.formatTime = [this] (double seconds) { return project->formatTimecode (seconds); };

    videoButton.setWantsKeyboardFocus (false);
    videoButton.setClickingTogglesState (true);
    videoButton.setToggleState (true, juce::dontSendNotification);
    videoButton.setTooltip (TRANS ("Mostra o nasconde il video (Maiusc + V)"));
    videoButton.onClick = [this] {
        videoShown = videoButton.getToggleState();
        layoutContent();
    };
    addAndMakeVisible (videoButton);
    toolbarControls[ToolbarLayout::video] = &videoButton;
}

void MainComponent::layoutVideo (juce::Rectangle<int>& area)
{
    const bool hasVideo = project->session.video != nullptr;
    if (videoWindow != nullptr)
    {
        // Detached: the viewer lives in its window, shown while the video is wanted.
        viewer.setVisible (true);
        videoWindow->setVisible (videoShown && hasVideo);
        return;
    }

    if (! videoShown || ! hasVideo)
    {
        viewer.setVisible (false);
        return;
    }

    // The docked width is 36% of the area, held to 360..620: 1200 gives 432, 800 gives 288 and so
    // 360, 2000 gives 720 and so 620. In an area narrower than 360 the jmin below gives the viewer
    // all of it.
    const int width = juce::jlimit (360, 620, (int) (area.getWidth() * 0.36));
    viewer.setBounds (area.removeFromRight (juce::jmin (width, area.getWidth())));
    viewer.setVisible (true);
}

void MainComponent::showSessionVideo()
{
    // The viewer is loaded and laid out again just for a different video; the offset label is
    // refreshed on each call, since the offset can change while the video stays the same.
    if (project->session.video != shownVideo)
    {
        shownVideo = project->session.video;
        viewer.setVideo (shownVideo);
        if (shownVideo == nullptr && videoWindow != nullptr)
            setViewerDetached (false);
        layoutContent();
    }
    viewer.updateOffsetLabel();
}

void MainComponent::setViewerDetached (bool detach)
{
    // Past this test the state really changes, so the else branch can use videoWindow without a
    // null check.
    if (detach == (videoWindow != nullptr))
        return;

    if (detach)
    {
        removeChildComponent (&viewer);
        videoWindow = std::make_unique<VideoWindow> ([this] { setViewerDetached (false); });
        // Non-owned, because the viewer is a member of this component and must survive the window.
        videoWindow->setContentNonOwned (&viewer, false);
        // Key presses in the separate window reach the same command shortcuts as in the main one.
        videoWindow->addKeyListener (commandManager.getKeyMappings());
        videoWindow->centreAroundComponent (this, 960, 640);
        viewer.setDetached (true);
        viewer.setVisible (true);
        videoWindow->setVisible (true);
    }
    else
    {
        videoWindow->setFullScreen (false);
        videoWindow->clearContentComponent();
        videoWindow.reset();
        addChildComponent (viewer);
        viewer.setDetached (false);
    }

    layoutContent();
    commandManager.commandStatusChanged();
}

void MainComponent::toggleVideoFullScreen()
{
    if (project->session.video == nullptr)
        return;
    // Full screen is a state of the separate window, so a docked viewer is moved out first.
    if (videoWindow == nullptr)
        setViewerDetached (true);
    videoWindow->setFullScreen (! videoWindow->isFullScreen());
}

void MainComponent::updateVideoTime()
{
    const bool playing = engine.transport.isPlaying();
    auto position = (double) currentPosition();
    // While playing, what is heard lags the engine by its output latency, so the picture is held
    // back as much. At 48000 Hz, position 96000 with a latency of 480 samples shows 1.99 s.
    if (playing)
        position -= (double) engine.outputLatency();
    viewer.setTime (position / project->sampleRate, playing);
}

} // namespace vesk
