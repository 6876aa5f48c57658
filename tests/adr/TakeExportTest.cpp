/*
 * Exports the active takes of a project as WAV files and checks what lands in the folder: names,
 * samples, Broadcast-WAV stamps, error lines and leftovers. The fixture builds cues and clips,
 * from noise files on disk or from in-memory assets. Then exportAdrTakes, or activeTakesToExport
 * followed by writeTakes, writes one file per clip of an active take. A clip belongs to the active
 * take when its cueId and takeNo match the cue's id and activeTake, so a test has to set both
 * sides. The files are read back with JUCE, and their stamps also with ffprobe, a program
 * independent of it.
 */
#include "adr/AdrExports.h"
#include "ExportFixtures.h"
#include "support/FileSizeLimit.h"
#include "support/MediaFiles.h"
#include "support/MessageLoop.h"
#include "support/SessionFixtures.h"
#include "support/ProjectTestAccess.h"

#include <gtest/gtest.h>

#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace vesk;

namespace
{
constexpr juce::int64 sec = 48000;
// 172800000 samples; the time stamp of an exported clip is this plus the clip's start.
constexpr juce::int64 startSamples = 3600 * sec;   // the sessions start at 01:00:00:00

/** Noise that differs with seed, so that a sample out of place shows. */
test::Signal noise (int seed, float level)
{
    return [=] (int ch, juce::int64 i)
    {
        // The value runs from -level to +level in steps of level / 10000. Multiplying the seed by
        // 7 keeps seeds apart for files of up to seven channels: seed 1 uses 7 and 8 for two
        // channels, seed 2 starts at 14. Unsigned arithmetic wraps by definition, so the same
        // arguments give the same sample on every run.
        const auto h = ((juce::uint32) i + 1u) * 2654435761u + (juce::uint32) (seed * 7 + ch) * 40503u;
        return level * (float) ((int) ((h >> 8) % 20001u) - 10000) / 10000.0f;
    };
}

/** What JUCE's WAV reader finds in a file. */
struct WavContent
{
    int bits = 0;
    double rate = 0.0;
    juce::StringPairArray meta;
    juce::AudioBuffer<float> audio;
};

WavContent readWav (const juce::File& file)
{
    WavContent content;
    juce::WavAudioFormat wav;
    // The reader takes over the stream, and true has it deleted as well when no reader can be
    // made.
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (new juce::FileInputStream (file), true));
    if (reader == nullptr)
    {
        // ASSERT macros need a void function, so the failure is recorded here and empty content
        // returned.
        ADD_FAILURE() << "JUCE cannot read " << file.getFileName();
        return content;
    }
    content.bits = (int) reader->bitsPerSample;
    content.rate = reader->sampleRate;
    content.meta = reader->metadataValues;
    // The buffer has to be sized first, as read fills it without growing it.
    content.audio.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&content.audio, 0, (int) reader->lengthInSamples, 0, true, true);
    return content;
}

/** What ffprobe finds: the stream's codec, rate and channels, and the Broadcast-WAV tags. */
juce::var probe (const juce::File& file)
{
    juce::String output;
    EXPECT_TRUE (test::runProgram ({ "ffprobe", "-v", "error", "-show_entries", "stream=codec_name,sample_rate,channels:format_tags",
                                     "-of", "json", file.getFullPathName() },
                                   &output))
        << output;
    // Text that is not JSON gives a void var, so the comparisons made on it fail instead of
    // throwing.
    return juce::JSON::parse (output);
}

juce::String fileNames (const juce::File& folder)
{
    // Folders are listed as well as files, so anything left behind shows up.
    juce::StringArray names;
    for (auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories, false))
        names.add (f.getFileName());
    // The order in which a folder lists its entries is not fixed; sorting lets a test compare one
    // string.
    names.sort (false);
    return names.joinIntoString (", ");
}

bool isToday (const juce::String& date)
{
    const auto now = juce::Time::getCurrentTime();
    // The minute before also counts: a file stamped at 23:59:50 and checked at 00:00:05 carries
    // yesterday's date.
    return date == now.formatted ("%Y-%m-%d") || date == (now - juce::RelativeTime::minutes (1)).formatted ("%Y-%m-%d");
}

/** Makes this thread obey file permissions while it lives, as a user without root's
    override does: CAP_DAC_OVERRIDE and CAP_DAC_READ_SEARCH leave its effective set.
    Capabilities belong to the thread, so the rest of the process is untouched. */
struct ObeyFilePermissions
{
    ObeyFilePermissions()
    {
        // If the sets cannot be read, active stays false and the destructor has nothing to put
        // back.
        if (syscall (SYS_capget, &header, saved) != 0)
            return;
        __user_cap_data_struct reduced[2] = { saved[0], saved[1] };
        // Version 3 splits each set into two 32-bit words; both capabilities have numbers below 32
        // and so sit in the first. The permitted set is left whole, which is what lets the
        // destructor raise them again.
        reduced[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        active = syscall (SYS_capset, &header, reduced) == 0;
    }

    ~ObeyFilePermissions()
    {
        if (active)
            syscall (SYS_capset, &header, saved);
    }

    // Process id 0 means the calling thread, so the object has to be destroyed on the thread that
    // made it.
    __user_cap_header_struct header { _LINUX_CAPABILITY_VERSION_3, 0 };
    __user_cap_data_struct saved[2] {};
    bool active = false;
};

struct TakeExport : ::testing::Test
{
    test::PublishingProject fixture;
    // Bound to the project inside fixture, which therefore has to be declared first.
    Project& p = *fixture.project;
    juce::File folder = test::scratchFolder();

    TakeExport() { test::setSetting (p, &SessionSettings::tcStart, 3600.0); }

    juce::File wav (const juce::String& name, juce::int64 samples, int channels, int seed, float level = 0.25f)
    {
        const auto file = folder.getChildFile (name);
        // Written at 24 bits like the export, so an unchanged sample can be compared exactly.
        EXPECT_TRUE (test::writeAudioFile (file, 48000.0, channels, samples, noise (seed, level), 24));
        return file;
    }

    std::shared_ptr<Asset> load (const juce::File& file)
    {
        return test::loadTestAsset (fixture.formats, file);
    }

    Clip& addTake (Project& project, size_t track, int cueId, int take, std::shared_ptr<Asset> asset, juce::int64 start,
                   juce::int64 length, juce::int64 offset = 0)
    {
        // The clip goes straight into the session's fields, but its id still comes from the
        // project's counter so that ids stay unique.
        auto clip = test::makeClip (fieldsOf (project).nextClipId++, std::move (asset), start, length, offset);
        clip.cueId = cueId;
        clip.takeNo = take;
        // The reference points into the track's vector and holds until another clip is added to
        // that track, so callers must finish with it first.
        return fieldsOf (project).session.tracks[track].clips.emplace_back (clip);
    }

    /** A cue with one in-memory take clip of the given length, made active. */
    int addCueWithTake (int number, const juce::String& character, const juce::String& scene, int take,
                        juce::int64 length = sec / 10)
    {
        // Cue n starts at n seconds and lasts one; the clip's length is separate and may run past
        // the cue's end.
        auto cue = test::cueAt (number, (double) number, (double) number + 1.0, character, scene);
        cue.activeTake = take;
        const auto id = p.cues().addCue (cue);
        addTake (p, 0, id, take, test::makeAsset ("take" + juce::String (number), length), cue.in, length);
        return id;
    }
};
} // namespace

// A saved session loaded again, one take's file gone meanwhile: every other active take is
// written as it plays, stamped with its time code, and read back by JUCE and ffprobe.
TEST_F (TakeExport, ActiveTakesOfAReloadedSession)
{
    // Each file has its own seed, so audio taken from the wrong source would differ.
    const auto anna1 = wav ("anna_t1.wav", sec, 1, 1);
    const auto anna2 = wav ("anna_t2.wav", 2 * sec, 1, 2);
    const auto coro = wav ("coro_t1.wav", sec, 2, 3);
    const auto coroB = wav ("coro_t1b.wav", sec / 2, 1, 4);
    const auto marco = wav ("marco_t1.wav", sec, 1, 5);
    const auto luca = wav ("luca_t1.wav", sec, 1, 6);

    auto cue3 = test::cueAt (3, 2.0, 4.0, "ANNA", "12");
    cue3.activeTake = 2;
    const auto anna = p.cues().addCue (cue3);
    addTake (p, 0, anna, 1, load (anna1), 2 * sec, sec).muted = true;
    // Starts 4800 samples into the file and runs for 72000, so the export has to honour both
    // offset and length.
    auto& louder = addTake (p, 0, anna, 2, load (anna2), 2 * sec, sec * 3 / 2, 4800);
    louder.gainDb = 6.0f;
    // Fades that the written file must not have; its first and last samples are compared below.
    louder.fadeIn = louder.fadeOut = 9600;

    // No character is given, so the file name falls back to ZEV.
    auto cue125 = test::cueAt (125, 20.0, 21.0);
    cue125.activeTake = 1;
    const auto chorus = p.cues().addCue (cue125);
    addTake (p, 1, chorus, 1, load (coro), 20 * sec, sec);
    // Starts 100 samples after the first clip, so each file must carry its own clip's start and
    // not the cue's.
    addTake (p, 2, chorus, 1, load (coroB), 20 * sec + 100, sec / 2);

    auto cue7 = test::cueAt (7, 30.0, 31.0, "MARCO");
    cue7.activeTake = 1;
    addTake (p, 3, p.cues().addCue (cue7), 1, load (marco), 30 * sec, sec);

    const auto undecided = p.cues().addCue (test::cueAt (9, 40.0, 41.0, "LUCA"));   // no active take
    addTake (p, 3, undecided, 1, load (luca), 40 * sec, sec);

    const auto sessionFile = folder.getChildFile ("Film.qly");
    juce::String error;
    ASSERT_TRUE (p.files().save (sessionFile, error)) << error;
    // Deleted after the save, so the session still names the file and the loaded asset has to be
    // marked missing.
    ASSERT_TRUE (marco.deleteFile());

    test::PublishingProject reloaded;
    auto& q = *reloaded.project;
    int loads = 0;
    q.files().loadSession (sessionFile, [&] (juce::String) { ++loads; });
    // Waits for the pending jobs to run out as well as for the callback before the assets are
    // looked at.
    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return loads > 0 && q.getPendingJobs() == 0; }, 30000));
    ASSERT_EQ (q.session().adrCues.size(), 4u);
    ASSERT_TRUE (q.session().tracks[3].clips[0].asset->missing);
    EXPECT_EQ (q.settings().tcStart, 3600.0);

    const auto out = folder.getChildFile ("Consegna/take");
    juce::StringArray errors;
    // Counts files, not takes: one for cue 3 and two for cue 125.
    EXPECT_EQ (exportAdrTakes (q, out, errors), 3);
    EXPECT_EQ (errors.joinIntoString ("\n"), "Il file di marco_t1 non e' stato trovato: il take non si puo' esportare.");
    EXPECT_EQ (fileNames (out), "03_ANNA_sc12_T2.wav, 125_ZEV_T1.wav, 125_ZEV_T1_2.wav")
        << "nothing of the missing take, of take 1 or of the cue without an active take";

    // The +6 dB take: 24 bits, the clip's stretch of its source times 10^(6/20), no fades.
    const auto source = readWav (anna2);
    const auto take = readWav (out.getChildFile ("03_ANNA_sc12_T2.wav"));
    EXPECT_EQ (take.bits, 24);
    EXPECT_EQ (take.rate, 48000.0);
    ASSERT_EQ (take.audio.getNumChannels(), 1);
    ASSERT_EQ (take.audio.getNumSamples(), sec * 3 / 2);
    // About 1.995, which keeps noise of level 0.25 below 0.5, so nothing clips.
    const float gain = std::pow (10.0f, 6.0f / 20.0f);
    float worst = 0.0f;
    double sumIn = 0.0, sumOut = 0.0;
    for (int i = 0; i < take.audio.getNumSamples(); ++i)
    {
        // Sample 0 of the take is sample 4800 of the source, the clip's offset.
        const auto in = source.audio.getSample (0, 4800 + i);
        const auto written = take.audio.getSample (0, i);
        worst = std::max (worst, std::abs (written - in * gain));
        sumIn += (double) in * in;
        sumOut += (double) written * written;
    }
    // A 24-bit step is 2^-23, about 1.19e-7, so the limit allows one step of rounding but not two.
    EXPECT_LT (worst, 1.5e-7f) << "one 24-bit step at most";
    // The sums hold squares, hence 10 and not 20 times the logarithm.
    EXPECT_NEAR (10.0 * std::log10 (sumOut / sumIn), 6.0, 0.001);
    EXPECT_NEAR (take.audio.getSample (0, 0), source.audio.getSample (0, 4800) * gain, 1.5e-7f) << "no fade-in";
    EXPECT_NEAR (take.audio.getSample (0, take.audio.getNumSamples() - 1),
                 source.audio.getSample (0, 4800 + take.audio.getNumSamples() - 1) * gain, 1.5e-7f)
        << "no fade-out";

    // 172800000 + 96000 = 172896000 samples since midnight, the value ffprobe has to give too.
    EXPECT_EQ (take.meta[juce::WavAudioFormat::bwavTimeReference], juce::String (startSamples + 2 * sec));
    EXPECT_EQ (take.meta[juce::WavAudioFormat::bwavDescription], "ZEV 3 ANNA 12");
    EXPECT_EQ (take.meta[juce::WavAudioFormat::bwavOriginator], "Quillory");
    EXPECT_EQ (take.meta[juce::WavAudioFormat::bwavOriginatorRef], "ZEV3");
    EXPECT_TRUE (isToday (take.meta[juce::WavAudioFormat::bwavOriginationDate]))
        << take.meta[juce::WavAudioFormat::bwavOriginationDate];
    // The clock time cannot be known beforehand, so its HH:MM:SS shape is checked.
    const auto time = take.meta[juce::WavAudioFormat::bwavOriginationTime];
    EXPECT_TRUE (time.length() == 8 && time.containsOnly ("0123456789:") && time[2] == ':' && time[5] == ':') << time;

    // The take of cue 125 on two tracks: two files, each as many channels as its source.
    struct Expected { const char* name; int channels; juce::int64 start; juce::int64 length; };
    const Expected chorusFiles[] = { { "125_ZEV_T1.wav", 2, 20 * sec, sec }, { "125_ZEV_T1_2.wav", 1, 20 * sec + 100, sec / 2 } };
    for (auto& e : chorusFiles)
    {
        const auto written = readWav (out.getChildFile (e.name));
        EXPECT_EQ (written.audio.getNumChannels(), e.channels) << e.name;
        EXPECT_EQ (written.audio.getNumSamples(), e.length) << e.name;
        EXPECT_EQ (written.meta[juce::WavAudioFormat::bwavTimeReference], juce::String (startSamples + e.start)) << e.name;
        // Character and scene are empty but the spaces before them remain, hence the two at the
        // end.
        EXPECT_EQ (written.meta[juce::WavAudioFormat::bwavDescription], "ZEV 125  ") << e.name;
        EXPECT_EQ (written.meta[juce::WavAudioFormat::bwavOriginatorRef], "ZEV125") << e.name;
    }
    const auto stereoSource = readWav (coro);
    const auto stereo = readWav (out.getChildFile ("125_ZEV_T1.wav"));
    // Compares every 997th sample, 49 in each channel. No gain is set on this clip, so the 24-bit
    // values must match exactly.
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < stereo.audio.getNumSamples(); i += 997)
            ASSERT_EQ (stereo.audio.getSample (ch, i), stereoSource.audio.getSample (ch, i)) << "channel " << ch << " sample " << i;

    // ffprobe reads the same stamps.
    struct Probed { const char* name; const char* timeReference; const char* description; const char* ref; const char* channels; };
    // The same stamps as text: 173760000 is 172800000 + 20 * 48000. The description has no spaces
    // at its end because the tag is trimmed before it is compared.
    const Probed probed[] = { { "03_ANNA_sc12_T2.wav", "172896000", "ZEV 3 ANNA 12", "ZEV3", "1" },
                              { "125_ZEV_T1.wav", "173760000", "ZEV 125", "ZEV125", "2" } };
    for (auto& e : probed)
    {
        const auto info = probe (out.getChildFile (e.name));
        EXPECT_EQ (info["streams"][0]["codec_name"].toString(), "pcm_s24le") << e.name;
        EXPECT_EQ (info["streams"][0]["sample_rate"].toString(), "48000") << e.name;
        EXPECT_EQ (info["streams"][0]["channels"].toString(), e.channels) << e.name;
        const auto tags = info["format"]["tags"];
        EXPECT_EQ (tags["time_reference"].toString(), e.timeReference) << e.name << ": " << juce::JSON::toString (info);
        // ffmpeg names the description "comment", the originator "encoded_by" and the date "date".
        EXPECT_EQ (tags["comment"].toString().trimEnd(), e.description) << e.name;
        EXPECT_EQ (tags["encoded_by"].toString(), "Quillory") << e.name;
        EXPECT_EQ (tags["originator_reference"].toString(), e.ref) << e.name;
        EXPECT_TRUE (isToday (tags["date"].toString())) << e.name;
    }

    // A second export into the same folder writes new files and leaves the first ones alone.
    juce::MemoryBlock before;
    ASSERT_TRUE (out.getChildFile ("03_ANNA_sc12_T2.wav").loadFileAsData (before));
    errors.clear();
    EXPECT_EQ (exportAdrTakes (q, out, errors), 3);
    // The missing take is reported again, as errors was emptied before this call.
    EXPECT_EQ (errors.size(), 1);
    // The next free number is taken: _2 is already in use for cue 125, so its two new files become
    // _3 and _4.
    EXPECT_EQ (fileNames (out), "03_ANNA_sc12_T2.wav, 03_ANNA_sc12_T2_2.wav, 125_ZEV_T1.wav, 125_ZEV_T1_2.wav, "
                                "125_ZEV_T1_3.wav, 125_ZEV_T1_4.wav");
    juce::MemoryBlock after;
    ASSERT_TRUE (out.getChildFile ("03_ANNA_sc12_T2.wav").loadFileAsData (after));
    EXPECT_TRUE (before == after);
    EXPECT_EQ (readWav (out.getChildFile ("03_ANNA_sc12_T2_2.wav")).audio.getNumSamples(), sec * 3 / 2);
}

TEST_F (TakeExport, FileNames)
{
    struct Case { int number; const char* character; const char* scene; int take; const char* file; };
    // Numbers have at least two digits, and an empty scene leaves out its "sc" part. From A/B:
    // "C"? the slash, colon, quotes and question mark go while the space stays, giving "AB C".
    const Case cases[] = {
        { 3, "", "12", 2, "03_ZEV_sc12_T2.wav" },
        { 125, "ANNA", "", 1, "125_ANNA_T1.wav" },
        { 4, "A/B: \"C\"?", "1|2", 3, "04_AB C_sc12_T3.wav" },
        { 5, "../../fuori", "", 1, "05_....fuori_T1.wav" },   // never a path out of the folder
    };
    for (auto& c : cases)
    {
        // The previous case's cue and clips are cleared, so each export finds exactly one take.
        fieldsOf (p).session.adrCues.clear();
        for (auto& t : fieldsOf (p).session.tracks)
            t.clips.clear();
        addCueWithTake (c.number, c.character, c.scene, c.take);

        const auto out = folder.getChildFile ("caso" + juce::String (c.number));
        juce::StringArray errors;
        EXPECT_EQ (exportAdrTakes (p, out, errors), 1) << c.file;
        EXPECT_TRUE (errors.isEmpty()) << c.file << ": " << errors.joinIntoString ("; ");
        EXPECT_EQ (fileNames (out), c.file);
    }
}

TEST_F (TakeExport, NothingActiveWritesNothing)
{
    // This cue has a take but none chosen; the next one chooses take 2 while its clip is take 1.
    addTake (p, 0, p.cues().addCue (test::cueAt (1, 1.0, 2.0, "ANNA")), 1, test::makeAsset ("a", sec), sec, sec);
    auto noSuchTake = test::cueAt (2, 3.0, 4.0, "ANNA");
    noSuchTake.activeTake = 2;
    addTake (p, 0, p.cues().addCue (noSuchTake), 1, test::makeAsset ("b", sec), 3 * sec, sec);

    const auto out = folder.getChildFile ("nuova/cartella");
    juce::StringArray errors;
    EXPECT_EQ (exportAdrTakes (p, out, errors), 0);
    EXPECT_TRUE (errors.isEmpty()) << errors.joinIntoString ("; ");
    EXPECT_TRUE (out.isDirectory()) << "the destination is created";
    EXPECT_EQ (fileNames (out), "");
}

TEST_F (TakeExport, UnwritableDestinationsGiveOneLinePerTake)
{
    addCueWithTake (3, "ANNA", "", 1);
    addCueWithTake (4, "", "", 2);
    const juce::String expected = "Impossibile creare 03_ANNA_T1.wav\nImpossibile creare 04_ZEV_T2.wav";

    // A folder that cannot be made: a file stands in its way.
    const auto blocker = folder.getChildFile ("occupato");
    ASSERT_TRUE (blocker.replaceWithText ("x"));
    juce::StringArray errors;
    EXPECT_EQ (exportAdrTakes (p, blocker.getChildFile ("take"), errors), 0);
    EXPECT_EQ (errors.joinIntoString ("\n"), expected);

    // A read-only folder.
    const auto readOnly = folder.getChildFile ("sola_lettura");
    ASSERT_TRUE (readOnly.createDirectory());
    // Mode 0555 takes the write bit away from the owner too.
    ASSERT_EQ (chmod (readOnly.getFullPathName().toRawUTF8(), 0555), 0);
    {
        // The inner scope gives the capabilities back before the folder is made writable again and
        // listed.
        ObeyFilePermissions obey;
        // Tries first whether the folder really refuses a new file; where it does not, there is
        // nothing to measure and the test is skipped.
        if (readOnly.getChildFile ("prova").create())
            GTEST_SKIP() << "this process writes into read-only folders";
        errors.clear();
        EXPECT_EQ (exportAdrTakes (p, readOnly, errors), 0);
    }
    chmod (readOnly.getFullPathName().toRawUTF8(), 0755);
    EXPECT_EQ (errors.joinIntoString ("\n"), expected);
    EXPECT_EQ (fileNames (readOnly), "");
}

// A disk that fills up during a take: the take is reported, its partial file removed, and
// the next take is still written.
TEST_F (TakeExport, AFailedWriteLeavesNoFile)
{
    addCueWithTake (3, "ANNA", "", 1, 4 * sec);   // 576 kB of 24-bit samples
    addCueWithTake (4, "MARCO", "", 1, sec / 10);
    const auto out = folder.getChildFile ("piena");
    ASSERT_TRUE (out.createDirectory());

    juce::StringArray errors;
    int written = 0;
    {
        // 131072 bytes: less than the 576000 of the first take, more than the 14400 of the second,
        // so exactly one write fails. The limit ends with the block, before the results are read.
        test::FileSizeLimit limit (128 * 1024);
        ASSERT_TRUE (limit.active);
        written = exportAdrTakes (p, out, errors);
    }
    EXPECT_EQ (written, 1);
    EXPECT_EQ (errors.joinIntoString ("\n"), "Impossibile scrivere 03_ANNA_T1.wav");
    EXPECT_EQ (fileNames (out), "04_MARCO_T1.wav");
    EXPECT_EQ (readWav (out.getChildFile ("04_MARCO_T1.wav")).audio.getNumSamples(), sec / 10);
}

// Progress runs over the samples of all the takes; a stop during a take removes its file
// and writes no later take, the ones already written stay.
TEST_F (TakeExport, AStopRemovesTheTakeBeingWritten)
{
    addCueWithTake (3, "ANNA", "", 1, 3 * sec);   // three blocks of writing each
    addCueWithTake (4, "MARCO", "", 1, 3 * sec);
    addCueWithTake (5, "LUCA", "", 1, 3 * sec);
    // Gathered once and written in each case, so all cases start from the same takes.
    const auto takes = activeTakesToExport (p);
    ASSERT_EQ (takes.size(), 3u);

    struct Case { int stopAtCall; int written; const char* files; };
    // Each take makes three progress calls. Stopping at call 4 hits the first block of the second
    // take and leaves one file; at call 9, the very last, the third take is still dropped, so two
    // remain.
    const Case cases[] = {
        { 1, 0, "" },
        { 4, 1, "03_ANNA_T1.wav" },
        { 9, 2, "03_ANNA_T1.wav, 04_MARCO_T1.wav" },
        { 0, 3, "03_ANNA_T1.wav, 04_MARCO_T1.wav, 05_LUCA_T1.wav" },   // never stopped
    };
    for (auto& c : cases)
    {
        const auto out = folder.getChildFile ("ferma" + juce::String (c.stopAtCall));
        std::vector<double> fractions;
        juce::StringArray errors;
        const int written = writeTakes (takes, out, errors, [&] (double fraction) {
            fractions.push_back (fraction);
            // Returning false asks for the stop. Calls are counted from 1, so a stopAtCall of 0
            // never matches.
            return (int) fractions.size() != c.stopAtCall;
        });
        EXPECT_EQ (written, c.written) << c.stopAtCall;
        // A stop is not an error, so it adds no line.
        EXPECT_TRUE (errors.isEmpty()) << c.stopAtCall << ": " << errors.joinIntoString ("; ");
        EXPECT_EQ (fileNames (out), c.files) << c.stopAtCall;
        // Progress must not fall back when the next take begins.
        EXPECT_TRUE (std::is_sorted (fractions.begin(), fractions.end())) << c.stopAtCall;
        if (c.stopAtCall == 0)
        {
            EXPECT_EQ (fractions.size(), 9u);
            EXPECT_DOUBLE_EQ (fractions.back(), 1.0);
        }
        // Whatever file remains has to be whole, with no shortened take among them.
        for (auto& f : out.findChildFiles (juce::File::findFiles, false))
            EXPECT_EQ (readWav (f).audio.getNumSamples(), 3 * sec) << f.getFileName();
    }
}
