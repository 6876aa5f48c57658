// The marker list, the session package, the track archive and the media collection of a
// real main component (no JACK server): choosers answered through the dialogs' seam, WAV
// files written by the test, the real package writer and collect job, and what they leave
// on disk read back.

#include "base/Settings.h"
#include "model/Project.h"
#include "support/CommandProbe.h"
#include "support/MainStart.h"
#include "support/MediaFiles.h"
#include "support/MenuItems.h"
#include "support/MessageLoop.h"
#include "support/SecondCardFixtures.h"
#include "support/SessionFixtures.h"
#include "support/TestEnvironment.h"
#include "support/ProjectTestAccess.h"
#include "ui/dialogs/Dialogs.h"
#include "ui/main/CommandIds.h"
#include "ui/main/MainComponent.h"
#include "ui/main/PackageActions.h"

#include <gtest/gtest.h>

#include <unistd.h>

using namespace vesk;
using namespace vesk::test;

namespace
{
struct Packages : ::testing::Test
{
    Packages()
    {
        getSettings()->clear();
        acceptTerms();
        desktop().createDirectory();   // choosers start there when it exists
        main = std::make_unique<MainComponent>();
    }

    Project& project() const { return main->getProject(); }

    void answer (const juce::File& file)
    {
        seam.choose = [file] (const dialogs::FileRequest&) { return juce::Array<juce::File> { file }; };
    }

    bool invoke (int id) { return main->getCommandManager().invokeDirectly (id, false); }

    /** Runs until n boxes were shown and no project job is pending. */
    bool waitForBoxes (size_t n)
    {
        return runMessageLoopUntil ([&] { return seam.boxes.size() >= n && project().getPendingJobs() == 0; }, 60000);
    }

    /** A WAV of half a second written at file, loaded, and placed on the track at start. */
    std::shared_ptr<Asset> place (int trackId, const juce::File& file, juce::int64 start)
    {
        EXPECT_TRUE (file.getParentDirectory().createDirectory());
        EXPECT_TRUE (writeAudioFile (file, 48000.0, 1, 24000, sine (330.0, 48000.0, 0.3f)));
        auto asset = loadTestAsset (main->getFormatManager(), file);
        auto& p = project();
        writableTrack (p, trackId)->clips.push_back (makeClip (fieldsOf (p).nextClipId++, asset, start, 24000));
        return asset;
    }

    static juce::File desktop() { return juce::File::getSpecialLocation (juce::File::userDesktopDirectory); }

    const JackServerSwitch noServer { "quillory-no-server" };
    dialogs::TestSeam seam;
    std::unique_ptr<MainComponent> main;
    juce::File folder = scratchFolder();
};

/** The menu of the menu bar with that name. */
juce::PopupMenu menuNamed (MainComponent& main, const juce::String& name)
{
    const auto names = static_cast<juce::MenuBarModel&> (main).getMenuBarNames();
    return static_cast<juce::MenuBarModel&> (main).getMenuForIndex (names.indexOf (name), name);
}

juce::StringArray tracksOf (const juce::File& zip, const juce::File& into)
{
    EXPECT_TRUE (juce::ZipFile (zip).uncompressTo (into).wasOk());
    PublishingProject opened;
    juce::String error = "-";
    opened.project->files().loadSession (into.getChildFile ("session.qly"), [&] (juce::String e) { error = e; });
    EXPECT_TRUE (runMessageLoopUntil ([&] { return error != "-" && opened.project->getPendingJobs() == 0; }, 60000));
    EXPECT_EQ (error, "");

    juce::StringArray names;
    for (const auto& track : opened.project->session().tracks)
    {
        names.add (track.name);
        for (const auto& clip : track.clips)
            EXPECT_TRUE (clip.asset != nullptr && ! clip.asset->missing && clip.asset->file.isAChildOf (into))
                << track.name << ": its clips are online from the unpacked folder";
    }
    return names;
}
} // namespace

// Time code from the session's start, ";" as ",", breaks and tabs as blanks, cycles by start.
TEST (MarkerList, OneLinePerMarkerWithTimecodeAndSeconds)
{
    PublishingProject fixture;
    auto& p = *fixture.project;
    setSetting (p, &SessionSettings::tcFormat, 2);   // 25 fps
    setSetting (p, &SessionSettings::tcStart, 36000.0);
    p.markers().addMarker (0, "A;B;C");
    p.markers().addMarker (48000, "riga\r\ndue\tfine");
    p.markers().addCycle (96000, 144000, "Ciclo");
    p.markers().addMarker (504000, "Scena 12");

    EXPECT_EQ (PackageActions::markerListText (p), "Nome;Timecode;Secondi\n"
                                                   "A,B,C;10:00:00:00;0.000\n"
                                                   "riga  due fine;10:00:01:00;1.000\n"
                                                   "Ciclo;10:00:02:00;2.000\n"
                                                   "Scena 12;10:00:10:12;10.500\n");
}

TEST_F (Packages, MarkerListIsACsvFileGreyedWithoutMarkers)
{
    QUILLORY_REQUIRE_DISPLAY()
    auto& p = project();
    EXPECT_FALSE (isActive (*main, CommandIds::exportMarkersCsv));
    EXPECT_FALSE (commandItem (menuNamed (*main, "Marker"), CommandIds::exportMarkersCsv).isEnabled);

    setSetting (p, &SessionSettings::tcStart, 36000.0);
    p.markers().addMarker (504000, "Scena 12");
    EXPECT_TRUE (isActive (*main, CommandIds::exportMarkersCsv));
    const auto item = commandItem (menuNamed (*main, "Marker"), CommandIds::exportMarkersCsv);
    EXPECT_TRUE (item.isEnabled);

    // "lista.txt" chosen: written as lista.csv, CR LF, no byte-order mark.
    answer (folder.getChildFile ("lista.txt"));
    ASSERT_TRUE (choose (item));
    ASSERT_TRUE (runMessageLoopUntil ([&] { return folder.getChildFile ("lista.csv").existsAsFile(); }, 30000));
    ASSERT_EQ (seam.requests.size(), 1u);
    EXPECT_EQ (seam.requests[0].title, "Esporta elenco marker");
    EXPECT_EQ (seam.requests[0].initial, desktop().getChildFile ("Marker.csv"));
    EXPECT_EQ (seam.requests[0].patterns, "*.csv");
    EXPECT_NE (seam.requests[0].flags & juce::FileBrowserComponent::warnAboutOverwriting, 0);
    juce::MemoryBlock bytes;
    ASSERT_TRUE (folder.getChildFile ("lista.csv").loadFileAsData (bytes));
    EXPECT_EQ (bytes.toString(), "Nome;Timecode;Secondi\r\nScena 12;10:00:10:12;10.500\r\n");
    EXPECT_FALSE (folder.getChildFile ("lista.txt").exists());

    // A saved session proposes its own name; a file that cannot be written is said so.
    fieldsOf (p).currentFile = folder.getChildFile ("Film.qly");
    const auto blocker = folder.getChildFile ("bloccata");
    ASSERT_TRUE (blocker.replaceWithText ("a file where a folder should be"));
    answer (blocker.getChildFile ("lista.csv"));
    ASSERT_TRUE (invoke (CommandIds::exportMarkersCsv));
    ASSERT_TRUE (waitForBoxes (1));
    EXPECT_EQ (seam.requests[1].initial, desktop().getChildFile ("Film_marker.csv"));
    EXPECT_EQ (seam.boxes[0].message, "Impossibile scrivere il file.");
    EXPECT_EQ (blocker.loadFileAsString(), "a file where a folder should be");
}

// One asset of two clips, two take.wav of different folders, a file already inside the
// target and a take.wav the target holds: three copies, re-pointed without an undo step.
TEST_F (Packages, CollectCopiesEachFileOnceUnderFreeNamesAndRepointsTheClips)
{
    QUILLORY_REQUIRE_DISPLAY()
    auto& p = project();

    // Without a session file, and with nothing outside the target, nothing starts.
    ASSERT_TRUE (invoke (CommandIds::collectMedia));
    ASSERT_TRUE (waitForBoxes (1));
    EXPECT_EQ (seam.boxes[0].message,
               "Salva prima la sessione: i media vengono raccolti in una cartella accanto al file di sessione.");

    fieldsOf (p).currentFile = folder.getChildFile ("Film.qly");
    const auto target = folder.getChildFile ("Film_media");
    const int t1 = p.tracks().addTrack(), t2 = p.tracks().addTrack();
    const auto inside = place (t1, target.getChildFile ("dentro.wav"), 0);
    main->getContext().packages.collectMedia();
    ASSERT_TRUE (waitForBoxes (2));
    EXPECT_EQ (seam.boxes[1].message, "Tutti i media si trovano gia' nella cartella del progetto.");

    const auto shared = place (t1, folder.getChildFile ("voce.wav"), 48000);
    writableTrack (p, t2)->clips.push_back (makeClip (fieldsOf (p).nextClipId++, shared, 96000, 24000));
    const auto first = place (t2, folder.getChildFile ("a/take.wav"), 0);
    const auto second = place (t2, folder.getChildFile ("b/take.wav"), 48000);
    ASSERT_TRUE (target.getChildFile ("take.wav").replaceWithText ("already here"));
    p.clipGain().setClipGain (p.findTrack (t1)->clips[0].id, 3.0f);   // the step undone later
    const auto steps = p.undoSteps().size();
    fieldsOf (p).modified = false;

    ASSERT_TRUE (invoke (CommandIds::collectMedia));
    ASSERT_TRUE (waitForBoxes (3));
    EXPECT_EQ (seam.boxes[2].title, "Media raccolti");
    EXPECT_EQ (seam.boxes[2].icon, juce::MessageBoxIconType::InfoIcon);
    EXPECT_EQ (seam.boxes[2].message,
               "3 file copiati nella cartella del progetto.\nSalva la sessione per mantenere i nuovi collegamenti.");
    EXPECT_EQ (namesIn (target), juce::StringArray ({ "dentro.wav", "take.wav", "take_2.wav", "take_3.wav", "voce.wav" }));
    EXPECT_EQ (target.getChildFile ("take.wav").loadFileAsString(), "already here");
    EXPECT_EQ (shared->file, target.getChildFile ("voce.wav"));
    EXPECT_EQ (first->file, target.getChildFile ("take_2.wav"));
    EXPECT_EQ (second->file, target.getChildFile ("take_3.wav"));
    EXPECT_EQ (inside->file, target.getChildFile ("dentro.wav"));
    EXPECT_TRUE (folder.getChildFile ("a/take.wav").existsAsFile()) << "the sources stay";
    EXPECT_TRUE (p.isModified());
    EXPECT_EQ (p.undoSteps().size(), steps) << "no undo step";

    // The undo steps share the records: the session undone still plays the copies.
    p.undo();
    for (const auto& track : p.session().tracks)
        for (const auto& clip : track.clips)
            EXPECT_TRUE (clip.asset->file.isAChildOf (target)) << clip.asset->file.getFullPathName();
}

// One file reached by three paths (its own, through a link to its folder, and a hard link
// under another name) and a file reached through a link to the target: one copy, which
// every clip of the three assets plays, and nothing copied again under "_2".
TEST_F (Packages, CollectCopiesAFileReachedByManyPathsOnce)
{
    QUILLORY_REQUIRE_DISPLAY()
    auto& p = project();
    fieldsOf (p).currentFile = folder.getChildFile ("Film.qly");
    const auto target = folder.getChildFile ("Film_media");
    const auto sources = folder.getChildFile ("sorgenti");
    const auto viaLink = folder.getChildFile ("collegamento"), mediaLink = folder.getChildFile ("media");
    ASSERT_TRUE (target.createDirectory() && sources.createDirectory() && folder.getChildFile ("altrove").createDirectory());
    ASSERT_EQ (::symlink (sources.getFullPathName().toRawUTF8(), viaLink.getFullPathName().toRawUTF8()), 0);
    ASSERT_EQ (::symlink (target.getFullPathName().toRawUTF8(), mediaLink.getFullPathName().toRawUTF8()), 0);

    const int track = p.tracks().addTrack();
    const auto direct = place (track, sources.getChildFile ("voce.wav"), 0);
    ASSERT_EQ (::link (sources.getChildFile ("voce.wav").getFullPathName().toRawUTF8(),
                       folder.getChildFile ("altrove/stessa.wav").getFullPathName().toRawUTF8()), 0);
    std::vector<std::shared_ptr<Asset>> others;
    for (const auto& path : { viaLink.getChildFile ("voce.wav"), folder.getChildFile ("altrove/stessa.wav") })
    {
        others.push_back (loadTestAsset (main->getFormatManager(), path));
        writableTrack (p, track)->clips.push_back (makeClip (fieldsOf (p).nextClipId++, others.back(), 48000 * (juce::int64) others.size(), 24000));
    }
    const auto inside = place (track, mediaLink.getChildFile ("dentro.wav"), 192000);

    main->getContext().packages.collectMedia();
    ASSERT_TRUE (waitForBoxes (1));
    EXPECT_EQ (seam.boxes[0].message,
               "1 file copiato nella cartella del progetto.\nSalva la sessione per mantenere il nuovo collegamento.");
    EXPECT_EQ (namesIn (target), juce::StringArray ({ "dentro.wav", "voce.wav" }));
    for (const auto& asset : { direct, others[0], others[1] })
        EXPECT_EQ (asset->file, target.getChildFile ("voce.wav")) << "every path follows the one copy";
    EXPECT_EQ (inside->file, mediaLink.getChildFile ("dentro.wav")) << "a file already there stays where it is";
    EXPECT_TRUE (target.getChildFile ("voce.wav").hasIdenticalContentTo (sources.getChildFile ("voce.wav")));
}

// A copy that fails changes no file of the session; a completion that finds the window gone
// does nothing, and the job is still let go.
TEST_F (Packages, CollectFailureAndACompletionAfterTheWindowHasGone)
{
    QUILLORY_REQUIRE_DISPLAY()
    auto& p = project();
    fieldsOf (p).currentFile = folder.getChildFile ("Film.qly");
    const int track = p.tracks().addTrack();
    const auto asset = place (track, folder.getChildFile ("voce.wav"), 0);
    place (track, folder.getChildFile ("sparito.wav"), 48000);
    ASSERT_TRUE (folder.getChildFile ("sparito.wav").deleteFile());
    fieldsOf (p).modified = false;

    main->getContext().packages.collectMedia();
    ASSERT_TRUE (waitForBoxes (1));
    EXPECT_EQ (seam.boxes[0].icon, juce::MessageBoxIconType::WarningIcon);
    EXPECT_EQ (seam.boxes[0].message, "Impossibile copiare sparito.wav");
    EXPECT_EQ (asset->file, folder.getChildFile ("voce.wav")) << "the copy made before the failure is not used";
    EXPECT_FALSE (p.isModified());

    writableTrack (p, track)->clips.pop_back();
    main->getContext().packages.collectMedia();
    main.reset();
    EXPECT_TRUE (runMessageLoopUntil ([&] { return asset.use_count() == 1; }, 30000))
        << "the job and its orders let go once the completion has run";
    ASSERT_TRUE (runPostedMessages()) << "what the completion posted was never handled";
    EXPECT_EQ (seam.boxes.size(), 1u) << "nothing shown for a window that has gone";
    EXPECT_EQ (asset->file, folder.getChildFile ("voce.wav")) << "nothing re-pointed";
    EXPECT_TRUE (folder.getChildFile ("Film_media/voce_2.wav").existsAsFile()) << "the job itself ran to its end";
}

// A session in its own folder (Film/Film.qly) with a film that is both the picture and the
// guide audio's file, and a dialogue file from elsewhere: collecting fills the folder the save
// keeps, so neither the saves nor a second collection copy anything again, no file is
// renamed, and the package carries each file once.
TEST_F (Packages, CollectThenSaveThenPackageKeepEachFileOnceUnderItsName)
{
    QUILLORY_REQUIRE_DISPLAY()
    auto& p = project();

    answer (folder.getChildFile ("Film.qly"));
    ASSERT_TRUE (invoke (CommandIds::saveSessionAs));
    ASSERT_TRUE (waitForBoxes (1));
    const auto session = folder.getChildFile ("Film");
    const auto media = session.getChildFile ("Media");
    ASSERT_EQ (p.file(), session.getChildFile ("Film.qly"));

    const auto film = folder.getChildFile ("sorgenti/film.mp4");
    ASSERT_TRUE (film.getParentDirectory().createDirectory());
    ASSERT_TRUE (makeTestVideo (film, 2.0, 2));
    juce::String attached = "-";
    p.files().setVideo (film, [&] (juce::String error) { attached = error; });
    ASSERT_TRUE (runMessageLoopUntil ([&] { return attached != "-" && p.getPendingJobs() == 0; }, 60000))
        << "the film was never attached";
    ASSERT_EQ (attached, "");
    ASSERT_NE (p.session().video, nullptr);
    const auto guide = p.session().tracks[0].clips.at (0).asset;
    ASSERT_EQ (guide->file, film) << "the guide audio plays the film's own file";
    const int dialogueTrack = p.tracks().addTrack();
    const auto dialogue = place (dialogueTrack, folder.getChildFile ("sorgenti/scena_dialoghi.wav"), 0);
    const auto dialogueClip = p.findTrack (dialogueTrack)->clips[0].id;

    // Every media file of the session, below its folder (its audio cache aside).
    const auto filesOnDisk = [&] {
        juce::StringArray found;
        for (const auto& f : session.findChildFiles (juce::File::findFiles, true, "*"))
            if (! f.isAChildOf (session.getChildFile ("Cache")) && f != p.file())
                found.add (f.getRelativePathFrom (session));
        found.sort (false);
        return found;
    };
    const juce::StringArray once { "Media/film.mp4", "Media/scena_dialoghi.wav" };

    main->getContext().packages.collectMedia();
    ASSERT_TRUE (waitForBoxes (2));
    EXPECT_EQ (seam.boxes[1].message,
               "2 file copiati nella cartella del progetto.\nSalva la sessione per mantenere i nuovi collegamenti.");
    EXPECT_EQ (filesOnDisk(), once);
    EXPECT_EQ (p.session().video->file, media.getChildFile ("film.mp4")) << "the picture follows its guide audio";
    EXPECT_EQ (guide->file, media.getChildFile ("film.mp4"));
    EXPECT_EQ (dialogue->file, media.getChildFile ("scena_dialoghi.wav"));

    // Saved twice around a second collection that finds nothing to do.
    const auto save = [&] {
        ASSERT_TRUE (p.isModified());
        ASSERT_TRUE (invoke (CommandIds::saveSession));
        ASSERT_TRUE (runMessageLoopUntil ([&] { return ! p.isModified() && p.getPendingJobs() == 0; }, 60000))
            << "the save never ended clean";
    };
    save();
    main->getContext().packages.collectMedia();
    ASSERT_TRUE (waitForBoxes (3));
    EXPECT_EQ (seam.boxes[2].message, "Tutti i media si trovano gia' nella cartella del progetto.");
    p.markers().addMarker (48000, "Scena 2");
    save();

    EXPECT_EQ (filesOnDisk(), once);
    EXPECT_FALSE (folder.getChildFile ("Film/Film_media").exists());
    EXPECT_TRUE (media.getChildFile ("film.mp4").hasIdenticalContentTo (film));
    EXPECT_TRUE (media.getChildFile ("scena_dialoghi.wav").hasIdenticalContentTo (folder.getChildFile ("sorgenti/scena_dialoghi.wav")));
    const auto stored = juce::JSON::parse (p.file());
    EXPECT_EQ (stored["video"].toString(), "Media/film.mp4");
    EXPECT_EQ (stored["tracks"][0]["clips"][0]["file"].toString(), "Media/film.mp4");
    EXPECT_EQ (stored["tracks"][1]["clips"][0]["file"].toString(), "Media/scena_dialoghi.wav");

    // The dialogue file keeps its name, so the voice split is still offered for it.
    p.selector().setSelectedClips ({ dialogueClip });
    EXPECT_TRUE (isActive (*main, CommandIds::splitVoices));

    answer (folder.getChildFile ("pacco.zip"));
    ASSERT_TRUE (invoke (CommandIds::exportClipPackage));
    ASSERT_TRUE (waitForBoxes (4));
    EXPECT_EQ (seam.boxes[3].title, "Pacchetto della sessione");
    juce::ZipFile zip (folder.getChildFile ("pacco.zip"));
    juce::StringArray entries;
    for (int i = 0; i < zip.getNumEntries(); ++i)
        entries.add (zip.getEntry (i)->filename);
    ASSERT_EQ (entries, juce::StringArray ({ "session.qly", "Media/001_film.mp4", "Media/002_scena_dialoghi.wav" }));
    EXPECT_EQ (zip.getEntry (1)->uncompressedSize, film.getSize());
    EXPECT_EQ (zip.getEntry (2)->uncompressedSize, dialogue->file.getSize());
    const auto unpacked = scratchFolder().getChildFile ("pacchetto");
    EXPECT_EQ (tracksOf (folder.getChildFile ("pacco.zip"), unpacked).size(), (int) p.session().tracks.size());
    EXPECT_EQ (juce::JSON::parse (unpacked.getChildFile ("session.qly"))["video"].toString(), "Media/001_film.mp4");
}

TEST_F (Packages, PackageAndTrackArchiveOpenAsSessionsWithTheirClips)
{
    QUILLORY_REQUIRE_DISPLAY()
    auto& p = project();

    // The archive without a track to take: refused before any chooser.
    ASSERT_TRUE (invoke (CommandIds::exportTrackArchive));
    ASSERT_TRUE (waitForBoxes (1));
    EXPECT_EQ (seam.boxes[0].message, "Seleziona almeno una traccia.");
    EXPECT_TRUE (seam.requests.empty());

    const int a = p.tracks().addTrack(), b = p.tracks().addTrack(), c = p.tracks().addTrack();
    writableTrack (p, a)->name = "Uno";
    writableTrack (p, b)->name = "Due";
    writableTrack (p, c)->name = "Tre";
    place (a, folder.getChildFile ("uno.wav"), 0);
    place (b, folder.getChildFile ("due.wav"), 0);
    place (c, folder.getChildFile ("tre.wav"), 24000);

    // The whole session, never saved; the name typed without an extension.
    answer (folder.getChildFile ("pacco"));
    ASSERT_TRUE (invoke (CommandIds::exportClipPackage));
    ASSERT_TRUE (waitForBoxes (2));
    ASSERT_EQ (seam.requests.size(), 1u);
    EXPECT_EQ (seam.requests[0].title, "Salva il pacchetto della sessione");
    EXPECT_EQ (seam.requests[0].initial, desktop().getChildFile ("Sessione_pacchetto.zip"));
    EXPECT_EQ (seam.requests[0].patterns, "*.zip");
    const auto zip = folder.getChildFile ("pacco.zip");
    EXPECT_EQ (seam.boxes[1].title, "Pacchetto della sessione");
    EXPECT_EQ (seam.boxes[1].icon, juce::MessageBoxIconType::InfoIcon);
    EXPECT_EQ (seam.boxes[1].message, "Creato " + zip.getFullPathName()
                                          + ". Dentro ci sono la sessione e tutti i file audio: si estrae e si apre il file session.qly.");
    EXPECT_EQ (tracksOf (zip, scratchFolder().getChildFile ("pacchetto")), juce::StringArray ({ "Uno", "Due", "Tre" }));

    // The archive holds only the two selected tracks.
    fieldsOf (p).currentFile = folder.getChildFile ("Film.qly");
    p.selector().setSelectedTracks ({ a, c });
    answer (folder.getChildFile ("tracce.zip"));
    ASSERT_TRUE (invoke (CommandIds::exportTrackArchive));
    ASSERT_TRUE (waitForBoxes (3));
    EXPECT_EQ (seam.requests[1].title, "Salva l'archivio delle tracce");
    EXPECT_EQ (seam.requests[1].initial, desktop().getChildFile ("Film_tracce.zip"));
    EXPECT_EQ (seam.boxes[2].title, "Archivio delle tracce");
    EXPECT_EQ (tracksOf (folder.getChildFile ("tracce.zip"), scratchFolder().getChildFile ("tracce")),
               juce::StringArray ({ "Uno", "Tre" }));

    // A package that cannot be written: the writer's error in the warning box.
    answer (folder.getChildFile ("tracce.zip").getChildFile ("dentro.zip"));
    ASSERT_TRUE (invoke (CommandIds::exportClipPackage));
    ASSERT_TRUE (waitForBoxes (4));
    EXPECT_EQ (seam.boxes[3].icon, juce::MessageBoxIconType::WarningIcon);
    EXPECT_EQ (seam.boxes[3].title, "Quillory");
}
