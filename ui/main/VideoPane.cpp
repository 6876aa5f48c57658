/*
 * Keeps one video viewer either docked in the main window or shown in a window of its own, and
 * feeds it the play position and the cue overlay. Whether the picture is wanted, whether its
 * window is open and whether the session has a video together decide where it appears and how much
 * room it takes. Changes of that state end in layoutChanged, and the window's owner is then
 * expected to call layout. updateTime and updateCueOverlay change only what the viewer shows, not
 * where it sits.
 */
#include "ui/main/VideoPane.h"

#include "engine/AudioEngine.h"
#include "model/Project.h"
#include "ui/main/TransportController.h"

namespace vesk
{

VideoPane::VideoPane (Project& p, AudioEngine& e, juce::Component& main, juce::ApplicationCommandManager& c)
    : project (p), engine (e), mainWindow (main), commands (c)
{
    window.closeButtonAtOnce = true;
    // The window's close button goes through setDetached, so closing docks the viewer again and
    // refreshes the layout and the commands.
    window.closeButton = [this] { setDetached (false); };
    // The viewer is a member of this pane and only lent to the window, so it is taken out before
    // the window goes.
    window.beforeClose = [this] {
        window->setFullScreen (false);
        window->clearContentComponent();
    };
}

VideoPane::~VideoPane() = default;

void VideoPane::layoutChanged()
{
    if (onLayoutChanged != nullptr)
        onLayoutChanged();
}

void VideoPane::setUp()
{
    mainWindow.addChildComponent (viewer);
    viewer.onToggleDetached = [this] { setDetached (! window.isOpen()); };
    viewer.onToggleFullScreen = [this] { toggleFullScreen(); };
    viewer.onOffsetChanged = [this] (double seconds) {
        project.files().setVideoOffset (seconds);
        if (onOffsetChanged != nullptr)
            onOffsetChanged();
    };
    viewer.formatTime = [this] (double seconds) { return project.formatTimecode (seconds); };

    videoButton.setWantsKeyboardFocus (false);
    videoButton.setClickingTogglesState (true);
    videoButton.setToggleState (true, juce::dontSendNotification);
    videoButton.setTooltip (TRANS ("Mostra o nasconde il video (Maiusc + V)"));
    // The button has already toggled itself when onClick runs, so the state read here is the new
    // one.
    videoButton.onClick = [this] {
        videoShown = videoButton.getToggleState();
        layoutChanged();
    };
    mainWindow.addAndMakeVisible (videoButton);
}

// The area shrinks only in the docked case; when the viewer is hidden or detached the caller keeps
// all of it.
void VideoPane::layout (juce::Rectangle<int>& area)
{
    const bool hasVideo = project.session().video != nullptr;
    if (window.isOpen())
    {
        // Detached: the viewer lives in its window, shown while the video is wanted.
        viewer.setVisible (true);
        window->setVisible (videoShown && hasVideo);
        return;
    }

    if (! videoShown || ! hasVideo)
    {
        viewer.setVisible (false);
        return;
    }

    // The column is 36 % of the width within limits: 1500 gives 540, 800 gives 288 and is raised
    // to 360, 2000 gives 720 and is cut to 620. An area narrower than 360 is taken whole.
    const int width = juce::jlimit (360, 620, (int) (area.getWidth() * 0.36));
    viewer.setBounds (area.removeFromRight (juce::jmin (width, area.getWidth())));
    viewer.setVisible (true);
}

int VideoPane::leastDockedHeight() const
{
    // These conditions mirror the ones in layout under which the viewer gets no column; the two
    // must change together.
    if (window.isOpen() || ! videoShown || project.session().video == nullptr)
        return 0;
    return viewer.leastHeight();
}

void VideoPane::showSessionVideo()
{
    // The pointers are compared, not the contents. A video replaced by another stays in its
    // detached window; only a missing one docks the viewer.
    if (project.session().video != shown)
    {
        shown = project.session().video;
        viewer.setVideo (shown);
        if (shown == nullptr && window.isOpen())
            setDetached (false);
        layoutChanged();
    }
    viewer.updateOffsetLabel();
}

void VideoPane::showPane()
{
    if (project.session().video == nullptr || videoShown)
        return;
    setShown (true);
}

void VideoPane::setShown (bool shown)
{
    videoShown = shown;
    // A notification would run onClick as well and lay the window out a second time.
    videoButton.setToggleState (shown, juce::dontSendNotification);
    layoutChanged();
}

void VideoPane::setDetached (bool detach)
{
    // Asking for the present state does nothing, so below there is a window to close when docking
    // and none yet when detaching.
    if (detach == window.isOpen())
        return;

    if (detach)
    {
        mainWindow.removeChildComponent (&viewer);
        auto& detached = window.hold (std::make_unique<VideoWindow> (nullptr));
        detached.setContentNonOwned (&viewer, false);
        // The application's key mappings are attached to this window too, so that the command
        // shortcuts work while it has the focus.
        detached.addKeyListener (commands.getKeyMappings());
        detached.centreAroundComponent (&mainWindow, 960, 640);
        viewer.setDetached (true);
        viewer.setVisible (true);
        detached.setVisible (true);
    }
    else
    {
        // The window is closed before the viewer is added to the main window again, so that it has
        // let go of the viewer by then. Visibility is left to the layout that follows.
        window.close();
        mainWindow.addChildComponent (viewer);
        viewer.setDetached (false);
    }

    layoutChanged();
    commands.commandStatusChanged();
}

void VideoPane::toggleFullScreen()
{
    if (project.session().video == nullptr)
        return;
    // Detaching first makes sure there is a window to dereference below.
    if (! window.isOpen())
        setDetached (true);
    window->setFullScreen (! window->isFullScreen());
}

void VideoPane::updateTime()
{
    const auto& transport = engine.transport;
    const bool playing = transport.isPlaying();
    const auto rate = project.getSampleRate();
    const auto loopStart = transport.loopStart(), loopEnd = transport.loopEnd();
    const bool looping = transport.isLooping();

    const auto now = currentPosition (engine);
    auto position = (double) now;
    if (playing)
    {
        // Example: with the loop starting at 48000, the transport at 48500 and a latency of 1024,
        // the result would be 47476 and is raised to 48000. While the transport is still ahead of
        // the loop, the plain delayed position stands.
        position -= (double) engine.outputLatency();
        // Inside the loop what is heard never lies before its start: the picture jumps back
        // with the transport.
        if (looping && now >= loopStart && now < loopEnd)
            position = juce::jmax (position, (double) loopStart);
    }
    viewer.setLoop (looping ? (double) loopStart / rate : 0.0, looping ? (double) loopEnd / rate : 0.0);
    viewer.setTime (position / rate, playing);
}

//==============================================================================
int VideoPane::cueAtPlayhead() const
{
    const auto now = currentPosition (engine) - engine.outputLatency();
    // Each beep counts as one second of lead, and a setting of 0 or less falls back to 3: at 48000
    // Hz that is 144000 samples.
    const int beeps = project.settings().adrBeeps > 0 ? project.settings().adrBeeps : 3;
    return cueAtPosition (project.session().adrCues, now, (juce::int64) (beeps * project.getSampleRate()));
}

void VideoPane::updateCueOverlay (int recordingCueId)
{
    // An id of 0 stands for no cue being recorded, and likewise for no clip being auditioned.
    const bool followPlayhead = engine.transport.isPlaying() && recordingCueId == 0 && engine.listening.auditionedClip() == 0;
    const int cueId = followPlayhead ? cueAtPlayhead() : project.selection().currentCue;
    const auto values = cueOverlayFor (project, cueId, recordingCueId);
    const auto signature = values.signature();
    // Unchanged values stop here, which spares the viewer a new layout and repaint at every call.
    // refreshCueOverlay clears the stored signature to get past this test.
    if (signature == overlaySignature)
        return;

    overlaySignature = signature;
    overlay = values;

    viewer.showCueOverlay = values.visible;
    viewer.recordingCue = values.recording;
    viewer.showStreamer = values.streamer;
    viewer.streamerSeconds = values.beeps;
    viewer.cueHeader = values.header;
    viewer.cueDialogue = values.line;
    viewer.cueInSeconds = values.in;
    viewer.cueOutSeconds = values.out;
    viewer.dialogueFontPx = values.lineSize;
    // Called by hand because the bounds have not changed, so JUCE would not call it, although the
    // new texts and font size may need another arrangement.
    viewer.resized();
    viewer.repaint();
}

} // namespace vesk
