// The review copy of a film with the session's mix: the ffmpeg run worked out from the
// range and the film's place on the timeline, the progress lines, and real exports
// checked with ffprobe, a cancel that keeps the file already there, a failed run.

#include "support/ChildProcesses.h"
#include "support/MediaFiles.h"
#include "support/TestFifo.h"
#include "video/VideoJobs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <tuple>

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

/** A silent H.264 film with B-frames and a keyframe every 25 frames, 64 x 48, at `rate`
    ("25", "30000/1001"), each frame one flat colour of its own, so that neighbours differ by
    far more than the coding error. */
bool makeColourPerFrameFilm (const juce::File& file, const juce::String& rate, double seconds)
{
    juce::String output;
    const bool ok = test::runProgram ({ "ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
                                        "nullsrc=s=64x48:r=" + rate + ":d=" + juce::String (seconds, 3)
                                            + ",geq=r='mod(N*37,256)':g='mod(N*91,256)':b='mod(N*53,256)'",
                                        "-c:v", "libx264", "-g", "25", "-keyint_min", "25", "-sc_threshold", "0",
                                        "-pix_fmt", "yuv420p", file.getFullPathName() },
                                      &output);
    EXPECT_TRUE (ok) << output;
    return ok;
}

/** The picture frames ffprobe decodes from a film. */
int countFrames (const juce::File& file)
{
    juce::String output;
    EXPECT_TRUE (test::runProgram ({ "ffprobe", "-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                                     "stream=nb_read_frames", "-of", "default=noprint_wrappers=1:nokey=1", file.getFullPathName() },
                                   &output))
        << output;
    return output.trim().getIntValue();
}

/** Frame n (from 0, in the order shown) of a film as RGB bytes, decoded by ffmpeg. */
juce::MemoryBlock frameAt (const juce::File& film, int n)
{
    const auto raw = film.getSiblingFile ("frame.rgb");
    juce::String output;
    EXPECT_TRUE (test::runProgram ({ "ffmpeg", "-nostdin", "-v", "error", "-y", "-i", film.getFullPathName(), "-vf",
                                     "select=eq(n\\," + juce::String (n) + ")", "-frames:v", "1", "-f", "rawvideo",
                                     "-pix_fmt", "rgb24", raw.getFullPathName() },
                                   &output))
        << output;
    juce::MemoryBlock data;
    raw.loadFileAsData (data);
    raw.deleteFile();
    return data;
}

/** Mean absolute difference of two pictures' bytes; 255 when they are not the same size. */
double pictureDifference (const juce::MemoryBlock& a, const juce::MemoryBlock& b)
{
    if (a.getSize() != b.getSize() || a.isEmpty())
        return 255.0;
    double sum = 0.0;
    for (size_t i = 0; i < a.getSize(); ++i)
        sum += std::abs ((int) (juce::uint8) a[i] - (int) (juce::uint8) b[i]);
    return sum / (double) a.getSize();
}

/** The sound of a film as samples, decoded by ffmpeg. */
juce::AudioBuffer<float> soundOf (const juce::File& film)
{
    const auto wav = film.getSiblingFile ("sound.wav");
    juce::String error;
    EXPECT_TRUE (video::extractAudio (film, wav, error)) << error;
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    juce::AudioBuffer<float> sound;
    if (std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (wav)); reader != nullptr)
    {
        sound.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
        reader->read (&sound, 0, sound.getNumSamples(), 0, true, true);
    }
    wav.deleteFile();
    return sound;
}

/** A stream's length as its container states it: its duration, or Matroska's length tag
    ("00:00:04.000000000"), where ffmpeg's muxer writes the time at which the stream ends. */
double statedLength (const juce::File& file, const juce::String& stream)
{
    const auto duration = probeEntries (file, "stream=duration", stream)[0];
    if (duration != "N/A")
        return duration.getDoubleValue();
    const auto clock = juce::StringArray::fromTokens (probeEntries (file, "stream_tags=DURATION", stream)[0], ":", {});
    return clock.size() == 3 ? clock[0].getIntValue() * 3600.0 + clock[1].getIntValue() * 60.0 + clock[2].getDoubleValue() : -1.0;
}

/** The samples of the first audio stream that ffprobe decodes, frame by frame. */
juce::int64 decodedSamples (const juce::File& file)
{
    juce::int64 samples = 0;
    for (auto& n : probeEntries (file, "frame=nb_samples", "a:0"))
        samples += n.getLargeIntValue();
    return samples;
}
} // namespace

TEST (ExportWithMix, RunWorkedOutFromTheRangeAndTheFilmsPlace)
{
    const juce::File film ("/f/film.mp4"), mix ("/t/mix.wav"), out ("/o/review.mov");
    struct Case
    {
        const char* name;
        double duration, videoStart, rangeStart, rangeEnd;
        const char* placing;   // the arguments between "-nostats -progress pipe:1" and "-i"
        bool copy;             // the picture stream kept as it is
        double length;
    };
    const Case cases[] = {
        { "film starting inside the range", 5.0, 15.0, 10.0, 20.0, "-itsoffset|5.000000|", false, 10.0 },
        { "film starting before the range", 20.0, 4.0, 10.0, 20.0, "-noaccurate_seek|-ss|6.000000|", false, 10.0 },
        { "film starting with the range", 20.0, 10.0, 10.0, 20.0, "", false, 10.0 },
        { "whole film, placed late", 5.0, 2.0, 0.0, -1.0, "-itsoffset|2.000000|", true, 7.0 },
        { "whole film, end not above start", 5.0, 0.0, 3.0, 3.0, "", true, 5.0 },
        { "whole film, starting before the session", 5.0, -2.0, 0.0, -1.0, "-noaccurate_seek|-ss|2.000000|", false, 3.0 },
    };
    for (const auto& c : cases)
    {
        const auto plan = video::planReviewExport (film, c.duration, 25.0, mix, out, c.videoStart, c.rangeStart, c.rangeEnd);
        EXPECT_TRUE (plan.error.isEmpty()) << c.name;
        EXPECT_DOUBLE_EQ (plan.length, c.length) << c.name;
        const auto args = plan.arguments.joinIntoString ("|");
        EXPECT_TRUE (args.startsWith (juce::String ("-v|error|-y|-nostats|-progress|pipe:1|") + c.placing
                                      + "-i|/f/film.mp4|-i|/t/mix.wav|-map|0:v:0|-map|1:a:0|"))
            << c.name << ": " << args;
        EXPECT_EQ (args.contains ("|-c:v|copy|"), c.copy) << c.name << ": " << args;
        EXPECT_EQ (args.contains ("|-c:v|libx264|"), ! c.copy) << c.name << ": " << args;
        EXPECT_TRUE (args.endsWith ("|-af|apad|-c:a|pcm_s24le|-t|" + juce::String (c.length, 6) + "|/o/review.mov"))
            << c.name << ": " << args;
        EXPECT_FALSE (args.contains ("-shortest")) << c.name;
    }

    // A range that starts where a 5 s film has ended, or later; a film that ends before the session starts.
    for (const auto& [videoStart, rangeStart, rangeEnd] : { std::tuple { 0.0, 5.0, 20.0 }, { 0.0, 12.0, 20.0 }, { -5.0, 0.0, -1.0 } })
    {
        const auto plan = video::planReviewExport (film, 5.0, 25.0, mix, out, videoStart, rangeStart, rangeEnd);
        EXPECT_EQ (plan.error, "L'intervallo scelto non contiene video.") << videoStart << " " << rangeStart;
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
    EXPECT_EQ (probeEntries (in.out, "stream=codec_name", "v"), juce::StringArray ("h264")) << "a range is encoded again";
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

// A 30 s film under a 25.5 s mix: every frame of the picture, its packets as they were,
// and the mix padded with silence to the picture's end, wherever the film sits.
TEST (ExportWithMix, WholeFilmKeepsEveryFrameUnderAShorterMix)
{
    const auto folder = test::scratchFolder();
    const auto film = folder.getChildFile ("film.mp4"), mix = folder.getChildFile ("mix.wav"), out = folder.getChildFile ("review.mov");
    ASSERT_TRUE (makeColourPerFrameFilm (film, "25", 30.0));
    ASSERT_TRUE (test::writeAudioFile (mix, 48000.0, 2, (juce::int64) (25.5 * 48000.0), test::sine (1000.0, 48000.0, 0.25f), 24));
    ASSERT_EQ (countFrames (film), 750);
    const auto packets = [] (const juce::File& f) { return probeEntries (f, "packet=size", "v:0"); };

    for (const double videoStart : { 0.0, 0.2 })
    {
        juce::String error;
        ASSERT_TRUE (video::exportWithMix (film, mix, out, videoStart, {}, error, 0.0, -1.0)) << videoStart << ": " << error;

        EXPECT_EQ (countFrames (out), 750) << videoStart;
        EXPECT_EQ (packets (out), packets (film)) << videoStart << ": the picture copied packet by packet";
        EXPECT_NEAR (probeEntries (out, "stream=start_time", "v")[0].getDoubleValue(), videoStart, 0.001);
        EXPECT_NEAR (probeEntries (out, "stream=duration", "v")[0].getDoubleValue(), 30.0, 0.04) << videoStart;
        EXPECT_NEAR (probeEntries (out, "format=duration")[0].getDoubleValue(), videoStart + 30.0, 0.04) << videoStart;

        const auto sound = soundOf (out);
        EXPECT_NEAR (sound.getNumSamples() / 48000.0, videoStart + 30.0, 0.04) << videoStart;
        ASSERT_GE (sound.getNumSamples(), (int) (29.9 * 48000.0)) << videoStart;
        EXPECT_NEAR (sound.getMagnitude (0, 24 * 48000, 48000), 0.25f, 0.005f) << videoStart << ": the mix";
        EXPECT_LT (sound.getMagnitude (0, 26 * 48000, (int) (3.5 * 48000.0)), 1.0e-4f) << videoStart << ": silence after the mix";
    }
}

// Ranges of GOP-25 H.264 films, the film placed on a frame boundary or not, at 25 and
// 29.97 fps, and a film that starts before the session, written as .mov and as .mkv: the
// picture lasts the length (one frame at most over, never under) and the sound lasts it to
// the sample, as its container states it and as ffprobe decodes it (no encoder's padding);
// the first picture is the frame on screen at the range start and the last the one on
// screen a frame before the end.
TEST (ExportWithMix, RangeStartsOnTheInPointsFrameAndLastsItsLength)
{
    const auto folder = test::scratchFolder();
    const auto film25 = folder.getChildFile ("film25.mp4"), film2997 = folder.getChildFile ("film2997.mp4");
    const auto mix = folder.getChildFile ("mix.wav");
    ASSERT_TRUE (makeColourPerFrameFilm (film25, "25", 10.0));
    ASSERT_TRUE (makeColourPerFrameFilm (film2997, "30000/1001", 10.0));
    ASSERT_TRUE (test::writeAudioFile (mix, 48000.0, 2, 4 * 48000, test::sine (1000.0, 48000.0, 0.25f), 24));

    struct Case { const char* name; juce::File film; double fps, videoStart, rangeStart, rangeEnd, length; };
    const Case cases[] = {
        { "25 fps, film at 0, 5-9 s", film25, 25.0, 0.0, 5.0, 9.0, 4.0 },
        { "25 fps, film at 0.2 s, 5-9 s", film25, 25.0, 0.2, 5.0, 9.0, 4.0 },
        { "29.97 fps, film at 0.2 s, 5-9 s", film2997, 30000.0 / 1001.0, 0.2, 5.0, 9.0, 4.0 },
        { "whole film starting 2 s before the session", film25, 25.0, -2.0, 0.0, -1.0, 8.0 },
    };
    for (const auto* container : { ".mov", ".mkv" })
        for (const auto& c : cases)
        {
            const auto name = juce::String (container) + ", " + c.name;
            const auto out = folder.getChildFile ("review" + juce::String (container));
            juce::String error;
            ASSERT_TRUE (video::exportWithMix (c.film, mix, out, c.videoStart, {}, error, c.rangeStart, c.rangeEnd)) << name << ": " << error;

            const auto frames = countFrames (out);
            EXPECT_EQ (frames, (int) std::ceil (c.length * c.fps - 1.0e-6)) << name;
            const auto pictureLength = statedLength (out, "v");
            EXPECT_TRUE (pictureLength >= c.length - 0.001 && pictureLength < c.length + 1.0 / c.fps) << name << ": " << pictureLength;
            EXPECT_NEAR (statedLength (out, "a"), c.length, 0.001) << name;
            EXPECT_EQ (decodedSamples (out), std::llround (c.length * 48000.0)) << name << ": the mix's samples, no padding";
            EXPECT_NEAR (probeEntries (out, "stream=start_time", "a")[0].getDoubleValue(), 0.0, 0.001) << name;
            EXPECT_NEAR (probeEntries (out, "stream=start_time", "v")[0].getDoubleValue(), 0.0, 0.001) << name;

            const auto from = c.rangeStart < c.rangeEnd ? c.rangeStart : 0.0;
            const auto first = (int) std::floor ((from - c.videoStart) * c.fps + 1.0e-6);
            const auto firstPicture = frameAt (out, 0);
            EXPECT_LT (pictureDifference (firstPicture, frameAt (c.film, first)), 4.0) << name << ": source frame " << first;
            EXPECT_GT (pictureDifference (firstPicture, frameAt (c.film, first - 1)), 20.0) << name << ": the frame before differs";
            EXPECT_GT (pictureDifference (firstPicture, frameAt (c.film, first + 1)), 20.0) << name << ": the frame after differs";
            EXPECT_LT (pictureDifference (frameAt (out, frames - 1), frameAt (c.film, first + frames - 1)), 4.0) << name << ": last frame";
        }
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
