/*
 * Checks saving a session into a folder of its own: media files are copied into a media folder,
 * the session file stores relative paths to them, and the live assets are switched to the copies.
 * Saving runs in the background and ends in a callback on the message loop, so tests start it, run
 * the loop until the callback has come and no job is pending, and then look at project and disk.
 * The path rules come first, then copying, edits during a save, a moved folder, a failed copy and
 * the audio cache.
 */
#include "media/AssetCache.h"
#include "support/TreeMediaPaths.h"
#include "model/SessionFile.h"
#include "support/LogLines.h"
#include "support/MediaFiles.h"
#include "support/MessageLoop.h"
#include "support/RenderFixtures.h"
#include "support/SessionFixtures.h"

#include "support/FileSizeLimit.h"
#include "support/PeakMemory.h"
#include "support/ProjectTestAccess.h"

#include <gtest/gtest.h>

#include <csignal>
#include <malloc.h>
#include <sys/resource.h>

using namespace vesk;

namespace
{
// Holds a project and a scratch folder for one test. wav makes source files there, load and
// addClip put them into tracks, and saveAndWait runs a save to its end; the static helpers read
// what lies on disk, not the project's idea of it.
struct SessionFolder : ::testing::Test
{
    test::PublishingProject fixture;
    // Refers into fixture, so fixture has to stay declared before it: members are initialised in
    // the order of declaration.
    Project& p = *fixture.project;
    juce::File folder = test::scratchFolder();

    // Uses EXPECT_TRUE since the ASSERT macros return without a value and can't be used in a
    // function that returns one. Files of the same length can be told apart by their frequency.
    juce::File wav (const juce::String& path, juce::int64 samples, double frequency = 440.0)
    {
        const auto file = folder.getChildFile (path);
        file.getParentDirectory().createDirectory();
        EXPECT_TRUE (test::writeAudioFile (file, 48000.0, 1, samples, test::sine (frequency, 48000.0)));
        return file;
    }

    std::shared_ptr<Asset> load (const juce::File& file)
    {
        return test::loadTestAsset (fixture.formats, file);
    }

    void addClip (size_t track, std::shared_ptr<Asset> asset, juce::int64 start)
    {
        // Writes straight into the project's fields. The id comes from the project's own counter,
        // so clips added here and later by the project do not share one.
        fieldsOf (p).session.tracks[track].clips.push_back (test::makeClip (fieldsOf (p).nextClipId++, asset, start, asset->getLength()));
    }

    // Returns the text given to the completion, which is empty when nothing went wrong. The wait
    // goes on until no job is pending, so a second call in that time makes the count differ from
    // 1. The callback refers to locals of this function, so it must not be called after the
    // return.
    juce::String saveAndWait (const juce::File& target, const juce::String& name = {})
    {
        int calls = 0;
        juce::String text;
        p.files().saveToFolder (target, [&] (juce::String t) { ++calls; text = t; }, name);
        EXPECT_TRUE (test::runMessageLoopUntil ([&] { return calls > 0 && p.getPendingJobs() == 0; }, 30000));
        EXPECT_EQ (calls, 1);
        return text;
    }

    // The "file" values of every clip in the written session file, in track order.
    static juce::StringArray storedClipPaths (const juce::File& sessionFile)
    {
        juce::StringArray paths;
        // Held in a variable because the array pointers below point into it. Tracks or clips that
        // are no array are passed over, and clips of versions are not gathered.
        const auto tree = juce::JSON::parse (sessionFile);
        if (auto* tracks = tree["tracks"].getArray())
            for (auto& t : *tracks)
                if (auto* clips = t["clips"].getArray())
                    for (auto& c : *clips)
                        paths.add (c["file"].toString());
        return paths;
    }

    static int countFiles (const juce::File& dir)
    {
        return dir.getNumberOfChildFiles (juce::File::findFiles);
    }

    // The names of the files in a folder, sorted, one a line.
    static juce::String fileNames (const juce::File& dir)
    {
        juce::StringArray names;
        for (const auto& entry : juce::RangedDirectoryIterator (dir, false))
            names.add (entry.getFile().getFileName());
        names.sort (false);
        return names.joinIntoString ("\n");
    }

    // The text of the session's tree with its media paths replaced as stored.
    juce::String treeText (const std::map<juce::String, juce::String>& stored) const
    {
        // Call this before the save it predicts: the tree names the files the assets have now, and
        // a save switches them to the copies, after which the source paths in stored would match
        // nothing.
        auto tree = p.files().toVar();
        test::rewriteMediaPaths (tree, stored);
        return sessionFileText (tree);
    }
};

// Files of this process cannot grow past `bytes` while it lives: writes beyond fail as on
// a full disk.
} // namespace

TEST (MediaFolderFor, FolderNamedAfterTheSessionHoldsMedia)
{
    // Only paths are worked out here, so nothing needs to exist. In a folder of its own name the
    // session uses plain Media; elsewhere its name is part of the folder's, so sessions side by
    // side do not share one.
    const auto root = juce::File ("/progetti");
    EXPECT_EQ (ProjectFiles::mediaFolderFor (root.getChildFile ("Scena/Scena.qly")), root.getChildFile ("Scena/Media"));
    EXPECT_EQ (ProjectFiles::mediaFolderFor (root.getChildFile ("Lavori/Scena.qly")), root.getChildFile ("Lavori/Scena_media"));
    EXPECT_EQ (ProjectFiles::mediaFolderFor (root.getChildFile ("scena/Scena.qly")), root.getChildFile ("scena/Scena_media"))
        << "the names are compared case-sensitively";

    // A name beginning with "~" is a name in its folder, never the home folder or a path
    // relative to the working folder.
    for (const auto* name : { "~Scena", "~", "~root" })
    {
        // The path is joined as text because getChildFile takes a name beginning with ~ for an
        // absolute path and would leave Lavori.
        const auto session = root.getChildFile ("Lavori").getFullPathName() + "/" + name + ".qly";
        EXPECT_EQ (ProjectFiles::mediaFolderFor (juce::File (session)).getFullPathName(),
                   root.getChildFile ("Lavori").getFullPathName() + "/" + name + "_media") << name;
    }
}

TEST (CacheFolderFor, BesideTheMediaFolderWhenThereIsOne)
{
    const auto root = test::scratchFolder();
    // Unlike the media folder, the cache folder depends on the disk: it lies beside the session
    // only if its media folder exists, so both are created and Altro is left without one.
    ASSERT_TRUE (root.getChildFile ("Scena/Media").createDirectory());
    ASSERT_TRUE (root.getChildFile ("Lavori/Scena_media").createDirectory());

    EXPECT_EQ (ProjectFiles::cacheFolderFor (root.getChildFile ("Scena/Scena.qly")), root.getChildFile ("Scena/Cache"));
    EXPECT_EQ (ProjectFiles::cacheFolderFor (root.getChildFile ("Lavori/Scena.qly")), root.getChildFile ("Lavori/Scena_cache"));
    EXPECT_EQ (ProjectFiles::cacheFolderFor (root.getChildFile ("Altro/Scena.qly")), userAssetCacheFolder())
        << "a session file without a media folder (a recovery copy, a file written by hand)";
    EXPECT_EQ (ProjectFiles::cacheFolderFor ({}), userAssetCacheFolder()) << "a session without a file";
}

TEST (MediaPaths, CollectsAndRewritesTheThreeKeysAtAnyDepth)
{
    const auto tree = juce::JSON::parse (R"({
        "video": "/v/film.mp4",
        "tracks": [
            { "frozenFile": "/f/freeze.wav", "frozenFile2": "/x/not.wav",
              "clips": [ { "file": "/a/voce.wav" }, { "file": "/a/voce.wav" }, { "file": "" }, { "file": 3 } ],
              "versions": [ { "clips": [ { "file": "/b/Voce.wav" } ] } ] } ] })");

    // A set, so the path used by two clips comes out once, in sorted order. The empty string and
    // the number 3 are no paths and are left out, and frozenFile2 is not one of the keys.
    std::set<juce::String> paths;
    test::collectMediaPaths (tree, paths);
    EXPECT_EQ (std::vector<juce::String> (paths.begin(), paths.end()),
               (std::vector<juce::String> { "/a/voce.wav", "/b/Voce.wav", "/f/freeze.wav", "/v/film.mp4" }));

    // Copying a juce::var shares the object under it, so the rewriting may reach tree as well;
    // nothing below reads tree again. A path without an entry in the map, such as /b/Voce.wav,
    // stays as it was.
    auto rewritten = tree;
    test::rewriteMediaPaths (rewritten, { { "/a/voce.wav", "Media/voce.wav" }, { "/v/film.mp4", "Media/film.mp4" },
                                    { "/x/not.wav", "Media/not.wav" } });
    EXPECT_EQ (rewritten["video"].toString(), "Media/film.mp4");
    EXPECT_EQ (rewritten["tracks"][0]["clips"][1]["file"].toString(), "Media/voce.wav");
    EXPECT_EQ (rewritten["tracks"][0]["versions"][0]["clips"][0]["file"].toString(), "/b/Voce.wav");
    EXPECT_EQ (rewritten["tracks"][0]["frozenFile"].toString(), "/f/freeze.wav");
    EXPECT_EQ (rewritten["tracks"][0]["frozenFile2"].toString(), "/x/not.wav") << "only the three keys are media paths";
}

TEST_F (SessionFolder, CopiesEveryMediaFileOnceWithFreeNames)
{
    const auto target = folder.getChildFile ("Scena");
    const auto media = target.getChildFile ("Media");
    ASSERT_TRUE (media.createDirectory());
    // An unrelated file already has the name the take would get. It must survive, so the copy is
    // named take1_2.wav; voce, which does not end in a digit, gives voce2.wav for the second file
    // of that name.
    ASSERT_TRUE (media.getChildFile ("take1.wav").replaceWithText ("una copia precedente"));

    const auto voceA = wav ("a/voce.wav", 1000, 440.0);
    const auto voceB = wav ("b/voce.wav", 2000, 880.0);
    const auto take = wav ("rec/take1.wav", 3000);
    const auto gone = wav ("rec/perso.wav", 500);

    // One asset used by three clips and by a version's clip. Copies go by file, not by clip, so
    // voce.wav is copied once and the three clips store the same path.
    auto shared = load (voceA);
    addClip (0, shared, 0);
    addClip (0, shared, 5000);
    addClip (1, shared, 0);
    addClip (1, load (voceB), 0);
    addClip (2, load (take), 0);
    addClip (3, load (gone), 0);
    fieldsOf (p).session.tracks[2].versions.push_back ({ 1, "Versione", { test::makeClip (fieldsOf (p).nextClipId++, shared, 0, 100) } });
    // Deleted only after it was loaded, so the session has a proper asset whose file is gone when
    // the save begins. Its clip keeps the absolute path and the rest is still saved.
    ASSERT_TRUE (gone.deleteFile());
    fieldsOf (p).modified = true;

    const auto text = saveAndWait (target);
    const auto sessionFile = target.getChildFile ("Scena.qly");

    EXPECT_EQ (text, "File non trovato (non copiato): " + gone.getFullPathName());
    EXPECT_TRUE (p.isModified()) << "a save with a failure leaves the session modified";
    EXPECT_EQ (p.file(), sessionFile);

    EXPECT_EQ (countFiles (media), 4) << "three copies beside the earlier take1.wav";
    EXPECT_TRUE (media.getChildFile ("voce.wav").hasIdenticalContentTo (voceA));
    EXPECT_TRUE (media.getChildFile ("voce2.wav").hasIdenticalContentTo (voceB));
    EXPECT_TRUE (media.getChildFile ("take1_2.wav").hasIdenticalContentTo (take));
    EXPECT_EQ (media.getChildFile ("take1.wav").loadFileAsString(), "una copia precedente");
    EXPECT_TRUE (voceA.existsAsFile() && voceB.existsAsFile() && take.existsAsFile()) << "sources are never moved";

    EXPECT_EQ (storedClipPaths (sessionFile),
               (juce::StringArray { "Media/voce.wav", "Media/voce.wav", "Media/voce.wav", "Media/voce2.wav",
                                    "Media/take1_2.wav", gone.getFullPathName() }));

    // The live assets, undo copies included, now play the copies.
    EXPECT_EQ (shared->file, media.getChildFile ("voce.wav"));
    EXPECT_EQ (p.session().tracks[1].clips[1].asset->file, media.getChildFile ("voce2.wav"));
    EXPECT_EQ (p.session().tracks[3].clips[0].asset->file, gone);

    // Once the missing clip is gone, a second save copies nothing and ends clean.
    fieldsOf (p).session.tracks[3].clips.clear();
    EXPECT_EQ (saveAndWait (target), juce::String());
    EXPECT_EQ (countFiles (media), 4);
    EXPECT_FALSE (p.isModified());
    EXPECT_EQ (storedClipPaths (sessionFile)[4], "Media/take1_2.wav");
}

// Byte for byte the session's tree with the media paths it holds made relative where a file
// was copied or already lay in the media folder: clips of tracks and of versions (the active
// version's own list is not written, nor copied), a frozen render, the video, and a missing
// file or video that keeps its path.
TEST_F (SessionFolder, WritesTheSessionWithTheStoredMediaPathsInPlace)
{
    const auto target = folder.getChildFile ("Scena");
    const auto media = target.getChildFile ("Media");
    const auto inside = wav ("Scena/Media/dentro.wav", 800);
    const auto voce = wav ("src/voce.wav", 1000);
    const auto other = wav ("altro/voce.wav", 1200, 880.0);
    const auto version = wav ("src/versione.wav", 900);
    const auto active = wav ("src/attiva.wav", 700);
    const auto frozen = wav ("src/congelata.wav", 1500);
    const auto gone = wav ("src/perso.wav", 500);
    const auto film = folder.getChildFile ("src/film.mp4");
    ASSERT_TRUE (film.replaceWithText ("immagini"));

    auto& s = fieldsOf (p).session;
    auto voceAsset = load (voce);
    addClip (0, voceAsset, 0);
    addClip (0, load (inside), 2000);
    addClip (1, load (other), 0);
    addClip (1, load (gone), 5000);
    addClip (2, voceAsset, 100);
    auto versionAsset = load (version);
    auto activeAsset = load (active);
    s.tracks[2].versions = { { 1, "Prima", { test::makeClip (fieldsOf (p).nextClipId++, versionAsset, 0, 900) } },
                             { 2, "Seconda", { test::makeClip (fieldsOf (p).nextClipId++, activeAsset, 0, 700) } } };
    // attiva.wav is reached only through the list of the active version, so it must show up
    // neither in the session file nor in Media, and its asset keeps its file.
    s.tracks[2].activeVersion = 2;
    s.tracks[3].frozen = load (frozen);
    s.tracks[3].volAuto = { { fieldsOf (p).nextPointId++, 0, -6.0f }, { fieldsOf (p).nextPointId++, 4800, -1.25f } };
    auto video = std::make_shared<VideoAsset>();
    video->file = film;
    video->offset = 2.5;
    s.video = video;
    p.markers().addMarker (4800, "inizio");
    Snapshot snapshot;
    snapshot.id = 1;
    snapshot.name = "Scena 1";
    snapshot.strips[s.tracks[1].id].vol = -4.5f;
    fieldsOf (p).snapshots = { snapshot };
    test::setSetting (p, &SessionSettings::notes, "note");
    ASSERT_TRUE (gone.deleteFile());

    // Copied in the order of their paths: altro/voce.wav first.
    const auto expected = treeText ({ { voce.getFullPathName(), "Media/voce2.wav" },
                                      { inside.getFullPathName(), "Media/dentro.wav" },
                                      { other.getFullPathName(), "Media/voce.wav" },
                                      { version.getFullPathName(), "Media/versione.wav" },
                                      { frozen.getFullPathName(), "Media/congelata.wav" },
                                      { film.getFullPathName(), "Media/film.mp4" } });
    // Checks the expected text itself: if treeText lost the missing file or let the active
    // version's clip in, the comparison with the file could agree on a wrong text.
    ASSERT_TRUE (expected.contains (gone.getFullPathName()) && ! expected.contains (active.getFullPathName()));

    EXPECT_EQ (saveAndWait (target), "File non trovato (non copiato): " + gone.getFullPathName());
    const auto sessionFile = target.getChildFile ("Scena.qly");
    EXPECT_EQ (sessionFile.loadFileAsString(), expected);
    // Reading as a string drops a byte-order mark, so the byte count is compared too.
    EXPECT_EQ (sessionFile.getSize(), (juce::int64) expected.getNumBytesAsUTF8());
    EXPECT_EQ (fileNames (media), "congelata.wav\ndentro.wav\nfilm.mp4\nversione.wav\nvoce.wav\nvoce2.wav");
    EXPECT_TRUE (p.isModified());

    // The copies are played from now on; what was not copied keeps its file.
    EXPECT_EQ (voceAsset->file, media.getChildFile ("voce2.wav"));
    EXPECT_EQ (versionAsset->file, media.getChildFile ("versione.wav"));
    EXPECT_EQ (p.session().tracks[3].frozen->file, media.getChildFile ("congelata.wav"));
    EXPECT_EQ (p.session().video->file, media.getChildFile ("film.mp4"));
    EXPECT_EQ (activeAsset->file, active);

    // Again, everything now in the media folder, with a video that was not found when the
    // session was opened: its path is kept and named.
    s.tracks[1].clips.pop_back();
    s.video = nullptr;
    fieldsOf (p).missingVideoPath = folder.getChildFile ("nessuno/film.mp4").getFullPathName();
    fieldsOf (p).missingVideoOffset = 1.5;
    const auto again = treeText ({ { media.getChildFile ("voce.wav").getFullPathName(), "Media/voce.wav" },
                                   { inside.getFullPathName(), "Media/dentro.wav" },
                                   { media.getChildFile ("voce2.wav").getFullPathName(), "Media/voce2.wav" },
                                   { media.getChildFile ("versione.wav").getFullPathName(), "Media/versione.wav" },
                                   { media.getChildFile ("congelata.wav").getFullPathName(), "Media/congelata.wav" } });
    EXPECT_EQ (saveAndWait (target), "File non trovato (non copiato): " + fieldsOf (p).missingVideoPath);
    EXPECT_EQ (sessionFile.loadFileAsString(), again);
    // Still six: film.mp4 stays although the session no longer names it, as a save does not clear
    // out the media folder.
    EXPECT_EQ (countFiles (media), 6);
}

// The save holds a copy of the session, not its object tree and its whole text: a session
// of lanes of automation (the densest tree there is, some four times its text) is saved in
// less memory than its text takes.
TEST_F (SessionFolder, SavesALargeSessionInLessMemoryThanItsText)
{
    auto& s = fieldsOf (p).session;
    while (s.tracks.size() < 16)
        p.tracks().createTrack();
    // 16 tracks with 4 lanes of 6000 points make 384000 points. Values repeat after 97 steps, from
    // 0 down to -24, in quarters, which a float holds exactly.
    for (auto& track : s.tracks)
        for (auto* lane : { &track.volAuto, &track.panAuto, &track.sendAAuto, &track.sendBAuto })
            for (int i = 0; i < 6000; ++i)
                lane->push_back ({ fieldsOf (p).nextPointId++, (juce::int64) i * 17280, (float) (i % 97) * -0.25f });

    // Gives freed heap pages back to the system; otherwise the save could fill memory left over
    // from building the session and its use would not show as a rise of the peak.
    malloc_trim (0);
    // Where the peak can't be reset, start may already include an earlier, higher peak and the
    // rise would look too small, so only the file size is checked then.
    const bool measured = test::resetPeakMemory();
    const auto start = test::peakMemoryBytes();
    ASSERT_EQ (saveAndWait (folder.getChildFile ("Scena")), "");
    const auto rise = test::peakMemoryBytes() - start;

    const auto size = folder.getChildFile ("Scena/Scena.qly").getSize();
    ASSERT_GT (size, 20 * 1000 * 1000);
    if (measured)
        EXPECT_LT (rise, size) << "the peak rose by " << rise / 1000000 << " MB for a file of " << size / 1000000 << " MB";
}

TEST_F (SessionFolder, MediaFolderFollowsTheSessionName)
{
    const auto source = wav ("src/voce.wav", 1000);
    addClip (0, load (source), 0);

    // The second argument names the session, so the file is Lavori/Scena.qly. Folder and session
    // differ, hence Scena_media, and the stored path begins with that name.
    EXPECT_EQ (saveAndWait (folder.getChildFile ("Lavori"), "Scena"), juce::String());
    EXPECT_EQ (p.file(), folder.getChildFile ("Lavori/Scena.qly"));
    EXPECT_TRUE (folder.getChildFile ("Lavori/Scena_media/voce.wav").existsAsFile());
    EXPECT_EQ (storedClipPaths (p.file()), juce::StringArray { "Scena_media/voce.wav" });

    // Saving into another folder copies again and leaves the first one as it was.
    EXPECT_EQ (saveAndWait (folder.getChildFile ("Scena")), juce::String());
    EXPECT_TRUE (folder.getChildFile ("Scena/Media/voce.wav").existsAsFile());
    EXPECT_EQ (countFiles (folder.getChildFile ("Lavori/Scena_media")), 1);
    // With a session file the media folder wins and the name passed in is not used; the next test
    // shows where that name counts.
    EXPECT_EQ (p.files().mediaFolder ("Registrazioni"), folder.getChildFile ("Scena/Media"));
}

TEST_F (SessionFolder, UnsavedSessionsWriteIntoTheMusicFolder)
{
    const auto expected = juce::File::getSpecialLocation (juce::File::userMusicDirectory)
                              .getChildFile ("Quillory/Registrazioni");
    // Removed first, so that finding the folder afterwards shows that mediaFolder created it.
    expected.deleteRecursively();
    EXPECT_EQ (p.files().mediaFolder ("Registrazioni"), expected);
    EXPECT_TRUE (expected.isDirectory());
}

TEST_F (SessionFolder, EditsDuringTheSaveKeepTheSessionModified)
{
    addClip (0, load (wav ("src/voce.wav", 1000)), 0);
    const auto target = folder.getChildFile ("Scena");

    int calls = 0;
    p.files().saveToFolder (target, [&] (juce::String) { ++calls; });
    p.markers().addMarker (1000, "durante il salvataggio");   // before the completion can run
    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return calls == 1 && p.getPendingJobs() == 0; }, 30000));

    // The completion may clear the modified flag only if nothing changed since the save began;
    // otherwise the marker would be taken for saved though the file lacks it.
    EXPECT_TRUE (p.isModified());
    EXPECT_EQ (p.file(), target.getChildFile ("Scena.qly"));
    EXPECT_EQ (juce::JSON::parse (p.file())["markers"].size(), 0) << "the file holds the session as it was at the start";

    // A session opened (or begun) meanwhile is not the one that was saved.
    calls = 0;
    p.files().saveToFolder (folder.getChildFile ("Altro"), [&] (juce::String) { ++calls; });
    // The completion of the older save arrives with a new session in place. It must still be
    // called once, but setting the file would tie the new session to Altro.
    p.newSession (true);
    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return calls == 1 && p.getPendingJobs() == 0; }, 30000));
    EXPECT_EQ (p.file(), juce::File());
    EXPECT_FALSE (p.isModified());
}

TEST_F (SessionFolder, MovedFolderOpensWithEveryClipPlayingTheSameSamples)
{
    const auto takeFile = wav ("rec/Registrazioni/T1.wav", 24000, 330.0);
    const auto importFile = wav ("import/dialogo.wav", 12000, 550.0);
    const auto trackId = p.session().tracks[1].id;

    int recorded = 0;
    p.cues().addRecordings ({ { trackId, takeFile, 48000, 256, 0, {} } }, [&] (juce::StringArray e) { ++recorded; EXPECT_TRUE (e.isEmpty()); });
    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return recorded == 1 && p.getPendingJobs() == 0; }, 30000));
    addClip (0, load (importFile), 1000);
    fieldsOf (p).session.tracks[0].clips.back().offset = 100;
    fieldsOf (p).session.tracks[0].clips.back().length = 5000;

    const auto original = folder.getChildFile ("Scena");
    ASSERT_EQ (saveAndWait (original), juce::String());
    ASSERT_FALSE (p.isModified());

    const auto moved = folder.getChildFile ("altrove/Scena");
    moved.getParentDirectory().createDirectory();
    ASSERT_TRUE (original.moveFileTo (moved));
    // With the sources gone and the folder under another parent, a session file holding absolute
    // paths would find no media, so the reopening below works only through paths relative to the
    // session file.
    ASSERT_TRUE (takeFile.deleteFile() && importFile.deleteFile()) << "only the copies are left";

    test::PublishingProject reopened;
    int calls = 0;
    juce::String text;
    reopened.project->files().loadSession (moved.getChildFile ("Scena.qly"), [&] (juce::String t) { ++calls; text = t; });
    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return calls == 1 && reopened.project->getPendingJobs() == 0; }, 30000));
    EXPECT_EQ (text, juce::String());

    auto& a = fieldsOf (p).session;
    auto& b = fieldsOf (*reopened.project).session;
    ASSERT_EQ (a.tracks.size(), b.tracks.size());
    int compared = 0;
    for (size_t t = 0; t < a.tracks.size(); ++t)
    {
        ASSERT_EQ (a.tracks[t].clips.size(), b.tracks[t].clips.size());
        for (size_t i = 0; i < a.tracks[t].clips.size(); ++i)
        {
            const auto& x = a.tracks[t].clips[i];
            const auto& y = b.tracks[t].clips[i];
            EXPECT_EQ (x.start, y.start);
            EXPECT_EQ (x.offset, y.offset);
            ASSERT_EQ (x.length, y.length);
            ASSERT_FALSE (y.asset->missing);
            EXPECT_TRUE (y.asset->file.isAChildOf (moved));
            for (int ch = 0; ch < x.asset->buffer.getNumChannels(); ++ch)
                for (juce::int64 s = 0; s < x.length; ++s)
                    ASSERT_EQ (x.asset->buffer.getSample (ch, (int) (x.offset + s)),
                               y.asset->buffer.getSample (ch, (int) (y.offset + s)))
                        << "track " << t << " clip " << i << " sample " << s;
            ++compared;
        }
    }
    // One imported and one recorded clip. Without the count, empty tracks on both sides would pass
    // with nothing compared.
    EXPECT_EQ (compared, 2);
}

TEST_F (SessionFolder, FailedCopyKeepsTheSourcePathAndLeavesNoPartialFile)
{
    const auto big = wav ("src/lungo.wav", 96000);   // 384 kB of float samples
    addClip (0, load (big), 0);
    const auto target = folder.getChildFile ("Scena");

    juce::String text;
    {
        // 96000 samples of 4 bytes are 384000 bytes, above the limit of 131072, while the session
        // file stays below it and can still be written. The source is made before the limit, and
        // the block ends it before the checks.
        test::FileSizeLimit limit (128 * 1024);
        ASSERT_TRUE (limit.active);
        text = saveAndWait (target);
    }

    EXPECT_EQ (text, "Impossibile copiare " + big.getFullPathName());
    EXPECT_TRUE (p.isModified());
    EXPECT_EQ (countFiles (target.getChildFile ("Media")), 0) << "no partial copy is left";
    EXPECT_EQ (storedClipPaths (target.getChildFile ("Scena.qly")), juce::StringArray { big.getFullPathName() });
    EXPECT_EQ (p.session().tracks[0].clips[0].asset->file, big);
}

// The decoded audio of a saved session goes into "Cache" beside its "Media", never into
// the session file; a cache file damaged between two openings is made anew, with a log
// line, and the session plays as before.
TEST_F (SessionFolder, ItsAudioIsCachedBesideItsMediaAndMadeAnewWhenDamaged)
{
    addClip (0, load (wav ("voce.wav", 96000, 440.0)), 4800);
    const auto target = folder.getChildFile ("Scena");
    ASSERT_EQ (saveAndWait (target), "");
    const auto sessionFile = target.getChildFile ("Scena.qly");
    EXPECT_FALSE (sessionFile.loadFileAsString().containsIgnoreCase ("cache"));

    // Loads the saved session into the same project and returns the first clip's asset. The
    // caller's pointer keeps that asset alive when the next opening replaces the session.
    const auto open = [&]
    {
        int calls = 0;
        p.files().loadSession (sessionFile, [&] (juce::String) { ++calls; });
        EXPECT_TRUE (test::runMessageLoopUntil ([&] { return calls > 0 && p.getPendingJobs() == 0; }, 30000));
        return p.session().tracks[0].clips[0].asset;
    };

    const auto first = open();
    ASSERT_NE (first, nullptr);
    ASSERT_NE (first->cache, nullptr);
    const auto cacheFile = first->cache->getFile();
    EXPECT_EQ (cacheFile.getParentDirectory(), target.getChildFile ("Cache"));
    EXPECT_TRUE (cacheFile.getFileName().startsWith ("voce.wav-48000-"));
    // The clip starts at 4800 and lasts 96000 samples, so it ends at 100800; a render of 110000
    // takes in the whole clip and a stretch on both sides.
    const auto before = test::renderClone (p.session(), 0, 110000);

    {
        // A FileOutputStream opens at the end of an existing file, so it is moved to 0 to
        // overwrite in place. The size stays the same, so the damage has to be noticed by content.
        // The block closes the stream before the next opening, and the fixed seed repeats the same
        // bytes each run.
        juce::FileOutputStream out (cacheFile);
        ASSERT_TRUE (out.openedOk() && out.setPosition (0));
        juce::Random random (3);
        for (juce::int64 i = 0; i < cacheFile.getSize(); ++i)
            out.writeByte ((char) random.nextInt (256));
    }

    test::LogLines log;
    const auto again = open();
    ASSERT_NE (again, nullptr);
    EXPECT_EQ (log.take(), juce::StringArray ("Cache audio ricostruita (danneggiata): " + cacheFile.getFullPathName()));
    EXPECT_EQ (test::firstDifference (before, 0, test::renderClone (p.session(), 0, 110000), 0, 110000), -1)
        << "the session plays as before the damage";

    // A package of the session carries its media, never its cache.
    const auto zip = folder.getChildFile ("pacchetto.zip");
    int calls = 0;
    p.files().exportPackage (zip, {}, [&] (juce::String) { ++calls; });
    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return calls > 0 && p.getPendingJobs() == 0; }, 30000));
    juce::ZipFile entries (zip);
    juce::StringArray names;
    for (int i = 0; i < entries.getNumEntries(); ++i)
        names.add (entries.getEntry (i)->filename);
    EXPECT_EQ (names, juce::StringArray ({ "session.qly", "Media/001_voce.wav" }));
}
