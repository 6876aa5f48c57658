#pragma once

#include "model/VideoAsset.h"
#include "ui/video/FfmpegFramePlayer.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace vesk
{

/** The video pane: the frame player framed by a header (file, size, frame rate, detach and
    full-screen buttons) and a bottom bar (time code, offset nudges and field), with the
    current cue's band (header, streamer, progress, dialogue, a blinking frame while it is
    recorded) and the pre-roll countdown over it.

    The owner feeds it the session time 30 times a second; the viewer turns that into video
    time with the video's offset (positive = picture later than the sound) and drives the
    player. It changes nothing itself: offsets go out through onOffsetChanged. Message
    thread only. */
class VideoViewer : public juce::Component
{
public:
    VideoViewer();
    ~VideoViewer() override;

    //==============================================================================
    std::function<void()> onToggleDetached;
    std::function<void()> onToggleFullScreen;
    std::function<void (double seconds)> onOffsetChanged;
    std::function<juce::String (double seconds)> formatTime;

    // The cue band, written by the owner, which then calls resized() and repaints.
    bool showCueOverlay = false;
    bool recordingCue = false;
    bool showStreamer = true;
    juce::int32 streamerSeconds = 3;
    juce::String cueHeader;
    juce::String cueDialogue;
    double cueInSeconds = 0.0, cueOutSeconds = 0.0;
    juce::int32 dialogueFontPx = 30;

    //==============================================================================
    /** The session's video (may be empty). The same file again keeps the player. */
    void setVideo (std::shared_ptr<VideoAsset> asset);

    /** The session time in seconds and whether the transport plays; repaints only what
        changes. The countdown and the streamer show only while the transport plays. */
    void setTime (double seconds, bool playing);

    /** The session span the transport loops over while its loop is on, in seconds (start
        not before end while it is off): the player follows its jumps back while the span
        lies inside the film. Taken at the next setTime. */
    void setLoop (double start, double end) noexcept
    {
        loopStart = start;
        loopEnd = end;
    }

    /** The session's time-code format or start changed: the next setTime writes the time
        code again. */
    void formatTimeAgain() noexcept { lastTimeShown = -1.0; }

    /** The session time at which the pre-roll ends (negative for none) and how many
        seconds before it the countdown shows (at least 1). */
    void setCountdown (double target, int beeps);

    /** Whether the pane sits in its own window: relabels the detach button. */
    void setDetached (bool detached);

    /** Shows the video's offset in the field; enables the offset controls with a video. */
    void updateOffsetLabel();

    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;

    //==============================================================================
    static constexpr int headerHeight = 34;
    static constexpr int bottomBarHeight = 58;
    /** The picture's least height in a layout that sizes the pane. */
    static constexpr int leastPictureHeight = 120;

    /** The height the pane needs for its header, cue band, bottom bar and a picture of
        leastPictureHeight. */
    int leastHeight() const;

    /** Where the picture goes: between header, cue band and bottom bar, in the video's
        aspect ratio when it has a size. */
    juce::Rectangle<int> pictureArea() const;

    /** The cue band directly above the bottom bar (empty while it is not shown). */
    juce::Rectangle<int> cueBandArea() const;
    juce::Rectangle<int> bottomBarArea() const;

    /** The countdown number due at the current time, 0 for none and while stopped. */
    int remainingCountdown() const;

    /** The time-code text for a time when no formatTime is set: hh:mm:ss:ff at the
        video's frame rate rounded. */
    static juce::String defaultTimecode (double seconds, double fps);

    /** Shows, moves or hides the big countdown digits over the picture. */
    void updateCountOverlay();

    /** The offset field's text, read as milliseconds, passed on as seconds. */
    void commitOffsetText();

    /** The text in the offset field for an offset in seconds ("+40 ms", "0 ms"). */
    static juce::String offsetText (double seconds);

    //==============================================================================
    /** The countdown digits: a temporary always-on-top desktop window over the picture. */
    class CountOverlay : public juce::Component
    {
    public:
        juce::int32 number = 0;
        void paint (juce::Graphics& g) override;
    };

    const CountOverlay* countOverlay() const { return overlay.get(); }
    FfmpegFramePlayer& framePlayer() { return player; }
    bool isVideoReady() const { return videoReady; }
    bool isDetached() const { return detached; }
    juce::String timecodeText() const { return shownTimecode; }

    /** The font size the dialogue is drawn at, after the shrink to its space. */
    float dialogueLayoutFontSize() const { return dialogueLayoutSize; }

    juce::TextButton detachButton, fullScreenButton;
    juce::TextButton frameEarlierButton, msEarlierButton, msLaterButton, frameLaterButton, resetButton;
    juce::Label offsetField;

private:
    void changeOffset (double newOffset);
    double frameLength() const;
    void paintCueBand (juce::Graphics& g, juce::Rectangle<int> band);
    void paintDialogue (juce::Graphics& g, juce::Rectangle<int> space);
    void paintBottomBar (juce::Graphics& g);
    static int cueBandHeight (int fontPx);
    /** How far the line stays in from each side of the band so that it keeps clear of the
        seconds left written at the band's right. */
    int secondsLeftClearance (int bandHeight, int textWidth) const;

    // The boxes of the seconds left at the band's right, and the least gap to the line.
    static constexpr int secondsBoxWidth = 90, recordingSecondsBoxWidth = 110, secondsGap = 12;

    double time = 0.0;
    double loopStart = 0.0, loopEnd = 0.0;
    bool transportPlaying = false;
    double countdownTarget = -1.0;
    juce::int32 countdownBeeps = 3;
    juce::TextLayout dialogueLayout;
    juce::String dialogueLayoutKey;
    float dialogueLayoutSize = 0.0f;
    std::unique_ptr<CountOverlay> overlay;
    FfmpegFramePlayer player;
    std::shared_ptr<VideoAsset> video;
    bool videoReady = false;
    bool playerPlaying = false;
    bool detached = false;
    double lastPausedSeek = -1.0;
    double lastTimeShown = -1.0;
    juce::String shownTimecode;

    JUCE_DECLARE_WEAK_REFERENCEABLE (VideoViewer)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VideoViewer)
};

} // namespace vesk
