// The frame player: output size, frame numbers, stills against ffmpeg's own frames,
// loading and its failures, ending the child process, painting.

#include "FilmFixtures.h"

#include "support/MediaFiles.h"
#include "support/MessageLoop.h"
#include "ui/video/FfmpegFramePlayer.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace vesk;
using test::FilmKind;

namespace
{
// A stand-in for ffmpeg: a shell script that runs `before`, then the real ffmpeg.
struct StandInFfmpeg
{
    explicit StandInFfmpeg (const juce::String& before)
    {
        made = script.getFile().replaceWithText ("#!/bin/sh\n" + before + "exec /usr/bin/ffmpeg \"$@\"\n", false, false, "\n")
            && script.getFile().setExecutePermission (true);
    }

    juce::String path() const { return script.getFile().getFullPathName(); }

    juce::TemporaryFile script { ".sh" };
    bool made = false;
};
} // namespace

TEST (FramePlayer, OutputSizeKeepsTheAspectWithEvenSides)
{
    const struct { int w, h, outW, outH; } cases[] = {
        { 1920, 1080, 1280, 720 }, { 4096, 2160, 1280, 674 }, { 1000, 563, 1000, 562 }, { 1, 1, 2, 2 },
        { 1280, 720, 1280, 720 }, { 3, 3, 2, 2 }, { 180, 320, 180, 320 }, { 1080, 1920, 1080, 1920 },
        { 2560, 1, 1280, 2 },
    };
    for (auto& c : cases)
        EXPECT_EQ (FfmpegFramePlayer::outputSize (c.w, c.h), juce::Point<int> (c.outW, c.outH)) << c.w << "x" << c.h;
}

TEST (FramePlayer, FramesAreDecodedAtTheSizeShown)
{
    const struct { int w, h, shownW, shownH, outW, outH; } cases[] = {
        { 1920, 1080, 640, 360, 640, 360 },    // fits the area exactly
        { 1920, 1080, 1259, 709, 1258, 708 },  // fitted by width, sides made even, never larger
        { 1920, 1080, 800, 300, 532, 300 },    // fitted by height
        { 1920, 1080, 1920, 1080, 1280, 720 }, // never beyond the 1280-wide frames
        { 320, 240, 1000, 1000, 320, 240 },    // a small film is never decoded larger
        { 1920, 1080, 0, 0, 1280, 720 },       // nothing shown yet
        { 1920, 1080, 1, 1, 2, 2 },
    };
    for (auto& c : cases)
        EXPECT_EQ (FfmpegFramePlayer::outputSize (c.w, c.h, c.shownW, c.shownH), juce::Point<int> (c.outW, c.outH))
            << c.w << "x" << c.h << " in " << c.shownW << "x" << c.shownH;

    // A player of 640 x 360 gets ffmpeg's frame at that size and draws it as it is; made
    // larger, it decodes again at the new size.
    const auto& film = test::film (FilmKind::hd25);
    FfmpegFramePlayer player;
    player.setSize (640, 360);
    ASSERT_TRUE (test::loadFilm (player, film.file).wasOk());
    const auto small = test::referenceFrames (film, { 30 }, { 640, 360 }).at (30);
    ASSERT_EQ (test::seekStill (player, film, film.frameStart (30), 30, small), "");
    EXPECT_EQ (player.picture().getWidth(), 640);

    player.setSize (1280, 720);
    const auto large = test::referenceFrames (film, { 30 }, { 1280, 720 }).at (30);
    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return player.picture().getWidth() == 1280 && test::filmReaders (film.file).empty(); },
                                           60000))
        << "the still again at the new size";
    EXPECT_EQ (test::pictureDifference (test::painted (player), large), "");
}

TEST (FramePlayer, FrameNumbersOfTimes)
{
    const struct { double t, fps; juce::int64 frame; } cases[] = {
        { 4.02, 25.0, 100 }, { 4.0, 25.0, 100 }, { 3.999, 25.0, 99 }, { 4.001, 25.0, 100 }, { 0.0, 25.0, 0 },
        { -1.0, 25.0, 0 }, { 133.4667, 30000.0 / 1001.0, 4000 }, { 0.0399, 25.0, 0 },
    };
    for (auto& c : cases)
        EXPECT_EQ (FfmpegFramePlayer::frameAt (c.t, c.fps), c.frame) << c.t << " s at " << c.fps;

    // Every frame start of two hours at the NTSC rates is its own frame; 20 us before it is not.
    for (const double fps : { 30000.0 / 1001.0, 24000.0 / 1001.0, 25.0 })
        for (juce::int64 n = 1; n < 216000; ++n)
        {
            const auto start = (double) n / fps;
            ASSERT_EQ (FfmpegFramePlayer::frameAt (start, fps), n) << fps;
            ASSERT_EQ (FfmpegFramePlayer::frameAt (start - 20.0e-6, fps), n - 1) << fps;
        }
}

TEST (FramePlayer, StillsAreFfmpegsOwnFrames)
{
    for (const auto kind : { FilmKind::hd25, FilmKind::sd2997 })
    {
        const auto& film = test::film (kind);
        ASSERT_TRUE (film.file.existsAsFile());
        const auto last = film.lastFrame();
        const std::vector<juce::int64> picks { 0, 1, 100, last };
        const auto references = test::referenceFrames (film, picks, film.output());
        ASSERT_EQ (references.size(), picks.size()) << film.name;

        FfmpegFramePlayer player;
        player.setSize (film.output().x, film.output().y);
        ASSERT_TRUE (test::loadFilm (player, film.file).wasOk()) << film.name;

        test::OpenCounter opens (film.file);

        for (auto n : picks)
        {
            const double times[] = { film.frameStart (n), (n + 0.5) / film.fps, (n + 1) / film.fps - 0.001 };
            for (size_t i = 0; i < std::size (times); ++i)
            {
                const auto before = opens.count();
                ASSERT_EQ (test::seekStill (player, film, times[i], n, references.at (n)), "")
                    << film.name << " frame " << n << " at " << times[i];
                EXPECT_DOUBLE_EQ (player.shownPts, film.frameStart (n));
                EXPECT_EQ (opens.count() - before, i == 0 ? 1 : 0)
                    << film.name << " frame " << n << " at " << times[i] << ": one ffmpeg for a new frame, none within it";
            }
        }

        // Beyond the end: the last frame.
        ASSERT_EQ (test::seekStill (player, film, 0.0, 0, references.at (0)), "");
        EXPECT_EQ (test::seekStill (player, film, film.frameStart (film.frames) + 5.0, last, references.at (last)), "")
            << film.name;
        EXPECT_NEAR (player.getPosition(), film.frameStart (film.frames), 0.1) << "the clock stops at the film's end";
    }
}

// Films whose first frame is at 1.5 s: the container counts its length from 0, the player
// ends the film with its picture. Beyond the end, even within the container's length, the
// last frame comes, from wherever the player was.
TEST (FramePlayer, AFilmThatStartsLateEndsWithItsPicture)
{
    for (const auto kind : { FilmKind::late25, FilmKind::late25mkv })
    {
        const auto& film = test::film (kind);
        ASSERT_TRUE (film.file.existsAsFile());
        const auto last = film.lastFrame();
        const auto end = film.frameStart (film.frames);
        const auto references = test::referenceFrames (film, { 0, last }, film.output());
        ASSERT_EQ (references.size(), 2u) << film.name;

        FfmpegFramePlayer player;
        player.setSize (film.output().x, film.output().y);
        ASSERT_TRUE (test::loadFilm (player, film.file).wasOk()) << film.name;

        for (const auto beyond : { 0.5, 5.0 })
        {
            ASSERT_EQ (test::seekStill (player, film, 0.0, 0, references.at (0)), "") << film.name;
            EXPECT_EQ (test::seekStill (player, film, end + beyond, last, references.at (last)), "")
                << film.name << " " << beyond << " s after its picture";
            EXPECT_NEAR (player.getPosition(), end, 1.0e-6) << film.name << ": the film ends where its picture does";
        }
    }
}

// Films whose sound starts before the picture (by AAC's 21 ms in a Matroska film, by 0.3 s,
// seven and a half frames, in the other): their frames count from the picture's first, so
// every one of the last eight is shown at its own time, and the film ends on its last.
TEST (FramePlayer, AFilmWhoseSoundStartsFirstShowsItsLastFrames)
{
    for (const auto kind : { FilmKind::aacFirstMkv, FilmKind::soundFirst })
    {
        const auto& film = test::film (kind);
        ASSERT_TRUE (film.file.existsAsFile());
        ASSERT_EQ (film.frames, 250) << film.name;
        ASSERT_GT (film.pictureStart, 0.015) << film.name << ": the sound starts first";
        const auto last = film.lastFrame();
        std::vector<juce::int64> picks;
        for (auto n = last - 7; n <= last; ++n)
            picks.push_back (n);
        const auto references = test::referenceFrames (film, picks, film.output());
        ASSERT_EQ (references.size(), picks.size()) << film.name;

        FfmpegFramePlayer player;
        player.setSize (film.output().x, film.output().y);
        ASSERT_TRUE (test::loadFilm (player, film.file).wasOk()) << film.name;

        for (auto n : picks)
            EXPECT_EQ (test::seekStill (player, film, film.frameStart (n), n, references.at (n)), "")
                << film.name << " frame " << n;

        const auto end = film.frameStart (film.frames);
        EXPECT_EQ (test::seekStill (player, film, end + 1.0, last, references.at (last)), "") << film.name << " past its end";
        EXPECT_NEAR (player.getPosition(), end, 1.0e-3) << film.name << ": the film ends with its picture";
    }
}

TEST (FramePlayer, PaintFitsTheFrameCentredOnBlack)
{
    const auto& film = test::film (FilmKind::sd2997);   // 320 x 240 frames
    const auto reference = test::referenceFrames (film, { 12 }, film.output()).at (12);

    FfmpegFramePlayer player;
    player.setSize (400, 200);
    EXPECT_EQ (test::painted (player).getPixelAt (200, 100), juce::Colours::black) << "nothing loaded: black";

    ASSERT_TRUE (test::loadFilm (player, film.file).wasOk());
    player.setSize (film.output().x, film.output().y);
    ASSERT_EQ (test::seekStill (player, film, film.frameStart (12), 12, reference), "");

    // Wider or taller than the picture: black bars on both sides, the picture itself untouched.
    const struct { int w, h; juce::Rectangle<int> area; } unscaled[] = {
        { 400, 240, { 40, 0, 320, 240 } }, { 320, 480, { 0, 120, 320, 240 } },
    };
    for (auto& c : unscaled)
    {
        player.setSize (c.w, c.h);
        const auto picture = test::painted (player);
        EXPECT_EQ (test::pictureDifference (picture.getClippedImage (c.area), reference), "") << c.w << "x" << c.h;
        juce::RectangleList<int> bars (player.getLocalBounds());
        bars.subtract (c.area);
        for (auto bar : bars)
            for (int y = bar.getY(); y < bar.getBottom(); y += 7)
                for (int x = bar.getX(); x < bar.getRight(); x += 7)
                    ASSERT_EQ (picture.getPixelAt (x, y), juce::Colours::black) << c.w << "x" << c.h << " at " << x << "," << y;
    }

    // Scaled down to 266.67 x 200 inside 400 x 200, centred.
    player.setSize (400, 200);
    const auto picture = test::painted (player);
    for (int y : { 0, 100, 199 })
    {
        EXPECT_EQ (picture.getPixelAt (0, y), juce::Colours::black) << y;
        EXPECT_EQ (picture.getPixelAt (64, y), juce::Colours::black) << y;
        EXPECT_EQ (picture.getPixelAt (336, y), juce::Colours::black) << y;
        EXPECT_EQ (picture.getPixelAt (399, y), juce::Colours::black) << y;
    }
    EXPECT_NE (picture.getPixelAt (200, 100), juce::Colours::black);
}

TEST (FramePlayer, LoadOfASoundFileFails)
{
    const auto sound = test::scratchFolder().getChildFile ("tone.wav");
    ASSERT_TRUE (test::writeAudioFile (sound, 48000.0, 1, 48000, test::sine (440.0, 48000.0)));

    FfmpegFramePlayer player;
    player.setSize (64, 64);
    const auto result = test::loadFilm (player, sound);
    EXPECT_TRUE (result.failed());
    EXPECT_EQ (result.getErrorMessage(), "Nessuna traccia video valida in tone.wav");

    // Unloaded: the clock does not run and nothing is decoded.
    player.play();
    player.seek (0.5);
    test::runMessageLoopFor (300);   // time in which a running clock or a decode would show
    EXPECT_EQ (player.getPosition(), 0.0);
    EXPECT_TRUE (test::childProcesses ("ffmpeg").empty());
    EXPECT_EQ (test::painted (player).getPixelAt (32, 32), juce::Colours::black);
}

TEST (FramePlayer, PlayerDeletedWhileProbingNeverCallsBack)
{
    const auto& film = test::film (FilmKind::sd2997);
    auto called = std::make_shared<bool> (false);

    auto player = std::make_unique<FfmpegFramePlayer>();
    player->loadAsync (juce::URL (film.file), [called] (const juce::URL&, juce::Result) { *called = true; });
    player.reset();

    // The player's end stopped its probe and waited for it: no ffprobe is left behind.
    EXPECT_TRUE (test::childProcesses ("ffprobe").empty());
    test::runMessageLoopFor (500);   // time for a report that must not come
    EXPECT_FALSE (*called);
}

TEST (FramePlayer, OnlyTheNewestLoadCounts)
{
    // The first film comes through a named pipe, so its probe lasts until the test writes it.
    std::signal (SIGPIPE, SIG_IGN);
    const auto slow = test::scratchFolder().getChildFile ("slow.mkv");
    ASSERT_EQ (mkfifo (slow.getFullPathName().toRawUTF8(), 0600), 0);

    const auto& first = test::film (FilmKind::intra23976);
    const auto& second = test::film (FilmKind::sd2997);
    const auto reference = test::referenceFrames (second, { 30 }, second.output()).at (30);

    FfmpegFramePlayer player;
    player.setSize (second.output().x, second.output().y);

    auto firstCalled = std::make_shared<bool> (false);
    player.loadAsync (juce::URL (slow), [firstCalled] (const juce::URL&, juce::Result) { *firstCalled = true; });
    ASSERT_TRUE (test::loadFilm (player, second.file).wasOk());

    // Now the first probe ends too, with a film of another size and rate.
    {
        juce::MemoryBlock bytes;
        ASSERT_TRUE (first.file.loadFileAsData (bytes));
        const int fd = ::open (slow.getFullPathName().toRawUTF8(), O_WRONLY);
        ASSERT_GE (fd, 0);
        for (size_t done = 0; done < bytes.getSize();)
        {
            const auto n = ::write (fd, static_cast<const char*> (bytes.getData()) + done, bytes.getSize() - done);
            if (n <= 0)
                break;   // ffprobe read what it wanted
            done += (size_t) n;
        }
        ::close (fd);
    }
    test::runMessageLoopFor (2000);   // time for a report that must not come
    EXPECT_FALSE (*firstCalled) << "an overtaken load never reports";

    EXPECT_EQ (test::seekStill (player, second, second.frameStart (30), 30, reference), "") << "the second film plays";
}

TEST (FramePlayer, CloseDropsALoadInFlightAndThePicture)
{
    const auto& film = test::film (FilmKind::sd2997);
    FfmpegFramePlayer player;
    player.setSize (film.output().x, film.output().y);
    ASSERT_TRUE (test::loadFilm (player, film.file).wasOk());
    ASSERT_EQ (test::seekStill (player, film, film.frameStart (30), 30,
                                test::referenceFrames (film, { 30 }, film.output()).at (30)), "");

    auto called = std::make_shared<bool> (false);
    player.loadAsync (juce::URL (film.file), [called] (const juce::URL&, juce::Result) { *called = true; });
    player.close();
    test::runMessageLoopFor (2000);   // time for a report that must not come

    EXPECT_FALSE (*called);
    EXPECT_EQ (player.shownPts, 0.0);
    EXPECT_EQ (test::painted (player).getPixelAt (100, 100), juce::Colours::black);
    player.seek (2.0);
    test::runMessageLoopFor (300);   // time in which a decode would start
    EXPECT_TRUE (test::childProcesses ("ffmpeg").empty()) << "a closed player decodes nothing";
}

TEST (FramePlayer, DestroyingAPlayingPlayerEndsItsFfmpeg)
{
    const auto& film = test::film (FilmKind::hd25);
    auto player = std::make_unique<FfmpegFramePlayer>();
    player->setSize (640, 360);
    ASSERT_TRUE (test::loadFilm (*player, film.file).wasOk());

    player->play();
    // Frames decoded, shown or (on a machine too busy to decode in real time) too late.
    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return player->framesShown + player->framesDropped > 3; }, 120000));
    ASSERT_EQ (test::filmReaders (film.file).size(), 1u) << "one decode runs while playing";
    ASSERT_GT (test::childProcesses ("ffmpeg").size(), 1u) << "and ffmpegs wait for the next request";

    player.reset();
    EXPECT_TRUE (test::childProcesses ("ffmpeg").empty()) << "none left running, none left unreaped";
}

TEST (FramePlayer, HardwareDecodingThatFailsFallsBackToSoftware)
{
    // A stand-in ffmpeg that notes each command line and fails, as a graphics device that
    // cannot decode does, whenever it is asked for hardware decoding.
    const auto& film = test::film (FilmKind::sd2997);
    ASSERT_TRUE (film.file.existsAsFile());
    juce::TemporaryFile runs (".txt");
    const StandInFfmpeg standIn ("echo \"$*\" >> '" + runs.getFile().getFullPathName()
                                 + "'\ncase \" $* \" in *\" -hwaccel \"*) exit 1;; esac\n");
    ASSERT_TRUE (standIn.made);
    const auto commandLines = [&runs] { return juce::StringArray::fromLines (runs.getFile().loadFileAsString().trim()); };

    FfmpegFramePlayer player;
    player.setSize (film.output().x, film.output().y);
    player.setFfmpeg (standIn.path());
    ASSERT_TRUE (test::loadFilm (player, film.file).wasOk());

    // The first runs ask for the hardware; once one has failed, every later run (the same
    // still, playing, the next still) decodes in software.
    const auto firstInSoftware = [&commandLines]
    {
        const auto lines = commandLines();
        for (int i = 0; i < lines.size(); ++i)
            if (! lines[i].contains ("-hwaccel"))
                return i;
        return -1;
    };
    const auto references = test::referenceFrames (film, { 12, 40 }, film.output());
    ASSERT_EQ (test::seekStill (player, film, film.frameStart (12), 12, references.at (12)), "");
    const auto software = firstInSoftware();
    ASSERT_GT (software, 0) << commandLines().joinIntoString ("\n");
    EXPECT_TRUE (commandLines()[0].contains ("-hwaccel auto")) << "the hardware is tried first";

    player.play();
    // Decoded frames count whether shown or too late to show on a busy machine.
    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return player.framesShown + player.framesDropped > 3; }, 120000))
        << "frames while playing";
    player.pause();
    ASSERT_EQ (test::seekStill (player, film, film.frameStart (40), 40, references.at (40)), "");
    const auto lines = commandLines();
    ASSERT_GT (lines.size(), software + 1);
    for (int i = software; i < lines.size(); ++i)
        EXPECT_FALSE (lines[i].contains ("-hwaccel")) << "run " << i << ": " << lines[i];
}

TEST (FramePlayer, DecodesAskForTheHardwareFirst)
{
    const auto& film = test::film (FilmKind::sd2997);
    juce::TemporaryFile runs (".txt");
    const StandInFfmpeg standIn ("echo \"$*\" >> '" + runs.getFile().getFullPathName() + "'\n");
    ASSERT_TRUE (standIn.made);

    FfmpegFramePlayer player;
    player.setSize (film.output().x, film.output().y);
    player.setFfmpeg (standIn.path());
    ASSERT_TRUE (test::loadFilm (player, film.file).wasOk());

    // A hardware path that works (here ffmpeg falls back inside itself: there is no device)
    // is kept for every decode.
    const auto references = test::referenceFrames (film, { 5, 30 }, film.output());
    for (const juce::int64 frame : { 5, 30 })
        ASSERT_EQ (test::seekStill (player, film, film.frameStart (frame), frame, references.at (frame)), "") << frame;
    const auto lines = juce::StringArray::fromLines (runs.getFile().loadFileAsString().trim());
    ASSERT_GE (lines.size(), 2) << lines.joinIntoString ("\n");
    for (auto& line : lines)
        EXPECT_TRUE (line.contains ("-hwaccel auto")) << line;
}

TEST (FramePlayer, StillsAndPlayingNeedNoFfmpegStartedOnRequest)
{
    // A stand-in ffmpeg that writes down every run started once the test says so: a still
    // asked for afterwards, and playing, must come from ffmpegs that were waiting, which are
    // started without the film on their command line (the film comes later, through the
    // input list). A run started on request names the film.
    const auto& film = test::film (FilmKind::sd2997);
    ASSERT_TRUE (film.file.existsAsFile());
    juce::TemporaryFile watched (".txt"), runs (".txt");
    const StandInFfmpeg standIn ("[ -e '" + watched.getFile().getFullPathName() + "' ] && echo \"$*\" >> '"
                                 + runs.getFile().getFullPathName() + "'\n");
    ASSERT_TRUE (standIn.made);
    const auto startedOnRequest = [&]
    {
        juce::StringArray named;
        for (auto& line : juce::StringArray::fromLines (runs.getFile().loadFileAsString()))
            if (line.contains (film.file.getFullPathName()))
                named.add (line);
        return named.joinIntoString ("\n");
    };

    FfmpegFramePlayer player;
    player.setSize (film.output().x, film.output().y);
    player.setFfmpeg (standIn.path());
    ASSERT_TRUE (test::loadFilm (player, film.file).wasOk());
    const auto references = test::referenceFrames (film, { 5, 40, 97 }, film.output());
    ASSERT_EQ (test::seekStill (player, film, film.frameStart (5), 5, references.at (5)), "");

    // A still and a playing decode wait, loaded, without the film open.
    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return test::childProcesses ("ffmpeg").size() == 2; }, 30000))
        << "ffmpegs waiting for the next requests";
    EXPECT_TRUE (test::filmReaders (film.file).empty());
    ASSERT_TRUE (watched.getFile().replaceWithText ("from here on"));

    EXPECT_EQ (test::seekStill (player, film, film.frameStart (40) + 0.01, 40, references.at (40), 30000), "");
    EXPECT_EQ (startedOnRequest(), "") << "the still";

    // Decoded frames count whether shown or too late to show on a busy machine; a busy
    // machine may also restart a lagging decode, which takes the next waiting ffmpeg.
    player.seek (film.frameStart (97));
    player.play();
    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return player.framesShown + player.framesDropped > 3; }, 120000))
        << "frames while playing";
    player.pause();
    EXPECT_EQ (startedOnRequest(), "") << "playing";
    if (player.framesShown > 0)
        EXPECT_GE (player.shownPts, film.frameStart (97));
}
