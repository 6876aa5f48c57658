// The picture's cuts found by the real ffmpeg: the command line for each sensitivity, the
// lines it reads, a film whose colour changes every two seconds, a damaged film, a cancel.

#include "support/ChildProcesses.h"
#include "support/MediaFiles.h"
#include "video/VideoJobs.h"

#include <gtest/gtest.h>

using namespace vesk;

TEST (SceneCuts, ThresholdFollowsTheSensitivity)
{
    const juce::File film ("/films/Film uno.mp4");
    struct Case { double sensitivity; const char* filter; };
    const Case cases[] = {
        { 0.0, "select='gt(scene,0.550)',showinfo" },
        { 0.5, "select='gt(scene,0.350)',showinfo" },
        { 1.0, "select='gt(scene,0.150)',showinfo" },
        { 1.3, "select='gt(scene,0.150)',showinfo" },   // held to 1
        { -0.2, "select='gt(scene,0.550)',showinfo" },  // held to 0
        { 4.0 / 9.0, "select='gt(scene,0.372)',showinfo" },
    };
    // Joined with a bar, one comparison checks the number, order and borders of the arguments; the
    // film's path keeps its blank without quotes, as it is one argument and no shell reads it.
    for (const auto& c : cases)
        EXPECT_EQ (video::sceneCutArguments (film, c.sensitivity).joinIntoString ("|"),
                   juce::String ("-hide_banner|-nostats|-i|/films/Film uno.mp4|-vf|") + c.filter + "|-an|-f|null|-")
            << c.sensitivity;
}

// 12.2 opens the list; 12.45 comes 0.25 s later and is dropped; 13 is 0.8 s past 12.2 and kept;
// 13.5 is exactly 0.5 s past 13 and dropped. So a gap must exceed half a second to count.
TEST (SceneCuts, CutsCloserThanHalfASecondCountOnce)
{
    // The first and last lines have no pts_time: and must add nothing. The number ends at a blank,
    // whether one or several follow it.
    const juce::StringArray lines {
        "[Parsed_showinfo_1 @ 0x55d] config in time_base: 1/12800, frame_rate: 25/1",
        "[Parsed_showinfo_1 @ 0x55d] n:   0 pts: 156160 pts_time:12.2    pos:  4216 fmt:yuv420p",
        "[Parsed_showinfo_1 @ 0x55d] n:   1 pts: 159360 pts_time:12.45   pos:  5216 fmt:yuv420p",
        "[Parsed_showinfo_1 @ 0x55d] n:   2 pts: 166400 pts_time:13      pos:  6216 fmt:yuv420p",
        "[Parsed_showinfo_1 @ 0x55d] n:   3 pts: 172800 pts_time:13.5 pos:  7216 fmt:yuv420p",   // exactly 0.5 s on
        "Stream mapping:",
    };
    // The same vector goes through the whole loop, since a new time is judged against the cuts
    // already in it.
    std::vector<double> cuts;
    for (auto& line : lines)
        video::readSceneCutLine (line, cuts);
    EXPECT_EQ (cuts, (std::vector<double> { 12.2, 13.0 }));
}

// Three colours of two seconds each give two changes, at 2 s and 4 s; the film's own start is not
// a cut. The tolerance of 0.04 s is one frame at 25 frames a second.
TEST (SceneCuts, ColourChangesOfARealFilm)
{
    const auto folder = test::scratchFolder();
    const auto film = folder.getChildFile ("tre colori.mp4");
    ASSERT_TRUE (test::makeColourVideo (film, { "black", "white", "blue" }));

    std::vector<double> reported;
    std::vector<double> cuts { 99.0 };   // emptied first
    juce::String error;
    ASSERT_TRUE (video::detectSceneCuts (film, 0.5, [&] (double f) { reported.push_back (f); return true; }, cuts, error)) << error;
    EXPECT_TRUE (error.isEmpty()) << error;
    ASSERT_EQ (cuts.size(), 2u);
    EXPECT_NEAR (cuts[0], 2.0, 0.04);
    EXPECT_NEAR (cuts[1], 4.0, 0.04);
    // An assertion that ends the test, because back() on an empty vector is undefined.
    ASSERT_FALSE (reported.empty());
    EXPECT_EQ (reported.back(), 1.0) << "done at the end";
    for (size_t i = 0; i + 1 < reported.size(); ++i)
        EXPECT_LT (reported[i], 0.0) << "no fraction is known while ffmpeg runs";

    // No callback at all is fine too.
    ASSERT_TRUE (video::detectSceneCuts (film, 0.5, {}, cuts, error)) << error;
    // The vector still held the first run's two cuts: two again, not four, shows that they were
    // replaced.
    EXPECT_EQ (cuts.size(), 2u);
}

TEST (SceneCuts, DamagedFilmFailsWithFfmpegsMessage)
{
    const auto folder = test::scratchFolder();
    const auto film = folder.getChildFile ("intero.mp4");
    ASSERT_TRUE (test::makeColourVideo (film, { "black", "white", "blue" }));
    juce::MemoryBlock bytes;
    ASSERT_TRUE (film.loadFileAsData (bytes));
    const auto cut = folder.getChildFile ("troncato.mp4");
    ASSERT_TRUE (cut.replaceWithData (bytes.getData(), bytes.getSize() / 2));

    std::vector<double> cuts;
    juce::String error;
    // Latches: one report of 1.0 or more in the whole run is enough to fail the check. Negative
    // reports are allowed, as they only say that ffmpeg is at work.
    bool reportedDone = false;
    EXPECT_FALSE (video::detectSceneCuts (cut, 0.5, [&] (double f) { reportedDone |= f >= 1.0; return true; }, cuts, error));
    EXPECT_TRUE (cuts.empty());
    EXPECT_FALSE (reportedDone);
    const auto lines = juce::StringArray::fromLines (error);
    ASSERT_EQ (lines.size(), 2) << error;
    EXPECT_EQ (lines[0], "Analisi del video non riuscita.");
    EXPECT_TRUE (lines[1].isNotEmpty()) << "ffmpeg's first message line";
    // showinfo's lines are part of what ffmpeg prints as well, and must not be taken for its
    // complaint.
    EXPECT_FALSE (lines[1].contains ("pts_time:"));

    // A film that was never made fails with the same first line, and ffmpeg's message names the
    // missing file.
    EXPECT_FALSE (video::detectSceneCuts (folder.getChildFile ("manca.mp4"), 0.5, {}, cuts, error));
    EXPECT_TRUE (error.startsWith ("Analisi del video non riuscita.\n")) << error;
    EXPECT_TRUE (error.contains ("manca.mp4")) << error;
}

// The cancel is asked while ffmpeg runs; answered no, ffmpeg is killed at once.
TEST (SceneCuts, CancelStopsFfmpegAtOnce)
{
    const auto film = test::scratchFolder().getChildFile ("lungo.mp4");
    ASSERT_TRUE (test::makeTestVideo (film, 20.0, 2));

    int asked = 0;
    size_t runningWhenCancelled = 0;
    double cancelledAt = 0.0;
    std::vector<double> cuts;
    juce::String error;
    const bool ok = video::detectSceneCuts (film, 1.0, [&] (double f) {
        ++asked;
        EXPECT_LT (f, 0.0);
        // Counted inside the callback, the one moment when ffmpeg is known to be needed still; the
        // clock is read after it, so that the count is not part of the time measured.
        runningWhenCancelled = test::childProcesses ("ffmpeg").size();
        cancelledAt = juce::Time::getMillisecondCounterHiRes();
        return false;
    }, cuts, error);
    const auto returnedAfter = juce::Time::getMillisecondCounterHiRes() - cancelledAt;

    EXPECT_FALSE (ok);
    EXPECT_EQ (error, "Analisi annullata.");
    EXPECT_TRUE (cuts.empty());
    EXPECT_EQ (asked, 1);
    EXPECT_EQ (runningWhenCancelled, 1u) << "ffmpeg ran when the cancel came";
    EXPECT_LT (returnedAfter, 1000.0);
    EXPECT_TRUE (test::childProcesses ("ffmpeg").empty()) << "killed and reaped";
}
