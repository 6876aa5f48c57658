// Stills at and around frame starts: the picture is ffmpeg's frame floor(t x fps), held
// to the last frame, on films of several rates, codecs and shapes, and one whose time
// stamps do not start at 0.

#include "FilmFixtures.h"

#include "support/MessageLoop.h"
#include "ui/video/FfmpegFramePlayer.h"

#include <gtest/gtest.h>


using namespace vesk;
using test::FilmKind;

TEST (FramePlayerStills, EveryTimeShowsItsOwnFrame)
{
    for (const auto kind : { FilmKind::sd2997, FilmKind::intra23976, FilmKind::rotated25, FilmKind::late25 })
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
