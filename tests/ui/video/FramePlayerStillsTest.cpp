// Stills at and around frame starts: the picture is ffmpeg's frame floor(t x fps), counted
// from the picture's first frame and held to its last, on films of several rates, codecs
// and shapes, one whose time stamps do not start at 0, and two whose sound starts first.

#include "FilmFixtures.h"

#include "support/MessageLoop.h"
#include "ui/video/FfmpegFramePlayer.h"

#include <gtest/gtest.h>


using namespace vesk;
using test::FilmKind;

TEST (FramePlayerStills, EveryTimeShowsItsOwnFrame)
{
    for (const auto kind : { FilmKind::sd2997, FilmKind::intra23976, FilmKind::rotated25, FilmKind::late25,
                             FilmKind::aacFirstMkv, FilmKind::soundFirst })
    {
        const auto& film = test::film (kind);
        ASSERT_TRUE (film.file.existsAsFile());
        const auto last = film.lastFrame();
        const auto end = film.frameStart (film.frames);   // where the picture ends

        // In time order, so that each step moves a little: 20 us across a frame start must
        // decode, 20 us within a frame must not. A time before frame n's start is frame n - 1.
        std::vector<double> times;
        std::vector<juce::int64> expected;
        const auto add = [&] (double t, juce::int64 frame)
        {
            times.push_back (t);
            expected.push_back (juce::jlimit ((juce::int64) 0, last, frame));
        };
        for (const auto n : { (juce::int64) 0, (juce::int64) 1, last / 2, last })
            for (const auto offset : { -0.4e-3, -20.0e-6, 0.0, 20.0e-6, 0.4e-3, 0.5 / film.fps })
                add (film.frameStart (n) + offset, offset < 0.0 ? n - 1 : n);
        add (end - 20.0e-6, last);   // late in the last frame
        add (end + 0.5, last);       // past the picture, inside the sound
        add (end + 2.0, last);

        const auto references = test::referenceFrames (film, expected, film.output());

        FfmpegFramePlayer player;
        player.setSize (film.output().x, film.output().y);
        ASSERT_TRUE (test::loadFilm (player, film.file).wasOk()) << film.name;
        test::OpenCounter opens (film.file);

        juce::int64 previous = -1;
        for (size_t i = 0; i < times.size(); ++i)
        {
            const auto what = juce::String (film.name) + " at " + juce::String (times[i], 6) + " s, frame "
                              + juce::String (expected[i]);
            const auto before = opens.count();

            ASSERT_EQ (test::seekStill (player, film, times[i], expected[i], references.at (expected[i])), "") << what;
            EXPECT_EQ (opens.count() - before, expected[i] != previous ? 1 : 0) << what << ": a still for each new frame number";
            previous = expected[i];
        }
    }
}

TEST (FramePlayerStills, AReturnToAPictureShownPausedNeedsNoDecode)
{
    const auto& film = test::film (FilmKind::sd2997);
    ASSERT_TRUE (film.file.existsAsFile());
    const auto size = film.output();
    const auto references = test::referenceFrames (film, { 10, 60, 100 }, size);

    FfmpegFramePlayer player;
    player.setSize (size.x, size.y);
    ASSERT_TRUE (test::loadFilm (player, film.file).wasOk());
    test::OpenCounter opens (film.file);

    // A cue's start, elsewhere, and back: the picture is there at the first advance after
    // the locate, and no ffmpeg reads the film for it.
    ASSERT_EQ (test::seekStill (player, film, film.frameStart (10), 10, references.at (10)), "");
    ASSERT_EQ (test::seekStill (player, film, film.frameStart (60), 60, references.at (60)), "");
    auto before = opens.count();
    player.seek (film.frameStart (10) + 0.2 / film.fps);
    EXPECT_TRUE (player.advance()) << "the kept picture at once";
    EXPECT_EQ (test::seekStill (player, film, film.frameStart (10), 10, references.at (10)), "");
    EXPECT_EQ (opens.count() - before, 0) << "no decode for a picture kept";

    // Where playing stopped: the picture on screen then is kept as well.
    player.play();
    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return player.framesShown > 3; }, 60000)) << "frames while playing";
    player.pause();
    const auto stoppedOn = FramePlayback::frameAt (player.shownPts, film.fps);
    const auto stoppedPicture = test::referenceFrames (film, { stoppedOn }, size);
    ASSERT_EQ (test::seekStill (player, film, film.frameStart (100), 100, references.at (100)), "");
    before = opens.count();
    player.seek (film.frameStart (stoppedOn));
    EXPECT_TRUE (player.advance()) << "the picture playing stopped on, at once";
    EXPECT_EQ (test::seekStill (player, film, film.frameStart (stoppedOn), stoppedOn, stoppedPicture.at (stoppedOn)), "");
    EXPECT_EQ (opens.count() - before, 0);

    // Frames of another size are decoded afresh, never shown from pictures of the old size.
    const juce::Point<int> smaller { size.x / 2 & ~1, size.y / 2 & ~1 };
    const auto small = test::referenceFrames (film, { 10, 100 }, smaller);
    player.setSize (smaller.x, smaller.y);
    ASSERT_EQ (test::seekStill (player, film, film.frameStart (100) + 0.01, 100, small.at (100)), "")
        << "the smaller size takes effect";
    before = opens.count();
    player.seek (film.frameStart (10));
    EXPECT_FALSE (player.advance()) << "a picture of the old size was shown";
    EXPECT_EQ (test::seekStill (player, film, film.frameStart (10), 10, small.at (10)), "");
    EXPECT_EQ (opens.count() - before, 1);
}
