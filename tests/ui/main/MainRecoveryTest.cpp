// Crash recovery and autosave on a real main component: the copy written by the real
// saveCopy on the timer's clock, the recovery question answered through the dialog seam,
// the copy read back by the real loader, and which files a clean exit removes. A killed
// run is the files it leaves: a copy named after it, its note and a marker naming a process
// that ended (or, from an older version, the shared "autosave.qlyx" and "autosave.info").

#include "model/Project.h"
#include "support/MainStart.h"
#include "support/MediaFiles.h"
#include "support/MessageLoop.h"
#include "support/SecondCardFixtures.h"
#include "support/SessionFixtures.h"
#include "support/TestFifo.h"
#include "support/ProjectTestAccess.h"
#include "ui/dialogs/Dialogs.h"
#include "ui/main/MainComponent.h"
#include "ui/main/RecoveryFiles.h"

#include <gtest/gtest.h>

#include <thread>
#include <sys/wait.h>
#include <unistd.h>

using namespace vesk;
using namespace vesk::test;

namespace
{
constexpr int endedProcess = 999999999;   // above any process id the kernel hands out
const MarkedInstance endedInstance { endedProcess, 4711 };

/** The copy a killed instance of this version left, and this process's own. */
juce::File killedCopy() { return instanceCopyFile (endedInstance); }
juce::File ownCopy() { return instanceCopyFile (currentInstance()); }

int clipCount (const Project& p)
{
    int n = 0;
    for (const auto& track : p.session().tracks)
        n += (int) track.clips.size();
    return n;
}

juce::String fileText (const juce::File& file) { return file.loadFileAsString(); }

/** Runs the autosave and waits until its job has written. */
void autosaveNow (MainComponent& main)
{
    main.getSession().autosave();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return main.getSession().autosavesRunning() == 0; }, 30000));
}

/** The names of the copies and notes in the recovery folder, sorted. */
juce::StringArray recoveryCopies()
{
    juce::StringArray names;
    for (const auto& entry : juce::RangedDirectoryIterator (recoveryFolder(), false, "autosave*", juce::File::findFiles))
        names.add (entry.getFile().getFileName());
    names.sort (false);
    return names;
}

/** The names of files, sorted as recoveryCopies() sorts them. */
juce::StringArray namesOf (std::initializer_list<juce::File> files)
{
    juce::StringArray names;
    for (const auto& file : files)
        names.add (file.getFileName());
    names.sort (false);
    return names;
}

/** The folder also holds the settings, so only the recovery files go. */
void removeRecoveryFiles()
{
    runningFlagFile().deleteFile();
    for (const auto& name : recoveryCopies())
        recoveryFolder().getChildFile (name).deleteFile();
}

/** The recovery files as a run killed after its autosave leaves them: the copy of a session
    holding one clip of a.wav, the note naming sessionPath, a marker of an ended process. An
    older version's run leaves them as "autosave.qlyx" and "autosave.info". */
void leaveKilledRun (const juce::String& sessionPath, juce::File* audioFile = nullptr, bool olderVersion = false)
{
    const auto wav = scratchFolder().getChildFile ("a.wav");
    if (audioFile != nullptr)
        *audioFile = wav;
    ASSERT_TRUE (writeAudioFile (wav, 48000.0, 1, 24000, sine (440.0, 48000.0)));

    juce::MemoryBlock copy;
    {
        MainComponent main;
        auto& p = main.getProject();
        p.files().importFiles ({ wav }, p.selection().currentTrack, 0, [] (juce::StringArray) {});
        ASSERT_TRUE (runMessageLoopUntil ([&] { return clipCount (p) == 1 && p.getPendingJobs() == 0; }, 30000));
        if (sessionPath.isNotEmpty())
            fieldsOf (p).currentFile = juce::File (sessionPath);
        autosaveNow (main);
        ASSERT_TRUE (ownCopy().loadFileAsData (copy));
        ASSERT_EQ (fileText (copyNoteFile (ownCopy())), sessionPath);
    }

    const auto killed = olderVersion ? autosaveFile() : killedCopy();
    ASSERT_TRUE (killed.replaceWithData (copy.getData(), copy.getSize()));
    ASSERT_TRUE ((olderVersion ? autosaveInfoFile() : copyNoteFile (killed)).replaceWithText (sessionPath));
    ASSERT_TRUE (runningFlagFile().replaceWithText (runningFlagText (juce::Time::getCurrentTime(), { endedInstance })));
}

struct Recovery : ::testing::Test
{
    Recovery()
    {
        freshSettings();
        removeRecoveryFiles();
    }

    /** A main component whose title the test reads; the seam must already exist, since
        the constructor asks. */
    std::unique_ptr<MainComponent> start (bool forSnapshot = false)
    {
        auto main = std::make_unique<MainComponent> (forSnapshot);
        main->setTitleListener ([this] (const juce::String& t) { title = t; });
        main->updateWindowTitle();
        return main;
    }

    const JackServerSwitch noServer { "quillory-no-server" };
    juce::String title;
};
} // namespace

//==============================================================================
TEST_F (Recovery, AutosaveCopiesAModifiedIdleSessionOnTheTimersClock)
{
    auto main = start();
    auto& p = main->getProject();

    // Not modified: never copied, however long it stays open.
    for (int i = 0; i < 3 * 3600; ++i)
        main->getTick().tick();
    EXPECT_FALSE (ownCopy().exists());

    p.tracks().addTrack();
    ASSERT_TRUE (p.isModified());

    // Busy: a pending project job or a recording holds the copy back.
    fieldsOf (p).pendingJobs = 1;
    main->getSession().autosave();
    fieldsOf (p).pendingJobs = 0;
    AudioEngine::TestSeam::setRecording (main->getEngine(), true);
    main->getSession().autosave();
    AudioEngine::TestSeam::setRecording (main->getEngine(), false);
    EXPECT_FALSE (ownCopy().exists());

    // Every 3600 ticks: not on the 3599th (3 x 3600 ticks have passed), on the 3600th.
    for (int i = 0; i < 3599; ++i)
        main->getTick().tick();
    EXPECT_FALSE (ownCopy().exists());
    main->getTick().tick();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return main->getSession().autosavesRunning() == 0; }, 30000));
    ASSERT_TRUE (ownCopy().existsAsFile());
    EXPECT_TRUE (copyNoteFile (ownCopy()).existsAsFile());
    EXPECT_EQ (copyNoteFile (ownCopy()).getSize(), 0);

    // The copy leaves the session's own state alone; a titled session's note is its path.
    EXPECT_TRUE (p.isModified());
    EXPECT_EQ (p.file(), juce::File());
    const auto session = scratchFolder().getChildFile ("scena12/scena12.qly");
    fieldsOf (p).currentFile = session;
    autosaveNow (*main);
    EXPECT_EQ (fileText (copyNoteFile (ownCopy())), session.getFullPathName());

    // The copy is named after this process and when it started: no other instance writes it.
    const auto self = currentInstance();
    EXPECT_EQ (ownCopy().getFileName(), "autosave-" + juce::String (self.process) + "-" + juce::String (self.started) + ".qlyx");
    EXPECT_EQ (recoveryCopies(), namesOf ({ ownCopy(), copyNoteFile (ownCopy()) }));
}

TEST_F (Recovery, RestoreOfAKilledRunsCopy)
{
    struct Case
    {
        const char* note;   // the session the copy was made from, under the scratch folder
        const char* title;
        bool olderVersion;   // the shared copy an older version wrote
    };
    for (const Case c : { Case { "", "Senza titolo * - Quillory", false }, Case { "scena12/scena12.qly", "scena12 * - Quillory", false },
                          Case { "", "Senza titolo * - Quillory", true }, Case { "scena12/scena12.qly", "scena12 * - Quillory", true } })
    {
        SCOPED_TRACE (juce::String (c.title) + (c.olderVersion ? " (older version)" : ""));
        const auto sessionFile = scratchFolder().getChildFile (c.note);
        const auto note = juce::String (c.note).isEmpty() ? juce::String() : sessionFile.getFullPathName();
        leaveKilledRun (note, nullptr, c.olderVersion);
        const auto copyTime = (c.olderVersion ? autosaveFile() : killedCopy()).getLastModificationTime();

        dialogs::TestSeam seam;
        seam.answer = [] (const dialogs::Question&) { return 0; };
        auto main = start();
        auto& p = main->getProject();

        ASSERT_EQ (seam.questions.size(), 1u);
        const auto& q = seam.questions.front();
        EXPECT_EQ (q.title, "Recupero della sessione");
        EXPECT_EQ (q.message, "Quillory non e' stato chiuso correttamente.\n\nVuoi ripristinare la copia di sicurezza del "
                                  + recoveryQuestionTime (copyTime) + "?");
        EXPECT_EQ (q.buttons, juce::StringArray ({ "Ripristina", "Ignora" }));

        ASSERT_TRUE (runMessageLoopUntil ([&] { return clipCount (p) == 1 && title == c.title; }, 30000)) << title;
        EXPECT_TRUE (p.isModified());
        EXPECT_TRUE (seam.boxes.empty());

        // "Salva" goes where the copied session lives; an untitled one asks where.
        main->getSession().saveCurrent();
        if (note.isEmpty())
        {
            EXPECT_TRUE (runMessageLoopUntil ([&] { return ! seam.requests.empty(); }, 30000));
        }
        else
        {
            EXPECT_TRUE (runMessageLoopUntil ([&] { return sessionFile.existsAsFile() && ! p.isModified(); }, 30000));
            EXPECT_EQ (p.file(), sessionFile);
        }
        main.reset();
        removeRecoveryFiles();
    }
}

TEST_F (Recovery, IgnoreKeepsTheEmptySessionAndTheCopyUntilTheCleanExit)
{
    leaveKilledRun ({});
    juce::MemoryBlock copy;
    ASSERT_TRUE (killedCopy().loadFileAsData (copy));

    dialogs::TestSeam seam;
    seam.answer = [] (const dialogs::Question&) { return 1; };
    auto main = start();
    ASSERT_EQ (seam.questions.size(), 1u);
    ASSERT_TRUE (runPostedMessages()) << "the answer was never handled";
    ASSERT_TRUE (runMessageLoopUntil ([&] { return main->getProject().getPendingJobs() == 0; }, 30000)) << "the start's jobs never ended";

    EXPECT_EQ (clipCount (main->getProject()), 0);
    EXPECT_FALSE (main->getProject().isModified());
    EXPECT_EQ (title, "Senza titolo - Quillory");
    // The ended one's copy and note are now this run's, to remove at its clean exit; the
    // marker names this process alone.
    const auto taken = instanceCopyFile (currentInstance(), 1);
    juce::MemoryBlock kept;
    ASSERT_TRUE (taken.loadFileAsData (kept));
    EXPECT_EQ (kept, copy);
    EXPECT_EQ (recoveryCopies(), namesOf ({ taken, copyNoteFile (taken) }));
    EXPECT_EQ (runningFlagProcesses (fileText (runningFlagFile())), std::vector<int> { (int) getpid() });
    main.reset();
    EXPECT_FALSE (runningFlagFile().exists());
    EXPECT_TRUE (recoveryCopies().isEmpty()) << recoveryCopies().joinIntoString (" ");

    // An ended run that left no copy: nothing is offered, the marker is written again.
    ASSERT_TRUE (runningFlagFile().replaceWithText (runningFlagText (juce::Time::getCurrentTime(), { endedInstance })));
    main = start();
    EXPECT_EQ (seam.questions.size(), 1u);
    EXPECT_EQ (runningFlagProcesses (fileText (runningFlagFile())), std::vector<int> { (int) getpid() });
}

TEST_F (Recovery, ADamagedCopyLeavesTheSessionAsItWas)
{
    const auto session = scratchFolder().getChildFile ("scena12/scena12.qly");
    ASSERT_TRUE (killedCopy().replaceWithText ("{ \"tracks\": [ { \"name\": "));
    ASSERT_TRUE (copyNoteFile (killedCopy()).replaceWithText (session.getFullPathName()));

    dialogs::TestSeam seam;
    seam.answer = [] (const dialogs::Question&) { return 0; };
    auto main = start();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return ! seam.boxes.empty(); }, 30000));

    EXPECT_EQ (seam.boxes.front().message, "File di sessione non valido.\nIl testo non e' JSON valido.");
    EXPECT_EQ (title, "Senza titolo - Quillory");
    EXPECT_FALSE (main->getProject().isModified());
    EXPECT_EQ (main->getProject().file(), juce::File());
}

TEST_F (Recovery, ASnapshotComponentLeavesTheFilesAlone)
{
    leaveKilledRun ({});
    const auto marker = fileText (runningFlagFile());
    juce::MemoryBlock copy;
    ASSERT_TRUE (killedCopy().loadFileAsData (copy));

    {
        dialogs::TestSeam seam;
        auto snapshot = start (true);
        snapshot->getProject().tracks().addTrack();
        snapshot->getSession().autosave();
        ASSERT_TRUE (runPostedMessages()) << "what the start and the autosave posted was never handled";
        EXPECT_TRUE (seam.questions.empty());
    }

    EXPECT_EQ (fileText (runningFlagFile()), marker);
    juce::MemoryBlock after;
    ASSERT_TRUE (killedCopy().loadFileAsData (after));
    EXPECT_EQ (after, copy);
    EXPECT_EQ (recoveryCopies(), namesOf ({ killedCopy(), copyNoteFile (killedCopy()) }));
}

TEST_F (Recovery, ACleanExitRemovesOnlyWhatThisInstanceWrote)
{
    // Another instance runs (the process that started this test stands for it), with its copy
    // and an older version's copy, which may be its own.
    const MarkedInstance other { (int) getppid(), processStartTime ((int) getppid()) };
    ASSERT_TRUE (instanceIsRunning (other));
    ASSERT_TRUE (runningFlagFile().replaceWithText (runningFlagText (juce::Time::getCurrentTime(), { other })));
    ASSERT_TRUE (instanceCopyFile (other).replaceWithText ("its copy"));
    ASSERT_TRUE (copyNoteFile (instanceCopyFile (other)).replaceWithText ("/its/session.qly"));
    ASSERT_TRUE (autosaveFile().replaceWithText ("an older copy"));
    const auto theirs = recoveryCopies();

    dialogs::TestSeam seam;   // neither is offered while it runs
    auto main = start();
    EXPECT_TRUE (seam.questions.empty());
    EXPECT_EQ (runningFlagProcesses (fileText (runningFlagFile())), (std::vector<int> { other.process, (int) getpid() }));

    // This instance's copy and note go; the other instance's files and line stay as they were.
    main->getProject().tracks().addTrack();
    autosaveNow (*main);
    ASSERT_TRUE (ownCopy().existsAsFile());
    main.reset();
    EXPECT_EQ (recoveryCopies(), theirs);
    EXPECT_EQ (fileText (instanceCopyFile (other)), "its copy");
    EXPECT_EQ (fileText (autosaveFile()), "an older copy");
    EXPECT_EQ (runningFlagProcesses (fileText (runningFlagFile())), std::vector<int> { other.process });
}

// A marker that names a running process is another instance only when that process started
// when the marker says: the id of a crashed instance may since belong to another program.
TEST_F (Recovery, AProcessIdHandedOnMarksNoRunningInstance)
{
    const int other = (int) getppid();   // stands for the process that holds the id now
    const auto started = processStartTime (other);
    ASSERT_GT (started, 0);

    // A copy is its instance's while that runs. The older version's copy may be any marked
    // instance's; with no marker (the last instance ended cleanly after it) it is nobody's.
    struct Case
    {
        const char* name;
        bool olderVersion;
        MarkedInstance owner;   // the copy's name, or the marker's line
        bool marked;
        bool offered;
    };
    const Case cases[] = {
        { "the instance itself", false, { other, started }, true, false },
        { "the id started again since", false, { other, started - 1 }, true, true },
        { "not marked, started again since", false, { other, started - 1 }, false, true },
        { "older version: the instance itself", true, { other, started }, true, false },
        { "older version: an older marker, the id alone", true, { other }, true, false },
        { "older version: the id started again since", true, { other, started - 1 }, true, true },
        { "older version: no marker", true, {}, false, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        removeRecoveryFiles();
        if (c.marked)
            ASSERT_TRUE (runningFlagFile().replaceWithText (runningFlagText (juce::Time::getCurrentTime(), { c.owner })));
        const auto copy = c.olderVersion ? autosaveFile() : instanceCopyFile (c.owner);
        ASSERT_TRUE (copy.replaceWithText ("its copy"));

        dialogs::TestSeam seam;
        seam.answer = [] (const dialogs::Question&) { return 1; };
        auto main = start();
        EXPECT_EQ (seam.questions.size(), c.offered ? 1u : 0u);
        const bool runs = c.marked && ! c.offered;
        EXPECT_EQ (runningFlagProcesses (fileText (runningFlagFile())),
                   runs ? (std::vector<int> { other, (int) getpid() }) : std::vector<int> { (int) getpid() });

        // The copy of an instance that runs is not this one's to remove.
        main.reset();
        EXPECT_EQ (copy.existsAsFile(), ! c.offered);
        EXPECT_EQ (recoveryCopies().size(), c.offered ? 0 : 1);
    }
}

// Two instances with edits of their own, killed, each left a copy; so did an older version.
// A start asks about each copy, the newest first, as long as the answer is "Ignora"; a
// restore ends the questions, and a later start asks about the copies left.
TEST_F (Recovery, EveryCopyOfAnEndedInstanceIsOffered)
{
    const MarkedInstance otherEnded { endedProcess - 1, 99 };
    const auto now = juce::Time::getCurrentTime();
    struct Copy
    {
        juce::File file;
        const char* text;
        int minutesAgo;
    };
    const Copy copies[] = { { killedCopy(), "the first one's", 3 },
                            { instanceCopyFile (otherEnded), "the second one's", 1 },
                            { autosaveFile(), "the older version's", 5 } };
    const auto leaveCopies = [&] {
        removeRecoveryFiles();
        for (const auto& copy : copies)
        {
            ASSERT_TRUE (copy.file.replaceWithText (copy.text));
            ASSERT_TRUE (copy.file.setLastModificationTime (now - juce::RelativeTime::minutes (copy.minutesAgo)));
        }
    };
    const auto questionFor = [&now] (int minutesAgo) {
        return "Quillory non e' stato chiuso correttamente.\n\nVuoi ripristinare la copia di sicurezza del "
               + recoveryQuestionTime (now - juce::RelativeTime::minutes (minutesAgo)) + "?";
    };
    const Copy newestFirst[] = { copies[1], copies[0], copies[2] };

    // "Ignora" each time: every copy is asked about and becomes this instance's.
    leaveCopies();
    {
        dialogs::TestSeam seam;
        seam.answer = [] (const dialogs::Question&) { return 1; };
        auto main = start();
        ASSERT_TRUE (runMessageLoopUntil ([&] { return seam.questions.size() == 3; }, 30000)) << seam.questions.size();
        ASSERT_TRUE (runPostedMessages());
        EXPECT_EQ (seam.questions.size(), 3u);
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_EQ (seam.questions[(size_t) i].message, questionFor (newestFirst[i].minutesAgo)) << i;
            EXPECT_EQ (fileText (instanceCopyFile (currentInstance(), i + 1)), newestFirst[i].text) << i;
        }
        main.reset();
        EXPECT_TRUE (recoveryCopies().isEmpty()) << recoveryCopies().joinIntoString (" ");
    }

    // "Ripristina" on the second question: the copies not asked about stay as they were.
    leaveCopies();
    {
        dialogs::TestSeam seam;
        seam.answer = [&seam] (const dialogs::Question&) { return seam.questions.size() == 2 ? 0 : 1; };
        auto main = start();
        ASSERT_TRUE (runMessageLoopUntil ([&] { return seam.questions.size() == 2; }, 30000));
        ASSERT_TRUE (runMessageLoopUntil ([&] { return main->getProject().getPendingJobs() == 0; }, 30000));
        ASSERT_TRUE (runPostedMessages());
        EXPECT_EQ (seam.questions.size(), 2u);
        EXPECT_EQ (fileText (autosaveFile()), "the older version's");
        main.reset();
        EXPECT_EQ (recoveryCopies(), juce::StringArray ({ "autosave.qlyx" }));
    }
    dialogs::TestSeam seam;
    auto main = start();
    ASSERT_EQ (seam.questions.size(), 1u);
    EXPECT_EQ (seam.questions[0].message, questionFor (5));
}

TEST_F (Recovery, ACleanExitDuringAnAutosaveLeavesNoFile)
{
    auto main = start();
    auto& p = main->getProject();

    // Large enough that the job still writes when the window closes.
    const auto asset = makeAsset ("voce", 48000);
    for (int t = 0; t < 80; ++t)
    {
        p.tracks().createTrack();
        for (int c = 0; c < 150; ++c)
            fieldsOf (p).session.tracks.back().clips.push_back (makeClip (fieldsOf (p).nextClipId++, asset, (juce::int64) c * 60000, 24000));
    }
    p.commit();

    main->getSession().autosave();
    ASSERT_GT (main->getSession().autosavesRunning(), 0);
    main.reset();

    EXPECT_TRUE (recoveryCopies().isEmpty()) << recoveryCopies().joinIntoString (" ");
    EXPECT_FALSE (runningFlagFile().exists());
    for (const auto& entry : juce::RangedDirectoryIterator (recoveryFolder(), false, ".autosave*", juce::File::findFiles))
        ADD_FAILURE() << "left behind: " << entry.getFile().getFileName();
}

TEST (RecoveryFiles, MarkerNamesTheRunningInstances)
{
    // Each instance's start on a line of its own, which a version reading only the "pid"
    // lines passes over; a line without it (an older marker) names the id alone.
    using Marked = std::vector<std::pair<int, juce::int64>>;
    const auto read = [] (const juce::String& text) {
        Marked marked;
        for (const auto& instance : runningFlagInstances (text))
            marked.push_back ({ instance.process, instance.started });
        return marked;
    };
    const auto text = runningFlagText (juce::Time (2026, 11, 14, 21, 5, 3), { { 12, 4711 }, { 345 } });
    EXPECT_EQ (text, "14 Dec 2026 9:05:03pm\r\npid 12\r\nstarted 12 4711\r\npid 345\r\n");
    EXPECT_EQ (read (text), (Marked { { 12, 4711 }, { 345, -1 } }));
    EXPECT_EQ (runningFlagProcesses (text), (std::vector<int> { 12, 345 }));
    EXPECT_TRUE (read ("14 Dec 2026 9:05:03pm\r\npid x\r\npid -4\r\npid 5 6\r\n").empty());
    EXPECT_EQ (read ("pid 7\r\nstarted 7 x\r\nstarted 8 9\r\n"), (Marked { { 7, -1 } }));

    EXPECT_TRUE (processIsRunning (currentProcessId()));
    EXPECT_FALSE (processIsRunning (endedProcess));

    // The process of an id is the one that started then: an id handed on is another process.
    const auto self = currentInstance();
    EXPECT_GT (self.started, 0);
    EXPECT_TRUE (instanceIsRunning (self));
    EXPECT_TRUE (instanceIsRunning ({ self.process }));
    EXPECT_FALSE (instanceIsRunning ({ self.process, self.started + 1 }));
    EXPECT_FALSE (instanceIsRunning ({ endedProcess }));

    // A child that ended but was not reaped yet has ended.
    const pid_t child = fork();
    if (child == 0)
        _exit (0);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return ! processIsRunning ((int) child); }, 30000));
    waitpid (child, nullptr, 0);
    EXPECT_EQ (recoveryFolder(), juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".config/VelmoraQuillory"));
}

// Instances that start or end at the same moment change the marker one after the other:
// none loses a line another wrote.
TEST (RecoveryFiles, MarkerChangesAtOnceKeepEachOthersLines)
{
    removeRecoveryFiles();
    constexpr int writers = 4, lines = 50;
    std::vector<std::thread> threads;
    for (int w = 0; w < writers; ++w)
        threads.emplace_back ([w] {
            for (int n = 0; n < lines; ++n)
                changeRunningFlag ([&] (const juce::String& text) { return text + "pid " + juce::String (w * 1000 + n) + "\r\n"; });
        });
    for (auto& t : threads)
        t.join();

    EXPECT_EQ (runningFlagProcesses (readRecoveryText (runningFlagFile())).size(), (size_t) (writers * lines));
    EXPECT_FALSE (changeRunningFlag ([] (const juce::String&) { return juce::String(); }).isEmpty()) << "the text read is returned";
    EXPECT_FALSE (runningFlagFile().exists()) << "an empty text leaves no marker";
}

// "Salva" writes where the restored session is named: only a session file may be named.
TEST (RecoveryFiles, ARestoredSessionTakesOnlyASessionFilesPath)
{
    const auto folder = scratchFolder();
    const auto existing = folder.getChildFile ("film.qly");
    ASSERT_TRUE (existing.replaceWithText ("{}"));
    ASSERT_TRUE (folder.getChildFile ("cartella.qly").createDirectory());
    TestFifo fifo (folder.getChildFile ("fifo.qlyx"));

    struct Case { const char* name; juce::String path; bool kept; };
    const Case cases[] = {
        { "existing session", existing.getFullPathName(), true },
        { "new session in a missing folder", folder.getChildFile ("nuova/nuova.qlyx").getFullPathName(), true },
        { "system file", "/etc/passwd", false },
        { "session name in a system folder", "/etc/quillory-test.qly", false },
        { "through a link into a system folder", folder.getChildFile ("etc-link/x.qly").getFullPathName(), false },
        { "another extension", folder.getChildFile ("note.txt").getFullPathName(), false },
        { "a folder", folder.getChildFile ("cartella.qly").getFullPathName(), false },
        { "a FIFO", fifo.file.getFullPathName(), false },
        { "relative", "film.qly", false },
        { "empty", "", false },
    };
    ASSERT_TRUE (juce::File ("/usr/share").createSymbolicLink (folder.getChildFile ("etc-link"), true));
    for (auto& c : cases)
        EXPECT_EQ (restoredSessionFile (c.path), c.kept ? juce::File (c.path) : juce::File()) << c.name;
    EXPECT_TRUE (fifo.stillAFifo());
}

TEST_F (Recovery, HostileRecoveryFilesNeitherHangNorNameTheSession)
{
    // The note names a file that is no session (as /etc/passwd would be, which a test run
    // as root must not risk): the copy comes back untitled, and "Salva" asks where.
    const auto notASession = scratchFolder().getChildFile ("passwd");
    ASSERT_TRUE (notASession.replaceWithText ("root:x:0:0:root:/root:/bin/bash\n"));
    const auto before = notASession.loadFileAsString();
    leaveKilledRun (notASession.getFullPathName());
    {
        dialogs::TestSeam seam;
        seam.answer = [] (const dialogs::Question&) { return 0; };
        auto main = start();
        auto& p = main->getProject();
        ASSERT_TRUE (runMessageLoopUntil ([&] { return clipCount (p) == 1 && title == "Senza titolo * - Quillory"; }, 30000)) << title;
        EXPECT_EQ (p.file(), juce::File());
        main->getSession().saveCurrent();
        EXPECT_TRUE (runMessageLoopUntil ([&] { return ! seam.requests.empty(); }, 30000));
    }
    EXPECT_EQ (notASession.loadFileAsString(), before);
    removeRecoveryFiles();

    // A FIFO in place of the marker held the start for ever; it names no instance, and the
    // ended one's copy is still offered.
    leaveKilledRun ("");
    runningFlagFile().deleteFile();
    {
        TestFifo marker (runningFlagFile());
        ASSERT_TRUE (marker.made);
        dialogs::TestSeam seam;
        seam.answer = [] (const dialogs::Question&) { return 1; };
        auto main = start();
        EXPECT_EQ (seam.questions.size(), 1u);
        EXPECT_EQ (runningFlagProcesses (fileText (runningFlagFile())), std::vector<int> { (int) getpid() });
    }
    removeRecoveryFiles();

    // A FIFO named as a copy is no copy.
    {
        TestFifo copy (killedCopy());
        ASSERT_TRUE (copy.made);
        dialogs::TestSeam seam;
        auto main = start();
        EXPECT_TRUE (seam.questions.empty());
        EXPECT_TRUE (copy.stillAFifo());
    }
    removeRecoveryFiles();

    // So did a FIFO in place of the note: the copy comes back untitled.
    leaveKilledRun ("");
    copyNoteFile (killedCopy()).deleteFile();
    TestFifo note (copyNoteFile (killedCopy()));
    ASSERT_TRUE (note.made);
    {
        dialogs::TestSeam seam;
        seam.answer = [] (const dialogs::Question&) { return 0; };
        auto main = start();
        ASSERT_TRUE (runMessageLoopUntil ([&] { return clipCount (main->getProject()) == 1 && title == "Senza titolo * - Quillory"; }, 30000)) << title;
    }
}

// A restored copy whose audio file has moved: the box offers the search; "Piu' tardi" keeps
// the clip offline in the modified session, "Cerca..." asks for the folder of the relink.
TEST_F (Recovery, RestoreWithMissingMediaOffersTheSearch)
{
    for (const int answer : { 1, 0 })
    {
        SCOPED_TRACE (answer);
        juce::File wav;
        leaveKilledRun ({}, &wav);
        ASSERT_TRUE (wav.moveFileTo (scratchFolder().getChildFile ("altrove.wav")));

        dialogs::TestSeam seam;
        seam.answer = [answer] (const dialogs::Question& q) { return q.title == "Media mancanti" ? answer : 0; };
        auto main = start();
        auto& p = main->getProject();
        ASSERT_TRUE (runMessageLoopUntil ([&] { return seam.questions.size() == 2; }, 30000));
        const auto& q = seam.questions[1];
        EXPECT_EQ (q.icon, juce::MessageBoxIconType::WarningIcon);
        EXPECT_TRUE (q.message.endsWith ("\n\nI clip restano nella sessione come OFFLINE (senza audio) e non vanno persi se "
                                         "salvi. Vuoi cercare i file in una cartella?")) << q.message;
        EXPECT_TRUE (q.message.contains ("a.wav")) << q.message;
        EXPECT_EQ (q.buttons, juce::StringArray ({ "Cerca...", "Piu' tardi" }));
        ASSERT_TRUE (runPostedMessages()) << "the answer was never handled";
        EXPECT_TRUE (seam.boxes.empty());
        EXPECT_EQ (clipCount (p), 1);
        EXPECT_TRUE (p.isModified());
        EXPECT_TRUE (p.hasMissingMedia());
        if (answer == 0)
        {
            ASSERT_EQ (seam.requests.size(), 1u);
            EXPECT_EQ (seam.requests[0].title,
                       "Scegli la cartella in cui cercare i file mancanti (si cerca anche nelle sottocartelle)");
        }
        else
        {
            EXPECT_TRUE (seam.requests.empty());
        }
        main.reset();
        removeRecoveryFiles();
    }

    // Every file in place: no box after the restore.
    leaveKilledRun ({});
    dialogs::TestSeam seam;
    seam.answer = [] (const dialogs::Question&) { return 0; };
    auto main = start();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return clipCount (main->getProject()) == 1; }, 30000));
    ASSERT_TRUE (runMessageLoopUntil ([&] { return main->getProject().getPendingJobs() == 0; }, 30000)) << "the restore's jobs never ended";
    ASSERT_TRUE (runPostedMessages()) << "what the restore posted was never handled";
    EXPECT_EQ (seam.questions.size(), 1u);
    EXPECT_TRUE (seam.boxes.empty());
}
