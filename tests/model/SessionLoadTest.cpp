/*
 * Checks what opening a session file does to a live project. A second project, or plain JSON text,
 * supplies the file in a scratch folder; loadSession then reads it as a job and completes on the
 * message loop, where the result is applied and the callback runs. Tests either go through
 * loadAndWait, which drives the loop until all is quiet, or call loadSession themselves to act
 * between the read and its completion. Results are checked through the project's accessors, and
 * through fieldsOf for counters and the rate. The tests need a message loop that they run by hand,
 * since nothing is applied until it turns.
 */
#include "media/AssetLoader.h"
#include "model/SessionFile.h"
#include "support/MediaFiles.h"
#include "support/MessageLoop.h"
#include "support/SessionFixtures.h"
#include "support/ProjectTestAccess.h"

#include <gtest/gtest.h>

using namespace vesk;

namespace
{
struct SessionLoad : ::testing::Test
{
    test::PublishingProject fixture;
    // Bound to the object fixture owns, so fixture has to stay declared first: members are
    // initialised in declaration order.
    Project& p = *fixture.project;
    juce::File folder = test::scratchFolder();

    // The file is mono at 48 kHz, so 48000 samples make one second. A failed write is recorded by
    // EXPECT_TRUE and the path is still returned, as ASSERT cannot be used in a function that
    // returns a value.
    juce::File wav (const juce::String& name, juce::int64 samples)
    {
        const auto file = folder.getChildFile (name);
        EXPECT_TRUE (test::writeAudioFile (file, 48000.0, 1, samples, test::sine (440.0, 48000.0)));
        return file;
    }

    // A session file with two tracks of clips (one in a stored version), automation,
    // three markers, cues 4 and 9, a preset without spp and h, and visibility "0101".
    juce::File writeSourceSession()
    {
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        // A separate project builds the content, so that p holds nothing of it before the load.
        Project source (formats, 48000.0);

        juce::String error;
        auto asset = loadAsset (formats, wav ("voce.wav", 48000), 48000.0, error, {});
        EXPECT_NE (asset, nullptr) << error;

        auto& t0 = fieldsOf (source).session.tracks[0];
        // The ids 501 to 503 and 90 to 92 are far from the ones a load hands out from 1 up, so an
        // id copied from the file instead of being renewed shows at once.
        t0.clips.push_back (test::makeClip (501, asset, 0, 24000));
        t0.clips.push_back (test::makeClip (502, asset, 30000, 10000, 24000));
        t0.versions.push_back ({ 7, "Prima", { test::makeClip (503, asset, 0, 1000) } });
        t0.volAuto = { { 90, 0, -3.0f }, { 91, 48000, 0.0f } };
        fieldsOf (source).session.tracks[1].panAuto = { { 92, 100, 0.5f } };

        source.markers().addMarker (1000, "uno");
        source.markers().addMarker (2000, "due");
        source.markers().addCycle (3000, 9000, "tre");

        // The tree is taken once tracks and markers are in place. Cues, presets and visibility are
        // then set on the JSON itself, replacing any value already under those keys.
        auto tree = source.files().toVar();
        juce::Array<juce::var> cues;
        for (int id : { 4, 9 })
        {
            // The raw pointer needs no delete: the juce::var made from it below holds a counted
            // reference.
            auto* cue = new juce::DynamicObject();
            cue->setProperty ("id", id);
            // Cue 4 runs from 400 to 800 and cue 9 from 900 to 1800.
            cue->setProperty ("in", 100 * id);
            cue->setProperty ("out", 200 * id);
            cues.add (juce::var (cue));
        }
        tree.getDynamicObject()->setProperty ("adrCues", cues);

        auto* preset = new juce::DynamicObject();
        preset->setProperty ("name", "Largo");
        tree.getDynamicObject()->setProperty ("viewPresets", juce::Array<juce::var> { juce::var (preset) });

        auto* vis = new juce::DynamicObject();
        vis->setProperty ("name", "Meta");
        // One character a track: the load is expected to turn this into false, true, false, true.
        vis->setProperty ("hidden", "0101");
        tree.getDynamicObject()->setProperty ("visConfigs", juce::Array<juce::var> { juce::var (vis) });

        const auto file = folder.getChildFile ("sorgente.qly");
        EXPECT_TRUE (writeSessionFile (file, tree));
        return file;
    }

    // Starts a load and runs the loop until onDone came and no job is left.
    juce::String loadAndWait (const juce::File& file, int* callsOut = nullptr)
    {
        // The callback writes to these by reference, so the loop has to deliver it before this
        // method returns.
        int calls = 0;
        juce::String text;
        p.files().loadSession (file, [&] (juce::String t) { ++calls; text = t; });
        // Both conditions count: the callback may arrive while a job is still pending, and the
        // checks after a load expect the project at rest.
        EXPECT_TRUE (test::runMessageLoopUntil ([&] { return calls > 0 && p.getPendingJobs() == 0; }, 30000));
        test::runPostedMessageChain();   // a second report would come after the first
        EXPECT_EQ (calls, 1);
        if (callsOut != nullptr)
            *callsOut = calls;
        return text;
    }
};

// Moves the project's rate on every change message, that is between each read's start
// and its completion, for the first `changes` messages.
struct RateMover : juce::ChangeListener
{
    // Listens for exactly its own lifetime. It keeps a reference to the project, so it has to be
    // destroyed before the project is.
    RateMover (Project& project, int changes) : p (project), left (changes) { p.addChangeListener (this); }
    ~RateMover() override { p.removeChangeListener (this); }

    void changeListenerCallback (juce::ChangeBroadcaster*) override
    {
        // The countdown lets the rate settle: with 3 changes the first three messages raise it by
        // 3000 in all, and later ones leave it alone.
        if (left > 0)
        {
            --left;
            fieldsOf (p).sampleRate += 1000.0;
        }
    }

    Project& p;
    int left;
};
} // namespace

// Loads over a project that already has a marker, a selection and a raised clip counter, then
// checks that each of them was replaced and that numbering began again.
TEST_F (SessionLoad, AppliesFreshIdsSettingsAndACleanState)
{
    const auto file = writeSourceSession();

    // Leave traces of an earlier session that a load must clear.
    p.markers().addMarker (500, "vecchio");
    p.selector().setClipSelected (12345, true);
    // If the load went on from this counter, the first clip would get 999 instead of 1.
    fieldsOf (p).nextClipId = 999;
    const auto generationBefore = p.getGeneration();
    int loadedCalls = 0;
    // Marks the project modified from within the load's own notification. The session must still
    // count as unmodified afterwards.
    fixture.listener.onLoaded = [&] (const Session&) { ++loadedCalls; p.markModified(); };

    // The moment of completion is not visible from here, so it is bracketed: quietUntil has to lie
    // between these two readings, each plus the quiet period.
    const auto before = juce::Time::getMillisecondCounterHiRes();
    EXPECT_EQ (loadAndWait (file), juce::String());
    const auto after = juce::Time::getMillisecondCounterHiRes();

    // The source project added no tracks, so these four are the ones a new project starts with.
    ASSERT_EQ (p.session().tracks.size(), 4u);
    for (size_t i = 0; i < p.session().tracks.size(); ++i)
        EXPECT_EQ (p.session().tracks[i].id, (int) i + 1);
    EXPECT_EQ (fieldsOf (p).nextTrackId, 5);

    const auto& t0 = p.session().tracks[0];
    ASSERT_EQ (t0.clips.size(), 2u);
    ASSERT_EQ (t0.versions.size(), 1u);
    // Ids follow reading order, a track's own clips before those of its versions: 501 becomes 1,
    // 502 becomes 2, 503 becomes 3, and the next free id is 4.
    EXPECT_EQ (t0.clips[0].id, 1);
    EXPECT_EQ (t0.clips[1].id, 2);
    EXPECT_EQ (t0.versions[0].clips[0].id, 3);
    EXPECT_EQ (t0.versions[0].id, 7) << "version ids are stored";
    EXPECT_EQ (fieldsOf (p).nextClipId, 4);
    ASSERT_EQ (t0.volAuto.size(), 2u);
    // Automation points share one counter across lanes and tracks: 90 and 91 become 1 and 2, and
    // the pan point on the second track goes on with 3.
    EXPECT_EQ (t0.volAuto[0].id, 1);
    EXPECT_EQ (t0.volAuto[1].id, 2);
    EXPECT_EQ (p.session().tracks[1].panAuto.at (0).id, 3);
    EXPECT_EQ (p.getNextPointId(), 4);

    ASSERT_EQ (p.session().markers.size(), 3u);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ (p.session().markers[i].id, (int) i + 1);
    EXPECT_EQ (fieldsOf (p).nextMarkerId, 4);
    // The cue counter goes one past the highest stored id, 9, not past the number of cues.
    EXPECT_EQ (fieldsOf (p).nextCueId, 10);

    ASSERT_EQ (p.presets().getViewPresets().size(), 1u);
    EXPECT_EQ (p.presets().getViewPresets()[0].name, "Largo");
    EXPECT_EQ (p.presets().getViewPresets()[0].spp, 480.0);
    EXPECT_EQ (p.presets().getViewPresets()[0].h, 96);
    ASSERT_EQ (p.presets().getVisConfigs().size(), 1u);
    EXPECT_EQ (p.presets().getVisConfigs()[0].hidden, (std::vector<bool> { false, true, false, true }));

    // The marker added before the load had left an undo step; it would refer to a session that is
    // gone.
    EXPECT_TRUE (p.undoSteps().empty());
    EXPECT_TRUE (p.selection().clips.empty());
    EXPECT_EQ (p.selection().currentTrack, 1);
    EXPECT_EQ (p.file(), file);
    // One load raises the generation by exactly one.
    EXPECT_EQ (p.getGeneration(), generationBefore + 1);
    ASSERT_FALSE (fixture.published.empty());
    EXPECT_EQ (fixture.published.back()->tracks.size(), 4u);

    // The plug-in restore's echo does not mark the session, nor does a live change made
    // now; the quiet period ends 6 s after the completion.
    EXPECT_EQ (loadedCalls, 1);
    EXPECT_FALSE (p.isModified());
    p.markModified();
    EXPECT_FALSE (p.isModified());
    EXPECT_GE (fieldsOf (p).quietUntil, before + ProjectContext::quietPeriodMs);
    EXPECT_LE (fieldsOf (p).quietUntil, after + ProjectContext::quietPeriodMs);
}

// Covers text that is no JSON and JSON without tracks. Either way the error text is reported and
// the open session stays as it was.
TEST_F (SessionLoad, FailedReadsChangeNothing)
{
    const auto notJson = folder.getChildFile ("rotto.qly");
    ASSERT_TRUE (notJson.replaceWithText ("non e' una sessione"));
    const auto noTracks = folder.getChildFile ("vuoto.qly");
    ASSERT_TRUE (noTracks.replaceWithText ("{ \"version\": 1 }"));

    const struct { juce::File file; const char* text; } cases[] = {
        { notJson, "File di sessione non valido.\nQuesto file non contiene una sessione: non l'ho letto." },
        { noTracks, "La sessione non contiene tracce." },
    };

    // Gives the project something to lose: one marker and the one undo step that adding it makes.
    p.markers().addMarker (10, "resta");
    const auto tracksBefore = p.session().tracks.size();

    for (auto& c : cases)
    {
        EXPECT_EQ (loadAndWait (c.file), c.text) << c.file.getFileName();
        EXPECT_EQ (p.session().tracks.size(), tracksBefore);
        EXPECT_EQ (p.session().markers.size(), 1u);
        EXPECT_EQ (p.undoSteps().size(), 1u);
        EXPECT_EQ (p.file(), juce::File());
    }
}

// A read whose rate moved before its completion is thrown away and repeated. Three moves still end
// in a good load, as the fourth read finds the rate steady; a fourth move makes the load give up
// with a message.
TEST_F (SessionLoad, DeviceRateChangesDuringReads)
{
    const auto file = writeSourceSession();

    {
        // Moved during four reads in a row: the rate message, the previous session left in place.
        p.markers().addMarker (10, "resta");
        // Delivers the message from addMarker before the mover listens; otherwise it would use up
        // one of the moves with no read under way.
        ASSERT_TRUE (test::runPostedMessageChain());
        RateMover mover (p, 4);

        const auto text = loadAndWait (file);
        EXPECT_EQ (text, "La frequenza della scheda audio e' cambiata durante il caricamento: riapri la sessione.");
        ASSERT_EQ (p.session().markers.size(), 1u);
        EXPECT_EQ (p.session().markers[0].name, "resta");
        EXPECT_EQ (p.file(), juce::File());
        EXPECT_EQ (p.session().tracks[0].clips.size(), 0u);
    }

    // Moved during fewer reads: read again at the new rate, silently.
    for (int changes : { 1, 3 })
    {
        // The rate keeps what earlier rounds added to it, so each round is measured from its own
        // start.
        const auto rateBefore = p.getSampleRate();
        p.newSession (true);
        ASSERT_TRUE (test::runPostedMessageChain());
        RateMover mover (p, changes);

        EXPECT_EQ (loadAndWait (file), juce::String()) << changes;
        EXPECT_EQ (p.getSampleRate(), rateBefore + 1000.0 * changes);
        EXPECT_EQ (p.file(), file);
        ASSERT_EQ (p.session().tracks[0].clips.size(), 2u);
        // Positions and audio are at the rate the session now runs at.
        const auto& clip = p.session().tracks[0].clips[1];
        // At 51000 Hz, for example, the stored start 30000 becomes 31875. One sample is allowed
        // for rounding.
        EXPECT_NEAR ((double) clip.start, 30000.0 * p.getSampleRate() / 48000.0, 1.0) << changes;
        // The source lasts one second, so its length in samples equals the rate, give or take two
        // samples from resampling.
        EXPECT_NEAR ((double) clip.asset->getLength(), 48000.0 * p.getSampleRate() / 48000.0, 2.0) << changes;
    }
}

TEST_F (SessionLoad, JobsOfAnEarlierSessionPlaceNothing)
{
    const auto file = writeSourceSession();
    const auto take = wav ("import.wav", 4800);

    int loaded = 0;
    // Called directly, because loadAndWait would run the loop and so apply the session. The wait
    // below only sleeps, which holds the completion back in the queue.
    p.files().loadSession (file, [&] (juce::String) { ++loaded; });
    // The read is over and its completion waits in the queue; the import starts in the
    // session that is about to be replaced.
    while (p.getRunningJobs() != 0)
        juce::Thread::sleep (1);

    juce::StringArray importErrors;
    int imported = 0;
    p.files().importFiles ({ take }, -1, 0, [&] (juce::StringArray e) { ++imported; importErrors = e; });
    juce::StringArray recordingErrors;
    int recorded = 0;
    // Aimed at a track id of the old session. The new session numbers its tracks from 1 too, so a
    // matching id alone does not show that the target still exists.
    p.cues().addRecordings ({ { p.session().tracks[0].id, take, 0, 0, 0, {} } },
                     [&] (juce::StringArray e) { ++recorded; recordingErrors = e; });
    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return loaded == 1 && imported == 1 && recorded == 1; }, 30000));

    EXPECT_EQ (p.file(), file);
    for (auto& t : fieldsOf (p).session.tracks)
        for (auto& c : t.clips)
            EXPECT_NE (c.asset->file, take) << "the import landed in the opened session";
    // The file's three clips use ids 1 to 3; a placed import or recording would have moved the
    // counter on.
    EXPECT_EQ (fieldsOf (p).nextClipId, 4) << "no id was given to an imported clip";
    EXPECT_EQ (importErrors.size(), 1);
    ASSERT_EQ (recordingErrors.size(), 1) << "a recording never vanishes without a word";
    // The message ends with the full path, so the recorded audio can still be found on disk.
    EXPECT_TRUE (recordingErrors[0].endsWith (take.getFullPathName()));
    EXPECT_TRUE (p.undoSteps().empty());
}

TEST_F (SessionLoad, ProjectClosedDuringTheReadAppliesNothing)
{
    const auto file = writeSourceSession();
    // Uses a project of its own, since p refers to the fixture's project for the whole test.
    auto project = std::make_unique<Project> (fixture.formats, 48000.0);

    int calls = 0;
    project->files().loadSession (file, [&] (juce::String) { ++calls; });
    project.reset();   // waits for the read to return
    // Runs whatever was posted before the project went away; none of it may reach the callback.
    ASSERT_TRUE (test::runPostedMessageChain());
    EXPECT_EQ (calls, 0);
}

TEST_F (SessionLoad, VideoGetsThumbnailsAndAnEmptyTrackListOpens)
{
    const auto video = folder.getChildFile ("film.mp4");
    ASSERT_TRUE (test::makeTestVideo (video, 2.0, 0));

    const auto file = folder.getChildFile ("video.qly");
    ASSERT_TRUE (file.replaceWithText ("{ \"tracks\": [], \"video\": \"" + video.getFullPathName() + "\" }"));

    EXPECT_EQ (loadAndWait (file), juce::String());
    EXPECT_TRUE (p.session().tracks.empty());
    // With no track to make current, the selection holds -1 instead of an id.
    EXPECT_EQ (p.selection().currentTrack, -1);
    ASSERT_NE (p.session().video, nullptr);
    // Reading the session leaves the thumbnails empty and they are filled in afterwards, so the
    // wait is for them as well as for the jobs.
    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return p.getPendingJobs() == 0 && ! p.session().video->thumbnails.empty(); }, 30000));
    // Two seconds of video at one picture a second.
    ASSERT_EQ (p.session().video->thumbnails.size(), 2u);
    EXPECT_EQ (p.session().video->thumbnails[0].getHeight(), 56);
    EXPECT_FALSE (p.isModified());
}
