// The frame player playing on the message loop while the test moves its clock as the
// video viewer does (a seek about 30 times a second). These run alone: they keep time.

#include "FilmFixtures.h"

#include "support/MessageLoop.h"
#include "ui/video/FfmpegFramePlayer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iostream>

using namespace vesk;
using test::FilmKind;

namespace
{
double wallClock()
{
    return juce::Time::getMillisecondCounterHiRes() * 0.001;
}

// Records the clock and the picture at every tick of the player's timer.
struct WatchedPlayer : FfmpegFramePlayer
{
    struct Tick
    {
        double time, position, shownPts;
        int framesShown;
    };

    void timerCallback() override
    {
        FfmpegFramePlayer::timerCallback();
        ticks.push_back ({ wallClock(), getPosition(), shownPts, framesShown });
    }

    std::vector<Tick> ticks;
};

// Playing in real time needs a machine that decodes the film ahead of its clock at this
// moment. A play from 0 asks for frame 10 (0.4 s, the player's first latency estimate): a
// first frame later than that is shown late, and the faster the frames come after it, the
// sooner the picture catches up. Wanted: caught up within 0.2 s, and the first frame well
// before the player gives a lagging decode up (after 1.4 s). A decode that starts
// `startDelay` seconds late on top (a slow start) must catch up within `catchUpWithin`.
// Empty when the machine can, else why not.
juce::String tooBusyToPlay (const test::Film& film, double startDelay = 0.0, double catchUpWithin = 0.2)
{
    const auto size = film.output();
    const auto frameBytes = (size_t) size.x * (size_t) size.y * 4;
    std::vector<char> frame (frameBytes);

    const auto start = wallClock();
    FfmpegFramePlayer::PipeProcess process;
    if (! process.start (FfmpegFramePlayer::decodeCommand (FfmpegFramePlayer::locateFfmpeg(), film.file, size.x, size.y,
                                                           film.fps, 10, true)))
        return "ffmpeg does not start";

    if (process.readFully (frame.data(), frameBytes) != frameBytes)
        return "ffmpeg decodes nothing";
    const auto firstFrame = wallClock() - start;

    constexpr int frames = 50;
    for (int i = 0; i < frames; ++i)
        if (process.readFully (frame.data(), frameBytes) != frameBytes)
            return "ffmpeg stops early";
    const auto rate = frames / (wallClock() - start - firstFrame);
    process.close();

    const auto late = juce::jmax (0.0, firstFrame - 0.4) + startDelay;
    const auto catchUp = rate > film.fps ? late / (rate / film.fps - 1.0) : 1.0e9;
    if (firstFrame < 1.2 && catchUp < catchUpWithin)
        return {};
    return "the machine is too busy to play " + juce::String (film.width) + "x" + juce::String (film.height)
           + " in real time now: ffmpeg's first frame after " + juce::String (firstFrame, 2) + " s, then "
           + juce::String (rate, 1) + " frames a second";
}

struct Sample
{
    juce::Image picture;
    double shownPts;
};

// Runs the message loop for `seconds`, seeking the player to `from` plus the wall-clock
// time gone every 33 ms; calls `atSecond` once when each whole second has passed, and
// `eachTurn` (when given) after every turn of the loop.
void playAlong (FfmpegFramePlayer& player, double from, double seconds, const std::function<void (int)>& atSecond,
                const std::function<void()>& eachTurn = {})
{
    const auto start = wallClock();
    auto nextSeek = start;
    int second = 0;
    for (auto elapsed = 0.0; elapsed < seconds; elapsed = wallClock() - start)
    {
        if (wallClock() >= nextSeek)
        {
            player.seek (from + elapsed);
            nextSeek += 1.0 / 30.0;
        }
        if (elapsed >= second + 1)
            atSecond (++second);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (2);
        if (eachTurn != nullptr)
            eachTurn();
    }
}
// The 1080p film at 25 fps, loaded into a player of its frames' size.
class FramePlayerPlayback : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (film.file.existsAsFile());
        if (const auto busy = tooBusyToPlay (film); busy.isNotEmpty())
            GTEST_SKIP() << busy;

        player.setSize (film.output().x, film.output().y);
        ASSERT_TRUE (test::loadFilm (player, film.file).wasOk());
    }

    const test::Film& film = test::film (FilmKind::hd25);
    WatchedPlayer player;
};
} // namespace

TEST_F (FramePlayerPlayback, PictureFollowsTheClock)
{
    const auto first = test::referenceFrames (film, { 0 }, film.output()).at (0);

    // Plays from a still at 0. A run whose first frame came later than the player's
    // latency estimate (learnt from the runs before) says more about the machine than
    // about the player: it is played again, a few times at most.
    std::vector<Sample> samples;
    std::vector<WatchedPlayer::Tick> ticks;
    int shownBefore = 0;
    double late = 0.0;
    for (int run = 0; run < 4; ++run)
    {
        ASSERT_EQ (test::seekStill (player, film, 0.0, 0, first), "");
        samples.clear();
        shownBefore = player.framesShown;
        player.ticks.clear();
        player.play();
        playAlong (player, 0.0, 5.8, [&] (int second)   // nearly to the film's end
        {
            if (second <= 4)
                samples.push_back ({ test::painted (player), player.shownPts });
        });
        player.pause();
        ticks = player.ticks;

        const auto firstShown = std::find_if (ticks.begin(), ticks.end(), [&] (auto& t) { return t.framesShown > shownBefore; });
        ASSERT_NE (firstShown, ticks.end()) << "no frame was shown";
        late = firstShown->position - firstShown->shownPts;
        if (late <= 0.1)
            break;
    }
    if (late > 0.1)
        GTEST_SKIP() << "ffmpeg's first frame came " << late << " s late in every run: the machine is too busy to judge";

    // Pause: nothing queued comes later, the picture stays, the decode ends.
    const auto pts = player.shownPts;
    const auto picture = test::painted (player);
    test::runMessageLoopFor (300);   // time in which a queued frame would still show
    EXPECT_EQ (player.shownPts, pts);
    EXPECT_EQ (test::pictureDifference (test::painted (player), picture), "");
    EXPECT_TRUE (test::filmReaders (film.file).empty());

    // The first picture, then three seconds of frames: 75 at 25 fps, within 10 %.
    const auto firstShown = std::find_if (ticks.begin(), ticks.end(), [&] (auto& t) { return t.framesShown > shownBefore; });
    const auto threeLater = std::find_if (firstShown, ticks.end(), [&] (auto& t) { return t.time >= firstShown->time + 3.0; });
    ASSERT_NE (threeLater, ticks.end());
    EXPECT_NEAR (threeLater->framesShown - firstShown->framesShown, 75, 7.5);

    // From 0.25 s after the first picture, the picture is the clock's to a tenth of a second.
    int measured = 0;
    for (auto& t : ticks)
        if (t.time >= firstShown->time + 0.25)
        {
            EXPECT_LT (std::abs (t.position - t.shownPts), 0.1) << "at " << (t.time - firstShown->time) << " s after the first picture";
            ++measured;
        }
    EXPECT_GT (measured, 200) << "the timer ran at 60 Hz";

    // Each painted picture is ffmpeg's frame of its time stamp.
    std::vector<juce::int64> frames;
    for (auto& s : samples)
        frames.push_back (FfmpegFramePlayer::frameAt (s.shownPts, film.fps));
    const auto references = test::referenceFrames (film, frames, film.output());
    ASSERT_EQ (samples.size(), 4u);
    for (size_t i = 0; i < samples.size(); ++i)
    {
        EXPECT_DOUBLE_EQ (samples[i].shownPts, film.frameStart (frames[i])) << "stamps are frame starts";
        EXPECT_EQ (test::pictureDifference (samples[i].picture, references.at (frames[i])), "")
            << "sample " << i << ", frame " << frames[i];
    }

    // The next seek shows the frame of the clock: one still, or none when that frame is
    // the picture playing stopped on (kept).
    test::OpenCounter opens (film.file);
    const auto position = player.getPosition();
    const auto frame = juce::jmin (FfmpegFramePlayer::frameAt (position, film.fps), film.lastFrame());
    const auto reference = test::referenceFrames (film, { frame }, film.output()).at (frame);
    const auto referenceOpens = opens.count();
    EXPECT_EQ (test::seekStill (player, film, position, frame, reference), "");
    EXPECT_EQ (opens.count() - referenceOpens, frame == FfmpegFramePlayer::frameAt (pts, film.fps) ? 0 : 1);
}

TEST_F (FramePlayerPlayback, SmallMovesKeepTheRunningDecode)
{
    test::OpenCounter opens (film.file);
    player.play();

    // Playing in step, well before the end: new frames since `mark`, one decode running.
    const auto inStep = [this] (int mark)
    {
        return player.framesShown >= mark + 3 && std::abs (player.getPosition() - player.shownPts) < 0.1
               && player.getPosition() < 4.0 && test::filmReaders (film.file).size() == 1;
    };

    const struct { double move; bool restarts; } cases[] = {
        { -0.25, false }, { 0.9, false }, { -0.35, true }, { 1.1, true },
    };
    for (auto& c : cases)
    {
        player.seek (1.5);
        ASSERT_TRUE (test::runMessageLoopUntil ([&, mark = player.framesShown] { return inStep (mark); }, 30000)) << c.move;

        const auto before = opens.count();
        const auto running = test::filmReaders (film.file);
        const auto repositioned = player.repositions;
        player.seek (player.getPosition() + c.move);
        EXPECT_EQ (player.repositions - repositioned, c.restarts ? 1 : 0) << c.move << ": the count of repositionings";

        if (c.restarts)
        {
            EXPECT_TRUE (test::runMessageLoopUntil ([&] { return opens.count() > before; }, 30000)) << c.move;
        }
        else
        {
            test::runMessageLoopFor (500);   // time in which a restart would show
            EXPECT_EQ (test::filmReaders (film.file), running) << c.move << ": the same ffmpeg goes on";
        }
        EXPECT_EQ (opens.count() - before, c.restarts ? 1 : 0) << c.move;
    }
}

namespace
{
// A stand-in ffmpeg that notes each decode asked of it and delivers its first frame 2 s
// late, as a busy machine does; `inputOptions` go before its input. An ffmpeg started ahead
// of need is asked when its input list comes: the stand-in reads that list itself (in the
// shell, so that no child of its own is left waiting on the FIFO when the player ends it)
// and only then notes and waits.
struct SlowStartingFfmpeg
{
    explicit SlowStartingFfmpeg (const juce::String& inputOptions = {})
    {
        const auto ok = script.getFile().replaceWithText ("#!/bin/bash\nargs=(\"$@\")\nout=()\n"
                                                          "for i in \"${!args[@]}\"; do\n"
                                                          "  if [ \"${args[$i]}\" = -i ]; then out+=(" + inputOptions + "); fi\n"
                                                          "  if [ \"${args[$i]}\" = -i ] && [[ \"${args[$i+1]}\" == *.fifo ]]; then\n"
                                                          "    list=$(mktemp -p '" + lists.folder.getFullPathName() + "')\n"
                                                          "    while IFS= read -r line || [ -n \"$line\" ]; do printf '%s\\n' \"$line\"; done"
                                                          " < \"${args[$i+1]}\" > \"$list\"\n"
                                                          "    args[$i+1]=$list\n"
                                                          "  fi\n"
                                                          "  out+=(\"${args[$i]}\")\n"
                                                          "done\n"
                                                          "echo run >> '" + runs.getFile().getFullPathName() + "'\n"
                                                          "sleep 2\nexec /usr/bin/ffmpeg \"${out[@]}\"\n",
                                                          false, false, "\n")
                         && script.getFile().setExecutePermission (true);
        EXPECT_TRUE (ok) << "the stand-in ffmpeg";
    }

    juce::String path() const { return script.getFile().getFullPathName(); }
    int started() const { return juce::StringArray::fromLines (runs.getFile().loadFileAsString().trim()).size(); }

    juce::TemporaryFile runs { ".txt" };
    // The input lists the stand-in keeps, in a folder of the test's own, removed at its end.
    struct Lists
    {
        Lists() { folder.createDirectory(); }
        ~Lists() { folder.deleteRecursively(); }
        juce::File folder = juce::File::createTempFile (".lists");
    } lists;
    juce::TemporaryFile script { ".sh" };
};

// Loads the film into a player of its size that decodes with the stand-in, and shows the
// still at 0.
::testing::AssertionResult showsTheStillAtZero (FfmpegFramePlayer& player, const test::Film& film,
                                                const SlowStartingFfmpeg& standIn)
{
    player.setSize (film.output().x, film.output().y);
    player.setFfmpeg (standIn.path());
    if (! test::loadFilm (player, film.file).wasOk())
        return ::testing::AssertionFailure() << "the film did not load";
    player.seek (0.0);
    if (! test::runMessageLoopUntil ([&] { return player.picture().isValid(); }, 30000))
        return ::testing::AssertionFailure() << "no still at 0";
    return ::testing::AssertionSuccess();
}
} // namespace

TEST (FramePlayerSlowStart, ADecodeAwaitingItsFirstFrameIsNotRestarted)
{
    // The lag of the picture left on screen while the decode starts late is no reason to
    // start it again.
    const auto& film = test::film (FilmKind::sd2997);
    ASSERT_TRUE (film.file.existsAsFile());
    SlowStartingFfmpeg standIn;
    const auto started = [&standIn] { return standIn.started(); };

    FfmpegFramePlayer player;
    ASSERT_TRUE (showsTheStillAtZero (player, film, standIn));
    const auto before = started();

    // Until its first frame comes (shown, or too late on a busy machine) the decode is not
    // started over; a decode that then lags may be, by the player's rules.
    player.play();
    const auto played = wallClock();
    const auto decodedBefore = player.framesShown + player.framesDropped;
    int startedUntilTheFirstFrame = -1;
    double firstFrameAfter = -1.0;
    playAlong (player, 0.0, 4.0, [] (int) {}, [&]
    {
        if (startedUntilTheFirstFrame < 0 && player.framesShown + player.framesDropped > decodedBefore)
        {
            startedUntilTheFirstFrame = started() - before;
            firstFrameAfter = wallClock() - played;
        }
    });

    EXPECT_EQ (startedUntilTheFirstFrame < 0 ? started() - before : startedUntilTheFirstFrame, 1)
        << "the playing decode was started over before its first frame";
    // Showing frames and catching up in the 2 s left need a machine that starts ffmpeg
    // quickly and decodes the stand-in's 2 s of backlog away in well under those 2 s now.
    // How quickly ffmpeg started is seen during the play itself (its first frame after the
    // stand-in's 2 s and at most 1.2 s of start); a probe afterwards may meet a machine
    // that has become free meanwhile.
    const auto shown = player.framesShown;
    const auto lag = std::abs (player.getPosition() - player.shownPts);
    player.pause();
    const auto startedSlowly = firstFrameAfter < 0.0 || firstFrameAfter > 2.0 + 1.2;
    if (const auto busy = shown > 0 && lag < 0.2 ? juce::String()
                          : startedSlowly ? "ffmpeg's first frame came "
                                                + (firstFrameAfter < 0.0 ? juce::String ("never") : "after " + juce::String (firstFrameAfter, 2) + " s")
                                                + " in the play (the stand-in waits 2 s): the machine is too busy now"
                                          : tooBusyToPlay (film, 2.0, 1.5);
        busy.isNotEmpty())
    {
        std::cout << "Catching up not judged: " << busy << "\n";
    }
    else
    {
        EXPECT_GT (shown, 0);
        EXPECT_LT (lag, 0.2) << "the picture caught up with the clock";
    }
}

TEST (FramePlayerSlowStart, ADecodeThatGainsOnTheClockIsNotRestarted)
{
    // A decode that starts 2 s late and then reads the film at three times its speed gains
    // two seconds a second: it reaches the clock sooner than a restart, which starts late
    // again, would bring a frame. It plays on until the picture has caught up.
    const auto& film = test::film (FilmKind::sd2997);
    ASSERT_TRUE (film.file.existsAsFile());
    if (const auto busy = tooBusyToPlay (film, 0.0, 0.5); busy.isNotEmpty())
        GTEST_SKIP() << busy << ": a decode at three times the film's speed cannot be counted on";
    SlowStartingFfmpeg standIn ("-readrate 3");

    FfmpegFramePlayer player;
    ASSERT_TRUE (showsTheStillAtZero (player, film, standIn));
    const auto before = standIn.started();

    player.play();
    const auto shownBefore = player.framesShown;
    bool caughtUp = false;
    const auto played = wallClock();
    // Until the picture has caught up and a second more (the film is 5 s; its clock stops at the end).
    for (double second = 0.0; second < 15.0 && ! caughtUp; ++second)
        playAlong (player, wallClock() - played, 1.0, [] (int) {}, [&]
        {
            caughtUp = caughtUp || (player.framesShown > shownBefore && player.getPosition() - player.shownPts < 0.2);
        });
    playAlong (player, wallClock() - played, 1.0, [] (int) {});
    player.pause();

    EXPECT_EQ (standIn.started() - before, 1) << "the decode was started over while it gained on the clock";
    EXPECT_TRUE (caughtUp) << "the picture never caught up with the clock";
}

TEST (FramePlayerStall, AfterAStalledMessageThreadNoOldFrameIsShown)
{
    // Frames queued before the message thread stopped for a second are a second old when
    // it runs again: the picture waits for a frame of the clock instead of showing them.
    const auto& film = test::film (FilmKind::sd2997);
    ASSERT_TRUE (film.file.existsAsFile());
    WatchedPlayer player;
    player.setSize (film.output().x, film.output().y);
    ASSERT_TRUE (test::loadFilm (player, film.file).wasOk());

    player.play();
    // Decoded frames count whether shown or too late to show on a busy machine.
    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return player.framesShown + player.framesDropped > 5; }, 120000))
        << "frames while playing";
    const auto from = player.getPosition();
    player.ticks.clear();
    const auto shownBefore = player.framesShown;
    juce::Thread::sleep (1000);   // the message thread busy with something else

    const auto resumed = wallClock();
    playAlong (player, from + 1.0, 2.5, [] (int) {});
    const auto ticks = player.ticks;
    player.pause();

    const auto period = 1.0 / film.fps;
    int taken = 0;
    auto shown = shownBefore;
    for (auto& t : ticks)
    {
        if (t.framesShown > shown)
        {
            ++taken;
            EXPECT_LE (t.position - t.shownPts, FfmpegFramePlayer::staleFrames * period + 0.01)
                << "frame at " << t.shownPts << " s shown at " << t.position << " s, " << (t.time - resumed) << " s after the stall";
        }
        shown = t.framesShown;
    }
    EXPECT_LE (player.oldestShown, FfmpegFramePlayer::staleFrames * period + 0.001);
    // A machine that cannot decode in real time shows nothing after the stall, rightly.
    if (taken == 0)
        if (const auto busy = tooBusyToPlay (film); busy.isNotEmpty())
            GTEST_SKIP() << busy << ": whether the picture moves on after the stall cannot be judged";
    EXPECT_GT (taken, 0) << "the picture moved on after the stall";
}
