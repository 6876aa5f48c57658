// MP3 encoding through lame or ffmpeg as a child process: the real encoders, and
// stand-in encoders (small shell scripts) for the failures and the cancel.

#include "export/Mp3Encoder.h"
#include "support/MediaFiles.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace vesk;
using namespace vesk::test;

namespace
{
/** Sets PATH for as long as it lives. */
struct ScopedPath
{
    // The old value is read in the initialiser list, before the body overwrites it. PATH belongs
    // to the whole process and is inherited by child processes, so the change reaches the encoder
    // as well.
    explicit ScopedPath (const juce::String& path) : old (juce::SystemStats::getEnvironmentVariable ("PATH", {}))
    {
        setenv ("PATH", path.toRawUTF8(), 1);
    }
    ~ScopedPath() { setenv ("PATH", old.toRawUTF8(), 1); }
    juce::String old;
};

// Writes an executable shell script under the name of an encoder, making its parent folder when
// needed.
juce::File standIn (const juce::File& file, const juce::String& body)
{
    file.getParentDirectory().createDirectory();
    // Plain line feeds and no byte order mark: the system looks for "#!" in the very first bytes,
    // and a carriage return would become part of the interpreter's name.
    EXPECT_TRUE (file.replaceWithText ("#!/bin/sh\n" + body + "\n", false, false, "\n"));
    EXPECT_TRUE (file.setExecutePermission (true));
    return file;
}

// 96000 frames at 48 kHz make the two seconds. The file is named mix.wav, which the folder
// listings in the tests below expect.
juce::File twoSecondWav (const juce::File& folder)
{
    const auto wav = folder.getChildFile ("mix.wav");
    writeAudioFile (wav, 48000.0, 2, 96000, sine (440.0, 48000.0, 0.3f), 16);
    return wav;
}

// The defaults stay when ffprobe cannot be run or reports failure, so a test then fails on the
// values themselves.
struct Probe
{
    double duration = 0.0;
    int bitRate = 0;
    int sampleRate = 0;
    juce::String codec;
};

Probe probeAudio (const juce::File& file)
{
    juce::String output;
    Probe p;
    if (! runProgram ({ "ffprobe", "-v", "error", "-select_streams", "a:0", "-show_entries",
                        "stream=codec_name,bit_rate,sample_rate,duration", "-of", "json", file.getFullPathName() },
                      &output))
        return p;
    const auto stream = juce::JSON::parse (output).getProperty ("streams", {})[0];
    p.codec = stream.getProperty ("codec_name", {}).toString();
    // ffprobe writes duration and bit rate as JSON strings, so the fields go through text before
    // they become numbers.
    p.duration = stream.getProperty ("duration", "0").toString().getDoubleValue();
    p.bitRate = stream.getProperty ("bit_rate", "0").toString().getIntValue();
    p.sampleRate = stream.getProperty ("sample_rate", "0").toString().getIntValue();
    return p;
}
} // namespace

TEST (Mp3Encoder, TheCommandComesFromTheFirstEncoderFound)
{
    const auto systemFfmpeg = juce::File ("/usr/bin/ffmpeg");
    ASSERT_TRUE (systemFfmpeg.existsAsFile());
    // An empty folder used as the PATH hides the encoders installed on the machine.
    const auto noTools = scratchFolder();
    // Neither file exists. The test builds commands and compares them, and nothing is encoded.
    const juce::File wav ("/in/mix.wav"), mp3 ("/out/mix.mp3");

    struct Case
    {
        const char* name;
        std::function<void (const juce::File& folder)> setUp;
        juce::String path;   // the PATH while the command is built
        juce::String program;   // relative to the folder when it has no '/'
    };
    // The order these cases pin down is lame beside the program, then ffmpeg beside it or in its
    // own subfolder, then ffmpeg on the PATH. The lame that cannot run is a text file without
    // execute permission. Where /usr/bin also holds lame, the two PATH cases show that it is not
    // picked up from there.
    const Case cases[] = {
        { "lame before ffmpeg",
          [] (const juce::File& f) { standIn (f.getChildFile ("lame"), "exit 0"); standIn (f.getChildFile ("ffmpeg"), "exit 0"); },
          noTools.getFullPathName(), "lame" },
        { "ffmpeg beside the program", [] (const juce::File& f) { standIn (f.getChildFile ("ffmpeg"), "exit 0"); },
          noTools.getFullPathName(), "ffmpeg" },
        { "ffmpeg in its folder",
          [] (const juce::File& f) { standIn (f.getChildFile ("ffmpeg").getChildFile ("ffmpeg"), "exit 0"); },
          noTools.getFullPathName(), "ffmpeg/ffmpeg" },
        { "a lame that cannot run is passed over",
          [] (const juce::File& f) { f.getChildFile ("lame").replaceWithText ("not a program"); },
          "/usr/bin", systemFfmpeg.getFullPathName() },
        { "ffmpeg on the PATH", [] (const juce::File&) {}, "/usr/bin", systemFfmpeg.getFullPathName() },
        { "no encoder at all", [] (const juce::File&) {}, noTools.getFullPathName(), "" },
    };

    for (const auto& c : cases)
    {
        const auto folder = scratchFolder();
        c.setUp (folder);
        // Restored at the end of each pass through the loop, including the one that leaves by
        // continue.
        const ScopedPath path (c.path);
        const auto command = mp3EncoderCommand (wav, mp3, 320, folder);

        if (c.program.isEmpty())
        {
            EXPECT_TRUE (command.isEmpty()) << c.name << ": " << command.joinIntoString (" ");
            continue;
        }
        ASSERT_FALSE (command.isEmpty()) << c.name;
        // Only a leading slash marks an absolute path, so "ffmpeg/ffmpeg" is still looked up
        // inside the case's folder.
        const auto program = c.program.startsWith ("/") ? c.program : folder.getChildFile (c.program).getFullPathName();
        EXPECT_EQ (command[0], program) << c.name;

        const bool lame = c.program == "lame";
        const juce::StringArray expected = lame
            ? juce::StringArray { program, "--quiet", "--noreplaygain", "-q", "2", "-b", "320", "/in/mix.wav", "/out/mix.mp3" }
            : juce::StringArray { program, "-v", "error", "-y", "-i", "/in/mix.wav", "-c:a", "libmp3lame", "-b:a", "320k",
                                  "/out/mix.mp3" };
        EXPECT_EQ (command, expected) << c.name << ": " << command.joinIntoString (" ");
    }
}

TEST (Mp3Encoder, LameBesideTheProgramAndFfmpegOnThePathBothMakeA320kMp3)
{
    const auto folder = scratchFolder();
    const auto wav = twoSecondWav (folder);

    const auto withLame = scratchFolder();
    // The link puts lame alone into the program folder. The other folder stays empty, so the
    // second pass has to find ffmpeg through the PATH.
    ASSERT_TRUE (juce::File ("/usr/bin/lame").createSymbolicLink (withLame.getChildFile ("lame"), false));
    const auto withNothing = scratchFolder();

    for (const auto& programFolder : { withLame, withNothing })
    {
        const auto mp3 = folder.getChildFile (programFolder == withLame ? "by lame.mp3" : "by ffmpeg.mp3");
        juce::String error;
        ASSERT_TRUE (encodeMp3 (wav, mp3, 320, error, {}, programFolder)) << mp3.getFileName() << ": " << error;

        const auto p = probeAudio (mp3);
        EXPECT_EQ (p.codec, "mp3") << mp3.getFileName();
        // An MP3 is made of whole frames of 1152 samples, 24 ms at 48 kHz. Two seconds are 83.33
        // frames, so rounding and encoder padding move the length slightly; 0.06 s allows two and
        // a half frames.
        EXPECT_NEAR (p.duration, 2.0, 0.06) << mp3.getFileName();
        EXPECT_EQ (p.bitRate, 320000) << mp3.getFileName();
        EXPECT_EQ (p.sampleRate, 48000) << mp3.getFileName();
    }
    EXPECT_EQ (namesIn (folder), juce::StringArray ({ "by ffmpeg.mp3", "by lame.mp3", "mix.wav" }));
}

TEST (Mp3Encoder, AFailedEncodingSaysWhyLeavesNoMp3AndKeepsAnEarlierOne)
{
    // 390 letters and 8 more characters make 398, beyond the 300 that the error message keeps, so
    // the expected text ends before " the end".
    const auto long400 = juce::String::repeatedString ("x", 390) + " the end";
    struct Case
    {
        const char* name;
        juce::String script;   // "" = no encoder at all
        juce::String expected;
    };
    // An exit code of 0 is not enough: the MP3 must exist and must not be empty. The reason shown
    // is the encoder's output from either stream, with the surrounding spaces trimmed. In the
    // signal case the script kills its own shell, so there is output but no normal exit.
    const Case cases[] = {
        { "exits 0 and writes nothing", "echo " + long400 + "\nexit 0",
          "Codifica MP3 non riuscita: " + long400.substring (0, 300) },
        { "writes an empty file", "echo '  empty  '\n: > \"$8\"\nexit 0", "Codifica MP3 non riuscita: empty" },
        { "fails with a message", "echo 'bad input' >&2\nexit 3", "Codifica MP3 non riuscita: bad input" },
        { "killed by a signal", "echo half\nkill -9 $$", "Codifica MP3 non riuscita: half" },
        { "no encoder", "", "Non trovo l'encoder MP3 (lame o ffmpeg)." },
    };

    // Keeps the case without an encoder from finding an installed ffmpeg. The scripts still work,
    // since echo, kill and the colon are built into the shell.
    const ScopedPath path (scratchFolder().getFullPathName());
    for (const auto& c : cases)
    {
        const auto folder = scratchFolder();
        const auto wav = twoSecondWav (folder);
        const auto mp3 = folder.getChildFile ("mix.mp3");
        ASSERT_TRUE (mp3.replaceWithText ("the user's earlier MP3"));

        const auto programFolder = scratchFolder();
        if (c.script.isNotEmpty())
            standIn (programFolder.getChildFile ("lame"), c.script);

        juce::String error;
        EXPECT_FALSE (encodeMp3 (wav, mp3, 320, error, {}, programFolder)) << c.name;
        EXPECT_EQ (error, c.expected) << c.name;
        // The script for the empty file truncates the path it is given. The earlier text survives
        // only if the encoder writes to some other path and the result is moved into place after
        // it has passed the checks.
        EXPECT_EQ (mp3.loadFileAsString(), "the user's earlier MP3") << c.name;
        EXPECT_EQ (namesIn (folder), juce::StringArray ({ "mix.mp3", "mix.wav" })) << c.name;
    }
}

TEST (Mp3Encoder, AnMp3FolderThatCannotBeMadeIsReportedBeforeEncoding)
{
    const auto folder = scratchFolder();
    const auto wav = twoSecondWav (folder);
    // A plain file in place of the parent folder makes creating that folder fail whatever the
    // user's permissions, even for root.
    const auto blocker = folder.getChildFile ("blocker");
    ASSERT_TRUE (blocker.replaceWithText ("a file where a folder should be"));
    const auto mp3 = blocker.getChildFile ("mix.mp3");

    juce::String error;
    EXPECT_FALSE (encodeMp3 (wav, mp3, 320, error));
    EXPECT_EQ (error, "Impossibile creare " + mp3.getFullPathName());
}

TEST (Mp3Encoder, AFolderAtTheMp3PathStays)
{
    const auto folder = scratchFolder();
    const auto wav = twoSecondWav (folder);
    const auto mp3 = folder.getChildFile ("mix.mp3");
    // A folder at the target must be refused, not removed to make room for the MP3.
    ASSERT_TRUE (mp3.createDirectory());

    juce::String error;
    EXPECT_FALSE (encodeMp3 (wav, mp3, 320, error));
    EXPECT_EQ (error, "Il percorso indicato e' una cartella: " + mp3.getFullPathName());
    EXPECT_TRUE (mp3.isDirectory());
}

TEST (Mp3Encoder, AChattyEncoderIsReadWhileItRuns)
{
    // A megabyte on standard error before the MP3 is written: with the pipe not drained
    // the stand-in would block for ever.
    const auto folder = scratchFolder();
    const auto wav = twoSecondWav (folder);
    const auto programFolder = scratchFolder();
    // The script needs head, tr and cp, so the PATH is left alone here. It copies the WAV to the
    // output path, which is why the sizes are compared below; the content is not MP3 at all.
    standIn (programFolder.getChildFile ("lame"),
             "head -c 1048576 /dev/zero | tr '\\0' 'y' >&2\ncp \"$7\" \"$8\"");

    juce::String error;
    const auto mp3 = folder.getChildFile ("mix.mp3");
    ASSERT_TRUE (encodeMp3 (wav, mp3, 320, error, {}, programFolder)) << error.substring (0, 200);
    EXPECT_EQ (mp3.getSize(), wav.getSize());
}

TEST (Mp3Encoder, ACancelStopsASlowEncoderAtOnce)
{
    const auto folder = scratchFolder();
    const auto wav = twoSecondWav (folder);
    const auto mp3 = folder.getChildFile ("mix.mp3");
    ASSERT_TRUE (mp3.replaceWithText ("the user's earlier MP3"));
    const auto programFolder = scratchFolder();
    // The first line leaves a partial output that the cancel has to remove. With exec, sleep takes
    // over the shell's process, so killing that process ends the sleep too instead of leaving it
    // behind with the pipe open.
    standIn (programFolder.getChildFile ("lame"), "echo started > \"$8\"\nexec sleep 60");

    const auto start = juce::Time::getMillisecondCounterHiRes();
    double cancelledAt = 0.0;
    // Allows 300 ms for the script to start and write, then refuses.
    const auto keepGoing = [&]
    {
        const auto now = juce::Time::getMillisecondCounterHiRes();
        if (now - start < 300.0)
            return true;
        // Only the first refusal is timed. Overwriting it on later calls would make a slow stop
        // look quick.
        if (cancelledAt == 0.0)
            cancelledAt = now;
        return false;
    };

    juce::String error;
    EXPECT_FALSE (encodeMp3 (wav, mp3, 320, error, keepGoing, programFolder));
    const auto end = juce::Time::getMillisecondCounterHiRes();
    EXPECT_EQ (error, "Esportazione annullata.");
    // Still zero if the callback never refused, in which case the time measured next would mean
    // nothing.
    ASSERT_GT (cancelledAt, 0.0);
    EXPECT_LT (end - cancelledAt, 1000.0);
    EXPECT_EQ (mp3.loadFileAsString(), "the user's earlier MP3");
    EXPECT_EQ (namesIn (folder), juce::StringArray ({ "mix.mp3", "mix.wav" }));
}
