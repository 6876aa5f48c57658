// The review copy of a film with the session's mix: the ffmpeg run worked out from the
// range and the film's place on the timeline, the progress lines, and real exports
// checked with ffprobe, a cancel that keeps the file already there, a failed run.

#include "support/ChildProcesses.h"
#include "support/MediaFiles.h"
#include "support/TestFifo.h"
#include "video/VideoJobs.h"

#include <gtest/gtest.h>

using namespace vesk;

namespace
{
/** ffprobe's answer for one entry ("stream=codec_name", "format=duration"...), one value a line. */
juce::StringArray probeEntries (const juce::File& file, const juce::String& entries, const juce::String& streams = {})
{
    juce::StringArray args { "ffprobe", "-v", "error" };
    if (streams.isNotEmpty())
        args.addArray ({ "-select_streams", streams });
    args.addArray ({ "-show_entries", entries, "-of", "default=noprint_wrappers=1:nokey=1", file.getFullPathName() });
    juce::String output;
    EXPECT_TRUE (test::runProgram (args, &output)) << output;
    return juce::StringArray::fromLines (output.trim());
}

/** A folder with a testsrc film with its own sound ("film.mp4") and a mix ("mix.wav"): a
    stereo 1 kHz sine at 0.25 of full scale, 48 kHz. The output is to be "review.mov". */
struct Inputs
{
    Inputs (double filmSeconds, double mixSeconds)
    {
        made = test::makeTestVideo (film, filmSeconds, 2)
            && test::writeAudioFile (mix, 48000.0, 2, (juce::int64) (mixSeconds * 48000.0), test::sine (1000.0, 48000.0, 0.25f), 24);
    }

    const juce::File folder = test::scratchFolder();
    const juce::File film = folder.getChildFile ("film.mp4");
    const juce::File mix = folder.getChildFile ("mix.wav");
    const juce::File out = folder.getChildFile ("review.mov");
    bool made = false;
};
} // namespace

TEST (ExportWithMix, RunWorkedOutFromTheRangeAndTheFilmsPlace)
{
    const juce::File film ("/f/film.mp4"), mix ("/t/mix.wav"), out ("/o/review.mov");
    struct Case
    {
        const char* name;
        double duration, videoStart, rangeStart, rangeEnd;
        const char* placing;   // the arguments between "-nostats -progress pipe:1" and "-i"
        const char* tail;      // between the codec and the output
        double length;
    };
    const Case cases[] = {
        { "film starting inside the range", 5.0, 15.0, 10.0, 20.0, "-itsoffset|5.0000|", "-t|10.0000|", 10.0 },
        { "film starting before the range", 20.0, 4.0, 10.0, 20.0, "-ss|6.0000|", "-t|10.0000|", 10.0 },
        { "film starting with the range", 20.0, 10.0, 10.0, 20.0, "", "-t|10.0000|", 10.0 },
        { "whole film, placed late", 5.0, 2.0, 0.0, -1.0, "-itsoffset|2.0000|", "", 7.0 },
        { "whole film, end not above start", 5.0, 0.0, 3.0, 3.0, "", "", 5.0 },
    };
    for (const auto& c : cases)
    {
        const auto plan = video::planReviewExport (film, c.duration, mix, out, c.videoStart, c.rangeStart, c.rangeEnd);
        EXPECT_TRUE (plan.error.isEmpty()) << c.name;
        EXPECT_DOUBLE_EQ (plan.length, c.length) << c.name;
        EXPECT_EQ (plan.arguments.joinIntoString ("|"),
                   juce::String ("-v|error|-y|-nostats|-progress|pipe:1|") + c.placing
                       + "-i|/f/film.mp4|-i|/t/mix.wav|-map|0:v:0|-map|1:a:0|-c:v|copy|-c:a|pcm_s24le|" + c.tail
                       + "-shortest|/o/review.mov")
            << c.name;
    }

    for (const double start : { 5.0, 12.0 })   // the range starts where a 5 s film has ended, or later
    {
        const auto plan = video::planReviewExport (film, 5.0, mix, out, 0.0, start, 20.0);
        EXPECT_EQ (plan.error, "L'intervallo scelto non contiene video.") << start;
        EXPECT_TRUE (plan.arguments.isEmpty());
    }
}

TEST (ExportWithMix, ProgressLines)
{
    struct Case { const char* line; double length; double fraction; const char* messages; };
    const Case cases[] = {
        { "out_time_us=5000000", 10.0, 0.5, "" },
        { "out_time_ms=2500000", 10.0, 0.25, "" },    // microseconds too, whatever the name says
        { "out_time_us=20000000", 10.0, 1.0, "" },
        { "out_time_us=50000", 0.0, 0.5, "" },        // a length under 0.1 s counts as 0.1 s
        { "out_time_us=N/A", 10.0, 0.0, "" },
        { "frame=120", 10.0, -1.0, "" },
        { "progress=continue", 10.0, -1.0, "" },
        { "out_time=00:00:05.000000", 10.0, -1.0, "" },
        { "Error opening output file /o/x.mov.", 10.0, -1.0, "Error opening output file /o/x.mov.\n" },
        { "error=broken pipe", 10.0, -1.0, "error=broken pipe\n" },
    };
    for (const auto& c : cases)
    {
        juce::String messages;
        EXPECT_DOUBLE_EQ (video::readExportLine (c.line, c.length, messages), c.fraction) << c.line;
        EXPECT_EQ (messages, c.messages) << c.line;
    }
}

TEST (ExportWithMix, FilmPlacedLateInTheRange)
{
    const Inputs in (5.0, 10.0);
    ASSERT_TRUE (in.made);

    std::vector<double> reported;
    juce::String error;
    ASSERT_TRUE (video::exportWithMix (in.film, in.mix, in.out, 15.0, [&] (double f) { reported.push_back (f); return true; }, error, 10.0, 20.0))
        << error;
    EXPECT_EQ (test::namesIn (in.folder), juce::StringArray ({ "film.mp4", "mix.wav", "review.mov" })) << "no temporary left";

    EXPECT_NEAR (probeEntries (in.out, "format=duration")[0].getDoubleValue(), 10.0, 0.1);
    EXPECT_EQ (probeEntries (in.out, "stream=codec_name", "v"), probeEntries (in.film, "stream=codec_name", "v")) << "copied";
    EXPECT_EQ (probeEntries (in.out, "stream=codec_name", "a"), juce::StringArray ("pcm_s24le"));
    EXPECT_NEAR (probeEntries (in.out, "stream=start_time", "v")[0].getDoubleValue(), 5.0, 0.05) << "the picture starts at 15 s";

    ASSERT_FALSE (reported.empty());
    EXPECT_GT (reported.back(), 0.95);
    for (size_t i = 0; i < reported.size(); ++i)
    {
        EXPECT_TRUE (reported[i] >= 0.0 && reported[i] <= 1.0) << reported[i];
        if (i > 0)
            EXPECT_GE (reported[i], reported[i - 1]);
    }

    // The sound is the mix (0.25), not the film's own sine (0.125).
    const auto wav = in.folder.getChildFile ("sound.wav");
    ASSERT_TRUE (video::extractAudio (in.out, wav, error)) << error;
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (wav));
    ASSERT_NE (reader, nullptr);
    EXPECT_NEAR ((double) reader->lengthInSamples / reader->sampleRate, 10.0, 0.1);
    juce::AudioBuffer<float> middle (2, 48000);
    reader->read (&middle, 0, 48000, 4 * 48000, true, true);
    EXPECT_NEAR (middle.getMagnitude (0, 0, 48000), 0.25f, 0.005f);
}

TEST (ExportWithMix, RangeWithoutPictureAndBurnInRefuse)
{
    const Inputs in (5.0, 1.0);
    ASSERT_TRUE (in.made);

    juce::String error;
    EXPECT_FALSE (video::exportWithMix (in.film, in.mix, in.out, 0.0, {}, error, 10.0, 20.0));
    EXPECT_EQ (error, "L'intervallo scelto non contiene video.");

    EXPECT_FALSE (video::burnIn (in.film, in.mix, in.out, 0.0, video::BurnIn(), {}, error, 0.0, -1.0));
    EXPECT_EQ (error, "Il burn-in e' disponibile solo su macOS.");

    EXPECT_FALSE (video::exportWithMix (in.folder.getChildFile ("manca.mp4"), in.mix, in.out, 0.0, {}, error, 0.0, -1.0));
    EXPECT_EQ (error, "Impossibile leggere manca.mp4.") << "the probe's error";
    EXPECT_EQ (test::namesIn (in.folder), juce::StringArray ({ "film.mp4", "mix.wav" }));
}

// A cancel at the first progress line that reports something written: nothing written, and
// the file of that name the user already had is still there as it was.
TEST (ExportWithMix, CancelKeepsTheEarlierFile)
{
    const Inputs in (20.0, 10.0);
    ASSERT_TRUE (in.made);
    ASSERT_TRUE (in.out.replaceWithText ("la revisione di ieri"));

    int asked = 0, askedAfterTheCancel = 0;
    juce::String error;
    EXPECT_FALSE (video::exportWithMix (in.film, in.mix, in.out, 4.0, [&] (double f) {
        askedAfterTheCancel += asked;
        if (f <= 0.0)
            return true;
        ++asked;
        return false;
    }, error, 10.0, 20.0));
    EXPECT_EQ (error, "Esportazione annullata.");
    EXPECT_EQ (asked, 1);
    EXPECT_EQ (askedAfterTheCancel, 0);
    EXPECT_EQ (in.out.loadFileAsString(), "la revisione di ieri");
    EXPECT_EQ (test::namesIn (in.folder), juce::StringArray ({ "film.mp4", "mix.wav", "review.mov" }));
    EXPECT_TRUE (test::childProcesses ("ffmpeg").empty());
}

// ffmpeg cannot write: its messages follow the failure's text, and the earlier file stays.
TEST (ExportWithMix, FailedRunShowsFfmpegsMessages)
{
    const Inputs in (5.0, 5.0);
    ASSERT_TRUE (in.made);

    juce::String error;
    EXPECT_FALSE (video::exportWithMix (in.film, in.mix, in.folder.getChildFile ("manca/review.mov"), 0.0, {}, error, 0.0, -1.0));
    const auto lines = juce::StringArray::fromLines (error);
    ASSERT_GE (lines.size(), 2) << error;
    EXPECT_EQ (lines[0], "Esportazione del video non riuscita.");
    EXPECT_TRUE (error.contains ("manca")) << error;
    EXPECT_FALSE (error.contains ("out_time")) << error;

    // A picture stream that the container cannot hold: the run fails after it started writing.
    const auto out = in.folder.getChildFile ("review.wav");
    ASSERT_TRUE (out.replaceWithText ("prima"));
    EXPECT_FALSE (video::exportWithMix (in.film, in.mix, out, 0.0, {}, error, 0.0, -1.0));
    EXPECT_TRUE (error.startsWith ("Esportazione del video non riuscita.\n")) << error;
    EXPECT_EQ (out.loadFileAsString(), "prima");
    EXPECT_EQ (test::namesIn (in.folder), juce::StringArray ({ "film.mp4", "mix.wav", "review.wav" }));
}

// A film or a mix that delivers nothing (a FIFO nobody writes to) holds ffprobe or ffmpeg
// without a line of output: a cancel ends the export all the same, with nothing written.
TEST (ExportWithMix, CancelWhileAToolWaitsForItsInput)
{
    const Inputs in (3.0, 3.0);
    ASSERT_TRUE (in.made);

    const struct { const char* name; const char* tool; bool filmWaits; } cases[] = {
        { "the film waits", "ffprobe", true },
        { "the mix waits", "ffmpeg", false },
    };
    for (const auto& c : cases)
    {
        test::TestFifo fifo (in.folder.getChildFile (c.filmWaits ? "fermo.mov" : "fermo.wav"));
        ASSERT_TRUE (fifo.made) << c.name;
        const auto started = juce::Time::getMillisecondCounterHiRes();
        bool toolSeen = false;
        juce::String error;
        EXPECT_FALSE (video::exportWithMix (c.filmWaits ? fifo.file : in.film, c.filmWaits ? in.mix : fifo.file, in.out, 0.0,
                                            [&] (double f) {
                                                EXPECT_EQ (f, 0.0) << c.name;
                                                // Cancelled once the tool waits (a loaded machine may take a
                                                // while to reach it), or after 10 s without it.
                                                toolSeen = toolSeen || ! test::childProcesses (c.tool).empty();
                                                return ! toolSeen && juce::Time::getMillisecondCounterHiRes() - started < 10000.0;
                                            },
                                            error, 0.0, -1.0))
            << c.name;
        EXPECT_EQ (error, "Esportazione annullata.") << c.name;
        EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - started, 20000.0) << c.name;
        EXPECT_TRUE (toolSeen) << c.name << ": cancelled while " << c.tool << " ran";
        EXPECT_TRUE (test::childProcesses ("ffprobe").empty()) << c.name;
        EXPECT_TRUE (test::childProcesses ("ffmpeg").empty()) << c.name;
        fifo.release();
        EXPECT_EQ (test::namesIn (in.folder), juce::StringArray ({ "film.mp4", "mix.wav" })) << c.name << ": nothing written";
    }
}
