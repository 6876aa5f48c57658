/*
 * Runs background jobs on a project and checks how the pool thread that does the work and the
 * message thread that ends the job share it. The work returns a completion, which may be empty;
 * the pending count drops first, then the completion runs on the message thread. Atomic flags hold
 * the work at a known point so that the counts and the status can be read meanwhile. The last test
 * overlaps a session load with an import and needs the two completions in that order.
 */
#include "model/JobStatus.h"
#include "support/MediaFiles.h"
#include "support/MessageLoop.h"
#include "support/SessionFixtures.h"
#include "support/ProjectTestAccess.h"

#include <gtest/gtest.h>

#include <optional>
#include <thread>

using namespace vesk;

namespace
{
// Opens the job runner to the tests the way a job launcher uses it.
struct JobProject : Project
{
    using Project::Project;
    using Project::runAsync;
};

double nowMs() { return juce::Time::getMillisecondCounterHiRes(); }
} // namespace

TEST (ProjectJobs, CompletionRunsOnTheMessageThreadAndEndsPending)
{
    juce::AudioFormatManager formats;
    JobProject p (formats, 48000.0);
    test::ChangeCounter changes (p);

    // The release flag holds the work open until both counts have been checked. The thread ids
    // below need no atomics, as they are read after the pending count has fallen to 0.
    std::atomic<bool> workRan { false }, release { false };
    std::thread::id workThread, completionThread;
    int pendingInCompletion = -1;

    p.runAsync ([&] (const JobStamp&)
    {
        workThread = std::this_thread::get_id();
        while (! release.load())
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        workRan = true;
        return JobLauncher::Completion ([&] (JobFate)
        {
            completionThread = std::this_thread::get_id();
            // The variable starts at -1, so a 0 proves both that the completion ran and that the
            // count had already dropped.
            pendingInCompletion = p.getPendingJobs();
            fieldsOf (p).session.tracks[0].name = "from job";
        });
    });

    // The job counts as pending as soon as runAsync returns. It counts as running once a pool
    // thread has picked it up, so that has to be waited for.
    EXPECT_EQ (p.getPendingJobs(), 1);
    EXPECT_TRUE (test::runMessageLoopUntil ([&] { return p.getRunningJobs() == 1; }, 30000));
    release = true;

    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return p.getPendingJobs() == 0; }, 30000));
    EXPECT_TRUE (workRan.load());
    EXPECT_NE (workThread, std::this_thread::get_id()) << "work runs on a pool thread";
    EXPECT_EQ (completionThread, std::this_thread::get_id()) << "completion runs on the message thread";
    EXPECT_EQ (pendingInCompletion, 0) << "pendingJobs drops before the completion runs";
    EXPECT_EQ (p.session().tracks[0].name, "from job");
    // The completion does not mark the end of the pool's side of the job, so the running count is
    // waited for and not expected to be 0 at once.
    EXPECT_TRUE (test::runMessageLoopUntil ([&] { return p.getRunningJobs() == 0; }, 30000));
    EXPECT_TRUE (test::runMessageLoopUntil ([&] { return changes.count >= 2; }, 30000))
        << "one message at launch, one after the completion";
}

TEST (ProjectJobs, DestructorWaitsForWorkAndDropsTheCompletion)
{
    juce::AudioFormatManager formats;
    auto p = std::make_unique<JobProject> (formats, 48000.0);

    std::atomic<bool> workStarted { false }, workEnded { false };
    bool completionRan = false;
    double workEndTime = 0.0;
    const auto start = nowMs();

    p->runAsync ([&] (const JobStamp&)
    {
        workStarted = true;
        std::this_thread::sleep_for (std::chrono::milliseconds (200));   // work under way, by design
        // Written before the atomic flag is set, so whoever sees workEnded as true also sees this
        // time.
        workEndTime = nowMs();
        workEnded = true;
        return JobLauncher::Completion ([&] (JobFate) { completionRan = true; });
    });

    // The work has to be under way before the project goes, or there would be nothing for the
    // destructor to wait for.
    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return workStarted.load(); }, 30000)) << "the work never started";
    p.reset();
    const auto destroyedAt = nowMs();

    EXPECT_TRUE (workEnded.load()) << "the destructor returned before the work ended";
    EXPECT_GE (destroyedAt, workEndTime);
    // The work sleeps for 200 ms; 10 ms are left for the timers' inaccuracy.
    EXPECT_GE (destroyedAt - start, 190.0);

    // Runs what is still in the message queue, so that a completion posted by mistake would show
    // up here.
    ASSERT_TRUE (test::runPostedMessageChain());
    EXPECT_FALSE (completionRan) << "the completion must not run once the project is gone";
}

// A job with nothing to do on the message thread must still lower the pending count, or the
// project would seem busy for ever.
TEST (ProjectJobs, EmptyCompletionStillEndsTheJob)
{
    juce::AudioFormatManager formats;
    JobProject p (formats, 48000.0);

    for (int i = 0; i < 3; ++i)
        p.runAsync ([] (const JobStamp&) { return JobLauncher::Completion(); });

    // All three are still pending because the message loop has not run since they were started.
    EXPECT_EQ (p.getPendingJobs(), 3);
    EXPECT_TRUE (test::runMessageLoopUntil ([&] { return p.getPendingJobs() == 0 && p.getRunningJobs() == 0; }, 30000));
}

TEST (ProjectJobs, StatusFromAJobThread)
{
    juce::AudioFormatManager formats;
    JobProject p (formats, 48000.0);
    EXPECT_LT (p.getJobProgress(), 0.0f) << "no overlay at first";

    std::atomic<bool> midway { false }, goOn { false };
    p.runAsync ([&] (const JobStamp&)
    {
        setJobStatus (p, "Carico il video: audio", 0.4f);
        midway = true;
        while (! goOn.load())
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        // An empty text with a negative progress is the idle state, the same as before the first
        // job.
        setJobStatus (p, {}, -1.0f);
        return JobLauncher::Completion();
    });

    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return midway.load(); }, 30000));
    EXPECT_EQ (p.getJobStatus(), "Carico il video: audio");
    EXPECT_FLOAT_EQ (p.getJobProgress(), 0.4f);
    goOn = true;

    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return p.getPendingJobs() == 0; }, 30000));
    EXPECT_TRUE (p.getJobStatus().isEmpty());
    EXPECT_LT (p.getJobProgress(), 0.0f);
}

// Acceptance: an import whose files were read for the session that a load then replaced
// places nothing in the loaded one and says so.
TEST (ProjectJobs, AJobEndingAfterALoadChangesNothing)
{
    test::PublishingProject fixture;
    auto& p = *fixture.project;
    const auto folder = test::scratchFolder();
    const auto audio = folder.getChildFile ("voce.wav");
    ASSERT_TRUE (test::writeAudioFile (audio, 48000.0, 1, 4800, test::sine (440.0, 48000.0)));

    juce::String error;
    const auto sessionFile = folder.getChildFile ("altra.qly");
    {
        test::PublishingProject other;
        other.project->markers().addMarker (100, "altra");
        ASSERT_TRUE (other.project->files().save (sessionFile, error)) << error;
    }

    // The load's read ends before the import starts, so its completion comes first.
    bool loaded = false;
    p.files().loadSession (sessionFile, [&] (juce::String) { loaded = true; });
    while (p.getRunningJobs() > 0)
        juce::Thread::sleep (5);

    // Optional, to tell a completion that was never called from one that reported an empty list.
    std::optional<juce::StringArray> errors;
    // The message loop has not run since loadSession, so the old session is still in place and
    // this track id belongs to it. The load's completion then replaces the session before the
    // import's own completion comes.
    p.files().importFiles ({ audio }, p.session().tracks[0].id, 0, [&] (juce::StringArray e) { errors = e; });
    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return loaded && errors.has_value() && p.getPendingJobs() == 0; }, 30000));

    EXPECT_EQ (*errors, juce::StringArray ("Un'altra sessione e' stata aperta durante l'importazione: non ho inserito nulla."));
    // The marker comes from the saved file, so it proves that the load took effect and the import
    // was turned away by the new session.
    ASSERT_EQ (p.session().markers.size(), 1u);
    EXPECT_EQ (p.session().markers[0].name, "altra");
    for (auto& track : fieldsOf (p).session.tracks)
        EXPECT_TRUE (track.clips.empty()) << "nothing placed in the loaded session";
    EXPECT_TRUE (p.undoSteps().empty());
    EXPECT_FALSE (p.isModified());
}
