#pragma once

#include "ui/main/CueOverlayValues.h"
#include "ui/main/ToolWindow.h"
#include "ui/main/VideoWindow.h"
#include "ui/video/VideoViewer.h"

#include <functional>
#include <memory>

namespace vesk
{

class AudioEngine;
class Project;
struct VideoAsset;

/** The picture in the main window: the video viewer docked at the right of the content
    or detached into its own window, the VIDEO button that shows or hides it, the picture
    following the play position, and the cue overlay over it. Message thread. */
class VideoPane
{
public:
    /** The viewer lives in mainWindow while docked; detaching and full screen refresh the
        commands' state. */
    VideoPane (Project& project, AudioEngine& engine, juce::Component& mainWindow, juce::ApplicationCommandManager& commands);
    ~VideoPane();

    /** Runs after what the pane takes of the window changed: the window lays out again. */
    std::function<void()> onLayoutChanged;
    /** Runs after the video's offset was changed in the viewer. */
    std::function<void()> onOffsetChanged;

    /** Wires the viewer's callbacks and the VIDEO button and adds both to the window; the
        viewer starts hidden. */
    void setUp();
    /** Gives the docked viewer its column at the right of area, or hides it. */
    void layout (juce::Rectangle<int>& area);
    /** The height the docked viewer needs to keep a picture (0 when it takes no room). */
    int leastDockedHeight() const;
    /** Hands a changed session video to the viewer (docking it when the video is gone)
        and refreshes the offset field. */
    void showSessionVideo();
    /** A recording shows the docked picture when the session has a video and it is hidden. */
    void showPane();
    /** Shows or hides the picture, VIDEO set to match without notification. */
    void setShown (bool shown);
    /** Moves the viewer into its own window or back. */
    void setDetached (bool detach);
    /** Full screen of the detached viewer, detaching it first; nothing without a video. */
    void toggleFullScreen();
    /** The main timer's picture step: the play position as session seconds, less the
        reported plug-in latency while playing (never before the loop's start while it
        plays inside the loop), and the transport's loop while it is on. */
    void updateTime();

    /** While playing (and neither recording a cue nor auditioning) the cue at the play
        head, else the session's current cue, pushed to the viewer when it changed. */
    void updateCueOverlay (int recordingCueId);
    /** The cue at the play head, heard late by the output latency; the beeps' lead
        counts as the cue's. */
    int cueAtPlayhead() const;
    /** The overlay is pushed again at the next update. */
    void refreshCueOverlay() { overlaySignature.clear(); }
    const CueOverlayValues& cueOverlay() const noexcept { return overlay; }
    const juce::String& cueOverlaySignature() const noexcept { return overlaySignature; }

    bool isShown() const noexcept { return videoShown; }
    const std::shared_ptr<VideoAsset>& shownVideo() const noexcept { return shown; }

    VideoViewer viewer;
    juce::TextButton videoButton { "VIDEO" };
    ToolWindow<VideoWindow> window;

private:
    void layoutChanged();

    Project& project;
    AudioEngine& engine;
    juce::Component& mainWindow;
    juce::ApplicationCommandManager& commands;

    bool videoShown = true;
    std::shared_ptr<VideoAsset> shown;
    CueOverlayValues overlay;
    juce::String overlaySignature;

    JUCE_DECLARE_NON_COPYABLE (VideoPane)
};

} // namespace vesk
