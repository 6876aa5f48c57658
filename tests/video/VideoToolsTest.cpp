/*
 * Checks how the program finds ffmpeg and ffprobe, runs them, and turns ffprobe's answer into the
 * facts of a film. The lookup, the rates and the JSON reading are tested with fixed input through
 * findToolIn, parseRational and readProbeOutput, without starting a tool. The later tests run the
 * whole path, where video::probe starts ffprobe on films made by ffmpeg and the result is compared
 * with known lengths or with the film's packets. Time limits and stopping are tested with a FIFO
 * that keeps ffprobe waiting.
 */
#include "support/ChildProcesses.h"
#include "support/MediaFiles.h"
#include "support/TestFifo.h"
#include "video/VideoTools.h"

#include <gtest/gtest.h>

using namespace vesk;

// The extension is compared without regard to case and must be the last one: "a.mov.txt" is no
// film, and neither is "mov", which has no dot. Nothing is created under these names, so the
// answer does not depend on the file being there.
TEST (VideoTools, VideoFilesAreKnownByExtension)
{
    const struct { const char* name; bool video; } cases[] = {
        { "a.mov", true }, { "a.MOV", true }, { "a.mp4", true }, { "a.m4v", true }, { "b.Qt", true },
        { "a.mkv", true }, { "a.avi", true }, { "a.MXF", true },
        { "a.mpg", false }, { "a.webm", false }, { "a.wav", false }, { "mov", false }, { "a.mov.txt", false },
    };
    for (auto& c : cases)
        EXPECT_EQ (video::isVideoFile (juce::File ("/tmp").getChildFile (c.name)), c.video) << c.name;
}

// A zero denominator gives 0 instead of infinity or not-a-number, so 0 can serve as "no rate"
// further on. Text without a slash is read as a plain number.
TEST (VideoTools, RationalRates)
{
    const struct { const char* text; double value; } cases[] = {
        { "30000/1001", 30000.0 / 1001.0 }, { "25/1", 25.0 }, { "0/0", 0.0 }, { "24", 24.0 },
        { "5/0", 0.0 }, { "", 0.0 }, { "23.976", 23.976 },
    };
    for (auto& c : cases)
        EXPECT_DOUBLE_EQ (video::parseRational (c.text), c.value) << c.text;
}

TEST (VideoTools, LookupTakesTheFirstFolderInOrder)
{
    const auto root = test::scratchFolder();
    const auto program = root.getChildFile ("app");
    const auto bin = program.getChildFile ("bin");
    bin.createDirectory();
    // Placed where a lookup that only asks whether the name exists would stop and return a folder,
    // which cannot be run.
    program.getChildFile ("ffmpeg").createDirectory();   // a folder, not the tool

    // The order is the priority. The second entry is the folder named like the tool, with nothing
    // in it.
    const juce::Array<juce::File> folders { program, program.getChildFile ("ffmpeg"), bin };

    EXPECT_EQ (video::findToolIn ("ffmpeg", folders), "ffmpeg") << "nothing anywhere: the bare name for the PATH";

    ASSERT_TRUE (bin.getChildFile ("ffmpeg").replaceWithText ("x"));
    EXPECT_EQ (video::findToolIn ("ffmpeg", folders), bin.getChildFile ("ffmpeg").getFullPathName());

    // The folder has to go first, as a file cannot take its name while it is there.
    ASSERT_TRUE (program.getChildFile ("ffmpeg").deleteRecursively());
    ASSERT_TRUE (program.getChildFile ("ffmpeg").replaceWithText ("x"));
    EXPECT_EQ (video::findToolIn ("ffmpeg", folders), program.getChildFile ("ffmpeg").getFullPathName())
        << "the program's own folder wins over bin";

    // The positions are checked because the order decides which copy of a tool is used: the
    // program's own folder comes first, its bin and the Resources folder beside it later, and the
    // system's /usr/bin last.
    const auto defaults = video::toolFolders();
    ASSERT_EQ (defaults.size(), 7);
    const auto exeFolder = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getParentDirectory();
    EXPECT_EQ (defaults[0], exeFolder);
    EXPECT_EQ (defaults[2], exeFolder.getChildFile ("bin"));
    EXPECT_EQ (defaults[3], exeFolder.getParentDirectory().getChildFile ("Resources"));
    EXPECT_EQ (defaults[6], juce::File ("/usr/bin"));
}

TEST (VideoTools, LookupKeepsItsFirstAnswer)
{
    // A name no folder holds yet: the answer is the bare name, and stays so after the
    // tool appears next to the program.
    const auto name = "quillory-lookup-" + juce::String::toHexString (juce::Random().nextInt64());
    const auto besideProgram = juce::File::getSpecialLocation (juce::File::currentExecutableFile)
                                   .getParentDirectory().getChildFile (name);

    EXPECT_EQ (video::findTool (name), name);
    ASSERT_TRUE (besideProgram.replaceWithText ("x"));
    EXPECT_EQ (video::findTool (name), name);
    // findToolIn remembers nothing and sees the new file at once. This shows that the file could
    // be found, and that findTool's unchanged answer comes from its memory.
    EXPECT_EQ (video::findToolIn (name, video::toolFolders()), besideProgram.getFullPathName());
    // The file lies next to the test program, outside the scratch folders, so the test removes it
    // itself.
    besideProgram.deleteFile();
}

// The fourth argument of runTool says whether standard error is collected along with standard
// output, and the last is the time limit in milliseconds. A tool that cannot start gives -1;
// otherwise the tool's own exit code comes back.
TEST (VideoTools, RunToolCollectsOutputAndExitCode)
{
    juce::String output = "untouched";
    EXPECT_EQ (video::runTool ("quillory-no-such-tool", { "-version" }, output, true, 5000), -1);
    EXPECT_EQ (output, "untouched") << "a tool that cannot start leaves the output alone";

    EXPECT_EQ (video::runTool ("ffprobe", { "-version" }, output, false, 20000), 0);
    EXPECT_TRUE (output.startsWith ("ffprobe version")) << output;

    // ffmpeg's complaint about a missing input goes to standard error.
    const auto missing = test::scratchFolder().getChildFile ("none.mp4").getFullPathName();
    // The output still held ffprobe's version text from the call above. Finding it empty shows
    // that a run which does start replaces the old text, even when the tool prints nothing to
    // standard output.
    EXPECT_NE (video::runTool ("ffmpeg", { "-v", "error", "-i", missing }, output, false, 20000), 0);
    EXPECT_TRUE (output.trim().isEmpty()) << output;
    EXPECT_NE (video::runTool ("ffmpeg", { "-v", "error", "-i", missing }, output, true, 20000), 0);
    EXPECT_TRUE (output.contains ("none.mp4")) << output;
}

// Feeds readProbeOutput hand-written answers of ffprobe, one for each rule by which it picks the
// stream, the rate, the size and the length. An exit code of 0 goes with the cases of the table;
// other codes and broken answers follow after it.
TEST (VideoTools, ProbeOutputIsRead)
{
    const auto file = juce::File ("/tmp/film.mov");
    // The container's length, 12.5 s, shared by most cases. It is expected where the picture
    // stream states no length of its own, while 12.48 or 13.0 stated by the stream wins, be it
    // shorter or longer.
    const juce::String format = R"("format": { "duration": "12.500000" })";

    // width and height are those of the picture as shown, after rotation. fps is 25 when no rate
    // can be read, and fpsKnown tells that fallback from a film that really runs at 25.
    struct Case
    {
        const char* name;
        juce::String json;
        bool valid;
        double duration, fps;
        bool fpsKnown;
        int width, height;
        bool hasAudio;
    };

    // The rate is avg_frame_rate, then r_frame_rate, then 25. Rotations are added up: -90 swaps
    // 1920x1080 to 1080x1920, while 90 + 90 = 180 leaves it. A cover picture, a stream of size 0x0
    // and a type written "Video" are passed over; the first usable stream is taken, so 50/1 is
    // expected and not the 60/1 after it. Without a length the film is invalid, though its size
    // and rate are still filled in.
    const Case cases[] = {
        { "plain film with sound",
          R"({ "streams": [ { "codec_type": "video", "width": 1920, "height": 1080, "avg_frame_rate": "25/1", "duration": "12.48" },
                            { "codec_type": "audio" } ], )" + format + "}",
          true, 12.48, 25.0, true, 1920, 1080, true },
        { "cover picture only",
          R"({ "streams": [ { "codec_type": "audio" },
                            { "codec_type": "video", "width": 600, "height": 600, "disposition": { "attached_pic": 1 } } ], )" + format + "}",
          false, 0.0, 25.0, false, 0, 0, true },
        { "avg rate 0/0, real rate 24000/1001",
          R"({ "streams": [ { "codec_type": "video", "width": 640, "height": 360, "avg_frame_rate": "0/0", "r_frame_rate": "24000/1001" } ], )" + format + "}",
          true, 12.5, 24000.0 / 1001.0, true, 640, 360, false },
        { "no rate at all",
          R"({ "streams": [ { "codec_type": "video", "width": 640, "height": 360, "avg_frame_rate": "0/0", "r_frame_rate": "0/0" } ], )" + format + "}",
          true, 12.5, 25.0, false, 640, 360, false },
        { "rotated -90",
          R"({ "streams": [ { "codec_type": "video", "width": 1920, "height": 1080, "avg_frame_rate": "25/1",
                              "side_data_list": [ { "rotation": -90 } ] } ], )" + format + "}",
          true, 12.5, 25.0, true, 1080, 1920, false },
        { "two rotations of 90",
          R"({ "streams": [ { "codec_type": "video", "width": 1920, "height": 1080, "avg_frame_rate": "25/1",
                              "side_data_list": [ { "rotation": 90 }, { "rotation": 90 } ] } ], )" + format + "}",
          true, 12.5, 25.0, true, 1920, 1080, false },
        { "stream longer than the container",
          R"({ "streams": [ { "codec_type": "video", "width": 8, "height": 8, "avg_frame_rate": "25/1", "duration": "13.0" } ], )" + format + "}",
          true, 13.0, 25.0, true, 8, 8, false },
        { "no duration anywhere",
          R"({ "streams": [ { "codec_type": "video", "width": 8, "height": 8, "avg_frame_rate": "25/1" } ], "format": {} })",
          false, 0.0, 25.0, true, 8, 8, false },
        { "codec type written Video",
          R"({ "streams": [ { "codec_type": "Video", "width": 8, "height": 8, "avg_frame_rate": "25/1" } ], )" + format + "}",
          false, 0.0, 25.0, false, 0, 0, false },
        { "an unusable stream, then a good one",
          R"({ "streams": [ { "codec_type": "video", "width": 0, "height": 0, "avg_frame_rate": "30/1" },
                            { "codec_type": "video", "width": 320, "height": 240, "avg_frame_rate": "50/1" },
                            { "codec_type": "video", "width": 999, "height": 999, "avg_frame_rate": "60/1" } ], )" + format + "}",
          true, 12.5, 50.0, true, 320, 240, false },
    };

    for (auto& c : cases)
    {
        const auto info = video::readProbeOutput (0, c.json, file);
        EXPECT_EQ (info.valid, c.valid) << c.name;
        EXPECT_DOUBLE_EQ (info.duration, c.duration) << c.name;
        EXPECT_DOUBLE_EQ (info.fps, c.fps) << c.name;
        EXPECT_EQ (info.fpsKnown, c.fpsKnown) << c.name;
        EXPECT_EQ (info.width, c.width) << c.name;
        EXPECT_EQ (info.height, c.height) << c.name;
        EXPECT_EQ (info.hasAudio, c.hasAudio) << c.name;
        // Each invalid case of the table gives the same message with the file's name, and a valid
        // one leaves the error empty.
        EXPECT_EQ (info.error, c.valid ? juce::String() : juce::String ("Nessuna traccia video valida in film.mov")) << c.name;
    }

    // -1 means that the tool did not start, and has a message of its own. A failed run counts as
    // unreadable even when its JSON is well formed, and so does an answer of code 0 that has no
    // list of streams or is no JSON.
    EXPECT_EQ (video::readProbeOutput (-1, {}, file).error, "Non trovo ffprobe: serve ffmpeg accanto all'app o nel PATH.");
    EXPECT_EQ (video::readProbeOutput (1, R"({ "streams": [] })", file).error, "Impossibile leggere film.mov.");
    EXPECT_EQ (video::readProbeOutput (0, R"({ "format": {} })", file).error, "Impossibile leggere film.mov.");
    EXPECT_EQ (video::readProbeOutput (0, "not json", file).error, "Impossibile leggere film.mov.");
}

// The film lasts from its first time stamp to the end of its picture, by the picture
// stream's own figures: not the container's length, which may count from 0 before a late
// first frame, or cover sound that runs on. The frames are the picture's own.
TEST (VideoTools, LengthAndFrameCountComeFromThePictureStream)
{
    const auto file = juce::File ("/tmp/film.mkv");
    // The length is the stream's start minus the film's start, plus the stream's own length: 1.5 -
    // 1.478 + 3.003 = 3.025, or 0.2 - 0 + 3.003 = 3.203. A DURATION tag on a late stream is read
    // as its end, 4.503 - 1.5 = 3.003, unless _STATISTICS_TAGS names it, when it is a length
    // already. Frames are nb_frames if stated, else the stream's length times the rate, rounded:
    // 3600 * 24000 / 1001 = 86313.7 gives 86314. With no length of its own the stream has 0 frames
    // and the container's 4.5 s stand.
    const struct { const char* name; double filmStart; const char* stream; juce::int64 frames; double duration; } cases[] = {
        { "counted by the stream", 0.0, R"("nb_frames": "75", "duration": "3.04")", 75, 3.04 },
        { "the stream's own length", 0.0, R"("duration": "3.003000")", 72, 3.003 },
        { "Matroska's length tag", 0.0, R"("tags": { "DURATION": "00:00:03.003000000" })", 72, 3.003 },
        { "an hour in the tag", 0.0, R"("tags": { "DURATION": "01:00:00.000000000" })", 86314, 3600.0 },
        { "a late stream's own length", 1.5, R"("start_time": "1.500000", "duration": "3.003000")", 72, 3.003 },
        { "ffmpeg's tag, where a late stream ends", 1.5,
          R"("start_time": "1.500000", "tags": { "DURATION": "00:00:04.503000000" })", 72, 3.003 },
        { "the same, the sound starting 22 ms sooner", 1.478,
          R"("start_time": "1.500000", "tags": { "DURATION": "00:00:04.503000000" })", 72, 3.025 },
        { "mkvmerge's statistics, a length", 1.5,
          R"("start_time": "1.500000", "tags": { "DURATION": "00:00:03.003000000",
                                                 "_STATISTICS_TAGS": "BPS DURATION NUMBER_OF_FRAMES NUMBER_OF_BYTES" })",
          72, 3.003 },
        { "a picture 0.2 s after the sound", 0.0, R"("start_time": "0.200000", "duration": "3.003000")", 72, 3.203 },
        { "nothing of its own", 0.0, R"("tags": {})", 0, 4.5 },
    };
    for (auto& c : cases)
    {
        // The sound and the container both say 4.5 s, so a reader that took the length from either
        // would fail in every case but the last.
        const auto json = juce::String (R"({ "streams": [ { "codec_type": "video", "width": 256, "height": 144,
                                                           "avg_frame_rate": "24000/1001", )") + c.stream + R"( },
                                                         { "codec_type": "audio", "duration": "4.5" } ],
                                            "format": { "start_time": ")" + juce::String (c.filmStart, 6) + R"(", "duration": "4.500000" } })";
        const auto info = video::readProbeOutput (0, json, file);
        EXPECT_TRUE (info.valid) << c.name;
        EXPECT_EQ (info.frameCount, c.frames) << c.name;
        // The lengths are sums and differences of decimals, which doubles do not hold exactly; a
        // nanosecond is left for that.
        EXPECT_NEAR (info.duration, c.duration, 1.0e-9) << c.name;
    }
}

// ffprobe lists every tag a film's maker wrote: an answer of twenty streams with 30,000 tags
// each is read for the few fields the probe uses, the picture's length tag among them.
TEST (VideoTools, ProbeOutputWithManyTagsIsRead)
{
    // With the list in the format section there are 21 lists of tags, so 630,000 numbered tags in
    // one answer.
    constexpr int streams = 20, tags = 30000;
    // Builds one "tags" object with numbered names. The text in among goes in after the middle
    // tag, number 15000, so that neither the first nor the last entries are enough to find it; it
    // must bring its own trailing comma.
    const auto tagList = [] (int stream, const std::string& among)
    {
        std::string text = "\"tags\": { ";
        for (int i = 0; i < tags; ++i)
        {
            // The values hold an opening brace and bracket that are never closed: a reader that
            // skips what it does not need by counting brackets has to leave out those inside
            // strings.
            text += "\"TAG_" + std::to_string (stream) + "_" + std::to_string (i) + "\": \"valore {[" + std::to_string (i) + "\", ";
            if (i == tags / 2)
                text += among;
        }
        // The last entry has no comma after it, which keeps the object valid JSON.
        return text + "\"ENCODER\": \"Lavf59.27.100\" }";
    };

    // The picture starts at 0.021 s and its tag gives the end, 10.021 s. That makes 10 s of
    // picture, 250 frames at 25 a second, while the film lasts 10.021 s from its start at 0.
    std::string json = R"({ "streams": [ { "index": 0, "codec_type": "video", "width": 256, "height": 144,
                                          "avg_frame_rate": "25/1", "start_time": "0.021000", )"
                       + tagList (0, R"("DURATION": "00:00:10.021000000", )") + " }";
    // The other streams are subtitles except number 13, the fourteenth counting from 0. hasAudio
    // is therefore true only if the reader goes on well past the picture's stream and its tags.
    for (int i = 1; i < streams; ++i)
        json += ", { \"index\": " + std::to_string (i) + ", \"codec_type\": \"" + (i == 13 ? "audio" : "subtitle") + "\", "
                + tagList (i, {}) + " }";
    json += R"( ], "format": { "start_time": "0.000000", "duration": "10.021000", )" + tagList (streams, {}) + " } }";

    const auto info = video::readProbeOutput (0, juce::String::fromUTF8 (json.data(), (int) json.size()),
                                              juce::File ("/tmp/etichette.mkv"));
    EXPECT_TRUE (info.valid) << info.error;
    EXPECT_EQ (info.width, 256);
    EXPECT_EQ (info.height, 144);
    EXPECT_DOUBLE_EQ (info.fps, 25.0);
    EXPECT_NEAR (info.duration, 10.021, 1.0e-9) << "from the film's start to the end of its picture";
    EXPECT_NEAR (info.pictureStart, 0.021, 1.0e-9);
    EXPECT_EQ (info.frameCount, 250) << "the picture's length tag, found among the others";
    EXPECT_TRUE (info.hasAudio) << "the sound is the fourteenth stream";
}

// A Matroska film with 3,000 tags on its picture (more keys in one object than any file
// of the program holds) is probed as the same film without them.
TEST (VideoTools, ProbeOfAFilmWithManyTags)
{
    const auto folder = test::scratchFolder();
    const auto plain = folder.getChildFile ("semplice.mkv");
    const auto tagged = folder.getChildFile ("etichette.mkv");
    // Two seconds at 25 frames a second: the 50 frames expected below.
    ASSERT_TRUE (test::runProgram ({ "ffmpeg", "-nostdin", "-v", "error", "-y",
                                     "-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=2",
                                     "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=2",
                                     "-c:v", "libx264", "-preset", "veryfast", "-pix_fmt", "yuv420p", "-c:a", "aac",
                                     plain.getFullPathName() }));

    // "-c copy" with "-map 0" takes over the encoded streams as they are, so the two films differ
    // in their tags and not in their pictures or sound.
    juce::StringArray copy { "ffmpeg", "-nostdin", "-v", "error", "-y", "-i", plain.getFullPathName(), "-map", "0", "-c", "copy" };
    // "s:v:0" puts the tags on the first picture stream, in the same object where ffprobe lists
    // its length tag.
    for (int i = 0; i < 3000; ++i)
        copy.addArray ({ "-metadata:s:v:0", "etichetta_" + juce::String (i) + "=valore " + juce::String (i) });
    copy.add (tagged.getFullPathName());
    ASSERT_TRUE (test::runProgram (copy));

    juce::String last;
    // Reads the last tag back with ffprobe itself. Had the tags been dropped on the way, both
    // films would be alike and the comparison below would prove nothing.
    ASSERT_TRUE (test::runProgram ({ "ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                                     "stream_tags=etichetta_2999", "-of", "default=nw=1:nk=1", tagged.getFullPathName() },
                                   &last));
    ASSERT_EQ (last.trim(), "valore 2999") << "the film carries its tags";

    // The film without tags gives the reference. It must be valid, or two equal failures could
    // pass for agreement.
    const auto expected = video::probe (plain);
    ASSERT_TRUE (expected.valid) << expected.error;
    const auto info = video::probe (tagged);
    EXPECT_TRUE (info.valid) << info.error;
    EXPECT_EQ (info.frameCount, 50);
    EXPECT_EQ (info.frameCount, expected.frameCount);
    EXPECT_DOUBLE_EQ (info.duration, expected.duration);
    EXPECT_DOUBLE_EQ (info.pictureStart, expected.pictureStart);
    EXPECT_EQ (info.width, 320);
    EXPECT_TRUE (info.hasAudio);
}

// An ffprobe still running at its time limit did not answer in time: it was found and
// started, and is ended. A tool that cannot start is told apart.
TEST (VideoTools, AProbePastItsTimeLimitSaysSo)
{
    // Opening a FIFO for reading blocks until someone opens it for writing, so ffprobe hangs here
    // without using the processor, however fast the machine is.
    test::TestFifo fifo (test::scratchFolder().getChildFile ("fermo.mov"));   // ffprobe waits on it for a writer
    ASSERT_TRUE (fifo.made);

    juce::String output;
    // The same call with two outcomes: toolTimedOut for a tool that started and was ended after
    // 500 ms, toolNotStarted for one that was never there. probe needs the difference to choose
    // its message.
    EXPECT_EQ (video::runTool ("ffprobe", { "-v", "error", fifo.file.getFullPathName() }, output, false, 500),
               video::toolTimedOut);
    EXPECT_EQ (video::runTool ("quillory-no-such-tool", { "-version" }, output, false, 500), video::toolNotStarted);

    // The empty function means that nobody asks to stop, and 1000 is the time limit in
    // milliseconds. Running out of time is an answer: the optional holds an invalid result with
    // its own message, whereas a stop leaves it empty.
    const auto answer = video::probe (fifo.file, {}, 1000);
    ASSERT_TRUE (answer.has_value());
    EXPECT_FALSE (answer->valid);
    EXPECT_EQ (answer->error, "ffprobe non ha risposto in tempo: impossibile leggere fermo.mov.");
    // The time limit must also end the process, which would otherwise go on waiting for a writer.
    EXPECT_TRUE (test::childProcesses ("ffprobe").empty());
}

// The last two answers belong together: a film's sound cannot be read directly here, so it has to
// be extracted first. The path is only a name; no film is made for it.
TEST (VideoTools, FixedAnswersOfThisPlatform)
{
    EXPECT_FALSE (video::burnInAvailable());
    EXPECT_FALSE (video::canReadAudioNatively (juce::File ("/tmp/film.mov")));
    EXPECT_TRUE (video::canExtractAudio());
}

// Three files that fail or succeed at different points: a film; a sound file, which ffprobe reads
// but which has no picture; and text named like a film, which ffprobe cannot read. The two
// failures have different messages.
TEST (VideoTools, ProbeOfRealFiles)
{
    const auto folder = test::scratchFolder();
    const auto film = folder.getChildFile ("film.mp4");
    ASSERT_TRUE (test::makeTestVideo (film, 3.0, 2));

    const auto info = video::probe (film);
    EXPECT_TRUE (info.valid) << info.error;
    // The length may be off by a tenth of a second, but the frame count below must be exact: 3 s
    // at 25 a second are 75.
    EXPECT_NEAR (info.duration, 3.0, 0.1);
    EXPECT_DOUBLE_EQ (info.fps, 25.0);
    EXPECT_TRUE (info.fpsKnown);
    EXPECT_EQ (info.width, 320);
    EXPECT_EQ (info.height, 240);
    EXPECT_TRUE (info.hasAudio);
    EXPECT_TRUE (info.error.isEmpty());
    EXPECT_EQ (info.frameCount, 75);

    const auto sound = folder.getChildFile ("sound.wav");
    ASSERT_TRUE (test::writeAudioFile (sound, 48000.0, 1, 4800, test::sine (440.0, 48000.0)));
    const auto soundInfo = video::probe (sound);
    EXPECT_FALSE (soundInfo.valid);
    // The sound is reported although the file is refused as a film.
    EXPECT_TRUE (soundInfo.hasAudio);
    EXPECT_EQ (soundInfo.error, "Nessuna traccia video valida in sound.wav");

    const auto text = folder.getChildFile ("notes.mov");
    ASSERT_TRUE (text.replaceWithText ("not a film"));
    EXPECT_EQ (video::probe (text).error, "Impossibile leggere notes.mov.");
}

// Films whose first frame is at 1.5 s, with sound from about then: the length runs from the
// film's first time stamp to the end of its picture, as the packets show them, and the frames
// are the picture's packets, also for a Matroska film that states no frame count.
TEST (VideoTools, ProbeOfFilmsWhoseTimeStampsStartLate)
{
    const auto folder = test::scratchFolder();
    for (const auto* extension : { ".mp4", ".mkv" })
    {
        const auto film = folder.getChildFile (juce::String ("late") + extension);
        // The offset adds 1.5 s to the time stamps as the file is written, so the 3 s of picture
        // run from 1.5 s to 4.5 s.
        ASSERT_TRUE (test::runProgram ({ "ffmpeg", "-nostdin", "-v", "error", "-y",
                                         "-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=3",
                                         "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=3",
                                         "-c:v", "libx264", "-preset", "veryfast", "-pix_fmt", "yuv420p", "-c:a", "aac",
                                         "-output_ts_offset", "1.5", film.getFullPathName() }));

        // Every packet: its stream, its time and how long it lasts.
        juce::String packets;
        // One line for each packet, such as "0,1.500000,0.040000": the stream, the time and the
        // duration. They are the measure for probe, independent of the lengths stated in the
        // file's headers.
        ASSERT_TRUE (test::runProgram ({ "ffprobe", "-v", "error", "-show_entries", "packet=stream_index,pts_time,duration_time",
                                         "-of", "csv=p=0", film.getFullPathName() }, &packets));
        juce::int64 frames = 0;
        // first starts far above any time in the film, so that the first packet replaces it.
        double first = 1.0e9, pictureEnd = 0.0;
        for (const auto& line : juce::StringArray::fromLines (packets.trim()))
        {
            const auto fields = juce::StringArray::fromTokens (line, ",", {});
            ASSERT_EQ (fields.size(), 3) << line;
            const auto time = fields[1].getDoubleValue();
            // Taken over both streams, because the film starts with whichever comes first, and
            // encoded sound may begin a little before the picture.
            first = juce::jmin (first, time);
            // Stream 0 is the picture. Its end is a maximum and not the last line's value, since
            // packets are listed in decoding order, which need not be the order of their times.
            if (fields[0] == "0")
            {
                ++frames;
                pictureEnd = juce::jmax (pictureEnd, time + fields[2].getDoubleValue());
            }
        }
        // Checks the measure itself before probe is held against it: 75 frames of 0.04 s from 1.5
        // s end at 4.5 s.
        ASSERT_EQ (frames, 75) << extension;
        ASSERT_NEAR (pictureEnd, 4.5, 1.0e-6) << extension;

        juce::String stated;
        ASSERT_TRUE (test::runProgram ({ "ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries", "stream=nb_frames",
                                         "-of", "csv=p=0", film.getFullPathName() }, &stated));
        // Makes sure that the Matroska film really lacks the count, so that probe's 75 must come
        // from the length and the rate.
        if (juce::String (extension) == ".mkv")
            EXPECT_EQ (stated.trim(), "N/A") << "the Matroska film states no frame count";

        const auto info = video::probe (film);
        ASSERT_TRUE (info.valid) << extension << ": " << info.error;
        // A millisecond of tolerance, as Matroska by default stores its times in whole
        // milliseconds.
        EXPECT_NEAR (info.duration, pictureEnd - first, 1.0e-3) << extension;
        EXPECT_EQ (info.frameCount, frames) << extension;
    }
}

// The probe that can be stopped answers as probe() while it is let run, and ends ffprobe
// waiting on a film that delivers nothing (a FIFO nobody writes to) once it is told to stop.
TEST (VideoTools, ProbeStopsWhenAsked)
{
    const auto folder = test::scratchFolder();
    const auto film = folder.getChildFile ("film.mp4");
    ASSERT_TRUE (test::makeTestVideo (film, 3.0, 2));
    const auto text = folder.getChildFile ("notes.mov");
    ASSERT_TRUE (text.replaceWithText ("not a film"));

    // A film, a file that is no film, and one that does not exist: the two forms of probe must
    // agree on failures too, down to the message.
    for (const auto& file : { film, text, folder.getChildFile ("manca.mov") })
    {
        int asked = 0;
        // This callback answers whether to go on, the opposite of the one for the thumbnails,
        // where true cancels. ++asked > 0 holds at each call, so the probe runs to its end while
        // the questions are counted.
        const auto answer = video::probe (file, [&] { return ++asked > 0; });
        ASSERT_TRUE (answer.has_value()) << file.getFileName();
        const auto plain = video::probe (file);
        EXPECT_EQ (answer->valid, plain.valid) << file.getFileName();
        EXPECT_EQ (answer->error, plain.error) << file.getFileName();
        EXPECT_DOUBLE_EQ (answer->duration, plain.duration) << file.getFileName();
        EXPECT_EQ (answer->frameCount, plain.frameCount) << file.getFileName();
        EXPECT_GE (asked, 1) << file.getFileName();
    }

    test::TestFifo fifo (folder.getChildFile ("fermo.mov"));
    ASSERT_TRUE (fifo.made);
    // Stopped at the fourth question, not after a fixed time: a loaded machine may be slow
    // to start ffprobe, and every question comes while it waits on the FIFO.
    const auto started = juce::Time::getMillisecondCounterHiRes();
    int asked = 0;
    // The first three questions are answered yes and the fourth no, as ++asked is then 4.
    const auto answer = video::probe (fifo.file, [&] { return ++asked < 4; });
    // An empty optional means stopped, and is kept apart from an invalid result, which would be
    // shown as a fault of the film.
    EXPECT_FALSE (answer.has_value());
    // The bound is generous for a slow machine, yet far below the two minutes after which ffprobe
    // would be ended anyway.
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - started, 20000.0) << "ffprobe's two minutes were waited";
    EXPECT_EQ (asked, 4) << "asked while ffprobe waits, and not after the answer";
    EXPECT_TRUE (test::childProcesses ("ffprobe").empty());
}
