// The video viewer with the real frame player and films made by ffmpeg: the picture it
// shows for session times (compared by pixels with ffmpeg's own frames), the offset
// controls, the countdown, the cue band and what each time step repaints. The playback
// suites run alone: they keep time with a playing film.

#include "support/MediaFiles.h"
#include "support/MessageLoop.h"
#include "support/Pixels.h"
#include "ui/look/Theme.h"
#include "ui/look/ThemeList.h"
#include "ui/video/VideoViewer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

using namespace vesk;
using namespace vesk::test;

namespace
{
// Both the expected frames and the viewer's picture area take this size, so shown and reference
// pictures can be compared pixel by pixel without scaling.
constexpr int filmWidth = 320, filmHeight = 240;
const juce::Colour amber { 0xffffc94du };

/** A 320 x 240, 25 fps testsrc film of that length, made once per process. */
juce::File film (double seconds)
{
    // The key is the length cut to whole seconds, so 10.0 and 10.4 would share one film. The
    // reference into the map stays valid when other lengths are added later.
    static std::map<int, juce::File> made;
    auto& file = made[(int) seconds];
    // A default-constructed File marks a length not made yet. The path is stored before ffmpeg
    // runs, so a failed run is reported once and later calls get the same path without a second
    // try.
    if (file == juce::File())
    {
        file = scratchFolder().getChildFile ("film" + juce::String ((int) seconds) + ".mp4");
        EXPECT_TRUE (makeTestVideo (file, seconds, 0));
    }
    return file;
}

// The fields are filled in by hand, not probed, so they must agree with what film() makes. The
// offset is in seconds and is taken off session time: session 10 s with offset 2 is video 8 s.
std::shared_ptr<VideoAsset> asset (double seconds, double offset)
{
    auto video = std::make_shared<VideoAsset>();
    video->file = film (seconds);
    video->duration = seconds;
    video->fps = 25.0;
    video->width = filmWidth;
    video->height = filmHeight;
    video->offset = offset;
    return video;
}

/** ffmpeg's own frame n of a film, 320 x 240 BGRA. */
juce::Image referenceFrame (const juce::File& file, int n)
{
    // The name carries only the frame number, not the film. Frame n of another film would
    // overwrite the same file, which works because the bytes are read back before this function
    // returns.
    const auto raw = scratchFolder().getChildFile ("frame" + juce::String (n) + ".bgra");
    // The filter text reaches ffmpeg as eq(n\,200): the backslash keeps the comma inside the
    // expression, where a bare one would end the select filter. The frame number counts from 0, as
    // select's n does.
    EXPECT_TRUE (runProgram ({ "ffmpeg", "-nostdin", "-v", "error", "-y", "-i", file.getFullPathName(), "-vf",
                               "select=eq(n\\," + juce::String (n) + "),scale=320:240:flags=fast_bilinear", "-frames:v", "1",
                               "-pix_fmt", "bgra", "-f", "rawvideo", raw.getFullPathName() }));
    juce::MemoryBlock bytes;
    // A full frame is 320 x 240 x 4 = 307200 bytes. A missing or short file gives a null image,
    // which meanDifference() turns into a very large difference.
    if (! raw.loadFileAsData (bytes) || bytes.getSize() != (size_t) filmWidth * filmHeight * 4)
        return {};
    return FfmpegFramePlayer::imageFromBgra (bytes.getData(), filmWidth, filmHeight);
}

/** Mean difference per channel between two pictures of the same size. */
double meanDifference (const juce::Image& a, const juce::Image& b)
{
    // No real mean can exceed 255, so 1000 makes every "close enough" check fail when a picture is
    // missing or has the wrong size.
    if (! a.isValid() || ! b.isValid() || a.getBounds() != b.getBounds())
        return 1000.0;
    double sum = 0.0;
    // One pixel in four is read, every second column of every second row, which is plenty for a
    // mean.
    for (int y = 0; y < a.getHeight(); y += 2)
        for (int x = 0; x < a.getWidth(); x += 2)
        {
            const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
            sum += std::abs (p.getRed() - q.getRed()) + std::abs (p.getGreen() - q.getGreen()) + std::abs (p.getBlue() - q.getBlue());
        }
    // The divisor is the number of channel values read: 3 x 160 x 120 = 57600 for a film frame.
    // The halved sides match the loops exactly only when width and height are even.
    return sum / (3.0 * (a.getWidth() / 2) * (a.getHeight() / 2));
}

/** A viewer whose picture area is the film's size, so the player draws it 1:1. */
struct Viewer : VideoViewer
{
    // For a 320 x 240 film the width comes to 340, and the height is the two bars plus 16 + 240.
    // If the viewer's margins change, these sums must follow; the first test asserts the resulting
    // picture area.
    Viewer() { setSize (filmWidth + 20, headerHeight + bottomBarHeight + 16 + filmHeight); }

    void paint (juce::Graphics& g) override
    {
        // The flag is sticky: once any paint has touched the picture area it stays true until a
        // test clears it. It looks at the clip region, so it tells which area was invalidated, not
        // what the viewer drew there.
        paintedPicture = paintedPicture || g.clipRegionIntersects (pictureArea());
        ++paints;
        VideoViewer::paint (g);
    }

    bool loadAndWait (std::shared_ptr<VideoAsset> video)
    {
        // Loading finishes through the message loop, so the loop has to run here. The result is
        // false if the film is not ready within 60 s.
        setVideo (std::move (video));
        return runMessageLoopUntil ([this] { return isVideoReady(); }, 60000);
    }

    juce::Image snapshot() { return paintedComponent (*this, juce::Colours::transparentBlack); }
    // Cropping to the picture area gives the image the same bounds as a reference frame, which
    // meanDifference() requires.
    juce::Image picture() { return snapshot().getClippedImage (pictureArea()); }

    bool paintedPicture = false;
    int paints = 0;
};

// Runs the message loop until the player reports the frame that starts at this video time. Frames
// are 0.04 s apart at 25 fps, so the tolerance of a microsecond cannot accept a neighbour.
bool stillAt (Viewer& viewer, double pts)
{
    return runMessageLoopUntil ([&] { return std::abs (viewer.framePlayer().shownPts - pts) < 1.0e-6; }, 60000);
}

/** Pixels of a colour (within a tolerance) inside an area of a picture. */
int countColour (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, int tolerance = 40)
{
    int n = 0;
    // Clipping first keeps the loops inside the image; an area wholly outside it counts 0.
    area = area.getIntersection (image.getBounds());
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto p = image.getPixelAt (x, y);
            // The tolerance covers the sum over the three channels, not each one: 40 allows 40 off
            // in red alone, or about 13 in each. Alpha is ignored, and a tolerance of 0 asks for
            // the exact colour.
            if (std::abs (p.getRed() - colour.getRed()) + std::abs (p.getGreen() - colour.getGreen())
                    + std::abs (p.getBlue() - colour.getBlue()) <= tolerance)
                ++n;
        }
    return n;
}
} // namespace

//==============================================================================
TEST (VideoViewer, SessionTimeShowsTheFrameOfVideoTimeWhileStopped)
{
    Viewer viewer;
    ASSERT_TRUE (viewer.loadAndWait (asset (10.0, 2.0)));
    ASSERT_EQ (viewer.pictureArea().getWidth(), filmWidth);
    ASSERT_EQ (viewer.pictureArea().getHeight(), filmHeight);

    const auto& file = film (10.0);
    struct Case
    {
        double t;
        int frame;
        const char* what;
    };
    // Video time is t - 2, held within the film: 10.04 gives 8.04 s, frame 201, and 30 gives 28 s,
    // held at frame 249. The frame 0 case follows frame 201, so waiting for 0 s means waiting for
    // a real change of picture.
    const Case cases[] = {
        { 10.0, 200, "10 s with 2 s offset is video 8 s" },
        { 10.04, 201, "40 ms later, stopped: the next frame" },
        { 1.0, 0, "before the film: its first frame" },
        { 30.0, 249, "past the end: its last frame" },
    };
    for (const auto& c : cases)
    {
        viewer.setTime (c.t, false);
        ASSERT_TRUE (stillAt (viewer, c.frame / 25.0)) << c.what << ": shown " << viewer.framePlayer().shownPts;
        ASSERT_TRUE (runPostedMessageChain());
        const auto shown = viewer.picture();
        EXPECT_LT (meanDifference (shown, referenceFrame (file, c.frame)), 3.0) << c.what;
        // The counter-check shows that the limit above can tell frames apart: a frame far away in
        // the film must differ clearly. Frame 0 is compared with 200, since it cannot be compared
        // with itself.
        EXPECT_GT (meanDifference (shown, referenceFrame (file, c.frame == 0 ? 200 : 0)), 5.0) << c.what;
    }
    // The last case left the session at 30 s while the video stands at 9.96 s, so this text can
    // only come from session time.
    EXPECT_EQ (viewer.timecodeText(), "00:00:30:00") << "the default time code counts session time";
}

TEST (VideoViewerPlayback, PlayingInsideTheFilmKeepsThePlayerOnTheSession)
{
    Viewer viewer;
    ASSERT_TRUE (viewer.loadAndWait (asset (10.0, 2.0)));

    // The test's session clock runs on the wall clock, as the transport would.
    const double start = juce::Time::getMillisecondCounterHiRes() * 0.001;
    // The session starts at 4 s, which is video 2 s. The ticks and waits below take only a few
    // seconds, so the video stays well inside its 10 s.
    auto sessionTime = [start] { return 4.0 + juce::Time::getMillisecondCounterHiRes() * 0.001 - start; };
    double worst = 0.0;
    for (int tick = 0; tick < 30; ++tick)
    {
        viewer.setTime (sessionTime(), true);
        runMessageLoopFor (33);   // a frame of playback
        // The first tick is left out because it is the one that starts the player. After that the
        // largest gap of all ticks is kept, measured against video time, session minus 2 s.
        if (tick > 0)
            worst = juce::jmax (worst, std::abs (viewer.framePlayer().getPosition() - (sessionTime() - 2.0)));
    }
    EXPECT_LT (worst, 0.1) << "the player's clock follows the session between seeks";

    // No setTime() is made during this wait, so the progress can only come from the player's own
    // clock.
    const double before = viewer.framePlayer().getPosition();
    runMessageLoopFor (300);   // playback time
    EXPECT_GT (viewer.framePlayer().getPosition() - before, 0.2) << "the player plays";

    viewer.setTime (20.0, true);   // past the end: paused on the last frame
    // 9.96 s is the start of the last frame, 249 / 25, not the film's length of 10 s. The second
    // reading after the wait shows that the clock has stopped, not just been placed there.
    EXPECT_NEAR (viewer.framePlayer().getPosition(), 9.96, 1.0e-6);
    runMessageLoopFor (200);   // time in which a running clock would move
    EXPECT_NEAR (viewer.framePlayer().getPosition(), 9.96, 1.0e-6);
}

TEST (VideoViewer, OffsetControlsAndField)
{
    Viewer viewer;
    auto video = asset (10.0, 0.040);
    std::vector<double> passed;
    // The callback plays the owner's part: it notes the value and stores it in the asset, which
    // the viewer shares through the same pointer.
    viewer.onOffsetChanged = [&] (double seconds) {
        passed.push_back (seconds);
        video->offset = seconds;
    };
    // The load is not waited for: the offset controls work as soon as a video is set.
    viewer.setVideo (video);
    EXPECT_EQ (viewer.offsetField.getText(), "+40 ms");

    // triggerClick() only posts the click, so the callback comes once the message loop runs.
    viewer.frameEarlierButton.triggerClick();
    runMessageLoopUntil ([&] { return ! passed.empty(); }, 2000);
    ASSERT_EQ (passed.size(), 1u);
    EXPECT_NEAR (passed.back(), 0.0, 1.0e-9) << "-F on 25 fps takes 40 ms";
    EXPECT_EQ (viewer.offsetField.getText(), "0 ms");

    struct Typed
    {
        const char* text;
        double seconds;
        const char* shown;
    };
    // The texts are milliseconds, with a comma accepted as the decimal sign. "12,5" passes on
    // 0.0125 s unrounded while the field shows 13. Each row's value differs from the one before,
    // so a missing callback would leave the old value and fail.
    const Typed typed[] = {
        { "12,5", 0.0125, "+13 ms" },
        { "abc", 0.0, "0 ms" },
        { "-7 ms", -0.007, "-7 ms" },
        { "\xe2\x88\x92" "30", 0.030, "+30 ms" },   // a minus sign that is not the hyphen is dropped
    };
    for (const auto& t : typed)
    {
        // The synchronous notification runs the callback inside setText(), so the result can be
        // checked at once without the message loop.
        viewer.offsetField.setText (juce::String::fromUTF8 (t.text), juce::sendNotificationSync);
        EXPECT_NEAR (passed.back(), t.seconds, 1.0e-9) << t.text;
        EXPECT_EQ (viewer.offsetField.getText(), t.shown) << t.text;
    }

    const auto count = passed.size();
    // Both clicks are queued and must arrive in this order. From 30 ms, reset gives 0 and the next
    // click 1 ms; without the reset the end would be 31 ms.
    viewer.resetButton.triggerClick();
    viewer.msLaterButton.triggerClick();
    runMessageLoopUntil ([&] { return passed.size() == count + 2; }, 2000);
    ASSERT_EQ (passed.size(), count + 2);
    EXPECT_NEAR (passed.back(), 0.001, 1.0e-9);
    EXPECT_EQ (viewer.offsetField.getText(), "+1 ms");
}

TEST (VideoViewer, WithoutAVideoOrBeforeItLoads)
{
    Viewer viewer;
    bool called = false;
    viewer.onOffsetChanged = [&] (double) { called = true; };
    viewer.onToggleFullScreen = [&] { called = true; };

    const auto empty = viewer.snapshot();
    EXPECT_GT (countColour (empty, viewer.pictureArea(), theme::colourTable.dim, 60), 20) << "\"Nessun video\" is written";
    // The controls have different types, so each is cast to the common base to let the list have a
    // single element type.
    for (juce::Component* control : { static_cast<juce::Component*> (&viewer.frameEarlierButton), static_cast<juce::Component*> (&viewer.msEarlierButton),
                                      static_cast<juce::Component*> (&viewer.msLaterButton), static_cast<juce::Component*> (&viewer.frameLaterButton),
                                      static_cast<juce::Component*> (&viewer.resetButton), static_cast<juce::Component*> (&viewer.offsetField) })
        EXPECT_FALSE (control->isEnabled());
    EXPECT_EQ (viewer.offsetField.getText(), "0 ms");
    viewer.offsetField.setText ("25", juce::sendNotificationSync);
    // Calling onClick directly goes past the button's disabled state, so it is the handler itself
    // that has to ignore the call when there is no video.
    viewer.resetButton.onClick();
    EXPECT_FALSE (called) << "nothing reaches the owner without a video";

    // A file that is no film: the pane keeps saying that it loads.
    auto broken = asset (10.0, 0.5);
    broken->file = scratchFolder().getChildFile ("broken.mp4");
    ASSERT_TRUE (broken->file.replaceWithText ("not a film"));
    viewer.setVideo (broken);
    runMessageLoopFor (1500);   // time in which a load would have ended
    EXPECT_FALSE (viewer.isVideoReady());
    EXPECT_FALSE (viewer.framePlayer().isVisible());
    // The offset controls depend on a video being set, not on its being loaded.
    EXPECT_TRUE (viewer.resetButton.isEnabled());
    EXPECT_EQ (viewer.offsetField.getText(), "+500 ms");
    const auto loading = viewer.snapshot();
    const auto picture = viewer.pictureArea();
    EXPECT_GT (countColour (loading, picture, theme::colourTable.dim, 60), 20) << "\"Caricamento video...\" is written";
    // With a tolerance of 0 only pure black counts, and it must fill more than half of the picture
    // area. The player is hidden here, so the viewer paints this ground itself.
    EXPECT_GT (countColour (loading, picture, juce::Colours::black, 0), picture.getWidth() * picture.getHeight() / 2)
        << "over the black frame";
}

TEST (VideoViewer, PrerollCountdown)
{
    Viewer viewer;
    viewer.setSize (640, 520);   // the header's centre clear of its buttons
    // The count overlay is expected on the desktop at a screen position worked out from the
    // viewer, so the viewer needs a place on the screen too.
    OnDesktop shown (viewer);
    ASSERT_TRUE (viewer.loadAndWait (asset (10.0, 0.0)));
    viewer.setCountdown (20.0, 3);

    struct Case
    {
        double t;
        int n;
    };
    // The number is the time left until 20 s, rounded up, and shows only within the last 3 s: 18.2
    // leaves 1.8 and shows 2, 19.5 leaves 0.5 and shows 1. 16.9 is still 3.1 away, and at 20.0
    // nothing is left.
    const Case cases[] = { { 16.9, 0 }, { 17.0, 3 }, { 18.2, 2 }, { 19.5, 1 }, { 20.0, 0 }, { 25.0, 0 } };
    const auto box = juce::Rectangle<int> (200, VideoViewer::headerHeight).withCentre ({ viewer.getWidth() / 2, 17 });
    for (const auto& c : cases)
    {
        viewer.setTime (c.t, true);
        EXPECT_EQ (viewer.remainingCountdown(), c.n) << c.t;
        const auto header = viewer.snapshot();
        EXPECT_EQ (countColour (header, box, amber, 30) > 10, c.n > 0) << "PREROLL at " << c.t;

        const auto* overlay = viewer.countOverlay();
        if (c.n > 0)
        {
            ASSERT_NE (overlay, nullptr) << c.t;
            EXPECT_TRUE (overlay->isVisible()) << c.t;
            EXPECT_TRUE (overlay->isOnDesktop()) << c.t;
            EXPECT_EQ (overlay->number, c.n) << c.t;
            EXPECT_EQ (overlay->getWidth(), 200) << "the picture's 320 x 240 allow the full 200";
            EXPECT_EQ (overlay->getScreenBounds().getCentre(), viewer.localPointToGlobal (viewer.pictureArea().getCentre()));
        }
        else if (overlay != nullptr)
        {
            EXPECT_FALSE (overlay->isVisible()) << c.t;
        }
    }

    // The transport stops within the count: digits and overlay go, and come back with play.
    viewer.setTime (18.2, true);
    ASSERT_EQ (viewer.remainingCountdown(), 2);
    viewer.setTime (18.2, false);
    EXPECT_EQ (viewer.remainingCountdown(), 0);
    EXPECT_EQ (countColour (viewer.snapshot(), box, amber, 30), 0) << "no PREROLL on the stopped picture";
    // Stopping hides the overlay and does not delete it.
    ASSERT_NE (viewer.countOverlay(), nullptr);
    EXPECT_FALSE (viewer.countOverlay()->isVisible());
    viewer.setTime (18.2, true);
    EXPECT_TRUE (viewer.countOverlay()->isVisible());

    // A negative target switches the countdown off. With the old target of 20 s, time 18.0 would
    // show 2.
    viewer.setCountdown (-1.0, 3);
    viewer.setTime (18.0, true);
    EXPECT_EQ (viewer.remainingCountdown(), 0);
}

TEST (VideoViewer, CueBandStreamerProgressAndRecordingFrame)
{
    Viewer viewer;
    viewer.setSize (640, 520);
    viewer.setVideo (asset (10.0, 0.0));
    // Taken before the overlay is switched on, to measure how much height the band takes away.
    const auto pictureWithout = viewer.pictureArea();
    viewer.showCueOverlay = true;
    viewer.cueHeader = "1  MARIO";
    viewer.cueDialogue = "Vieni qui";
    viewer.cueInSeconds = 60.0;
    viewer.cueOutSeconds = 64.0;
    // The layout is redone by hand once the cue's fields are set, so that the areas read below
    // include the band.
    viewer.resized();

    const auto band = viewer.cueBandArea();
    EXPECT_EQ (band.getHeight(), 122);
    EXPECT_EQ (band.getBottom(), viewer.getHeight() - VideoViewer::bottomBarHeight);
    EXPECT_EQ (pictureWithout.getHeight() - viewer.pictureArea().getHeight(), 122) << "the picture gives the band its room";
    EXPECT_LE (viewer.pictureArea().getBottom(), band.getY());

    // These numbers repeat the band's layout: 12 px margins at the sides and a 16 px bar ending 6
    // px above the band's bottom. At 640 wide the bar is 616 px.
    const int left = 12, width = viewer.getWidth() - 24;
    const int barTop = band.getBottom() - 6 - 16, barMid = barTop + 8;
    const auto& c = theme::colourTable;

    viewer.setTime (58.5, true);
    auto image = viewer.snapshot();
    // With 1.5 s to go before the cue the head is half-way, at 12 + 308 = 320.
    const int head = left + width / 2;
    // The rows probed lie just above the bar, where the head stands out and the bar's own fill
    // cannot be counted.
    EXPECT_GT (countColour (image, { head - 2, barTop - 3, 4, 2 }, juce::Colours::white, 10), 4) << "white head half-way";
    EXPECT_EQ (countColour (image, { head + 40, barTop - 3, 4, 2 }, juce::Colours::white, 10), 0);
    EXPECT_NEAR (paintedAlpha (image.getPixelAt (left + 20, barMid), c.bgDeep.brighter (0.08f), amber), 0.55f, 0.05f);
    EXPECT_EQ (countColour (image, { left + 30, barMid, 1, 1 }, c.green, 40), 0);
    const auto seconds = juce::Rectangle<int> (band.getRight() - 12 - 90, band.getY() + 24, 90, 60);
    EXPECT_GT (countColour (image, seconds, amber, 30), 30) << "the 2 seconds left";

    // Stopped at the same time: the streamer and its seconds are gone, the bar is empty.
    viewer.setTime (58.5, false);
    image = viewer.snapshot();
    EXPECT_EQ (countColour (image, { head - 2, barTop - 3, 4, 2 }, juce::Colours::white, 10), 0) << "no head when stopped";
    EXPECT_EQ (countColour (image, seconds, amber, 30), 0) << "no seconds when stopped";
    // Equality with the strip's whole width means that not one pixel along the bar's middle is
    // filled.
    EXPECT_EQ (countColour (image, { left + 4, barMid, width - 8, 1 }, c.bgDeep.brighter (0.08f), 3), width - 8);

    viewer.setTime (61.0, false);
    image = viewer.snapshot();
    // At 61 the cue from 60 to 64 is a quarter through, 154 of 616 px. The strip probed is 148 px
    // wide, a little short of the edge, and more than 134 of them must be green. Progress shows
    // even when stopped, unlike the streamer.
    EXPECT_GT (countColour (image, { left + 2, barMid, width / 4 - 6, 1 }, c.green, 40), width / 4 - 20) << "a quarter through";
    EXPECT_EQ (countColour (image, { left + width / 4 + 6, barMid, width / 2, 1 }, c.green, 40), 0);

    // Switching the streamer off empties the bar inside the cue as well as before it, even while
    // playing.
    viewer.showStreamer = false;
    for (double t : { 58.5, 61.0 })
    {
        viewer.setTime (t, true);
        image = viewer.snapshot();
        EXPECT_EQ (countColour (image, { left + 4, barMid, width - 8, 1 }, c.bgDeep.brighter (0.08f), 3), width - 8)
            << "empty bar at " << t;
    }

    viewer.recordingCue = true;
    // The frame's strength pulses with session time: strongest on the whole second, weakest of
    // these three at the half seconds either side. Setting the time is therefore enough to get a
    // fixed value.
    for (auto [t, alpha] : { std::pair { 60.5, 0.45f }, std::pair { 61.0, 0.95f }, std::pair { 61.5, 0.45f } })
    {
        viewer.setTime (t, false);
        image = viewer.snapshot();
        EXPECT_NEAR (paintedAlpha (image.getPixelAt (1, 120), c.bgDeep, c.accent), alpha, 0.03f) << t;
    }
}

TEST (VideoViewer, TextsReadInEveryThemeAndFollowASwitchAtOnce)
{
    // The theme is shared by the whole process. Restoring it in a destructor also covers the early
    // return of a failed ASSERT, so later tests find the default colours.
    struct DarkAgain
    {
        ~DarkAgain()
        {
            theme::applyTheme ("dark");
            theme::colourTable = theme::ColourTable();
        }
    } darkAgain;
    theme::colourTable = theme::ColourTable();

    Viewer viewer;
    viewer.setSize (640, 520);
    OnDesktop shown (viewer);
    viewer.showCueOverlay = true;
    viewer.cueHeader = "ZEV #2   ANNA   01:00:60:00 - 01:00:64:00";
    viewer.cueDialogue = "Vieni qui";
    viewer.cueInSeconds = 60.0;
    viewer.cueOutSeconds = 64.0;
    // The countdown ends where the cue starts, so at 58.5 s PREROLL, the streamer and its seconds
    // are all on screen together.
    viewer.setCountdown (60.0, 3);
    viewer.resized();

    const auto band = viewer.cueBandArea();
    const auto bar = viewer.bottomBarArea();
    const juce::Rectangle<int> headerLine (12, band.getY() + 6, viewer.getWidth() - 24, 16);
    // These areas follow the band's layout: text starts 26 px down, and 22 px of bar and margin
    // plus a 4 px gap are kept free below. A contrast probe must not take in the bar.
    const juce::Rectangle<int> dialogue (12, band.getY() + 26, viewer.getWidth() - 24, band.getHeight() - 26 - 22 - 4);
    const juce::Rectangle<int> secondsLeft (band.getRight() - 12 - 110, band.getY() + 24, 110, 64);
    const auto preroll = juce::Rectangle<int> (200, VideoViewer::headerHeight).withCentre ({ viewer.getWidth() / 2, 17 });
    const juce::Rectangle<int> timecode (12 + 8, bar.getY() + 10 + 4, 150 - 16, bar.getHeight() - 20 - 8);

    // The line is laid out once in the dark theme; each switch then only repaints.
    viewer.setTime (58.5, true);
    // Painting is what lays the line out, so this snapshot fixes it in the dark theme before the
    // first switch.
    viewer.snapshot();
    for (const auto& entry : theme::builtinThemes())
    {
        ASSERT_TRUE (theme::applyTheme (entry.id)) << entry.id;
        struct Case
        {
            const char* what;
            double time;
            bool recording;
            juce::Rectangle<int> area;
        };
        const Case cases[] = {
            { "the cue's header", 58.5, false, headerLine },
            { "the line", 58.5, false, dialogue },
            { "the streamer's seconds", 58.5, false, secondsLeft },
            { "PREROLL", 58.5, false, preroll },
            { "the time code", 58.5, false, timecode },
            { "\"Nessun video\"", 58.5, false, viewer.pictureArea() },
            { "the header while recording", 61.0, true, headerLine },
            { "the seconds left while recording", 61.0, true, secondsLeft },
        };
        for (const auto& c : cases)
        {
            viewer.recordingCue = c.recording;
            viewer.setTime (c.time, true);
            const auto ratio = inkContrast (viewer.snapshot(), c.area);
            EXPECT_GE (ratio, 4.5) << entry.id << ", " << c.what;
        }
        viewer.recordingCue = false;

        // The line in the theme's own text colour, not in the one it was laid out with.
        EXPECT_GT (countColour (viewer.snapshot(), dialogue, theme::colourTable.text, 24), 20)
            << entry.id << ": the line in the theme's text colour";
    }
}

TEST (VideoViewer, TheLineKeepsClearOfTheSecondsLeft)
{
    Viewer viewer;
    viewer.setSize (640, 520);
    viewer.showCueOverlay = true;
    viewer.cueHeader = "ZEV #4   MARIO";
    viewer.cueInSeconds = 60.0;
    viewer.cueOutSeconds = 64.0;
    viewer.resized();

    const auto band = viewer.cueBandArea();
    const int rowsTop = band.getY() + 26, rowsBottom = band.getBottom() - 6 - 16 - 4;   // between the header and the bar
    const juce::String line ("Non ti lascio andare via adesso, resta qui con me fino a domattina e poi vediamo");

    // Columns where two pictures differ between the header and the bar.
    const auto inkColumns = [&] (const juce::Image& a, const juce::Image& b)
    {
        // The range runs from the first to just past the last differing column, gaps included, and
        // stays empty if the pictures agree.
        juce::Range<int> columns;
        bool any = false;
        for (int y = rowsTop; y < rowsBottom; ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                {
                    // The first hit has to start the range afresh: a union with the default range,
                    // which sits at 0, would stretch the result to the left edge.
                    columns = any ? columns.getUnionWith ({ x, x + 1 }) : juce::Range<int> (x, x + 1);
                    any = true;
                }
        return columns;
    };

    struct Case { const char* what; double time; bool recording; };
    // Three pictures at the same time differ by one thing each: bare, with the seconds, with the
    // seconds and the line. Comparing neighbours isolates the columns of the seconds and then of
    // the line.
    for (const auto& c : { Case { "the streamer's seconds", 58.5, false }, Case { "the seconds left while recording", 61.0, true } })
    {
        viewer.recordingCue = c.recording;
        viewer.cueDialogue = {};
        viewer.setTime (c.time, true);
        viewer.showStreamer = false;
        const auto bare = viewer.snapshot();
        viewer.showStreamer = true;
        const auto secondsOnly = viewer.snapshot();
        viewer.cueDialogue = line;
        const auto both = viewer.snapshot();

        const auto seconds = inkColumns (secondsOnly, bare);
        const auto dialogue = inkColumns (both, secondsOnly);
        ASSERT_FALSE (seconds.isEmpty()) << c.what;
        // A short line would clear the seconds whatever the layout did, so the line must be wide
        // enough for the gap below to mean something.
        ASSERT_GT (dialogue.getLength(), 300) << c.what << ": the line spreads across the band";
        EXPECT_GE (seconds.getStart() - dialogue.getEnd(), 8) << c.what << ": the line ends at " << dialogue.getEnd()
                                                              << ", the seconds start at " << seconds.getStart();
        // The free space left and right of the line must agree within 6 px, so room for the
        // seconds has to be taken from both sides, not by shifting the line.
        EXPECT_NEAR (dialogue.getStart() - 12, band.getRight() - 12 - dialogue.getEnd(), 6) << c.what << ": the line stays centred";
    }
}

TEST (VideoViewer, LongDialogueShrinksToFitButNotBelowTenPixels)
{
    Viewer viewer;
    viewer.setSize (400, 420);
    viewer.showCueOverlay = true;
    viewer.cueHeader = "7  ANNA";
    viewer.cueDialogue = "Non so se domani\r\nsaremo ancora qui, ma stasera restiamo insieme fino a tardi";
    viewer.resized();

    const auto band = viewer.cueBandArea();
    const auto space = juce::Rectangle<int> (12, band.getY() + 26, viewer.getWidth() - 24, band.getHeight() - 26 - 22);
    // The font size is settled while painting, so the snapshot has to come before the size is
    // read.
    auto image = viewer.snapshot();
    const float fitted = viewer.dialogueLayoutFontSize();
    EXPECT_LT (fitted, 30.0f);
    EXPECT_GE (fitted, 10.0f);
    const auto& text = theme::colourTable.text;
    EXPECT_GT (countColour (image, space, text, 60), 50);
    EXPECT_EQ (countColour (image, { 12, space.getBottom() + 1, space.getWidth(), 4 }, text, 60), 0) << "nothing below its space";

    juce::String wall;
    for (int i = 0; i < 80; ++i)
        wall << "parola ";
    // Only the text changes here, with no resized() call: the next paint must notice it and lay
    // the line out again.
    viewer.cueDialogue = wall;
    image = viewer.snapshot();
    EXPECT_EQ (viewer.dialogueLayoutFontSize(), 10.0f) << "drawn at 10 px even when it overflows";
}

TEST (VideoViewerPlayback, PlayingWithACueRepaintsOnlyBandStripsAndBottomBar)
{
    Viewer viewer;
    viewer.setSize (640, 520);
    // JUCE only delivers repaints to a component that is showing in a window; without one the
    // paint counter would stay at 0.
    OnDesktop shown (viewer);
    ASSERT_TRUE (viewer.loadAndWait (asset (10.0, 0.0)));
    viewer.showCueOverlay = true;
    viewer.recordingCue = true;
    viewer.cueInSeconds = 3.0;
    viewer.cueOutSeconds = 8.0;
    viewer.resized();
    viewer.setTime (2.0, true);
    runMessageLoopFor (300);   // playback under way

    // Cleared only after playback has settled, so the full paints from showing and laying out the
    // viewer are not counted.
    viewer.paintedPicture = false;
    viewer.paints = 0;
    for (int tick = 0; tick < 10; ++tick)
    {
        // The steps run from 2.0 to 2.3 s, all before the cue starts at 3 s, while the streamer is
        // moving.
        viewer.setTime (2.0 + tick / 30.0, true);
        runMessageLoopFor (33);   // a frame of playback
    }
    // Guards the next check, which would also hold if nothing had been painted at all.
    EXPECT_GT (viewer.paints, 0);
    EXPECT_FALSE (viewer.paintedPicture) << "the picture area is left to the player";
}
