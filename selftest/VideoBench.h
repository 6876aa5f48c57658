#pragma once

#include "selftest/ViewerWindow.h"

#include <functional>
#include <memory>

/** The `--video-bench` measurement: plays 8 s of a video in a real viewer on the display
    while a 30 Hz timer moves the session time as the playhead would, counts the frames
    that reach the screen, measures how far the picture lags behind the clock and how long
    the interface stalls, appends the report to a text file (CR LF line ends), prints it
    and hands the return value to the finish callback: 0 for "VIDEO OK", else 1.

    Message thread only; the finish is a posted message, never a call from inside a tick. */
class VideoBench : private juce::Timer
{
public:
    /** report: where the report is appended; finished: called once with the return value. */
    VideoBench (const juce::File& report, std::function<void (int)> finished);
    ~VideoBench() override;

    /** Probes the video and starts playing it 3 s later, once the player has had time to
        load; an unreadable video writes its two-line report and finishes with 1, as does
        a readable one when there is no screen to open the window on. */
    void start (const juce::File& video, bool screen);

    static constexpr double playSeconds = 8.0;

    /** A duration in seconds as whole milliseconds, halves to even. */
    static juce::int64 roundedMs (double seconds);

private:
    void timerCallback() override;
    void finish (bool passed);
    void post (int returnValue);

    std::unique_ptr<ViewerWindow> stage;   // the viewer and its window
    std::shared_ptr<vesk::VideoAsset> video;
    juce::File reportFile;
    std::function<void (int)> finished;
    double started = 0.0, last = 0.0;
    double longestStall = 0.0;
    double lagSum = 0.0, largestLag = 0.0;
    int measuredTicks = 0;
    juce::String report;

    JUCE_DECLARE_WEAK_REFERENCEABLE (VideoBench)
    JUCE_DECLARE_NON_COPYABLE (VideoBench)
};
