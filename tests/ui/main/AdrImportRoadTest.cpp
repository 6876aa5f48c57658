// The main window's cue-list and take imports for real: a main component (no JACK server)
// on the test display, cue lists and WAV / Broadcast-WAV takes written by the test, the
// import dialog in its window, every box answered through the seam.

#include "base/Settings.h"
#include "model/Project.h"
#include "support/AdrImportWindow.h"
#include "support/MainStart.h"
#include "support/MediaFiles.h"
#include "support/MessageLoop.h"
#include "support/Pixels.h"
#include "support/SecondCardFixtures.h"
#include "support/SessionFixtures.h"
#include "support/TakeFiles.h"
#include "support/TestEnvironment.h"
#include "support/TestFifo.h"
#include "support/TimelineFixture.h"
#include "support/ProjectTestAccess.h"
#include "ui/dialogs/Dialogs.h"
#include "ui/main/MainComponent.h"
#include "ui/timeline/HeaderWidth.h"
#include "ui/timeline/TimelineView.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace vesk;
using namespace vesk::test;

namespace
{
// Imports cue lists and take folders through a real main component and checks the project, the
// message texts and the undo history that result. Each test builds a MainFixture and writes its
// files into a scratch folder, then opens the dialog by startImport, carries it through by
// importThroughDialog, or skips it by importTakes. The work outlasts the call, so the helpers run
// the message loop until a dialog, box or question turns up. Boxes and questions pile up in the
// seam, so waits compare with counts taken beforehand. Expected positions are samples, seconds
// times 48000.
constexpr juce::int64 sec = 48000;

/** "hh:mm:ss:ff" at 25 fps from a count of seconds. */
juce::String tc (int seconds)
{
    // The frames are fixed at 00, so the text is valid at any frame rate: 3610 gives
    // "01:00:10:00".
    return juce::String::formatted ("%02d:%02d:%02d:00", seconds / 3600, seconds / 60 % 60, seconds % 60);
}

/** A table of cues at 01:00:00:00 + 10 s x number, alternating ANNA and MARCO. */
juce::File writeCueTable (const juce::File& folder, int count)
{
    juce::String text = "Cue,Personaggio,Scena,In,Out,Battuta\n";
    // Cue 1 is ANNA from 01:00:10:00 to 01:00:12:00, cue 2 MARCO from 01:00:20:00; each lasts two
    // seconds and its scene is S plus its number.
    for (int i = 1; i <= count; ++i)
        text << i << "," << (i % 2 != 0 ? "ANNA" : "MARCO") << ",S" << i << "," << tc (3600 + 10 * i) << ","
             << tc (3600 + 10 * i + 2) << ",Battuta " << i << "\n";
    // A second call with the same folder replaces the earlier table, so a test can import the same
    // list twice.
    auto file = folder.getChildFile ("cues.csv");
    EXPECT_TRUE (file.replaceWithText (text));
    return file;
}

// The server switch and the seam are declared before the main component, so they are in place when
// it is built and still there while it is destroyed.
struct MainFixture
{
    MainFixture()
    {
        // Cleared before the component exists, so that it starts without settings left over from
        // an earlier test.
        getSettings()->clear();
        acceptTerms();
        main = std::make_unique<MainComponent>();
    }

    /** Imports file through the dialog, set up by prepare, and waits for the last box. */
    void importThroughDialog (const juce::File& file, const std::function<void (AdrImportDialog&)>& prepare,
                              bool endsInABox = true)
    {
        // Both counts are taken before the import starts, since boxes and questions from earlier
        // imports in the same test are still in the seam.
        const auto shown = seam.boxes.size(), asked = seam.questions.size();
        auto* dialog = startImport (file);
        // A fatal assertion leaves this helper but not the calling test, which goes on and has to
        // check the project for itself.
        ASSERT_NE (dialog, nullptr);
        prepare (*dialog);
        dialog->importButton.triggerClick();
        EXPECT_TRUE (runMessageLoopUntil ([&]
        {
            // With endsInABox false the import is expected to stop at a question instead. In both
            // cases the jobs must have finished too, so the caller can look at the project
            // straight away.
            const bool shownAll = endsInABox ? seam.boxes.size() > shown : seam.questions.size() > asked;
            return shownAll && main->getProject().getRunningJobs() == 0;
        }, 30000));
    }

    /** Starts the import of file (read on a thread of its own) and waits for its dialog or
        a box; the dialog, or null. */
    AdrImportDialog* startImport (const juce::File& file)
    {
        const auto shown = seam.boxes.size();
        main->getAdr().importAdrFile (file);
        // A readable list opens the dialog and a refused one shows a box; waiting for either keeps
        // a refusal from running into the 30 second limit.
        EXPECT_TRUE (runMessageLoopUntil ([&] { return openImportDialog() != nullptr || seam.boxes.size() > shown; }, 30000));
        EXPECT_LT (main->getProject().getJobProgress(), 0.0f) << "the overlay is gone";
        // Null here means that a box came up instead, which is how the refusal test tells the two
        // apart.
        return openImportDialog();
    }

    /** Runs the take import of folder without asking and returns its report. */
    juce::String importTakes (const juce::File& folder)
    {
        const auto shown = seam.boxes.size();
        main->getAdr().importTakesFrom (folder, false, {});
        EXPECT_TRUE (runMessageLoopUntil ([&] { return seam.boxes.size() > shown; }, 30000));
        // If the wait ran out there may be no box at all, and back() on an empty list is
        // undefined; an empty text makes the caller's comparison fail instead.
        return seam.boxes.empty() ? juce::String() : seam.boxes.back().message;
    }

    const JackServerSwitch noServer { "quillory-no-server" };
    dialogs::TestSeam seam;
    std::unique_ptr<MainComponent> main;
};
} // namespace

TEST (AdrImportRoad, CuesAndMarkersFromALongListInOneUndoStep)
{
    QUILLORY_REQUIRE_DISPLAY()
    MainFixture fx;
    auto& p = fx.main->getProject();
    // This track is an undo step of its own. At the end it must still be there, which shows that
    // the import did not wipe the history before it.
    const int earlierTrack = p.tracks().addTrack();
    const auto stepsBefore = p.undoSteps().size();

    const auto folder = scratchFolder();
    fx.importThroughDialog (writeCueTable (folder, 120), [] (AdrImportDialog& d)
    {
        // The synchronous notification lets the dialog react to the choice before the next field
        // is set.
        d.whatBox.setSelectedId (AdrImportDialog::cuesAndMarkers, juce::sendNotificationSync);
        d.startEditor.setText ("01:00:00:00", false);
        // Without character tracks the summary has no line about created tracks, so the box can be
        // compared with the bare count.
        d.characterTracksToggle.setToggleState (false, juce::dontSendNotification);
    });

    // Fatal, because the checks below index into both lists up to element 119.
    ASSERT_EQ (p.session().adrCues.size(), 120u);
    ASSERT_EQ (p.session().markers.size(), 120u);
    EXPECT_EQ (p.settings().tcFormat, 2);
    EXPECT_DOUBLE_EQ (p.settings().tcStart, 3600.0);
    // The list says 01:00:10:00 and the session starts at 01:00:00:00, so the cue lies at 10 s,
    // sample 480000.
    EXPECT_EQ (p.session().adrCues[0].in, 10 * sec);
    EXPECT_EQ (p.session().adrCues[0].out, 12 * sec);
    EXPECT_EQ (p.session().markers[0].pos, 10 * sec);
    // A marker is named after the character and the scene. Element 119 is cue 120, an even number
    // and therefore MARCO.
    EXPECT_EQ (p.session().markers[0].name, "ANNA S1");
    EXPECT_EQ (p.session().markers[119].name, "MARCO S120");
    EXPECT_EQ (p.session().markers[5].colour, juce::Colour (0xffffc94d));
    EXPECT_EQ (p.selection().currentCue, p.session().adrCues[0].id);
    // Importing cues opens the cue window; the import of markers alone in the next test leaves it
    // closed.
    EXPECT_NE (fx.main->getToolWindows().adr.get(), nullptr);

    // No take files beside the list: the summary alone.
    ASSERT_EQ (fx.seam.boxes.size(), 1u);
    EXPECT_EQ (fx.seam.boxes[0].title, "Importazione ZEV");
    EXPECT_EQ (fx.seam.boxes[0].message, "Importati 120 cue.");
    EXPECT_TRUE (fx.seam.questions.empty());

    // Markers and cues are one step, and the history before stays.
    EXPECT_EQ (p.undoSteps().size(), stepsBefore + 1);
    p.undo();
    EXPECT_TRUE (p.session().adrCues.empty());
    EXPECT_TRUE (p.session().markers.empty());
    EXPECT_NE (p.findTrack (earlierTrack), nullptr);
    EXPECT_EQ (p.undoSteps().size(), stepsBefore);
}

TEST (AdrImportRoad, MarkersOnlyCharacterTracksAndMessages)
{
    QUILLORY_REQUIRE_DISPLAY()
    MainFixture fx;
    auto& p = fx.main->getProject();
    const auto tracksBefore = p.session().tracks.size();
    const auto folder = scratchFolder();
    const auto list = folder.getChildFile ("list.csv");
    // Each row has its own case: cue 1 ends on frame 29, cue 2 lies before the session start, cue
    // 3 has only a text with a line break in it, cue 4 has neither character nor text, and cue 5
    // has a character but no out.
    ASSERT_TRUE (list.replaceWithText ("Cue,Personaggio,In,Out,Battuta\n"
                                       "1,ANNA,01:00:10:00,01:00:12:29,\n"
                                       "2,,00:59:00:00,,\n"
                                       "3,,01:00:20:00,,\"Dove\r\nvai? Non lo so, forse a casa o forse da nessuna parte, dipende da te\"\n"
                                       "4,,01:00:30:00,,\n"
                                       "5,MARCO,01:00:40:00,,\n"));

    fx.importThroughDialog (list, [] (AdrImportDialog& d)
    {
        // At 25 fps the frames run from 00 to 24, so choosing that format below makes the out of
        // cue 1, frame 29, invalid and brings up the warning.
        d.whatBox.setSelectedId (AdrImportDialog::markersOnly, juce::sendNotificationSync);
        d.formatBox.setSelectedId (3, juce::sendNotificationSync);   // 25 fps, not the 30 proposed
        d.startEditor.setText ("01:00:00:00", false);
    });

    EXPECT_TRUE (p.session().adrCues.empty());
    EXPECT_EQ (p.session().tracks.size(), tracksBefore) << "no character tracks for markers only";
    juce::StringArray names;
    for (auto& m : fieldsOf (p).session.markers)
        names.add (m.name);
    // The name falls back from the character to the text and then to "Cue" with the number. The
    // line break in the text becomes one space, and the name is cut after 60 characters, which
    // here leaves a space at its end.
    EXPECT_EQ (names.joinIntoString ("|"), "ANNA|Dove vai? Non lo so, forse a casa o forse da nessuna parte, |Cue 4|MARCO");
    EXPECT_EQ (fx.main->getToolWindows().adr.get(), nullptr);
    ASSERT_EQ (fx.seam.boxes.size(), 1u);
    // Five rows give four markers, as cue 2 at 00:59:00:00 is a minute before the start. A bad out
    // does not drop its cue: cue 1 is still counted and gets the default length.
    EXPECT_EQ (fx.seam.boxes[0].message,
               "Importati 4 marker.\n\ncue 2: cade prima dell'inizio della sessione (controlla l'inizio timecode)\n"
               "1 cue ha un timecode di uscita non valido nel formato scelto (cue 1 (01:00:12:29)): "
               "e' stata usata la durata predefinita. Controlla il formato timecode: i fotogrammi del file potrebbero "
               "superare quelli del formato.");
    p.undo();
    EXPECT_TRUE (p.session().markers.empty()) << "one undo takes every marker away";

    // The same list as cues with one track per character, appended to the session's cues.
    p.cues().addCue ({});
    fx.importThroughDialog (list, [] (AdrImportDialog& d)
    {
        // These two check what the dialog proposes before anything is touched: append to the cues,
        // and make character tracks.
        EXPECT_FALSE (d.replaceToggle.getToggleState());
        EXPECT_TRUE (d.characterTracksToggle.getToggleState());
        d.formatBox.setSelectedId (3, juce::sendNotificationSync);
        d.startEditor.setText ("01:00:00:00", false);
    });
    // The empty cue added by hand plus the four imported ones; replacing would have left four.
    EXPECT_EQ (p.session().adrCues.size(), 5u);
    // The last cue is number 5, MARCO. The two cues without a character get no track, so the
    // report counts two tracks for four cues.
    EXPECT_NE (p.findTrack (p.cues().trackForCharacter (fieldsOf (p).session.adrCues.back())), nullptr);
    EXPECT_TRUE (fx.seam.boxes.back().message.startsWith ("Importati 4 cue.\n\ncue 2: cade prima"));
    EXPECT_TRUE (fx.seam.boxes.back().message.endsWith ("\n2 tracce Dialoghi create (una per personaggio)."));
}

TEST (AdrImportRoad, RefusalsAndCancelLeaveTheProjectAlone)
{
    QUILLORY_REQUIRE_DISPLAY()
    MainFixture fx;
    auto& p = fx.main->getProject();
    const auto folder = scratchFolder();
    // The baseline for the end of the test: neither the three refusals nor the cancel may add an
    // undo step.
    const auto steps = p.undoSteps().size();

    const auto empty = folder.getChildFile ("empty.txt");
    ASSERT_TRUE (empty.replaceWithText ("nothing to see\nhere\n"));
    EXPECT_EQ (fx.startImport (empty), nullptr);
    ASSERT_EQ (fx.seam.boxes.size(), 1u);
    EXPECT_EQ (fx.seam.boxes[0].icon, juce::MessageBoxIconType::WarningIcon);
    EXPECT_TRUE (fx.seam.boxes[0].message.startsWith ("Non ho trovato cue in questo file.\n\nFormati letti: testo Session Info"));

    // A huge file is refused once 64 MB are read (a sparse file), and a FIFO unopened.
    const auto huge = folder.getChildFile ("huge.csv");
    // The file starts with a valid table, so it is the size of 65 MB that gets it refused and not
    // a lack of cues.
    writeCueTable (folder, 3).moveFileTo (huge);
    std::filesystem::resize_file (huge.getFullPathName().toStdString(), 65 * 1024 * 1024);
    EXPECT_EQ (fx.startImport (huge), nullptr);
    ASSERT_EQ (fx.seam.boxes.size(), 2u);
    EXPECT_TRUE (fx.seam.boxes[1].message.startsWith ("Questo file e' troppo grande per essere un elenco di cue (oltre 64 MB)"));

    // Opening a FIFO for reading blocks until somebody writes to it, so an import that opened it
    // would hang and the wait for the box would run out.
    TestFifo fifo (folder.getChildFile ("fifo.csv"));
    EXPECT_EQ (fx.startImport (fifo.file), nullptr);
    ASSERT_EQ (fx.seam.boxes.size(), 3u);
    EXPECT_EQ (fx.seam.boxes[2].message, "Non e' un file normale: " + fifo.file.getFullPathName());

    // Cancel, after changing every field.
    auto* dialog = fx.startImport (writeCueTable (folder, 3));
    ASSERT_NE (dialog, nullptr);
    // The fields are set to values that differ from the project's, so that anything the cancel let
    // through would show in the checks below.
    dialog->formatBox.setSelectedId (8, juce::sendNotificationSync);
    dialog->startEditor.setText ("01:00:00:00", false);
    dialog->whatBox.setSelectedId (AdrImportDialog::cuesAndMarkers, juce::sendNotificationSync);
    dialog->cancelButton.triggerClick();
    EXPECT_TRUE (runMessageLoopUntil ([&] { return openImportDialog() == nullptr; }, 30000)) << "the dialog never closed";
    // Once the dialog has gone, the messages still waiting are run as well; otherwise a late
    // change to the project could come after the checks and be missed.
    ASSERT_TRUE (runPostedMessages()) << "what the cancel posted was never handled";
    EXPECT_EQ (p.settings().tcFormat, 2);
    EXPECT_DOUBLE_EQ (p.settings().tcStart, 0.0);
    EXPECT_TRUE (p.session().adrCues.empty());
    EXPECT_TRUE (p.session().markers.empty());
    EXPECT_EQ (p.undoSteps().size(), steps);
    EXPECT_EQ (fx.seam.boxes.size(), 3u);
}

TEST (AdrImportRoad, TakesFoundBesideTheListAreOffered)
{
    QUILLORY_REQUIRE_DISPLAY()
    MainFixture fx;
    auto& p = fx.main->getProject();
    const auto folder = scratchFolder();
    // The takes lie in a folder below the one with the list. Their names carry the cue number, the
    // character, the take number and, for the second, a lower-case "best".
    ASSERT_TRUE (writeTakeWav (folder.getChildFile ("takes/Cue002_Marco_T1.wav")));
    ASSERT_TRUE (writeTakeWav (folder.getChildFile ("takes/Cue002_Marco_T2_best.wav")));

    // Declined: the cues stay, no take comes in, nothing more is shown.
    fx.seam.answer = [] (const dialogs::Question&) { return 1; };
    // The last argument is false because the import ends in a question: the summary is put into
    // its text and no separate box comes up.
    fx.importThroughDialog (writeCueTable (folder, 3), [] (AdrImportDialog& d) { d.startEditor.setText ("01:00:00:00", false); },
                            false);
    ASSERT_EQ (fx.seam.questions.size(), 1u);
    EXPECT_EQ (fx.seam.questions[0].title, "Importazione ZEV");
    EXPECT_EQ (fx.seam.questions[0].message, "Importati 3 cue.\n\n2 tracce Dialoghi create (una per personaggio).\n\n"
                                             "Ho trovato 2 take registrate per questi cue in " + folder.getFileName() + ". Le importo?");
    // The answer given by the seam is the index of the button, so 0 imports the takes and 1
    // declines.
    EXPECT_EQ (fx.seam.questions[0].buttons, juce::StringArray ({ "Importa le take", "No" }));
    // The answer is acted on in a posted message. Without running it, the checks that no take came
    // in would pass too early.
    ASSERT_TRUE (runPostedMessages()) << "the answer was never handled";
    EXPECT_TRUE (fx.seam.boxes.empty());
    EXPECT_EQ (p.cues().countTakes (p.session().adrCues[1].id), 0);

    // Accepted: the takes land on MARCO's track at the cue's in, the best one playing.
    fx.seam.answer = [] (const dialogs::Question&) { return 0; };
    // This time the default wait for a box fits: the question is answered with yes at once, and
    // the take import ends in its own box.
    fx.importThroughDialog (writeCueTable (folder, 3), [] (AdrImportDialog& d)
    {
        d.startEditor.setText ("01:00:00:00", false);
        d.replaceToggle.setToggleState (true, juce::dontSendNotification);
    });
    // Three and not six, since the replace toggle was on.
    ASSERT_EQ (p.session().adrCues.size(), 3u);
    const auto& cue = p.session().adrCues[1];
    ASSERT_EQ (p.cues().countTakes (cue.id), 2);
    // Take 2 is active because of the "best" in its file name, not because it came last.
    EXPECT_EQ (cue.activeTake, 2);
    const auto* marco = p.findTrack (p.cues().trackForCharacter (cue));
    ASSERT_NE (marco, nullptr);
    ASSERT_EQ (marco->clips.size(), 2u);
    // These files carry no time stamp, so the clips go to the in of cue 2: 01:00:20:00 less the
    // start, 20 s or sample 960000.
    EXPECT_EQ (marco->clips[0].start, 20 * sec);
    ASSERT_EQ (fx.seam.boxes.size(), 1u);
    // No line about tracks this time: those for ANNA and MARCO were made by the first import and
    // are still there.
    EXPECT_EQ (fx.seam.boxes[0].message, "Importati 3 cue.\n\n2 take importate su 1 cue. Le take indicate come BEST sono quelle attive.");
}

TEST (AdrImportRoad, TakeFolderReport)
{
    QUILLORY_REQUIRE_DISPLAY()
    MainFixture fx;
    auto& p = fx.main->getProject();
    // The stamp in a take file counts from midnight, so the session needs a start of one hour for
    // the stamped take below to land near its cue.
    test::setSetting (p, &SessionSettings::tcStart, 3600.0);
    // Cue 1 is put at 5 s although its stamped take says 10 s, so the position of the clip shows
    // which of the two was used.
    for (auto [number, in] : { std::pair<int, juce::int64> { 1, 5 * sec }, { 2, 20 * sec } })
    {
        AdrCue cue;
        cue.number = number;
        cue.character = "ANNA";
        cue.in = in;
        cue.out = in + sec;
        p.cues().addCue (cue);
    }

    const auto folder = scratchFolder().getChildFile ("Take");
    // Nothing has been written into the folder yet, so this is the report for a search that finds
    // no takes.
    const auto none = fx.importTakes (folder);
    EXPECT_EQ (none, "Non ho trovato take registrate per i cue della sessione in " + folder.getFullPathName()
                         + ".\n\nCerco file audio con il numero del cue nel nome, per esempio Cue012_Marco_Take2_BEST.wav o 12_Marco_T2.wav.");

    // The stamp is 3610 s, or 173280000 samples; less the session start of 3600 s it puts the clip
    // at 10 s.
    ASSERT_TRUE (writeTakeWav (folder.getChildFile ("a/Cue001_Anna_T1.wav"), (3600 + 10) * sec));
    // The same file name as in folder a: one of the two is imported and the other counted as a
    // duplicate.
    ASSERT_TRUE (writeTakeWav (folder.getChildFile ("b/Cue001_Anna_T1.wav")));
    ASSERT_TRUE (writeTakeWav (folder.getChildFile ("Cue002_anna_T1.wav")));
    ASSERT_TRUE (writeTakeWav (folder.getChildFile ("Cue002_Anna_T2_BEST.wav")));
    // Cue 2 belongs to ANNA, so this one is skipped for its character, while "anna" above matches
    // in spite of its case.
    ASSERT_TRUE (writeTakeWav (folder.getChildFile ("Cue002_Marco_T3.wav")));
    ASSERT_TRUE (writeTakeWav (folder.getChildFile ("Cue030_Piero.wav")));
    // This file, five folders down, and the one with the "._" prefix below are neither imported
    // nor mentioned in the report.
    ASSERT_TRUE (writeTakeWav (folder.getChildFile ("a/b/c/d/e/Cue001_Anna_T9.wav")));
    ASSERT_TRUE (writeTakeWav (folder.getChildFile ("._Cue001_Anna_T8.wav")));

    // Both runs leave the same three files aside, so the two reports share this part.
    const juce::String left = "\n1 file uguale in un'altra cartella e' stato ignorato."
                              "\n1 file non ha un cue con quel numero nella sessione (Cue030_Piero.wav)."
                              "\n1 file ha un personaggio diverso da quello del cue ed e' stato saltato.";
    EXPECT_EQ (fx.importTakes (folder), "3 take importate su 2 cue. Le take indicate come BEST sono quelle attive." + left);
    EXPECT_TRUE (fx.seam.questions.empty());
    EXPECT_NE (fx.main->getToolWindows().adr.get(), nullptr);

    const auto* anna = p.findTrack (p.cues().trackForCharacter (p.session().adrCues[0]));
    ASSERT_NE (anna, nullptr);
    ASSERT_EQ (anna->clips.size(), 3u);
    EXPECT_EQ (anna->clips[0].start, 10 * sec) << "stamped 01:00:10:00 with the start at 01:00:00:00";
    EXPECT_EQ (anna->clips[0].asset->file, folder.getChildFile ("a/Cue001_Anna_T1.wav"));
    EXPECT_EQ (anna->clips[1].start, 20 * sec) << "unstamped: the cue's in";
    EXPECT_EQ (p.session().adrCues[1].activeTake, 2) << "the BEST take plays";
    // Clips 1 and 2 are the two takes of cue 2, on the same track; the one that is not active is
    // kept but muted.
    EXPECT_TRUE (anna->clips[1].muted);
    EXPECT_FALSE (anna->clips[2].muted);

    // A second run over the same folder recognises its three takes and adds no clips.
    EXPECT_EQ (fx.importTakes (folder), "0 take importate su 0 cue. Le take indicate come BEST sono quelle attive." + left
                                            + "\n3 take erano gia' nella sessione.");
    EXPECT_EQ (anna->clips.size(), 3u);
}

TEST (AdrImportRoad, TimeCodeShownAtOnceAndFarCuesWithinReach)
{
    QUILLORY_REQUIRE_DISPLAY()
    MainFixture fx;
    auto& main = *fx.main;
    auto& p = main.getProject();
    // A scale of 1 keeps the sizes and snapshots below independent of the display's own scaling.
    juce::Desktop::getInstance().setGlobalScaleFactor (1.0f);
    main.setSize (1400, 900);
    main.addToDesktop (juce::ComponentPeer::windowHasTitleBar);
    main.setVisible (true);

    // Probes over the toolbar's time-code display and the ruler see what is painted again.
    auto& view = main.getTimeline();
    const auto display = main.getToolbar().displayArea();
    // Declared after the fixture, so they are destroyed, and thereby taken off their parents,
    // before the main component goes.
    PaintProbe displayProbe, rulerProbe;
    main.addAndMakeVisible (displayProbe);
    displayProbe.setBounds (display);
    view.addAndMakeVisible (rulerProbe);
    rulerProbe.setBounds (0, 0, view.getWidth(), view.trackAreaTop());
    // The ruler's first label, left of the cues' marks
    const juce::Rectangle<int> firstLabel (headerWidth, 12, 90, TimelineView::rulerBottom - 12);

    const auto folder = scratchFolder();
    const auto list = folder.getChildFile ("tenHours.csv");
    ASSERT_TRUE (list.replaceWithText ("Cue,Personaggio,In,Out,Battuta\n"
                                       "1,ANNA,10:00:05:00,10:00:08:00,Ciao\n"
                                       "2,MARCO,10:00:49:00,10:00:51:00,Addio\n"));

    // 1. Imported with the session starting at 10:00:00:00: every time code shows 10 h at once.
    auto* dialog = fx.startImport (list);
    ASSERT_NE (dialog, nullptr);
    dialog->startEditor.setText ("10:00:00:00", false);
    dialog->characterTracksToggle.setToggleState (false, juce::dontSendNotification);
    // The dialog's own messages are run first, so that repaints they cause are not taken for the
    // effect of the import.
    ASSERT_TRUE (runPostedMessages()) << "what the dialog's opening posted was never handled";
    const auto displayBefore = main.createComponentSnapshot (display);
    const auto labelBefore = view.createComponentSnapshot (firstLabel);
    // Cleared after the snapshots, because taking a snapshot paints the child components too, the
    // probes among them.
    displayProbe.seen.clear();
    rulerProbe.seen.clear();

    dialog->importButton.triggerClick();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return ! fx.seam.boxes.empty(); }, 30000));
    // The result is not checked here, as the two expectations on the probes below say which of
    // them was not painted.
    runMessageLoopUntil ([&] { return ! displayProbe.seen.empty() && ! rulerProbe.seen.empty(); }, 20000);
    ASSERT_DOUBLE_EQ (p.settings().tcStart, 36000.0);
    // The probe has to be read before the snapshot on the next line, which would paint it and hide
    // a missing repaint.
    EXPECT_FALSE (displayProbe.seen.empty()) << "the toolbar's display is painted again";
    EXPECT_FALSE (samePixels (main.createComponentSnapshot (display), displayBefore)) << "and reads another time code";
    EXPECT_FALSE (rulerProbe.seen.empty()) << "the ruler is painted again";
    EXPECT_FALSE (samePixels (view.createComponentSnapshot (firstLabel), labelBefore)) << "and its first label changed";
    EXPECT_EQ (main.getStrip().timecodeEntry.getText(), "10:00:00:00");

    // 2. The same list with the start left at 00:00:00:00: the cues sit ten hours in.
    p.undo();
    dialog = fx.startImport (list);
    ASSERT_NE (dialog, nullptr);
    // With the start at zero the time code is taken in full: 10:00:05:00 is 36005 s, sample
    // 1728240000.
    dialog->startEditor.setText ("00:00:00:00", false);
    dialog->replaceToggle.setToggleState (true, juce::dontSendNotification);
    dialog->characterTracksToggle.setToggleState (false, juce::dontSendNotification);
    const auto shown = fx.seam.boxes.size();
    dialog->importButton.triggerClick();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return fx.seam.boxes.size() > shown; }, 30000));
    ASSERT_TRUE (runPostedMessages()) << "what the import posted was never handled";
    ASSERT_EQ (p.session().adrCues.size(), 2u);
    // Copies rather than references, so they stay good whatever happens to the cue list
    // afterwards.
    const auto first = p.session().adrCues[0], last = p.session().adrCues[1];
    ASSERT_EQ (first.in, 36005 * sec);

    // Reachable by scrolling: the bar's range holds the last cue.
    auto& bar = TimelineView::TestSeam::hScroll (view);
    // The range of the bar is in samples; if it stopped short of the cue's out, the cue could not
    // be scrolled to.
    EXPECT_GE (bar.getMaximumRangeLimit(), (double) last.out);
    bar.setCurrentRangeStart ((double) (last.in - sec), juce::sendNotificationSync);
    // Half a pixel is the most that rounding to whole pixels can move the view.
    EXPECT_NEAR (TimelineView::TestSeam::viewStart (view), (double) (last.in - sec),
                 TimelineView::TestSeam::samplesPerPixel (view) / 2.0) << "the bar moves by whole pixels";

    // And by choosing it: from the start of the session, the cue and the playhead come into view.
    bar.setCurrentRangeStart (0.0, juce::sendNotificationSync);
    main.getAdr().goToCue (first.id);
    const auto left = (float) headerWidth, right = (float) view.laneRight();
    // The project's change message sets the scroll bars again.
    EXPECT_TRUE (runMessageLoopUntil ([&] {
        // The in, the out and the playhead must be between the track headers and the right edge at
        // the same moment; the loop goes on until they are.
        for (const auto sample : { first.in, first.out, view.playhead() })
            if (view.sampleToX ((double) sample) < left || view.sampleToX ((double) sample) > right)
                return false;
        return true;
    }, 30000)) << "the cue and the playhead never came into view";
    // The same condition once more as single expectations, so that a failure names the sample that
    // is out of view.
    for (const auto sample : { first.in, first.out, view.playhead() })
    {
        EXPECT_GE (view.sampleToX ((double) sample), left) << sample;
        EXPECT_LE (view.sampleToX ((double) sample), right) << sample;
    }
    // Going to a cue places the playhead the pre-roll before its in, which is why it is a third
    // point to be kept in view.
    EXPECT_EQ (view.playhead(), first.in - (juce::int64) (p.settings().adrPreRoll * 48000));
    main.removeFromDesktop();
}
