// The levelling job behind its progress window on the test display: two jobs of two
// projects at once, and a cancel by the window's button while a track renders.

#include "ui/processing/LevelJob.h"

#include "model/TrackRole.h"
#include "support/MessageLoop.h"
#include "support/SessionFixtures.h"
#include "support/Speech.h"
#include "support/TestEnvironment.h"
#include "support/ProjectTestAccess.h"

#include <gtest/gtest.h>

#include <optional>

using namespace vesk;
using namespace vesk::test;

namespace
{
// Puts a spoken sentence into a project, runs the levelling job on it and checks the outcome
// handed back. A Levelling owns one project and its job: the constructor fills the track, launch
// starts the work, and the job's callback fills done while the test runs the message loop. Both
// tests look into a private temp folder, so leftover files found there come from their own jobs.
constexpr double rate = 48000.0;

/** A project with one speaking track at gainDb, and a levelling job of it (rendering at
    least renderSeconds) with what it handed on. */
struct Levelling
{
    Levelling (float gainDb, double renderSeconds = 0.0) : renderLength ((juce::int64) (renderSeconds * rate))
    {
        auto& p = *fixture.project;
        p.newSession (false);
        track = p.tracks().createTrack();
        writableTrack (p, track)->name = "Voce";
        p.findTrack (track)->live->trackType = roleDialogue;
        const auto said = saidSignal ("Molto bene, grazie mille per avermelo chiesto.", "it+f3", rate, 1.0, gainDb);
        // Without speech the track stays without a clip, and publish is not reached.
        if (said.length == 0)
            return;
        const auto file = scratchFolder().getChildFile ("voce.wav");
        if (auto asset = writtenAsset (fixture.formats, file, said.signal, said.length))
            writableTrack (p, track)->clips.push_back (makeClip (fieldsOf (p).nextClipId++, asset, 0, said.length));
        // Name, role and clip are written straight into the project, so publish has to come after
        // the last of them.
        p.publish();
    }

    void launch()
    {
        level::Request request;
        request.session = fixture.project->session();
        request.trackIds = { track };
        request.sampleRate = rate;
        // The length reaches at least half a second past the content: with renderSeconds 0 it is
        // the content's end plus 24000 samples, while 1800 seconds ask for at least 86400000
        // samples, which leaves time to cancel during the render.
        request.length = std::max (renderLength, fixture.project->contentEndSample() + (juce::int64) (rate / 2));
        // The callback writes through this, so the Levelling must stay at its address until the
        // outcome has arrived.
        job = level::makeJob (std::move (request), [this] (level::Outcome o) { done = std::move (o); });
        job->launch();
    }

    const juce::int64 renderLength;
    PublishingProject fixture;
    int track = -1;
    std::unique_ptr<level::Job> job;
    std::optional<level::Outcome> done;
};

juce::StringArray temporaryFiles (const juce::File& folder)
{
    juce::StringArray names;
    // Looks only at files directly in the folder, not in subfolders.
    for (auto& f : folder.findChildFiles (juce::File::findFiles, false, "adr_livella_*"))
        names.add (f.getFileName());
    return names;
}
} // namespace

TEST (LevelJob, TwoJobsAtOnceEachFindTheirOwnCurve)
{
    QUILLORY_REQUIRE_DISPLAY()
    const auto temp = usePrivateTempFolder();
    Levelling loud (-6.0f), quiet (-26.0f);
    loud.launch();
    quiet.launch();
    EXPECT_EQ (loud.job->getAlertWindow()->getName(), "Livello del volume: analisi...");
    ASSERT_TRUE (runMessageLoopUntil ([&] { return loud.done.has_value() && quiet.done.has_value(); }, 120000));

    for (auto* run : { &loud, &quiet })
    {
        ASSERT_TRUE (run->done->ok) << run->done->message;
        ASSERT_EQ (run->done->tracks.size(), 1u);
        EXPECT_EQ (run->done->tracks[0].trackId, run->track);
    }
    // The same speech 20 dB apart: each job measured its own session.
    EXPECT_NEAR (loud.done->tracks[0].medianLufs - quiet.done->tracks[0].medianLufs, 20.0, 1.0);
    EXPECT_EQ (temporaryFiles (temp), juce::StringArray());
}

TEST (LevelJob, CancelDuringTheRenderLeavesNothing)
{
    QUILLORY_REQUIRE_DISPLAY()
    const auto temp = usePrivateTempFolder();
    Levelling long_ (-12.0f, 1800.0);
    long_.launch();
    // An early outcome also ends this wait, so a render that finished or failed first is reported
    // by the next check and not by a timeout.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return ! temporaryFiles (temp).isEmpty() || long_.done.has_value(); }, 30000));
    ASSERT_FALSE (long_.done.has_value()) << "the render ended before the cancel";

    long_.job->pressCancel();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return long_.done.has_value(); }, 30000));
    EXPECT_FALSE (long_.done->ok);
    EXPECT_TRUE (long_.done->cancelled);
    EXPECT_EQ (long_.done->message, "Annullato.");
    EXPECT_TRUE (long_.done->tracks.empty());
    EXPECT_EQ (temporaryFiles (temp), juce::StringArray());
}
