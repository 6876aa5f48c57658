// The import commands of a real main component (no JACK server): choosers answered
// through the dialogs' seam, audio, a 25 fps video made by ffmpeg and track archives
// written by the test.

#include "base/Settings.h"
#include "model/Project.h"
#include "support/MainStart.h"
#include "support/MediaFiles.h"
#include "support/MessageLoop.h"
#include "support/SecondCardFixtures.h"
#include "support/SessionFixtures.h"
#include "support/ProjectTestAccess.h"
#include "ui/dialogs/Dialogs.h"
#include "ui/main/CommandTable.h"
#include "ui/main/MainComponent.h"

#include <gtest/gtest.h>

using namespace vesk;
using namespace vesk::test;

namespace
{
// Fixture for the import tests. Each test gets its own main component, built in the constructor
// body once the other members exist. A test sets the chooser's answer with answer(), starts an
// import, waits with waitForJobs(), then reads the choosers and message boxes recorded in the seam
// and the project's session.
struct Imports : ::testing::Test
{
    Imports()
    {
        // Settings are cleared and the terms accepted before the main component is built, so it
        // starts from these and not from what an earlier test left.
        getSettings()->clear();
        acceptTerms();
        main = std::make_unique<MainComponent>();
    }

    // Sets the answer for each chooser from now until the next call. The list is captured by value
    // because callers pass temporaries. The request itself is ignored here; tests check its title,
    // patterns and flags in seam.requests.
    void answer (const juce::Array<juce::File>& files)
    {
        seam.choose = [files] (const dialogs::FileRequest&) { return files; };
    }

    // Without the first step, a count of zero could mean that no job has started yet. False if
    // either step fails. A message box or a merge may still follow the last job, so tests wait for
    // those separately.
    bool waitForJobs (int timeoutMs = 120000)
    {
        // The chooser hands its files over in a message of its own, which starts the job.
        return runPostedMessages() && runMessageLoopUntil ([this] { return main->getProject().getPendingJobs() == 0; }, timeoutMs);
    }

    // Declared first, so it is in force before the main component is built and is released last.
    const JackServerSwitch noServer { "quillory-no-server" };
    dialogs::TestSeam seam;
    // Declared after the seam and the server switch, so it is destroyed before them and can use
    // both until its end.
    std::unique_ptr<MainComponent> main;
    juce::File folder = scratchFolder();
};
} // namespace

TEST_F (Imports, AudioFromTheToolbarButtonGoesToTracksAtThePlayhead)
{
    QUILLORY_REQUIRE_DISPLAY()
    const auto a = folder.getChildFile ("a.wav"), b = folder.getChildFile ("b.wav");
    ASSERT_TRUE (writeAudioFile (a, 48000.0, 1, 48000, sine (440.0, 48000.0)));
    ASSERT_TRUE (writeAudioFile (b, 48000.0, 1, 24000, sine (880.0, 48000.0)));
    answer ({ a, b });

    // The control laid out in the import slot must be the very button clicked below, not just one
    // like it.
    ASSERT_EQ (main->getToolbar().controlIn (ToolbarLayout::import), &main->getToolbar().importButton);
    EXPECT_EQ (main->getToolbar().importButton.getButtonText(), "IMPORTA");
    // triggerClick() only posts the click, so the chooser has not been asked for when it returns;
    // hence the wait.
    main->getToolbar().importButton.triggerClick();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return ! seam.requests.empty(); }, 30000)) << "the file chooser never came";
    ASSERT_EQ (seam.requests.size(), 1u);
    const auto& request = seam.requests[0];
    EXPECT_EQ (request.title, "Importa audio");
    EXPECT_EQ (request.patterns, main->getFormatManager().getWildcardForAllFormats());
    EXPECT_NE (request.flags & juce::FileBrowserComponent::canSelectMultipleItems, 0);
    ASSERT_TRUE (waitForJobs());

    // A reference, not a copy: the clip count after the second import reads the same list.
    auto& tracks = fieldsOf (main->getProject()).session.tracks;
    ASSERT_EQ (tracks.size(), 2u);
    for (auto& track : tracks)
    {
        ASSERT_EQ (track.clips.size(), 1u);
        EXPECT_EQ (track.clips[0].start, 0);
    }
    // The files keep the order of the choice: b.wav, 24000 samples long, is on the second track at
    // its full length.
    EXPECT_EQ (tracks[1].clips[0].length, 24000);
    EXPECT_TRUE (seam.boxes.empty());

    // A file that is not audio: the others come in, the error is shown.
    const auto broken = folder.getChildFile ("rotto.wav");
    ASSERT_TRUE (broken.replaceWithText ("not a wave"));
    // The broken file comes first, so the test fails if an error stops the files after it.
    answer ({ broken, a });
    main->getTimeline().getActions().importAudio();
    ASSERT_TRUE (waitForJobs());
    ASSERT_TRUE (runMessageLoopUntil ([this] { return ! seam.boxes.empty(); }, 30000));
    EXPECT_EQ (seam.boxes[0].icon, juce::MessageBoxIconType::WarningIcon);
    EXPECT_TRUE (seam.boxes[0].message.isNotEmpty());
    // Summed over the tracks, so it does not matter where the new clip lands: two clips from the
    // first import and one from a.wav make 3.
    size_t clips = 0;
    for (auto& track : tracks)
        clips += track.clips.size();
    EXPECT_EQ (clips, 3u) << "the good file came in beside the broken one";
}

TEST_F (Imports, AVideoAtAnotherRateSwitchesTheTimeCodeOnce)
{
    QUILLORY_REQUIRE_DISPLAY()
    const auto video = folder.getChildFile ("clip25.mp4");
    ASSERT_TRUE (makeTestVideo (video, 2.0, 1));
    auto& p = main->getProject();
    // The session must start at a rate other than the video's 25 fps, or no switch could be seen;
    // the load is expected to move the setting from 1 to 2.
    test::setSetting (p, &SessionSettings::tcFormat, 1);   // 24 fps

    answer ({ video });
    ASSERT_TRUE (main->getCommandManager().invokeDirectly (CommandIds::importVideo, false));
    ASSERT_TRUE (runMessageLoopUntil ([&] { return ! seam.requests.empty(); }, 30000)) << "the file chooser never came";
    ASSERT_TRUE (runPostedMessages()) << "the chosen file was never handed over";
    ASSERT_EQ (seam.requests.size(), 1u);
    EXPECT_EQ (seam.requests[0].title, "Importa video");
    EXPECT_EQ (seam.requests[0].patterns, "*.mov;*.mp4;*.m4v");
    // The drop below tests a repeated request only while this load is still pending.
    ASSERT_EQ (main->getImports().pendingVideo(), video) << "the load runs";

    // Chosen again while it loads (here dropped on the timeline): no second load.
    main->getTimeline().getActions().videoDropped (video);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return main->getImports().pendingVideo() == juce::File() && p.getPendingJobs() == 0; },
                                      120000));
    ASSERT_TRUE (runMessageLoopUntil ([&] { return ! seam.boxes.empty(); }, 30000)) << "the frame rate's message never came";
    // A second box might still be queued; handling the posted messages first makes the count of
    // one below meaningful.
    ASSERT_TRUE (runPostedMessages()) << "what the load posted was never handled";

    ASSERT_NE (p.session().video, nullptr);
    EXPECT_EQ (p.settings().tcFormat, 2);
    ASSERT_EQ (seam.boxes.size(), 1u) << "one load, one box";
    EXPECT_EQ (seam.boxes[0].icon, juce::MessageBoxIconType::InfoIcon);
    EXPECT_EQ (seam.boxes[0].title, "Frequenza di fotogrammi");
    EXPECT_EQ (seam.boxes[0].message, "Il video e' a 25.000 fps: ho impostato il timecode della sessione su 25 fps. "
                                      "Si cambia in ZEV > Impostazioni sessione.");

    // The attached video again: nothing.
    main->getImports().loadVideo (video);
    // Checked straight after the call: the video already attached must not even become pending.
    EXPECT_EQ (main->getImports().pendingVideo(), juce::File());
    ASSERT_TRUE (runPostedMessages()) << "what the second load posted was never handled";
    EXPECT_EQ (seam.boxes.size(), 1u);

    // A file that is no video: the warning, and the file may be tried again.
    const auto bad = folder.getChildFile ("rotto.mp4");
    ASSERT_TRUE (bad.replaceWithText ("no video"));
    main->getImports().loadVideo (bad);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return seam.boxes.size() == 2 && p.getPendingJobs() == 0; }, 60000));
    EXPECT_EQ (seam.boxes[1].icon, juce::MessageBoxIconType::WarningIcon);
    EXPECT_EQ (main->getImports().pendingVideo(), juce::File());
}

TEST_F (Imports, TrackArchivesUnpackIntoFoldersOfTheirOwn)
{
    QUILLORY_REQUIRE_DISPLAY()
    auto& p = main->getProject();
    const int track = p.tracks().addTrack();
    const auto tone = folder.getChildFile ("tono.wav");
    ASSERT_TRUE (writeAudioFile (tone, 48000.0, 1, 24000, sine (440.0, 48000.0)));
    // The clip goes straight into the session, without an import. Taking the id from nextClipId
    // and advancing it keeps clip ids unique.
    writableTrack (p, track)->clips.push_back (makeClip (fieldsOf (p).nextClipId++, loadTestAsset (main->getFormatManager(), tone), 0, 24000));

    const auto zip = folder.getChildFile ("tracce.zip");
    // The callback gives an empty string on success, so "-" marks that it has not run yet.
    juce::String packed = "-";
    p.files().exportPackage (zip, { track }, [&] (juce::String error) { packed = error; });
    ASSERT_TRUE (runMessageLoopUntil ([&] { return packed != "-" && p.getPendingJobs() == 0; }, 60000));
    ASSERT_EQ (packed, "");

    const auto archives = juce::File::getSpecialLocation (juce::File::userMusicDirectory).getChildFile ("Quillory/Archivi");
    answer ({ zip });
    // The same archive is imported twice. The project's own track plus one per round gives 2
    // tracks, then 3, and the second round must unpack into "tracce (2)" instead of reusing
    // "tracce".
    for (int round = 1; round <= 2; ++round)
    {
        // The archive's session is read by a project of its own after this one's job.
        ASSERT_TRUE (main->getCommandManager().invokeDirectly (CommandIds::importTrackArchive, false));
        ASSERT_TRUE (waitForJobs());
        EXPECT_TRUE (runMessageLoopUntil ([&] { return p.session().tracks.size() == 1u + (size_t) round; }, 30000));
    }
    EXPECT_EQ (seam.requests[0].title, "Importa un archivio di tracce");
    EXPECT_EQ (seam.requests[0].patterns, "*.zip");
    EXPECT_TRUE (archives.getChildFile ("tracce/session.qly").existsAsFile());
    EXPECT_TRUE (archives.getChildFile ("tracce (2)/session.qly").existsAsFile());
    EXPECT_TRUE (seam.boxes.empty());

    // An entry that climbs out of its folder: refused, nothing written beside it, nothing merged.
    const auto evil = folder.getChildFile ("evil.zip");
    {
        juce::ZipFile::Builder builder;
        const auto session = folder.getChildFile ("session.qly");
        // A copy of a session that has just been imported, so the refusal can only come from the
        // other entry.
        ASSERT_TRUE (session.replaceWithText (archives.getChildFile ("tracce/session.qly").loadFileAsString()));
        const auto escape = folder.getChildFile ("fuori.txt");
        ASSERT_TRUE (escape.replaceWithText ("fuori"));
        builder.addFile (session, 0, "session.qly");
        // Unpacked in Archivi/evil, this name would lead to Archivi/fuori.txt, the path checked at
        // the end.
        builder.addFile (escape, 0, "../fuori.txt");
        // The stream is closed at the end of this block, so the zip is complete on disk before the
        // import opens it.
        juce::FileOutputStream out (evil);
        ASSERT_TRUE (builder.writeToStream (out, nullptr));
    }
    // Taken before the import, to show that a refused archive adds no undo step.
    const auto steps = p.undoSteps().size();
    answer ({ evil });
    main->getImports().importTrackArchiveDialog();
    ASSERT_TRUE (waitForJobs());
    ASSERT_TRUE (runMessageLoopUntil ([this] { return ! seam.boxes.empty(); }, 30000));
    EXPECT_EQ (seam.boxes[0].icon, juce::MessageBoxIconType::WarningIcon);
    EXPECT_EQ (p.session().tracks.size(), 3u);
    EXPECT_EQ (p.undoSteps().size(), steps);
    EXPECT_FALSE (archives.getChildFile ("fuori.txt").exists());
    // The session entry is harmless by itself and comes first in the archive, yet it must not be
    // left unpacked either.
    EXPECT_FALSE (archives.getChildFile ("evil").getChildFile ("session.qly").exists());
}

TEST_F (Imports, CueListsAndTakeFoldersFromTheirChoosers)
{
    QUILLORY_REQUIRE_DISPLAY()
    const auto list = folder.getChildFile ("niente.txt");
    ASSERT_TRUE (list.replaceWithText ("nessun cue qui\n"));

    // A cue list from the command, then dropped on the timeline: no cue, nothing changes.
    answer ({ list });
    ASSERT_TRUE (main->getCommandManager().invokeDirectly (CommandIds::importCues, false));
    EXPECT_TRUE (runMessageLoopUntil ([&] { return seam.boxes.size() == 1; }, 30000)) << "read on a thread of its own";
    // A drop asks for no file, so the boxes grow to two while the requests stay at one.
    main->getTimeline().getActions().cueListDropped (list);
    EXPECT_TRUE (runMessageLoopUntil ([&] { return seam.boxes.size() == 2; }, 30000));
    ASSERT_EQ (seam.requests.size(), 1u);
    EXPECT_EQ (seam.requests[0].title, "Importa cue ZEV (Pro Tools, EDL, CSV/TSV, SRT)");
    EXPECT_EQ (seam.requests[0].patterns, "*.txt;*.csv;*.tsv;*.edl;*.tab;*.srt;*.vtt");
    ASSERT_EQ (seam.boxes.size(), 2u);
    for (auto& box : seam.boxes)
        EXPECT_TRUE (box.message.startsWith ("Non ho trovato cue in questo file.")) << box.message;
    EXPECT_TRUE (main->getProject().session().adrCues.empty());
    EXPECT_TRUE (main->getProject().session().markers.empty());

    // The take command takes folders only; a folder without takes is named in the answer.
    answer ({ list });
    ASSERT_TRUE (main->getCommandManager().invokeDirectly (CommandIds::importTakesFromFolder, false));
    // Once the choice has been handed over, an unchanged box count means that the file was
    // ignored, not that it is still on its way.
    ASSERT_TRUE (runPostedMessages()) << "the chosen file was never handed over";
    EXPECT_EQ (seam.boxes.size(), 2u) << "a file is no folder: nothing";
    answer ({ folder });
    main->getImports().importTakesDialog();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return seam.boxes.size() >= 3; }, 30000)) << "the answer about the folder never came";
    // One request for the cue list and two for the takes, the first answered with a file and the
    // second with the folder; index 2 is the last.
    ASSERT_EQ (seam.requests.size(), 3u);
    EXPECT_EQ (seam.requests[2].title, "Cartella con le take registrate");
    EXPECT_NE (seam.requests[2].flags & juce::FileBrowserComponent::canSelectDirectories, 0);
    ASSERT_EQ (seam.boxes.size(), 3u);
    EXPECT_TRUE (seam.boxes[2].message.startsWith ("Non ho trovato take registrate per i cue della sessione in "
                                                   + folder.getFullPathName()));
}
