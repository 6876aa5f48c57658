// The export engine's entry: the mix, per-track stems and the delivery package with its
// report, read back with JUCE's readers and measured with libebur128.

#include "engine/AudioEngine.h"
#include "export/ExportEngine.h"
#include "fx/PluginHost.h"
#include "media/MediaPaths.h"
#include "model/SessionTemplate.h"

#include "ReferenceMeter.h"
#include "support/Clicks.h"
#include "support/HtmlTags.h"
#include "support/JobRuns.h"
#include "support/MediaFiles.h"
#include "support/MessageLoop.h"
#include "support/RenderFixtures.h"
#include "support/SessionFixtures.h"
#include "support/SyntheticDevice.h"
#include "support/TestPlugin.h"
#include "support/ProjectTestAccess.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

using namespace vesk;
using namespace vesk::test;

namespace
{
constexpr double rate = 48000.0;
constexpr int toneLength = 96000;
// Between a value and its unit in the result texts: a box that wraps at spaces keeps them together.
const juce::String nbsp = juce::String::charToString ((juce::juce_wchar) 0x00a0);

double levelDb (double amplitude)
{
    return 20.0 * std::log10 (amplitude);
}

float toneAt (float amplitude, int i)
{
    return amplitude * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 1000.0 * i / rate);
}

std::shared_ptr<Asset> toneAsset (float amplitude)
{
    auto asset = std::make_shared<Asset>();
    asset->name = "t";
    asset->buffer.setSize (2, toneLength);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < toneLength; ++i)
            asset->buffer.setSample (ch, i, toneAt (amplitude, i));
    return asset;
}

ExportResult exportOnJobThread (const Session& session, const ExportOptions& options, const juce::File& target,
                                const juce::String& baseName, const std::function<bool (double)>& progress = {})
{
    ExportResult result;
    runOnJobThread ([&] { result = exportAudio (session, rate, options, target, baseName, progress); });
    return result;
}

/** The largest difference between a file's channels and a tone of amplitude from sample
    0 (silence after the tone). */
float distanceFromTone (const juce::AudioBuffer<float>& audio, float amplitude)
{
    float largest = 0.0f;
    for (int ch = 0; ch < audio.getNumChannels(); ++ch)
        for (int i = 0; i < audio.getNumSamples(); ++i)
            largest = std::max (largest, std::abs (audio.getSample (ch, i) - (i < toneLength ? toneAt (amplitude, i) : 0.0f)));
    return largest;
}

/** The dubbing template's four tracks (guide, M&E, effects, dialogue on their buses) and
    one track on no role bus, each with a 2 s 1 kHz tone of its own level, every strip
    plain and the master limiter off. */
struct DeliverySession : ::testing::Test
{
    PublishingProject fixture;
    Project& p = *fixture.project;
    static constexpr float amplitudes[5] { 0.5f, 0.2f, 0.05f, 0.1f, 0.03f };

    void SetUp() override
    {
        applySessionTemplate (p, sessionTemplates()[0]);
        p.tracks().addTrack();
        ASSERT_EQ (p.session().tracks.size(), 5u);
        for (size_t i = 0; i < 5; ++i)
        {
            auto& track = fieldsOf (p).session.tracks[i];
            auto& live = *track.live;
            live.eq.enabled = false;
            live.comp.on = false;
            live.limiter = false;
            live.volumeDb = 0.0f;
            track.clips.push_back (makeClip (9000 + (int) i, toneAsset (amplitudes[i]), 0, toneLength));
        }
        fieldsOf (p).session.master->limiter = false;
    }
};
} // namespace

// The package of the template session: the MIX without the guide, each role stem with only
// its bus, all aligned; the result and the report give what the files hold.
TEST_F (DeliverySession, PackageOfMixAndRoleStemsAsWrittenAndNormalisedAlike)
{
    ExportOptions options;
    options.delivery = true;
    options.presetName = "Prova";
    const auto folder = scratchFolder().getChildFile ("consegna");

    const auto plain = exportOnJobThread (p.session(), options, folder, "prova");
    ASSERT_TRUE (plain.ok) << plain.message;
    EXPECT_EQ (namesIn (folder).joinIntoString (" "),
               "prova_DIA.wav prova_FX.wav prova_ME.wav prova_MIX.wav prova_rapporto.html");
    EXPECT_TRUE (plain.message.startsWith ("Consegna esportata in " + folder.getFullPathName() + "\n")) << plain.message;
    EXPECT_TRUE (plain.message.contains ("\n4 file (MIX + 3 stem) e rapporto.\nMIX: ")) << plain.message;
    EXPECT_TRUE (plain.message.endsWith ("\nATTENZIONE: 1 traccia non e' sul bus di un ruolo ed e' solo nel MIX."))
        << plain.message;
    EXPECT_EQ (plain.reportFile, folder.getChildFile ("prova_rapporto.html").getFullPathName());

    const juce::StringArray names { "prova_MIX.wav", "prova_DIA.wav", "prova_ME.wav", "prova_FX.wav" };
    const float expected[] { 0.38f, 0.1f, 0.2f, 0.05f };
    ASSERT_EQ (plain.files.size(), 4);
    ASSERT_EQ (plain.rows.size(), 4u);

    ReferenceReading before[4];
    for (int f = 0; f < 4; ++f)
    {
        const auto file = folder.getChildFile (names[f]);
        EXPECT_EQ (plain.files[f], file.getFullPathName());
        EXPECT_EQ (plain.rows[(size_t) f].file, file.getFullPathName());

        double fileRate = 0.0;
        const auto audio = readAudioFile (file, fileRate);
        EXPECT_EQ (fileRate, rate);
        ASSERT_EQ (audio.getNumChannels(), 2) << names[f];
        EXPECT_EQ (audio.getNumSamples(), 120000) << names[f];
        EXPECT_LT (distanceFromTone (audio, expected[f]), 1.0e-4f) << names[f];

        before[f] = measureWithLibebur128 (file);
        EXPECT_NEAR (levelDb (before[f].samplePeak), levelDb (expected[f]), 0.3) << names[f];
        // The row is what the file holds, not a prediction.
        EXPECT_NEAR (plain.rows[(size_t) f].peakDb, levelDb (before[f].samplePeak), 0.01) << names[f];
    }
    EXPECT_NEAR (plain.peakDb, plain.rows[0].peakDb, 1.0e-9);
    EXPECT_EQ (plain.gainDb, 0.0);

    // The same at -23 LUFS: one gain for every file.
    options.norm = 2;
    options.value = -23.0;
    options.ceiling = -1.0;
    const auto normFolder = folder.getChildFile ("norm");
    const auto norm = exportOnJobThread (p.session(), options, normFolder, "prova");
    ASSERT_TRUE (norm.ok) << norm.message;
    ASSERT_EQ (norm.rows.size(), 4u);
    EXPECT_LT (norm.gainDb, -8.0);

    const auto mix = measureWithLibebur128 (normFolder.getChildFile ("prova_MIX.wav"));
    EXPECT_NEAR (mix.loudnessLufs, -23.0, 0.2);
    EXPECT_NEAR (norm.loudnessLufs, mix.loudnessLufs, 0.1);
    EXPECT_TRUE (norm.message.contains ("\nMIX: " + juce::String (norm.loudnessLufs, 1) + nbsp + "LUFS, true-peak" + nbsp)) << norm.message;

    const auto page = parseHtml (normFolder.getChildFile ("prova_rapporto.html").loadFileAsString());
    ASSERT_TRUE (page.ok) << page.error;
    const auto rows = findAll (page.root, "tr");
    ASSERT_EQ (rows.size(), 5u);
    for (int f = 0; f < 4; ++f)
    {
        const auto file = normFolder.getChildFile (names[f]);
        const auto after = measureWithLibebur128 (file);
        EXPECT_NEAR (levelDb (after.samplePeak) - levelDb (before[f].samplePeak), norm.gainDb, 0.05) << names[f];

        const auto cells = textsOf (*rows[(size_t) f + 1], "td");
        ASSERT_EQ (cells.size(), 5) << names[f];
        EXPECT_EQ (cells[0], names[f]);
        EXPECT_NEAR (cells[1].getDoubleValue(), levelDb (after.samplePeak), 0.1) << names[f];
        EXPECT_NEAR (cells[2].getDoubleValue(), after.truePeakDb, 0.2) << names[f];
        EXPECT_NEAR (cells[3].getDoubleValue(), after.loudnessLufs, 0.2) << names[f];
    }
    const auto paragraphs = findAll (page.root, "p");
    ASSERT_FALSE (paragraphs.empty());
    EXPECT_TRUE (textOf (*paragraphs[0]).startsWith ("Normalizzazione del MIX a -23.0 LUFS (guadagno "));
}

// Per-track stems skip the guide, number the others in session order, play a muted track
// and ignore solos; names are made legal.
TEST_F (DeliverySession, PerTrackStemsEachTrackAloneUnderItsNumber)
{
    fieldsOf (p).session.tracks[3].live->mute = true;   // Dialoghi
    fieldsOf (p).session.tracks[1].live->solo = true;   // M&E
    fieldsOf (p).session.tracks[4].name = "Voce: a/b?";

    ExportOptions options;
    options.stems = true;
    const auto folder = scratchFolder().getChildFile ("stem");
    const auto result = exportOnJobThread (p.session(), options, folder, "Film");
    ASSERT_TRUE (result.ok) << result.message;
    EXPECT_EQ (result.message, "4 stem esportati in " + folder.getFullPathName());
    EXPECT_EQ (namesIn (folder).joinIntoString (" "),
               "Film_01_M&E.wav Film_02_Effetti.wav Film_03_Dialoghi.wav Film_04_Voce ab.wav");
    EXPECT_TRUE (result.rows.empty());
    EXPECT_EQ (result.peakDb, -120.0);

    const std::pair<const char*, float> expected[] { { "Film_01_M&E.wav", 0.2f },
                                                     { "Film_02_Effetti.wav", 0.05f },
                                                     { "Film_03_Dialoghi.wav", 0.1f },
                                                     { "Film_04_Voce ab.wav", 0.03f } };
    for (auto& [name, amplitude] : expected)
    {
        double fileRate = 0.0;
        const auto audio = readAudioFile (folder.getChildFile (name), fileRate);
        EXPECT_EQ (audio.getNumSamples(), 120000) << name;
        EXPECT_LT (distanceFromTone (audio, amplitude), 1.0e-4f) << name;
    }
}

// An empty folder at the mix's path was deleted and replaced by the mix, reported as done.
// Names made into file names lose their leading dots, which would hide the files.
TEST (ExportAudio, AFolderIsNeverReplacedAndNoFileIsHidden)
{
    Session s;
    addTrack (s, toneAsset (0.5f));
    s.tracks.back().name = "..nascosta";

    for (const char* format : { "wav", "flac" })
    {
        ExportOptions options;
        options.format = format;
        const auto folder = scratchFolder().getChildFile (juce::String ("mix.") + format);
        ASSERT_TRUE (folder.createDirectory());
        const auto result = exportOnJobThread (s, options, folder, "x");
        EXPECT_FALSE (result.ok) << format;
        EXPECT_EQ (result.message, "Il percorso indicato e' una cartella: " + folder.getFullPathName()) << format;
        EXPECT_TRUE (folder.isDirectory()) << format;
    }

    // A stem whose file is a folder fails with the same line; the folder stays.
    ExportOptions stems;
    stems.stems = true;
    const auto stemFolder = scratchFolder();
    const auto blocked = stemFolder.getChildFile ("x_01_..nascosta.wav");
    ASSERT_TRUE (blocked.createDirectory());
    auto result = exportOnJobThread (s, stems, stemFolder, "x");
    EXPECT_FALSE (result.ok);
    EXPECT_EQ (result.message, "Il percorso indicato e' una cartella: " + blocked.getFullPathName());
    EXPECT_TRUE (blocked.isDirectory());

    const auto hidden = scratchFolder();
    result = exportOnJobThread (s, stems, hidden, ".Film");
    ASSERT_TRUE (result.ok) << result.message;
    EXPECT_EQ (namesIn (hidden), juce::StringArray ("Film_01_..nascosta.wav"));

    const struct { const char* name; const char* file; } names[] = {
        { ".nascosta", "nascosta" }, { "...", "_" }, { "a.b", "a.b" }, { "..a/b", "ab" }, { "", "_" },
    };
    for (auto& n : names)
        EXPECT_EQ (legalFileName (n.name), n.file) << n.name;
}

// What the range and the routing leave to export.
TEST (ExportAudio, RangesAndPackagesWithoutRoles)
{
    Session s;
    const auto folder = scratchFolder();

    // No clip, no range: the half-second tail, silent.
    ExportOptions options;
    const auto silence = exportOnJobThread (s, options, folder.getChildFile ("vuoto.wav"), "x");
    ASSERT_TRUE (silence.ok) << silence.message;
    double fileRate = 0.0;
    const auto tail = readAudioFile (folder.getChildFile ("vuoto.wav"), fileRate);
    EXPECT_EQ (tail.getNumSamples(), 24000);
    EXPECT_EQ (tail.getMagnitude (0, tail.getNumSamples()), 0.0f);
    EXPECT_TRUE (silence.message.contains ("Loudness integrato: n/d")) << silence.message;

    // A range whose end is not after its start writes nothing, in every branch.
    addTrack (s, levelAsset (48000, 0.25f));
    for (auto [stems, delivery] : { std::pair { false, false }, { true, false }, { false, true } })
    {
        options.useRange = true;
        options.rangeStart = 5000;
        options.rangeEnd = 5000;
        options.stems = stems;
        options.delivery = delivery;
        const auto target = folder.getChildFile ("vuota");
        const auto empty = exportOnJobThread (s, options, target, "x");
        EXPECT_FALSE (empty.ok);
        EXPECT_EQ (empty.message, "L'intervallo da esportare e' vuoto.");
        EXPECT_FALSE (target.exists());
    }

    // A negative start is 0: the range is [0, rangeEnd).
    options = {};
    options.useRange = true;
    options.rangeStart = -300;
    options.rangeEnd = 1000;
    ASSERT_TRUE (exportOnJobThread (s, options, folder.getChildFile ("inizio.wav"), "x").ok);
    EXPECT_EQ (readAudioFile (folder.getChildFile ("inizio.wav"), fileRate).getNumSamples(), 1000);

    // No track on a role bus: the MIX and the report, and the warning.
    addTrack (s, levelAsset (48000, 0.25f)).live->outBus = 4;
    options = {};
    options.delivery = true;
    const auto packageFolder = folder.getChildFile ("senza_ruoli");
    const auto package = exportOnJobThread (s, options, packageFolder, "x");
    ASSERT_TRUE (package.ok) << package.message;
    EXPECT_TRUE (package.message.contains ("\n1 file (MIX) e rapporto.\n")) << package.message;
    EXPECT_TRUE (package.message.endsWith ("\nATTENZIONE: 2 tracce non sono sul bus di un ruolo e sono solo nel MIX."));
    EXPECT_EQ (namesIn (packageFolder).joinIntoString (" "), "x_MIX.wav x_rapporto.html");

    // Nothing with clips for per-track stems.
    Session none;
    options = {};
    options.stems = true;
    const auto noStems = exportOnJobThread (none, options, folder.getChildFile ("niente"), "x");
    EXPECT_FALSE (noStems.ok);
    EXPECT_EQ (noStems.message, "Nessuna traccia con clip da esportare.");
}

// A mix that is clipped in its 24-bit file says so, although the file's own peak is full scale.
TEST (ExportAudio, MixMessageNamesItsNumbersAndAClippedPeak)
{
    Session s;
    addTrack (s, toneAsset (0.9f));
    addTrack (s, toneAsset (0.9f));
    s.master->limiter = false;

    ExportOptions options;
    options.norm = 1;
    options.value = -6.0;
    const auto file = scratchFolder().getChildFile ("mix.wav");
    const auto peak = exportOnJobThread (s, options, file, "x");
    ASSERT_TRUE (peak.ok) << peak.message;
    EXPECT_NEAR (peak.peakDb, -6.0, 0.01);
    EXPECT_NEAR (peak.gainDb, -6.0 - levelDb (1.8), 0.01);
    EXPECT_TRUE (peak.message.startsWith ("Esportato in " + file.getFullPathName() + "\nLoudness integrato: "));
    EXPECT_TRUE (peak.message.contains ("\nPicco: -6.0" + nbsp + "dBFS   True-peak:" + nbsp)) << peak.message;
    EXPECT_TRUE (peak.message.contains ("\nGuadagno di normalizzazione: -11.1" + nbsp + "dB")) << peak.message;
    EXPECT_FALSE (peak.message.contains ("ATTENZIONE"));

    options.norm = 0;
    const auto hot = exportOnJobThread (s, options, file, "x");
    ASSERT_TRUE (hot.ok) << hot.message;
    EXPECT_NEAR (hot.peakDb, 0.0, 0.01);
    EXPECT_FALSE (hot.message.contains ("Guadagno di normalizzazione"));
    EXPECT_TRUE (hot.message.endsWith ("\nATTENZIONE: il picco supera 0 dBFS, il file puo' distorcere.")) << hot.message;

    // Loudness normalisation far up: the limiter holds the ceiling and says how much it took.
    options.norm = 2;
    options.value = 1.0;
    const auto limited = exportOnJobThread (s, options, file, "x");
    ASSERT_TRUE (limited.ok) << limited.message;
    EXPECT_GT (limited.limiterReductionDb, 1.0);
    EXPECT_LE (measureWithLibebur128 (file).truePeakDb, -1.0 + 0.05);
    EXPECT_LE (truePeakWithFfmpeg (file), -1.0);
    EXPECT_TRUE (limited.message.contains ("\nLimiter true-peak intervenuto (riduzione massima ")) << limited.message;
}

// Cancelled at the second stem: what was finished stays, nothing else is left anywhere.
TEST_F (DeliverySession, CancelKeepsTheFinishedFilesAndLeavesNoTemporaryFile)
{
    const auto temp = usePrivateTempFolder();
    ExportOptions options;
    options.delivery = true;
    const auto folder = scratchFolder().getChildFile ("annullata");

    // Four files of a quarter each: the second stem runs from 0.5.
    double seen = 0.0;
    const auto result = exportOnJobThread (p.session(), options, folder, "prova", [&seen] (double f)
    {
        seen = std::max (seen, f);
        return f < 0.55;
    });
    EXPECT_FALSE (result.ok);
    EXPECT_EQ (result.message, "Esportazione annullata.");
    EXPECT_LT (seen, 0.75);
    EXPECT_EQ (namesIn (folder).joinIntoString (" "), "prova_DIA.wav prova_MIX.wav");
    EXPECT_EQ (result.files.size(), 2);
    EXPECT_TRUE (result.reportFile.isEmpty());
    EXPECT_TRUE (namesIn (temp).isEmpty()) << namesIn (temp).joinIntoString (" ");
}

// A report that cannot be written leaves the audio files and says so.
TEST_F (DeliverySession, ReportThatCannotBeWrittenIsNamedInTheMessage)
{
    ExportOptions options;
    options.delivery = true;
    const auto folder = scratchFolder().getChildFile ("rapporto");
    // A folder with a file in it where the report should go.
    ASSERT_TRUE (folder.getChildFile ("prova_rapporto.html").getChildFile ("x").create());

    const auto result = exportOnJobThread (p.session(), options, folder, "prova");
    ASSERT_TRUE (result.ok) << result.message;
    EXPECT_TRUE (result.reportFile.isEmpty());
    EXPECT_TRUE (result.message.endsWith ("\nImpossibile creare " + folder.getChildFile ("prova_rapporto.html").getFullPathName()))
        << result.message;
    EXPECT_TRUE (result.message.contains ("\n4 file (MIX + 3 stem).\nMIX: ")) << result.message;
    EXPECT_EQ (result.files.size(), 4);
}

// Live playback runs the session, a real plug-in on the dialogue and a counting insert on
// the music, while a package of it is exported: both go on, the files are exact, and the
// export runs instances of its own, never the live ones.
TEST (ExportAudio, PackageWhileLivePlaybackKeepsItsPlugIns)
{
    PluginHost host ([] { return rate; });
    Session s;
    auto& dialogue = addTrack (s, toneAsset (0.1f));
    dialogue.live->outBus = 1;
    auto* plugin = addTestPluginInsert (*dialogue.live, host);
    ASSERT_NE (plugin, nullptr);
    auto& music = addTrack (s, toneAsset (0.2f));
    music.live->outBus = 2;
    CountingMaker copies (20);
    auto& counted = addInsert (*music.live, 1.0f, 0, true, &copies.maker);
    counted.busyMicroseconds = 20;
    s.master->limiter = false;

    auto live = std::make_shared<Session> (s);   // as the project publishes it: the same strips
    {
        AudioEngine engine;
        SyntheticDevice device (rate, 512, 0, 2);
        engine.audioDeviceAboutToStart (&device);
        engine.setSession (live);
        engine.transport.play();

        std::atomic<bool> stop { false };
        std::atomic<int> liveBlocks { 0 };
        std::thread audio ([&]
        {
            juce::AudioBuffer<float> out (2, 512);
            while (! stop)
            {
                engine.audioDeviceIOCallbackWithContext (nullptr, 0, out.getArrayOfWritePointers(), 2, 512, {});
                ++liveBlocks;
                std::this_thread::sleep_for (std::chrono::microseconds (200));
            }
        });

        ExportOptions options;
        options.delivery = true;
        const auto folder = scratchFolder().getChildFile ("dal_vivo");
        int before = 0, during = 0;
        for (int round = 0; round < 3; ++round)
        {
            before = liveBlocks.load();
            const auto result = exportOnJobThread (s, options, folder, "prova");
            during = liveBlocks.load() - before;
            ASSERT_TRUE (result.ok) << result.message;
        }
        stop = true;
        audio.join();
        engine.setSession (nullptr);
        EXPECT_GT (during, 0) << "live playback went on during the export";

        const std::pair<const char*, float> expected[] { { "prova_MIX.wav", 0.25f },
                                                         { "prova_DIA.wav", 0.05f },
                                                         { "prova_ME.wav", 0.2f } };
        for (auto& [name, amplitude] : expected)
        {
            double fileRate = 0.0;
            const auto audioFile = readAudioFile (folder.getChildFile (name), fileRate);
            EXPECT_EQ (audioFile.getNumSamples(), 120000) << name;
            EXPECT_LT (distanceFromTone (audioFile, amplitude), 1.0e-4f) << name;
        }
    }

    live.reset();
    ASSERT_TRUE (copies.waitUntilGone());   // the exports' instances go on this thread

    EXPECT_EQ (counted.overlaps.load(), 0);
    EXPECT_GT (counted.blocks.load(), 0) << "live playback ran its insert";
    EXPECT_EQ (counted.nonRealtimeBlocks.load(), 0) << "and only live playback";
    EXPECT_GT (copies.blocks.load(), 0) << "the exports ran instances of their own";
    EXPECT_EQ (copies.realtimeBlocks.load(), 0);
    EXPECT_EQ (copies.overlaps.load(), 0);
    EXPECT_FALSE (plugin->isNonRealtime());
}

namespace
{
/** A mono asset of seconds at rate: signal(i) faded in and out over 50 ms, so that its
    start and end add nothing outside its band. */
std::shared_ptr<Asset> fadedAsset (double assetRate, double seconds, const std::function<float (int)>& signal)
{
    auto asset = std::make_shared<Asset>();
    asset->name = "faded";
    const int length = (int) (assetRate * seconds);
    const int fade = (int) (assetRate * 0.05);
    asset->buffer.setSize (1, length);
    for (int i = 0; i < length; ++i)
    {
        const int edge = std::min (i, length - 1 - i);
        const float ramp = edge >= fade ? 1.0f
                                        : 0.5f - 0.5f * (float) std::cos (juce::MathConstants<double>::pi * edge / fade);
        asset->buffer.setSample (0, i, signal (i) * ramp);
    }
    return asset;
}

double rmsDb (const juce::AudioBuffer<float>& audio, int from, int count)
{
    double sum = 0.0;
    for (int i = from; i < from + count; ++i)
        sum += juce::square ((double) audio.getSample (0, i));
    return 10.0 * std::log10 (sum / count);
}
} // namespace

// A scene whose normalisation leans on the limiter: dialogue-like noise and door slams.
// The written file lands on the target as an independent meter reads it.
TEST (ExportAudio, LoudnessTargetIsMetWhenTheLimiterWorks)
{
    Session s;
    juce::Random random (1234);
    auto& dialogue = addTrack (s, fadedAsset (rate, 12.0, [&random] (int i)
    {
        const float syllables = (i / 9600) % 3 == 2 ? 0.1f : 1.0f;
        return (random.nextFloat() * 2.0f - 1.0f) * 0.08f * syllables;
    }));
    auto& slams = addTrack (s, fadedAsset (rate, 12.0, [] (int i)
    {
        // A thump of 250 Hz that dies away in a few tens of milliseconds, every 4 s.
        const int n = i % 192000 - 48000;
        return n >= 0 && n < 4800 ? 1.5f * std::exp (-n / 480.0f) * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 250.0 * n / rate)
                                  : 0.0f;
    }));
    juce::ignoreUnused (dialogue, slams);
    s.master->limiter = false;

    ExportOptions options;
    options.norm = 2;
    options.value = -23.0;
    options.ceiling = -1.0;
    const auto file = scratchFolder().getChildFile ("scena.wav");
    const auto result = exportOnJobThread (s, options, file, "x");
    ASSERT_TRUE (result.ok) << result.message;
    EXPECT_GE (result.limiterReductionDb, 2.0) << "the scene leans on the limiter; gain " << result.gainDb;
    EXPECT_LE (result.limiterReductionDb, 4.0);

    const auto reading = measureWithLibebur128 (file);
    EXPECT_NEAR (reading.loudnessLufs, -23.0, 0.1);
    EXPECT_LE (reading.truePeakDb, -1.0 + 0.3);
    EXPECT_NEAR (result.loudnessLufs, reading.loudnessLufs, 0.1);
    EXPECT_TRUE (result.message.contains ("Loudness integrato: " + juce::String (result.loudnessLufs, 1) + nbsp + "LUFS"));
}

// Downsampling keeps what lies above the new Nyquist frequency out of the file, and the
// band below it as it was.
TEST (ExportAudio, DownsamplingNeverAliases)
{
    constexpr double highRate = 96000.0;
    for (auto [frequency, level] : { std::pair { 40000.0, 0.5f }, { 1000.0, 0.5f } })
    {
        Session s;
        s.sampleRate = highRate;
        addTrack (s, fadedAsset (highRate, 1.0, [frequency = frequency, level = level] (int i)
        {
            return level * (float) std::sin (2.0 * juce::MathConstants<double>::pi * frequency * i / highRate);
        }));
        s.master->limiter = false;

        const auto exportAt = [&s] (double outputRate)
        {
            ExportOptions options;
            options.rate = outputRate;
            options.depth = 32;
            options.mono = true;
            const auto file = scratchFolder().getNonexistentChildFile ("giu", ".wav", false);
            ExportResult result;
            runOnJobThread ([&] { result = exportAudio (s, highRate, options, file, "x", {}); });
            EXPECT_TRUE (result.ok) << result.message;
            double fileRate = 0.0;
            auto audio = readAudioFile (file, fileRate);
            EXPECT_EQ (fileRate, outputRate);
            return audio;
        };

        const auto audio = exportAt (48000.0);
        ASSERT_EQ (audio.getNumSamples(), 72000);   // 1.5 s at 96 kHz
        if (frequency > 24000.0)
        {
            EXPECT_LT (audio.getMagnitude (0, audio.getNumSamples()), std::pow (10.0f, -90.0f / 20.0f));
        }
        else
        {
            // The steady middle, in whole periods at both rates, against the file at the
            // session's own rate.
            const auto same = exportAt (highRate);
            EXPECT_NEAR (rmsDb (audio, 4800, 38400), rmsDb (same, 9600, 76800), 0.01);
        }
    }
}

// In a package the stems take the MIX's gain and no limiter: one that passes full scale
// is named, with its peak, in the message and the report.
TEST (ExportAudio, StemsPastFullScaleAreNamed)
{
    Session s;
    auto& dialogue = addTrack (s, toneAsset (0.1f));
    dialogue.live->outBus = 1;
    auto& effects = addTrack (s, toneAsset (std::pow (10.0f, 2.0f / 20.0f)));
    effects.live->outBus = 3;
    s.master->volumeDb = -10.0f;
    s.master->limiter = false;

    ExportOptions options;
    options.delivery = true;
    const auto folder = scratchFolder().getChildFile ("tagliato");
    const auto result = exportOnJobThread (s, options, folder, "prova");
    ASSERT_TRUE (result.ok) << result.message;
    EXPECT_TRUE (result.message.endsWith ("\nATTENZIONE: prova_FX.wav supera 0 dBFS (picco +2.0 dBFS), il file puo' "
                                          "distorcere."))
        << result.message;
    EXPECT_FALSE (result.message.contains ("prova_DIA.wav supera")) << result.message;
    EXPECT_FALSE (result.message.contains ("prova_MIX.wav supera")) << result.message;
    ASSERT_EQ (result.rows.size(), 3u);
    EXPECT_NEAR (result.rows[2].signalPeakDb, 2.0, 0.01);
    EXPECT_NEAR (result.rows[2].peakDb, 0.0, 0.01) << "the 24-bit file holds full scale";

    const auto page = parseHtml (juce::File (result.reportFile).loadFileAsString());
    ASSERT_TRUE (page.ok) << page.error;
    juce::StringArray warnings;
    for (auto* div : findAll (page.root, "div"))
        if (div->attributes["class"] == "warn")
            warnings.add (textOf (*div));
    EXPECT_EQ (warnings.joinIntoString ("|"), "prova_FX.wav supera 0 dBFS (picco +2.0 dBFS): il file puo' distorcere.");
}
