/*
 * Measures how well a video keeps up with a clock, driven by timer ticks on the message thread. A
 * start that can play opens the window and, after a delay, starts the timer; each tick sets the
 * viewer's time from the elapsed clock and adds to the lag and stall figures. The tick that
 * reaches the play time turns them into report lines and a verdict, then closes the window. Failed
 * starts and finished runs both end in the same posted message, which hands over the result.
 */
#include "selftest/VideoBench.h"

#include <cmath>
#include <iostream>
#include <sstream>

namespace
{
double secondsNow()
{
    return juce::Time::getMillisecondCounterHiRes() / 1000.0;
}

void appendReport (const juce::File& file, const juce::String& text)
{
    // A report file that cannot be written changes neither the output nor the result.
    if (file != juce::File())
        file.appendText (text, false, false, "\r\n");
}
} // namespace

VideoBench::VideoBench (const juce::File& report, std::function<void (int)> done)
    : reportFile (report), finished (std::move (done))
{
}

VideoBench::~VideoBench()
{
    stopTimer();
}

// nearbyint follows the current rounding mode, by default to nearest with ties to even: 2.5 ms
// gives 2, 3.5 ms gives 4.
juce::int64 VideoBench::roundedMs (double seconds)
{
    return (juce::int64) std::nearbyint (seconds * 1000.0);
}

void VideoBench::start (const juce::File& file, bool screen)
{
    const auto info = vesk::video::probe (file);
    if (! info.valid)
    {
        appendReport (reportFile, "video non leggibile: " + info.error + "\nVIDEO NON OK\n");
        post (1);
        return;
    }

    report = "video " + juce::String (info.width) + "x" + juce::String (info.height) + " " + juce::String (info.fps, 2) + " fps\n";
    if (! screen)
    {
        std::cerr << "nessuno schermo disponibile per la finestra del video" << std::endl;
        appendReport (reportFile, report + "nessuno schermo disponibile per la finestra del video\nVIDEO NON OK\n");
        post (1);
        return;
    }

    video = videoAssetFor (file, info);
    stage = std::make_unique<ViewerWindow> ("bench", 1280, 860, video);
    // The weak reference turns the delayed start into a no-op if the bench is destroyed within the
    // 3 s.
    juce::Timer::callAfterDelay (3000, [weak = juce::WeakReference<VideoBench> (this)]
    {
        if (auto* bench = weak.get())
            bench->startTimerHz (30);
    });
}

void VideoBench::timerCallback()
{
    const auto now = secondsNow();
    if (started == 0.0)
        started = last = now;
    const auto elapsed = now - started;

    // Gaps between ticks count only after the first half second, so start-up does not weigh on the
    // result; at 30 Hz a normal gap is about 0.033 s.
    if (elapsed > 0.5)
        longestStall = juce::jmax (longestStall, now - last);
    last = now;

    auto& viewer = *stage->viewer;
    viewer.setTime (elapsed, true);

    if (elapsed > 2.0)
    {
        const auto offset = video != nullptr ? video->offset.load() : 0.0;
        // Adding the offset puts the picture's time on the session clock: at 3.00 s, a picture at
        // 1.96 s with offset 1.00 s lags 0.04 s. A picture ahead of the clock gives a negative
        // lag.
        const auto lag = elapsed - (viewer.framePlayer().shownPts + offset);
        lagSum += lag;
        largestLag = juce::jmax (largestLag, lag);
        ++measuredTicks;
    }

    if (elapsed >= playSeconds)
    {
        stopTimer();
        const auto shown = viewer.framePlayer().framesShown;
        const auto expected = (video != nullptr ? video->fps : 0.0) * playSeconds;
        const auto meanLag = measuredTicks > 0 ? lagSum / measuredTicks : -1.0;

        // The stream's default format drops trailing zeros: 25 fps over 8 s prints 200, not 200.0.
        std::ostringstream general;
        general << expected;
        report << "fotogrammi mostrati: " << shown << " su ~" << juce::String (general.str()) << "\n";
        report << "ritardo immagine (dopo 2 s): medio "
               << (measuredTicks > 0 ? juce::String (roundedMs (meanLag)) : juce::String ("-1")) << " ms, massimo "
               << juce::String (roundedMs (largestLag)) << " ms\n";
        const auto oldest = viewer.framePlayer().oldestShown;
        report << "fotogramma mostrato piu' vecchio: " << juce::String (roundedMs (oldest)) << " ms ("
               << juce::String (oldest * (video != nullptr ? video->fps : 25.0), 1) << " periodi)\n";
        report << "blocco massimo dell'interfaccia: " << juce::String (roundedMs (longestStall)) << " ms\n";

        // At 25 fps more than 120 of the 200 frames must be shown. This call stays last, because
        // finish destroys the window that the viewer reference points into.
        finish (shown > 0.6 * expected && longestStall < 0.5 && measuredTicks > 0 && std::abs (meanLag) < 0.1);
    }
}

void VideoBench::finish (bool passed)
{
    report << (passed ? "VIDEO OK" : "VIDEO NON OK") << "\n";
    appendReport (reportFile, report);
    std::cout << report << std::flush;

    stage->viewer->setTime (0.0, false);
    stage.reset();
    post (passed ? 0 : 1);
}

void VideoBench::post (int returnValue)
{
    juce::MessageManager::callAsync ([weak = juce::WeakReference<VideoBench> (this), returnValue]
    {
        if (auto* bench = weak.get(); bench != nullptr && bench->finished != nullptr)
        {
            // Moved to a local first, so the callback stays alive even if it deletes the bench,
            // and the cleared member prevents a second call.
            auto done = std::move (bench->finished);
            bench->finished = nullptr;
            done (returnValue);
        }
    });
}
