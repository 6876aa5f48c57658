// Freezing a track renders it alone through its strip and inserts into a file that then
// plays in its place: the mix-down must not change.

#include "export/Mixdown.h"
#include "export/ExportEngine.h"
#include "export/ProjectRenderers.h"
#include "fx/PluginHost.h"

#include "support/Clicks.h"
#include "support/FileSizeLimit.h"
#include "support/JobRuns.h"
#include "support/MediaFiles.h"
#include "support/RenderFixtures.h"
#include "support/SessionFixtures.h"
#include "support/TestPlugin.h"
#include "support/ProjectTestAccess.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace vesk;

namespace
{
constexpr double rate = 48000.0;
// Two seconds at the test rate.
constexpr juce::int64 voiceLength = 96000;

/** The program's renderer, whose freeze progress a test may watch. */
struct WatchedRenderer : TrackRenderer
{
    // Receives the fraction done and the job's own callback. The hook must call that callback
    // itself and return its answer, or the job sees neither the progress nor a cancel.
    std::function<bool (double, const std::function<bool (double)>&)> onProgress;

    // Hands the work to the program's renderer and puts only the hook in the path of the progress.
    // With no hook set, the fraction goes straight to the job. The inner callback holds references
    // to this call's arguments, so it is good only while the call lasts.
    bool renderTrack (const Session& s, int id, double r, juce::int64 length, const juce::File& file,
                      const std::function<bool (double)>& progress, juce::String& error) override
    {
        return projectRenderer().renderTrack (s, id, r, length, file, [&] (double f)
        {
            return onProgress != nullptr ? onProgress (f, progress) : progress (f);
        }, error);
    }

    void mixClips (const std::vector<Clip>& clips, juce::int64 start, juce::AudioBuffer<float>& audio) override
    {
        projectRenderer().mixClips (clips, start, audio);
    }
};

// Each test gets a project wired to the watched renderer and one track named "Dialoghi", the name
// the frozen files are built from. The order of the members matters: the project holds a pointer
// to the renderer and may hold plug-ins from the host, so both are declared first and outlive it.
struct Freeze : ::testing::Test
{
    PluginHost host { [] { return rate; } };
    WatchedRenderer renderer;
    test::PublishingProject fixture { ProjectLinks { nullptr, nullptr, &renderer } };
    Project& p = *fixture.project;
    // Only the path is set here. The folder is not created, so a test can tell whether a freeze
    // touched the disk.
    juce::File out = test::scratchFolder().getChildFile ("Elaborati");
    int trackId = 0;

    void SetUp() override
    {
        trackId = p.tracks().createTrack();
        track().name = "Dialoghi";
    }

    // The result of the lookup is dereferenced unchecked, so trackId must belong to a track of the
    // current session.
    Track& track() { return *writableTrack (p, trackId); }

    // The returned reference points into the track's clip vector, so it must be used before the
    // next clip is added.
    Clip& addClip (juce::int64 id, juce::int64 start, juce::int64 length)
    {
        auto& clips = track().clips;
        clips.push_back (test::makeClip (id, test::wavAsset (fixture.formats, "voice" + juce::String (id), length, (int) id),
                                         start, length));
        // Tests choose their own clip ids, so the project's counter is moved past them: adding id
        // 3 leaves it at 4 or more, and a clip made later cannot get the same id.
        fieldsOf (p).nextClipId = std::max (fieldsOf (p).nextClipId, id + 1);
        return clips.back();
    }

    // Returns the text passed to the completion callback; an empty string means the freeze
    // succeeded.
    juce::String freeze() { return test::runLauncher (p, [this] (auto done) { p.renders().freezeTrack (trackId, out, done); }); }

    // The whole session mixed down as the program does it, read back.
    juce::AudioBuffer<float> mixdown (const juce::String& name)
    {
        const auto file = test::scratchFolder().getChildFile (name + ".wav");
        // The job renders from a copy, not from the project's own session.
        const Session copy = p.session();
        bool ok = false;
        juce::String message;
        test::runOnJobThread ([&] { ok = renderMixdown (copy, rate, file, {}, message, -1, -1); });
        EXPECT_TRUE (ok) << message;

        double fileRate = 0.0;
        return test::readAudioFile (file, fileRate);
    }

    juce::StringArray writtenFiles() const
    {
        juce::StringArray names;
        for (auto& f : out.findChildFiles (juce::File::findFiles, false))
            names.add (f.getFileName());
        // The order in which a folder lists its files is not fixed, so the names are sorted before
        // a comparison.
        names.sort (false);
        return names;
    }
};

// Walks the length of the first buffer over two channels, so the second must be at least as long;
// the caller asserts equal lengths beforehand.
float largestDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    float largest = 0.0f;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < a.getNumSamples(); ++i)
            largest = std::max (largest, std::abs (a.getSample (ch, i) - b.getSample (ch, i)));
    return largest;
}
} // namespace

TEST_F (Freeze, MixdownIsTheSameBeforeAndAfterFreezing)
{
    struct Case
    {
        const char* name;
        bool latentInserts;
        bool volumeAutomation;
    };

    // Inserts last: the test plug-in must not wait in a retired chain when the test ends.
    for (const Case c : { Case { "automation", false, true }, Case { "inserts", true, false } })
    {
        SCOPED_TRACE (c.name);
        // Both passes use the same track. The frozen file of the first must go, since freezing a
        // frozen track is refused, and the strip is set up again in full below.
        track().clips.clear();
        track().frozen = nullptr;

        addClip (1, 12000, voiceLength);
        addClip (2, 100000, 80000).muted = true;   // a muted clip that is no take counts for the length
        auto& take = addClip (3, 200000, 100000);   // a muted take does not
        take.muted = true;
        // A cue id marks the clip as a take. Being muted as well, it is skipped when the length is
        // worked out, although it ends last, at 300000.
        take.cueId = 1;
        take.takeNo = 1;

        auto& live = *track().live;
        live.trim = 3.0f;
        live.eq.enabled = true;
        live.eq.bands[1].gain = 6.0f;
        live.eq.bands[3].gain = -4.0f;
        live.comp.on = true;
        live.comp.thr = -30.0f;
        live.comp.ratio = 4.0f;
        live.delayMs = 10.0f;
        live.volumeDb = -6.0f;
        live.pan = 0.3f;
        live.setChain (nullptr);
        live.autoMode = 0;
        track().volAuto.clear();

        if (c.latentInserts)
        {
            // The insert delays by 480 samples, 10 ms. That latency has to be taken out of the
            // frozen file, or the track would play late against its first mix-down.
            test::addInsert (live, 0.8f, 480);
            ASSERT_NE (test::addTestPluginInsert (live, host), nullptr);
        }

        if (c.volumeAutomation)
        {
            live.autoMode = 1;
            // The curve keeps acting on playback after the freeze. If it were also rendered into
            // the file, the opening -20 dB would apply twice.
            track().volAuto = { { 1, 0, -20.0f }, { 2, 60000, 0.0f }, { 3, 90000, -10.0f } };
        }

        const auto before = mixdown (juce::String ("before_") + c.name);
        // Two silent mix-downs would match as well, so the first must contain sound.
        ASSERT_GT (before.getMagnitude (0, before.getNumSamples()), 0.01f);

        const auto steps = p.undoSteps().size();
        ASSERT_EQ (freeze(), "");
        ASSERT_NE (track().frozen, nullptr);
        EXPECT_EQ (p.undoSteps().size(), steps + 1);

        const auto& frozen = *track().frozen;
        EXPECT_EQ (frozen.file.getParentDirectory(), out);
        // The last clip that counts ends at 100000 + 80000 = 180000. Two seconds of tail follow,
        // which gives 276000 samples.
        EXPECT_EQ (frozen.getLength(), 180000 + 2 * (juce::int64) rate);
        EXPECT_EQ (frozen.buffer.getNumChannels(), 2);

        const auto after = mixdown (juce::String ("after_") + c.name);
        ASSERT_EQ (after.getNumSamples(), before.getNumSamples());
        EXPECT_LE (largestDifference (before, after), 1e-6f);

        // The live strip keeps its delay, fader and automation: they act on the frozen file.
        EXPECT_EQ (live.delayMs.load(), 10.0f);
        EXPECT_EQ (live.volumeDb.load(), -6.0f);
    }

    // The first pass's file is still on disk when the second pass freezes the same track, so the
    // new one gets a number.
    EXPECT_EQ (writtenFiles(), juce::StringArray ({ "Dialoghi_freeze.wav", "Dialoghi_freeze2.wav" }));
}

TEST_F (Freeze, UnfreezeIsOneUndoStepThatKeepsTheFile)
{
    addClip (1, 0, voiceLength);
    ASSERT_EQ (freeze(), "");
    const auto file = track().frozen->file;
    EXPECT_EQ (file.getFileName(), "Dialoghi_freeze.wav");

    const auto steps = p.undoSteps().size();
    const auto published = fixture.published.size();
    // Unfreezing only drops the reference to the file. The file has to stay on disk because the
    // undo below brings that reference back.
    p.renders().unfreezeTrack (trackId);
    EXPECT_EQ (track().frozen, nullptr);
    EXPECT_EQ (p.undoSteps().size(), steps + 1);
    EXPECT_GT (fixture.published.size(), published);
    EXPECT_TRUE (file.existsAsFile());

    p.renders().unfreezeTrack (trackId);   // not frozen: nothing
    EXPECT_EQ (p.undoSteps().size(), steps + 1);

    p.undo();
    ASSERT_NE (track().frozen, nullptr);
    EXPECT_EQ (track().frozen->file, file);
    // The redo leaves the track unfrozen again, which the next freeze requires. That freeze takes
    // a new name instead of overwriting a file that earlier undo steps may still refer to.
    p.redo();

    ASSERT_EQ (freeze(), "");
    EXPECT_EQ (track().frozen->file.getFileName(), "Dialoghi_freeze2.wav");
}

// The job reports its progress as "Freeze della traccia" and clears the status at the end.
TEST_F (Freeze, ReportsItsStatusWhileItRenders)
{
    addClip (1, 0, voiceLength);
    juce::StringArray seen;
    renderer.onProgress = [this, &seen] (double f, const std::function<bool (double)>& progress)
    {
        // Repeated entries are dropped, so the list stays at two only if each progress call saw
        // the same status and the same match.
        seen.addIfNotAlreadyThere (p.getJobStatus());
        const bool goOn = progress (f);
        // Read after the fraction was passed on: " 1" means that the project already shows it. The
        // cast is there because the job's progress is compared as a float.
        seen.addIfNotAlreadyThere (p.getJobStatus() + (p.getJobProgress() == (float) f ? " 1" : " 0"));
        return goOn;
    };

    ASSERT_EQ (freeze(), "");
    EXPECT_EQ (seen, juce::StringArray ({ "Freeze della traccia", "Freeze della traccia 1" }));
    EXPECT_EQ (p.getJobStatus(), "");
    // -1 stands for no job running, which keeps it apart from a job at 0.
    EXPECT_EQ (p.getJobProgress(), -1.0f);
}

TEST_F (Freeze, RefusalsChangeNothing)
{
    struct Case
    {
        const char* name;
        std::function<int (Freeze&)> prepare;   // returns the track id to freeze
        const char* text;
    };

    // The cases share one project and run in this order. The one with only muted takes must come
    // before the last, which puts an audible clip on the same track.
    const Case cases[] = {
        { "unknown track", [] (Freeze&) { return 99; }, "La traccia non c'e' piu'." },
        { "only muted takes", [] (Freeze& f)
          {
              auto& take = f.addClip (1, 0, 4800);
              take.muted = true;
              take.cueId = 3;
              return f.trackId;
          },
          "La traccia e' vuota: non c'e' niente da congelare." },
        { "no clip", [] (Freeze& f) { return f.p.tracks().createTrack(); }, "La traccia e' vuota: non c'e' niente da congelare." },
        { "frozen", [] (Freeze& f)
          {
              f.addClip (2, 0, 4800);
              f.track().frozen = test::levelAsset (4800, 0.1f);
              return f.trackId;
          },
          "La traccia e' gia' congelata." },
    };

    for (auto& c : cases)
    {
        // The preparation may itself add undo steps or publish, so the counts are taken after it.
        const auto id = c.prepare (*this);
        const auto steps = p.undoSteps().size();
        const auto published = fixture.published.size();

        juce::String text;
        int calls = 0;
        // Called without the launcher helper: a refusal must report before freezeTrack returns,
        // and exactly once.
        p.renders().freezeTrack (id, out, [&] (juce::String t) { text = t; ++calls; });

        EXPECT_EQ (calls, 1) << c.name;
        EXPECT_EQ (text, c.text) << c.name;
        EXPECT_EQ (p.getPendingJobs(), 0) << c.name;
        EXPECT_EQ (p.undoSteps().size(), steps) << c.name;
        EXPECT_EQ (fixture.published.size(), published) << c.name;
        EXPECT_FALSE (out.exists()) << c.name;
    }
}

// A track deleted, or a session replaced, while the job runs gets nothing; the file stays.
TEST_F (Freeze, TrackGoneOrSessionReplacedWhileRendering)
{
    for (const bool newSession : { false, true })
    {
        // Each pass starts with a track of its own, because the one before it was removed.
        trackId = p.tracks().createTrack();
        track().name = "Dialoghi";
        addClip (trackId * 10, 0, voiceLength);
        const auto id = trackId;

        const auto text = test::runLauncher (p, [&] (auto done)
        {
            // The track or session goes right after the launch, so by the time the job ends its id
            // leads to no track that could take the file.
            p.renders().freezeTrack (id, out, done);
            if (newSession)
                p.newSession (true);
            else
                p.tracks().removeTrack (id);
        });

        EXPECT_EQ (text, "Freeze non riuscito.") << newSession;
        for (auto& t : fieldsOf (p).session.tracks)
            EXPECT_EQ (t.frozen, nullptr) << newSession;
    }

    // The render itself succeeded in both passes, so both files are there, the second one
    // numbered.
    EXPECT_EQ (writtenFiles(), juce::StringArray ({ "Dialoghi_freeze.wav", "Dialoghi_freeze2.wav" }));
}

// A render that cannot be written changes nothing and leaves no file behind.
TEST_F (Freeze, RenderThatCannotBeWritten)
{
    addClip (1, 0, voiceLength);
    // With the folder already in place, the failure can only come from writing the file.
    ASSERT_TRUE (out.createDirectory());

    juce::String text;
    {
        // The render spans 192000 samples in two channels, far more than 100000 bytes can hold.
        // The limit ends with this block, before the checks.
        const test::FileSizeLimit limit (100000);
        ASSERT_TRUE (limit.active);
        text = freeze();
    }

    EXPECT_EQ (text, "Impossibile scrivere " + out.getChildFile ("Dialoghi_freeze.wav").getFullPathName());
    EXPECT_EQ (track().frozen, nullptr);
    EXPECT_TRUE (p.undoSteps().empty());
    EXPECT_EQ (writtenFiles(), juce::StringArray());
}
