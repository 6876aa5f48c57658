// The levelling of whole tracks: each rendered alone into a temporary WAV file, measured and
// handed back as a curve; sessions of espeak-ng speech and tones written by the test.

#include "export/TrackLevelling.h"
#include "model/TrackRole.h"
#include "support/SessionFixtures.h"
#include "support/Speech.h"
#include "support/ProjectTestAccess.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace vesk;

namespace
{
// The tests lean on round numbers at this rate: 4800 samples are 0.1 s, and the tail that
// request() adds is 24000 samples.
constexpr double rate = 48000.0;

/** A session of a speaking track, a silent one and, not levelled, a loud tone. */
struct Scene
{
    // Builds the tracks in a new session and publishes once the strips are set. The tone sits on a
    // dialogue track too, so what keeps it out of the results is that the tests never put its id
    // in a request.
    Scene()
    {
        auto& p = *fixture.project;
        p.newSession (false);
        // The length of the spoken signal sets the length of the other two tracks, so the three
        // overlap from start to end and a render that let the tone through would show in the
        // silent track's result.
        const auto said = test::saidSignal ("Ho lasciato le chiavi sul tavolo della cucina, allora torniamo a prenderle.",
                                            "it+m3", rate, 2.0, -12.0f);
        const auto length = said.length;
        speaking = addTrack ("Dialoghi", said.signal, length);
        silent = addTrack ("Silenzio", [] (int, juce::int64) { return 0.0f; }, length);
        loud = addTrack ("Musica", test::sine (220.0, rate, 0.8f), length);
        // The track's own strip does not count: it is measured at 0 dB.
        p.findTrack (speaking)->live->volumeDb = -30.0f;
        // Neither the mute nor the -30 dB may reach the measurement. With the fader applied, even
        // the top of the range accepted below, -12 LUFS, would become -42 and fall under its -35
        // floor.
        p.findTrack (speaking)->live->mute = true;
        p.publish();
    }

    // Returns the id of a dialogue track with one clip at position 0. The id stays valid for a
    // request even when the clip could not be made.
    int addTrack (const juce::String& name, const test::Signal& signal, juce::int64 length)
    {
        auto& p = *fixture.project;
        const auto id = p.tracks().createTrack();
        auto& track = *writableTrack (p, id);
        track.name = name;
        track.live->trackType = roleDialogue;
        const auto file = test::scratchFolder().getChildFile (name + ".wav");
        // A null asset leaves the track without a clip, so a failed write shows up later as
        // missing speech rather than as a crash here.
        if (auto asset = test::writtenAsset (fixture.formats, file, signal, length))
            track.clips.push_back (test::makeClip (fieldsOf (p).nextClipId++, asset, 0, length));
        return id;
    }

    // The order of the ids is the order in which the tracks are rendered and numbered in the
    // status lines. An empty list is fine when just the length is wanted.
    level::Request request (std::vector<int> ids)
    {
        level::Request r;
        r.session = fixture.project->session();
        r.trackIds = std::move (ids);
        r.sampleRate = rate;
        // Half a second past the end of the last clip: 24000 samples more than the content.
        r.length = fixture.project->contentEndSample() + (juce::int64) (rate / 2);
        return r;
    }

    test::PublishingProject fixture;
    int speaking = -1, silent = -1, loud = -1;
};

/** process with its progress and status lines kept. */
struct LevellingRun
{
    // Without a progressAnswer the run is never cancelled; with one, its false return is passed on
    // to process as the request to stop.
    level::Outcome operator() (const level::Request& request, std::function<bool (double)> progressAnswer = {})
    {
        return level::process (
            request,
            [this, progressAnswer] (double fraction) {
                // Kept before the answer is worked out, so after a cancel the last value is the
                // very fraction that was refused.
                progress.push_back (fraction);
                // The folder has to be listed while the work is going on, because the temporary
                // files are gone once process returns.
                for (auto& f : temporaryFolder.findChildFiles (juce::File::findFiles, false, "adr_livella_*"))
                    seen.addIfNotAlreadyThere (f.getFileName());
                return progressAnswer == nullptr || progressAnswer (fraction);
            },
            [this] (const juce::String& line) { lines.add (line); });
    }

    // Must stay the first member: the tests write LevellingRun run { temp }, which fills the
    // members in order of declaration.
    juce::File temporaryFolder;
    std::vector<double> progress;
    juce::StringArray lines, seen;
};

// Joins the names into one string so that a failed comparison with "" prints what was left behind.
// Directories count as well as files.
juce::String leftovers (const juce::File& folder)
{
    juce::StringArray names;
    for (auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories, false, "adr_livella_*"))
        names.add (f.getFileName());
    return names.joinIntoString (" ");
}
} // namespace

TEST (TrackLevelling, OnlyTheSpeakingTrackComesBackEachRenderedAlone)
{
    // Set before anything is rendered, so the folder listings see this run's files and not those
    // of another process.
    const auto temp = test::usePrivateTempFolder();
    Scene scene;
    LevellingRun run { temp };
    const auto outcome = run (scene.request ({ scene.speaking, scene.silent }));

    EXPECT_TRUE (outcome.ok);
    EXPECT_FALSE (outcome.cancelled);
    EXPECT_EQ (outcome.message, "");
    // The silent track gets its line as well: it is rendered like the other and dropped after
    // that, not skipped beforehand.
    EXPECT_EQ (run.lines, (juce::StringArray { "Traccia Dialoghi (1/2)", "Traccia Silenzio (2/2)" }));
    ASSERT_EQ (outcome.tracks.size(), 1u) << "the silent track is left out although the tone plays beside it";

    const auto& curve = outcome.tracks[0];
    EXPECT_EQ (curve.trackId, scene.speaking);
    EXPECT_EQ (curve.trackName, "Dialoghi");
    EXPECT_GT (curve.speechBlocks, 20);
    // Speech peaking at -12 dBFS measured at 0 dB, whatever the strip's fader says.
    EXPECT_GT (curve.medianLufs, -35.0);
    EXPECT_LT (curve.medianLufs, -12.0);
    EXPECT_EQ (curve.gains.size(), curve.speech.size());
    // One gain for each 4800 samples, which is 0.1 s. The tolerance of 1 allows either treatment
    // of an incomplete last block: 100000 samples give 20.83, so both 20 and 21 pass.
    EXPECT_NEAR ((double) curve.gains.size(), (double) scene.request ({}).length / 4800.0, 1.0);
    ASSERT_GE (curve.points.size(), 2u);
    // The curve begins at the session's start and its positions strictly rise, so no two points
    // share a place.
    EXPECT_EQ (curve.points.front().position, 0);
    for (size_t i = 1; i < curve.points.size(); ++i)
        EXPECT_GT (curve.points[i].position, curve.points[i - 1].position);

    // Stops the test here when nothing was reported, since back() below needs at least one value.
    // The fractions run over both tracks together and may not fall back when the second begins.
    ASSERT_FALSE (run.progress.empty());
    for (size_t i = 1; i < run.progress.size(); ++i)
        EXPECT_GE (run.progress[i], run.progress[i - 1]);
    EXPECT_NEAR (run.progress.back(), 1.0, 1.0e-9);

    // Each track's own file (the writer fills it through a temporary copy beside it).
    juce::StringArray claimed;
    // Strips the prefix and the extension and accepts digits alone: "adr_livella_12.wav" leaves
    // "12" and counts, while a working copy with more text around the number does not.
    for (auto& name : run.seen)
        if (name.fromFirstOccurrenceOf ("adr_livella_", false, false).upToLastOccurrenceOf (".wav", false, false)
                .containsOnly ("0123456789"))
            claimed.add (name);
    EXPECT_EQ (claimed.size(), 2) << "one file a track: " << run.seen.joinIntoString (" ");
    EXPECT_EQ (leftovers (temp), "") << "the temporary files are gone";
}

TEST (TrackLevelling, FailuresAndCancels)
{
    const auto temp = test::usePrivateTempFolder();
    Scene scene;

    // An empty answer means the run is left to finish. Success and cancelling are separate flags
    // because finding nothing to level is still ok, with a message and no tracks.
    struct Case
    {
        const char* name;
        std::vector<int> ids;
        std::function<bool (double)> answer;
        bool ok, cancelled;
        juce::String message;
        double lastProgressBelow;   // where the work stopped: before the reading (0.8), or before the end
    };
    // A limit of 1.1 lies above the highest fraction, 1.0, and so asks nothing of that case. The
    // unknown id 4242 comes before a good track to show that one missing track fails the whole
    // request with no partial result. Refusing from 0.3 on must end below 0.8, and refusing from
    // 0.85 on must end below 1.0.
    const Case cases[] = {
        { "all silent", { scene.silent }, {}, true, false,
          "Non ho trovato audio da livellare (silenzio o livello troppo basso).", 1.1 },
        { "a track no longer there", { 4242, scene.speaking }, {}, false, false, "La traccia non c'e' piu'.", 1.1 },
        { "cancel during the render", { scene.speaking }, [] (double f) { return f < 0.3; }, false, true, "Annullato.", 0.8 },
        { "cancel while reading", { scene.speaking }, [] (double f) { return f < 0.85; }, false, true, "Annullato.", 1.0 },
    };
    for (auto& c : cases)
    {
        LevellingRun run { temp };
        const auto outcome = run (scene.request (c.ids), c.answer);
        EXPECT_EQ (outcome.ok, c.ok) << c.name;
        EXPECT_EQ (outcome.cancelled, c.cancelled) << c.name;
        EXPECT_EQ (outcome.message, c.message) << c.name;
        EXPECT_TRUE (outcome.tracks.empty()) << c.name;
        EXPECT_EQ (leftovers (temp), "") << c.name << ": no temporary file left";
        // A run may fail before it reports anything, and back() on an empty vector is undefined.
        if (! run.progress.empty())
            EXPECT_LT (run.progress.back(), c.lastProgressBelow) << c.name << ": it stopped at once";
    }
}

TEST (TrackLevelling, Summary)
{
    level::TrackCurve dialogue;
    dialogue.trackName = "Dialoghi";
    dialogue.medianLufs = -31.2;
    dialogue.spreadBeforeDb = 4.1;
    dialogue.spreadAfterDb = 1.3;
    // The text uses the number of points, so twelve empty ones are enough.
    dialogue.points.resize (12);

    // A second argument above zero adds the paragraph about limited points; the call with 0
    // further down must leave it out, blank line included.
    EXPECT_EQ (level::summary ({ dialogue }, 3),
               "Dialoghi: livello mediano -31.2 LUFS, variazione da +/-4.1 a +/-1.3 dB, 12 punti\n\n"
               "3 punti sono stati limitati dal massimo della corsia (+12 dB): abbassa il fader della traccia e rifai.\n\n"
               "Le tracce sono in modalita' lettura: la curva si vede e si modifica nella corsia VOL. Per togliere tutto: "
               "Modifica > Annulla.");

    auto second = dialogue;
    second.trackName = "Voce 2";
    // Rounded to one decimal in the text: -24.06 becomes -24.1, where cutting it off would give
    // -24.0.
    second.medianLufs = -24.06;
    second.spreadBeforeDb = 0.0;
    second.points.resize (1);
    EXPECT_EQ (level::summary ({ dialogue, second }, 0),
               "Dialoghi: livello mediano -31.2 LUFS, variazione da +/-4.1 a +/-1.3 dB, 12 punti\n"
               "Voce 2: livello mediano -24.1 LUFS, variazione da +/-0.0 a +/-1.3 dB, 1 punti\n\n"
               "Le tracce sono in modalita' lettura: la curva si vede e si modifica nella corsia VOL. Per togliere tutto: "
               "Modifica > Annulla.");
}
