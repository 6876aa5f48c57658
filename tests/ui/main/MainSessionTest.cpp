// The session's life cycle on a real main component: files named on the command line,
// the question about unsaved changes, Save As and its folders, the recent list, the quit
// button, and a quit asked during a recording on the JACK dummy server. Questions and
// choosers are answered through the dialog seam; files are written by the test.

#include "base/Settings.h"
#include "model/Project.h"
#include "model/SessionTemplate.h"
#include "support/CommandProbe.h"
#include "support/JackLoopback.h"
#include "support/JackProbe.h"
#include "support/MainStart.h"
#include "support/MediaFiles.h"
#include "support/MenuItems.h"
#include "support/MessageLoop.h"
#include "support/SecondCardFixtures.h"
#include "support/SessionFixtures.h"
#include "support/TestEnvironment.h"
#include "support/ProjectTestAccess.h"
#include "ui/adr/AdrImportDialog.h"
#include "ui/dialogs/Dialogs.h"
#include "ui/main/CommandIds.h"
#include "ui/main/MainComponent.h"
#include "ui/main/ToolbarLayout.h"

#include <gtest/gtest.h>

using namespace vesk;
using namespace vesk::test;

namespace
{
// Uses EXPECT because gtest's fatal ASSERT macros need a function that returns void. A failed
// write is therefore reported here and the test goes on with the path. Returning the file lets a
// caller write and name it in one expression.
juce::File writeWav (const juce::File& file)
{
    EXPECT_TRUE (writeAudioFile (file, 48000.0, 1, 24000, sine (440.0, 48000.0)));
    return file;
}

/** A session file of no tracks, as the reader takes it. */
juce::File writeEmptySession (const juce::File& file)
{
    EXPECT_TRUE (file.replaceWithText ("{ \"tracks\": [] }"));
    return file;
}

// Searches the tracks in order and returns the first clip whose asset has that file name; a clip
// without an asset is passed over. The track index is written only on a hit, so callers start it
// at -1. The pointer leads into the project's own clips, so use it before anything edits them.
const Clip* clipOf (const Project& p, const juce::String& fileName, int* trackIndex)
{
    for (size_t t = 0; t < p.session().tracks.size(); ++t)
        for (const auto& clip : p.session().tracks[t].clips)
            if (clip.asset != nullptr && clip.asset->file.getFileName() == fileName)
            {
                *trackIndex = (int) t;
                return &clip;
            }
    return nullptr;
}

// Sums the clips over the whole session. The tests poll it inside runMessageLoopUntil, because an
// import is not finished when the call that starts it returns.
int clipCount (const Project& p)
{
    int n = 0;
    for (const auto& track : p.session().tracks)
        n += (int) track.clips.size();
    return n;
}

// The setting is one text with a path on each line. The tests below expect the latest file at
// index 0.
juce::StringArray recentFiles() { return juce::StringArray::fromLines (settings::read (settings::recent)); }
} // namespace

//==============================================================================
TEST (MainSession, CommandLineImportsTheAudioFilesOrOpensTheSessionNamed)
{
    freshSettings();
    // Declared before the component, so it is destroyed after it and the switch holds for the
    // component's whole life. The same order is kept in the other tests that use it.
    const JackServerSwitch noServer ("quillory-no-server");
    const auto folder = scratchFolder();
    const auto a = writeWav (folder.getChildFile ("a.wav"));
    const auto c = writeWav (folder.getChildFile ("c.wav"));
    const auto b = writeEmptySession (folder.getChildFile ("b.qly"));

    {
        // Each block builds its own component, so the clips, the open file and the windows of one
        // command line cannot satisfy the checks of the next.
        MainComponent main;
        dialogs::TestSeam seam;
        auto& p = main.getProject();
        // Three kinds of argument: a plain path, a path with no file behind it, and a path still
        // wrapped in quotes. The expected count of 2 means that the missing file is passed over
        // and the quotes are taken off.
        main.getImports().importFromCommandLine ({ a.getFullPathName(), folder.getChildFile ("missing.wav").getFullPathName(),
                                      "\"" + c.getFullPathName() + "\"" });
        ASSERT_TRUE (runMessageLoopUntil ([&] { return clipCount (p) == 2; }, 30000));
        int ta = -1, tc = -1;
        const auto* clipA = clipOf (p, "a.wav", &ta);
        const auto* clipC = clipOf (p, "c.wav", &tc);
        ASSERT_TRUE (clipA != nullptr && clipC != nullptr);
        EXPECT_EQ (clipA->start, 0);
        EXPECT_EQ (clipC->start, 0);
        // Compared relative to the first clip's track, so the check does not depend on how many
        // tracks a new component starts with. Both clips start at sample 0, side by side on
        // neighbouring tracks and not one after the other.
        EXPECT_EQ (tc, ta + 1) << "the second file on the next track";
        EXPECT_TRUE (seam.questions.empty());
    }
    {
        MainComponent main;
        dialogs::TestSeam seam;
        auto& p = main.getProject();
        // The session stands between two audio files, so neither being first nor being last
        // decides: one session among the arguments is opened and the audio files around it are
        // left out.
        main.getImports().importFromCommandLine ({ a.getFullPathName(), b.getFullPathName(), c.getFullPathName() });
        ASSERT_TRUE (runMessageLoopUntil ([&] { return p.file() == b; }, 30000)) << "the session opens";
        // A clip count of 0 proves something only once nothing is under way. Hence the order:
        // first the file changes, then the pending jobs run out, then the messages already posted
        // are handled, and only then is the count read.
        ASSERT_TRUE (runMessageLoopUntil ([&] { return p.getPendingJobs() == 0; }, 30000)) << "the session's jobs never ended";
        ASSERT_TRUE (runPostedMessages()) << "what the opening posted was never handled";
        EXPECT_EQ (clipCount (p), 0) << "neither audio file is imported";
        EXPECT_EQ (recentFiles()[0], b.getFullPathName());
    }
    {
        // A cue list goes to the cue import (its dialog opens), never to the audio import.
        const auto cues = folder.getChildFile ("cues.srt");
        ASSERT_TRUE (cues.replaceWithText ("1\n00:00:01,000 --> 00:00:02,000\nCiao\n"));
        MainComponent main;
        dialogs::TestSeam seam;
        auto& p = main.getProject();
        main.getImports().importFromCommandLine ({ cues.getFullPathName(), a.getFullPathName() });
        // Filled in by the polling lambda. The result of that wait is not checked, because a
        // time-out leaves this null and the ASSERT_NE after it stops the test before the dialog is
        // used.
        AdrImportDialog* dialog = nullptr;
        // The list is read on a thread of its own; its dialog follows.
        runMessageLoopUntil ([&]
        {
            // The dialog is found by the type of its content among all the top-level windows. The
            // scan runs down to index 0 without stopping at a match, which makes no difference
            // while one such dialog is open.
            for (int i = juce::TopLevelWindow::getNumTopLevelWindows(); --i >= 0;)
                if (auto* window = dynamic_cast<juce::DialogWindow*> (juce::TopLevelWindow::getTopLevelWindow (i)))
                    if (auto* content = dynamic_cast<AdrImportDialog*> (window->getContentComponent()))
                        dialog = content;
            return dialog != nullptr;
        }, 20000);
        ASSERT_NE (dialog, nullptr) << "the cue import dialog is open";
        // Cancelling ends the cue import alone. The audio file named beside the list must still
        // bring its one clip, while the session's cue list stays empty.
        dialog->cancelButton.triggerClick();
        ASSERT_TRUE (runMessageLoopUntil ([&] { return clipCount (p) == 1; }, 30000));
        int track = -1;
        EXPECT_NE (clipOf (p, "a.wav", &track), nullptr);
        EXPECT_TRUE (p.session().adrCues.empty()) << "cancelled";
    }
}

TEST (MainSession, TheQuestionRunsTheContinuationOnlyWhenNothingIsLost)
{
    freshSettings();
    const JackServerSwitch noServer ("quillory-no-server");
    MainComponent main;
    auto& p = main.getProject();
    const auto folder = scratchFolder();

    // The first three values are the button indexes in the order the question shows them: Salva,
    // Non salvare, Annulla. The value closed is not handed to the seam; it marks the cases in
    // which no answer is set.
    enum Answer { save = 0, dontSave = 1, cancel = 2, closed = -1 };
    struct Case
    {
        // empty means a track without any marker, which is not worth a question even if the
        // session is flagged as modified. runs is whether the continuation has to be called.
        bool modified, empty;
        int answer;
        bool runs;
    };
    const Case cases[] = {
        { false, false, closed, true },  { false, true, closed, true },   // no question at all
        { true, true, closed, true },                                      // empty tracks count for nothing
        { true, false, dontSave, true }, { true, false, save, true },
        { true, false, cancel, false },  { true, false, closed, false },
    };

    // Numbers the trace and also the folder and file of each case. With a path of its own, a case
    // cannot find the file that an earlier one saved.
    int n = 0;
    for (const auto& k : cases)
    {
        SCOPED_TRACE (juce::String ("case ") + juce::String (n));
        dialogs::TestSeam seam;
        // With closed the answer function stays unset. The last case expects this to count as a
        // refusal: the question is recorded and the continuation does not run.
        if (k.answer != closed)
            seam.answer = [&] (const dialogs::Question&) { return k.answer; };

        p.newSession (false);
        p.tracks().addTrack();
        // The marker is the content that makes the session worth asking about. The track added
        // above is there in every case and is not enough alone.
        if (! k.empty)
            p.markers().addMarker (48000, "M");
        const auto sessionFile = folder.getChildFile ("S" + juce::String (n)).getChildFile ("S" + juce::String (n) + ".qly");
        // Only the folder is made, not the file, so the file's existence at the end of the turn
        // shows that this case saved.
        sessionFile.getParentDirectory().createDirectory();
        fieldsOf (p).currentFile = sessionFile;
        // Set after the edits, so that the flag from the table stands whatever the new session,
        // the track and the marker did to it.
        fieldsOf (p).modified = k.modified;

        bool ran = false;
        main.getSession().confirmDiscard ([&] { ran = true; });
        // A continuation that must run gets up to 10 seconds and ends the wait early. One that
        // must not run can only be given a fixed time to show itself, here 300 ms. The result is
        // checked in the next line.
        runMessageLoopUntil ([&] { return ran; }, k.runs ? 10000 : 300);
        EXPECT_EQ (ran, k.runs);
        // One question is expected when the session is both modified and not empty. Of the seven
        // cases the first three give 0 and the last four give 1.
        EXPECT_EQ (seam.questions.size(), (size_t) (k.modified && ! k.empty ? 1 : 0));
        if (! seam.questions.empty())
        {
            EXPECT_EQ (seam.questions[0].title, "Modifiche non salvate");
            EXPECT_EQ (seam.questions[0].buttons, juce::StringArray ({ "Salva", "Non salvare", "Annulla" }));
        }
        // Of the cases listed, only number 4 answers save, so S4/S4.qly is the one file that may
        // appear. In the others the path must stay unused.
        EXPECT_EQ (sessionFile.existsAsFile(), k.answer == save);
        ++n;
    }

    // Salva on an untitled session: the chooser is cancelled, and so is what was asked.
    {
        // The session left by the last case still has its track and marker, so setting the
        // modified flag is enough to bring the question again. No choose function is set in this
        // seam, which stands for a cancelled chooser.
        dialogs::TestSeam seam;
        seam.answer = [] (const dialogs::Question&) { return 0; };
        fieldsOf (p).currentFile = juce::File();
        fieldsOf (p).modified = true;
        bool ran = false;
        main.getSession().confirmDiscard ([&] { ran = true; });
        ASSERT_TRUE (runMessageLoopUntil ([&] { return ! seam.requests.empty(); }, 30000)) << "the save dialog never came";
        // The request is recorded before its answer has been worked through. Without this step a
        // continuation wrongly started by the cancelled chooser could still be in the queue when
        // ran is checked.
        ASSERT_TRUE (runPostedMessages()) << "the cancelled save dialog's answer was never handled";
        EXPECT_FALSE (ran);
        ASSERT_EQ (seam.requests.size(), 1u);
        EXPECT_EQ (seam.requests[0].title, "Salva sessione");
        EXPECT_TRUE (p.isModified());
    }

    // A save that fails says why and drops the continuation; the session stays modified.
    {
        dialogs::TestSeam seam;
        seam.answer = [] (const dialogs::Question&) { return 0; };
        // A plain file is used where the path needs a folder. Nothing can be created below it, so
        // the save fails without any need to change permissions.
        const auto blocker = folder.getChildFile ("un file");
        blocker.replaceWithText ("x");
        fieldsOf (p).currentFile = blocker.getChildFile ("S").getChildFile ("S.qly");
        fieldsOf (p).modified = true;
        bool ran = false;
        main.getSession().confirmDiscard ([&] { ran = true; });
        ASSERT_TRUE (runMessageLoopUntil ([&] { return ! seam.boxes.empty(); }, 30000));
        ASSERT_TRUE (runPostedMessages()) << "what the failed save posted was never handled";
        EXPECT_FALSE (ran);
        EXPECT_TRUE (p.isModified());
    }

    // New after "Non salvare": no tracks, untitled, stopped at the start.
    {
        dialogs::TestSeam seam;
        seam.answer = [] (const dialogs::Question&) { return 1; };
        // A titled session at a position other than 0 is set up first. Otherwise the empty file
        // and the position 0 checked below could be what was there before, and would say nothing
        // about the new session.
        fieldsOf (p).currentFile = folder.getChildFile ("S0").getChildFile ("S0.qly");
        fieldsOf (p).modified = true;
        AudioEngine::TestSeam::setPlayPosition (main.getEngine(), 96000);
        main.getSession().newSession();
        // The last case left one track, so an empty track list is the sign that the new session
        // has taken the old one's place.
        ASSERT_TRUE (runMessageLoopUntil ([&] { return p.session().tracks.empty(); }, 30000));
        EXPECT_EQ (p.file(), juce::File());
        EXPECT_FALSE (p.isModified());
        EXPECT_EQ (currentPosition (main.getEngine()), 0);
    }
}

TEST (MainSession, SaveAsPicksTheFolderByTheSessionNameAndRemembersTheFile)
{
    freshSettings();
    const JackServerSwitch noServer ("quillory-no-server");
    MainComponent main;
    auto& p = main.getProject();
    const auto root = scratchFolder();

    struct Case
    {
        // chosen is the path picked in the dialog and written the path where the session must end
        // up, both relative to the scratch folder.
        const char* chosen;
        const char* written;
    };
    // A session lives in a folder of its own name. Scena1/Scena1.qly already does and is kept;
    // Progetti/Scena1.qly gets a Scena1 folder in between. The comparison minds case: scena1 is
    // not Scena1, so the third path gets a folder too.
    const Case cases[] = {
        { "Scena1/Scena1.qly", "Scena1/Scena1.qly" },
        { "Progetti/Scena1.qly", "Progetti/Scena1/Scena1.qly" },
        { "scena1/Scena1.qly", "scena1/Scena1/Scena1.qly" },
    };
    for (const auto& k : cases)
    {
        SCOPED_TRACE (k.chosen);
        const auto chosen = root.getChildFile (k.chosen);
        const auto written = root.getChildFile (k.written);
        chosen.getParentDirectory().createDirectory();
        dialogs::TestSeam seam;
        seam.choose = [&] (const dialogs::FileRequest&) { return juce::Array<juce::File> { chosen }; };
        p.tracks().addTrack();

        main.getSession().saveAs();
        // The box is the last thing expected of a successful save, so the file, the project's path
        // and the recent list can be read once it has come.
        ASSERT_TRUE (runMessageLoopUntil ([&] { return ! seam.boxes.empty(); }, 30000));
        EXPECT_TRUE (written.existsAsFile());
        EXPECT_EQ (p.file(), written);
        EXPECT_EQ (seam.boxes[0].title, "Sessione salvata");
        // The message names the folder really used, which in the second and third case is not the
        // one picked in the dialog.
        EXPECT_EQ (seam.boxes[0].message, "Tutto salvato nella cartella:\n" + written.getParentDirectory().getFullPathName());
        EXPECT_EQ (recentFiles()[0], written.getFullPathName());
        ASSERT_EQ (seam.requests.size(), 1u);
        EXPECT_EQ (seam.requests[0].patterns, "*.qly");
    }

    // Save of a titled session writes in place and shows nothing.
    dialogs::TestSeam seam;
    // Read before the edit and the save, as the value that the new time must exceed. The session
    // is the one written by the last case of the loop.
    const auto before = p.file().getLastModificationTime();
    p.tracks().addTrack();
    // The file's new time must differ from the old one by more than the file system's step.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return juce::Time::getCurrentTime() > before + juce::RelativeTime::milliseconds (1100); }, 30000));
    main.getSession().saveCurrent();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return ! p.isModified(); }, 30000));
    ASSERT_TRUE (runPostedMessages()) << "what the save posted was never handled";
    EXPECT_GT (p.file().getLastModificationTime(), before);
    EXPECT_TRUE (seam.boxes.empty() && seam.requests.empty());
}

TEST (MainSession, RecentListKeepsTenAndAMissingFileIsNotAskedAbout)
{
    freshSettings();
    const JackServerSwitch noServer ("quillory-no-server");
    MainComponent main;
    const auto folder = scratchFolder();

    // With s0 to s11 added, the limit of ten drops s0 and s1. Adding s5 again moves it to the
    // front. S5 is another entry, goes before it and pushes out s2, which leaves S5, s5, s11, s10
    // and so on down to s3. None of these files exists; the list takes the paths as they are.
    for (int i = 0; i < 12; ++i)
        main.getSession().addRecentFile (folder.getChildFile ("s" + juce::String (i) + ".qly"));
    main.getSession().addRecentFile (folder.getChildFile ("s5.qly"));
    main.getSession().addRecentFile (folder.getChildFile ("S5.qly"));
    const auto recent = recentFiles();
    ASSERT_EQ (recent.size(), 10);
    EXPECT_EQ (recent[0], folder.getChildFile ("S5.qly").getFullPathName()) << "case counts";
    EXPECT_EQ (recent[1], folder.getChildFile ("s5.qly").getFullPathName());
    EXPECT_EQ (recent[2], folder.getChildFile ("s11.qly").getFullPathName());
    // Searched from index 2, past the entry already found at 1, and with case counted so that S5
    // cannot match.
    EXPECT_EQ (recent.indexOf (folder.getChildFile ("s5.qly").getFullPathName(), false, 2), -1) << "no second entry";

    // Deleted since: a warning with the path, no question though the session is modified.
    dialogs::TestSeam seam;
    auto& p = main.getProject();
    p.markers().addMarker (48000, "M");
    // With a marker and this flag the session would bring the question about unsaved changes. The
    // warning must come without it, so the missing file has to be noticed first.
    fieldsOf (p).modified = true;
    const auto gone = folder.getChildFile ("sparita.qly");
    main.getSession().openFile (gone);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return ! seam.boxes.empty(); }, 30000));
    EXPECT_EQ (seam.boxes[0].message, "Il file non esiste piu': " + gone.getFullPathName());
    EXPECT_TRUE (seam.questions.empty());
}

// File > Apri on a file that is no session: the warning, and the open session as it was, its
// play position where the user left it; a session that opens starts at 0.
TEST (MainSession, ARefusedOpenKeepsThePlayPositionAndAnOpenedSessionStartsAtZero)
{
    freshSettings();
    const JackServerSwitch noServer ("quillory-no-server");
    MainComponent main;
    dialogs::TestSeam seam;
    const auto folder = scratchFolder();
    const auto refused = folder.getChildFile ("lista.qly");
    // This is valid JSON, but an array where a session is an object. The refusal must therefore
    // come from the content's shape and not from a failure to parse.
    ASSERT_TRUE (refused.replaceWithText ("[ 1, 2, 3 ]"));
    const auto opened = writeEmptySession (folder.getChildFile ("vuota.qly"));
    juce::File chosen;
    // The lambda refers to the variable, so it returns whatever chosen holds at the moment of the
    // call. The test changes it between the two opens and keeps one seam.
    seam.choose = [&chosen] (const dialogs::FileRequest&) { return juce::Array<juce::File> { chosen }; };

    auto& transport = main.getEngine().transport;
    // 16.8 seconds turned into samples, about 806400 at 48 kHz. Any position but 0 would do: it
    // has to differ from the place where an opened session starts.
    const auto where = (juce::int64) (16.8 * main.getProject().getSampleRate());
    transport.locate (where);
    // Kept to be compared after the refusal. An equal number shows that the open session was not
    // replaced, even by one that looks the same.
    const auto generation = main.getProject().getGeneration();

    chosen = refused;
    // The false asks for the command to run at once and not through a posted message. The reading
    // and its warning may still come later, so the test waits for the box.
    ASSERT_TRUE (main.getCommandManager().invokeDirectly (CommandIds::openSession, false));
    ASSERT_TRUE (runMessageLoopUntil ([&] { return ! seam.boxes.empty(); }, 30000)) << "no warning";
    EXPECT_TRUE (seam.boxes[0].message.startsWith ("File di sessione non valido.")) << seam.boxes[0].message;
    EXPECT_EQ (main.getProject().getGeneration(), generation) << "the open session stays";
    EXPECT_EQ (transport.nextPosition(), where);

    chosen = opened;
    ASSERT_TRUE (main.getCommandManager().invokeDirectly (CommandIds::openSession, false));
    ASSERT_TRUE (runMessageLoopUntil ([&] { return main.getProject().file() == opened; }, 30000)) << "the session did not open";
    EXPECT_EQ (transport.nextPosition(), 0);
}

TEST (MainSession, QuitButtonSitsInItsSlotAndQuitsAnUnmodifiedSession)
{
    freshSettings();
    const JackServerSwitch noServer ("quillory-no-server");
    MainComponent main;
    dialogs::TestSeam seam;
    main.setSize (1600, 900);
    // The expected place comes from the layout function for the same size, so the check is that
    // the button follows its slot, wherever the layout puts that slot.
    EXPECT_EQ (main.getToolbar().quitButton.getBounds(), layoutToolbar (1600, 900).slots[ToolbarLayout::quit]);
    EXPECT_EQ (main.getToolbar().quitButton.getButtonText(), "ESCI");

    int quits = 0;
    // The callback is replaced by a counter, so that a quit can be observed without ending the
    // test program.
    main.getSession().quitApplication = [&] { ++quits; };
    fieldsOf (main.getProject()).modified = false;
    main.getToolbar().quitButton.triggerClick();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return quits == 1; }, 30000));
    EXPECT_TRUE (seam.questions.empty());
}

TEST (MainSession, EsciFromTheMenuAndTheKeyAsksLikeTheCloseButton)
{
    freshSettings();
    const JackServerSwitch noServer ("quillory-no-server");
    MainComponent main;
    main.addToDesktop (0);
    main.setVisible (true);
    dialogs::TestSeam seam;
    int quits = 0;
    main.getSession().quitApplication = [&] { ++quits; };

    const auto fileMenu = static_cast<juce::MenuBarModel&> (main).getMenuForIndex (0, "File");
    const auto esci = commandItem (fileMenu, CommandIds::quit);
    ASSERT_EQ (esci.text, "Esci");
    EXPECT_TRUE (esci.isEnabled);

    // A modified session: the question first; "Annulla" keeps the program, "Non salvare" quits.
    auto& p = main.getProject();
    p.markers().addMarker (48000, "M");
    fieldsOf (p).modified = true;
    // quits is the total reached after the case, not the number the case adds: Annulla leaves it
    // at 0 and Non salvare brings it to 1.
    struct Case { int answer; int quits; };
    for (const auto c : { Case { 2, 0 }, Case { 1, 1 } })
    {
        seam.answer = [&] (const dialogs::Question&) { return c.answer; };
        // One seam collects the questions of both turns, so each turn waits for one more than it
        // found.
        const auto asked = seam.questions.size();
        ASSERT_TRUE (choose (esci));
        ASSERT_TRUE (runMessageLoopUntil ([&] { return seam.questions.size() == asked + 1; }, 30000));
        EXPECT_EQ (seam.questions.back().title, "Modifiche non salvate");
        // For Annulla the wait that follows is met at once, as the count is already 0 or more. It
        // is this step that gives a quit wrongly started by the answer the time to be counted.
        ASSERT_TRUE (runPostedMessages()) << "the answer was never handled";
        EXPECT_TRUE (runMessageLoopUntil ([&] { return quits >= c.quits; }, 30000)) << "the program never quit";
        EXPECT_EQ (quits, c.quits) << c.answer;
    }

    // Ctrl+Q runs the same command; an unmodified session quits without a question.
    fieldsOf (p).modified = false;
    const auto asked = seam.questions.size();
    press (main, juce::KeyPress ('q', juce::ModifierKeys::commandModifier, 0));
    ASSERT_TRUE (runMessageLoopUntil ([&] { return quits == 2; }, 30000));
    EXPECT_EQ (seam.questions.size(), asked);
    main.removeFromDesktop();
}

TEST (MainSession, QuitDuringARecordingPlacesTheTakeBeforeAskingAndSavesIt)
{
    QUILLORY_REQUIRE_JACK()
    freshSettings();
    JackLoopback loop (uniqueJackClientName ("qquit"), 600, 300);
    ASSERT_TRUE (loop.isRunning());
    // The loopback is already running and its name is stored before the component is built, so the
    // component can start on that device.
    saveDeviceState (loop.getName());

    MainComponent main;
    auto& p = main.getProject();
    p.selector().setCurrentTrack (p.tracks().addTrack());
    test::setSetting (p, &SessionSettings::recPreRoll, false);
    ASSERT_TRUE (main.getEngine().ensureInputOpen());

    const auto chosen = scratchFolder().getChildFile ("Presa.qly");
    dialogs::TestSeam seam;
    // Starts at -1, so that a question never asked can be told from one asked while the session
    // had no clip, which would give 0.
    int clipsWhenAsked = -1;
    seam.answer = [&] (const dialogs::Question&) {
        clipsWhenAsked = clipCount (p);
        return 0;
    };
    // The session has no file yet, so answering Salva leads on to the chooser, and the quit has to
    // wait for that save as well.
    seam.choose = [&] (const dialogs::FileRequest&) { return juce::Array<juce::File> { chosen }; };
    int quits = 0;
    main.getSession().quitApplication = [&] { ++quits; };

    main.getRecording().startRecording();
    ASSERT_TRUE (main.getEngine().recording.isRecording());
    // Half a second of take.
    ASSERT_TRUE (runMessageLoopUntil ([&] {
        // A negative first sample means that the take has not begun. After that 24000 samples must
        // pass, which is half a second at 48 kHz, so that the quit interrupts a take with real
        // content.
        const auto first = main.getEngine().recording.firstSample();
        return first >= 0 && main.getEngine().transport.playPosition() > first + 24000;
    }, 30000)) << "the take never grew to half a second";
    main.getSession().requestQuit();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return quits == 1; }, 30000));
    EXPECT_FALSE (main.getEngine().recording.isRecording());
    EXPECT_EQ (clipsWhenAsked, 1) << "the take is in the session when the question comes";

    // The folder picked is not called Presa, so the session goes into a folder of that name, by
    // the same rule as in Save As.
    const auto written = chosen.getParentDirectory().getChildFile ("Presa").getChildFile ("Presa.qly");
    ASSERT_TRUE (written.existsAsFile());
    ASSERT_EQ (p.session().tracks[0].clips.size(), 1u);
    const auto takeName = p.session().tracks[0].clips[0].asset->file.getFileName();
    EXPECT_TRUE (written.loadFileAsString().contains (takeName)) << "the saved session holds the take";
}

// A new session keeps nothing that names the old one's tracks or positions: its tracks
// reuse ids from 1, so a snapshot recalled later would set them to the old mix.
TEST (MainSession, NewSessionInheritsNoMixViewsOrRangeOfTheOldOne)
{
    QUILLORY_REQUIRE_JACK()
    freshSettings();
    JackLoopback loop (uniqueJackClientName ("qnew"), 600, 300);
    ASSERT_TRUE (loop.isRunning());
    saveDeviceState (loop.getName());

    MainComponent main;
    auto& p = main.getProject();
    auto& engine = main.getEngine();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return engine.deviceManager.getCurrentAudioDevice() != nullptr; }, 30000));
    test::setSetting (p, &SessionSettings::tcFormat, 4);

    // Puts one of each thing that must not survive into the session; it is run again before the
    // template. The recall after the store matters because it creates the undo that expectNone
    // looks for. The modified flag is cleared last, so that leaving this session brings no
    // question.
    auto fill = [&p] {
        const auto track = p.tracks().addTrack();
        p.findTrack (track)->live->cueDb = -12.0f;
        p.selector().setExportRange (48000, 96000);
        test::setSetting (p, &SessionSettings::directorMix, true);
        p.presets().storeSnapshot ("Scena");
        p.presets().recallSnapshot (fieldsOf (p).snapshots.back().id);
        p.presets().storeVisConfig ("Solo dialoghi");
        p.presets().addViewPreset ({ "Vicino", 40.0, 120 });
        fieldsOf (p).modified = false;
    };
    // Checks the project first and then the engine, which follows a little later and is therefore
    // waited for. A range of -1 means none. The time code format set before the first fill must
    // still be 4, so clearing the session may not reset all the settings.
    auto expectNone = [&p, &engine] (const char* what) {
        SCOPED_TRACE (what);
        EXPECT_TRUE (p.presets().getSnapshots().empty());
        EXPECT_FALSE (p.presets().canUndoSnapshotRecall());
        EXPECT_FALSE (p.presets().undoSnapshotRecall());
        EXPECT_TRUE (p.presets().getVisConfigs().empty());
        EXPECT_TRUE (p.presets().getViewPresets().empty());
        EXPECT_EQ (p.settings().exportIn, -1);
        EXPECT_EQ (p.settings().exportOut, -1);
        EXPECT_FALSE (p.settings().directorMix);
        EXPECT_TRUE (runMessageLoopUntil ([&] { return ! engine.cue.isSeparateMix(); }, 30000))
            << "the engine's headphone mix follows the session";
        EXPECT_EQ (p.settings().tcFormat, 4) << "the other settings stay";
    };

    fill();
    // The separate mix must really be on before the session is left. Otherwise the later check
    // that it is off would pass without anything having changed.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return engine.cue.isSeparateMix(); }, 30000));
    main.getSession().newSession();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return p.session().tracks.empty(); }, 30000));
    expectNone ("New");

    // The new session's file holds none of them.
    p.tracks().addTrack();
    const auto file = scratchFolder().getChildFile ("Nuova.qly");
    juce::String error;
    ASSERT_TRUE (p.files().save (file, error)) << error;
    const auto saved = juce::JSON::parse (file.loadFileAsString());
    ASSERT_TRUE (saved.isObject());
    // These keys have to be missing from the file altogether, while the two export positions are
    // written even without a range, as -1.
    for (auto* key : { "snapshots", "visConfigs", "viewPresets", "directorMix" })
        EXPECT_FALSE (saved.hasProperty (key)) << key;
    EXPECT_EQ ((int) saved["exportIn"], -1);
    EXPECT_EQ ((int) saved["exportOut"], -1);

    // A template starts from the same clean session and still makes its tracks.
    fill();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return engine.cue.isSeparateMix(); }, 30000));
    main.getSession().newFromTemplate (1);
    // The filled session already has a track, so a list that is not empty proves nothing. The
    // first track's name shows that the template's tracks are in; the check before it keeps the
    // index valid.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return ! p.session().tracks.empty() && p.session().tracks[0].name == "Guida"; }, 30000));
    expectNone ("New from template");
    juce::StringArray names, expected;
    for (const auto& t : p.session().tracks)
        names.add (t.name);
    // The expected names come from the template table, at the same index 1 that was asked for, so
    // the comparison covers names, number and order without repeating them here.
    for (const auto& t : sessionTemplates()[1].tracks)
        expected.add (t.name);
    EXPECT_EQ (names, expected);
}
