// Session packages and track archives: written, unpacked, opened and merged for real.

#include "base/ChildFile.h"
#include "model/SessionFile.h"
#include "support/FileSizeLimit.h"
#include "support/MediaFiles.h"
#include "support/MessageLoop.h"
#include "support/RenderFixtures.h"
#include "support/SessionFixtures.h"
#include "support/SmallDisk.h"
#include "support/TestFifo.h"
#include "support/TreeMediaPaths.h"
#include "support/ProjectTestAccess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdio>
#include <sys/inotify.h>
#include <thread>
#include <unistd.h>

using namespace vesk;

namespace
{
// Holds the project that is packed or merged into, with helpers that make media, run a job to its
// end and look inside an archive. The static ones use JUCE's own zip reader, so a package is
// judged independently of the project's import.
struct ProjectPackage : ::testing::Test
{
    test::PublishingProject fixture;
    Project& p = *fixture.project;
    juce::File folder = test::scratchFolder();

    // Gives back a loaded asset and not a file, since place builds its clips straight from assets.
    // The default length, 24000 samples, is half a second.
    std::shared_ptr<Asset> wav (const juce::String& name, double frequency, juce::int64 samples = 24000)
    {
        const auto file = folder.getChildFile (name);
        EXPECT_TRUE (test::writeAudioFile (file, 48000.0, 1, samples, test::sine (frequency, 48000.0, 0.3f)));
        return test::loadTestAsset (fixture.formats, file);
    }

    // Writes the clip straight into the session, so no undo step is made. The id comes from the
    // project's own counter, which keeps later clips from repeating it. The reference points into
    // the track's vector and may dangle after the next clip is added to the same track, so use it
    // at once.
    Clip& place (int trackIndex, std::shared_ptr<Asset> asset, juce::int64 start)
    {
        auto& clips = fieldsOf (p).session.tracks[(size_t) trackIndex].clips;
        clips.push_back (test::makeClip (fieldsOf (p).nextClipId++, asset, start, asset->getLength()));
        return clips.back();
    }

    // Runs a package job to its end; fails the test unless onDone is called once.
    juce::String wait (const std::function<void (std::function<void (juce::String)>)>& start, Project* project = nullptr)
    {
        // Waits on the project that runs the job: an import into a second project would leave the
        // fixture's own pending count at 0 all along.
        auto& target = project != nullptr ? *project : p;
        int calls = 0;
        juce::String text;
        start ([&] (juce::String t) { ++calls; text = t; });
        EXPECT_TRUE (test::runMessageLoopUntil ([&] { return calls > 0 && target.getPendingJobs() == 0; }, 60000));
        test::runPostedMessageChain();   // a second report would come after the first
        EXPECT_EQ (calls, 1);
        return text;
    }

    // An empty list of ids packs the whole session; otherwise a track archive is made. The result
    // is the job's report, empty when there was nothing to tell.
    juce::String pack (const juce::File& zip, const std::vector<int>& ids = {})
    {
        return wait ([&] (auto done) { p.files().exportPackage (zip, ids, done); });
    }

    juce::String import (Project& into, const juce::File& zip, const juce::File& where)
    {
        return wait ([&] (auto done) { into.files().importTrackArchive (zip, where, done); }, &into);
    }

    // Keeps the order of the archive, so a comparison also checks that the session comes first.
    static juce::StringArray entryNames (const juce::File& zip)
    {
        juce::ZipFile z (zip);
        juce::StringArray names;
        for (int i = 0; i < z.getNumEntries(); ++i)
            names.add (z.getEntry (i)->filename);
        return names;
    }

    // Without a "session.qly" the index is -1, no stream is made and the text is empty.
    static juce::String sessionTextInside (const juce::File& zip)
    {
        juce::ZipFile z (zip);
        std::unique_ptr<juce::InputStream> in (z.createStreamForEntry (z.getIndexOfFileName ("session.qly")));
        return in != nullptr ? in->readEntireStreamAsString() : juce::String();
    }

    static juce::var sessionInside (const juce::File& zip)
    {
        return juce::JSON::parse (sessionTextInside (zip));
    }

    // Counts files and folders directly inside, without going deeper.
    static int countFiles (const juce::File& dir)
    {
        return dir.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*");
    }
};

// Counts the folders made directly in a folder while it lives, however briefly they stay.
struct FoldersMade
{
    // Watches the parent alone, so folders made further down are not seen. Non-blocking, so that
    // count can read until nothing is left instead of waiting for the next event. The descriptor
    // must be declared before the watch, because members are set in that order and the second
    // needs the first.
    explicit FoldersMade (const juce::File& parent)
        : fd (inotify_init1 (IN_NONBLOCK | IN_CLOEXEC)),
          watch (fd >= 0 ? inotify_add_watch (fd, parent.getFullPathName().toRawUTF8(), IN_CREATE) : -1)
    {
    }
    ~FoldersMade()
    {
        // Closing the descriptor also ends the watch.
        if (fd >= 0)
            close (fd);
    }

    // Check this before relying on a count of 0, which a failed watch would give as well.
    bool watching() const { return watch >= 0; }

    // Reads the events queued since the last call and adds the folders among them to a running
    // total. The kernel queues an event when the folder is made, so one that was removed at once
    // still counts.
    int count()
    {
        // Aligned for the event struct, because the bytes are read through a cast.
        alignas (inotify_event) char buffer[65536];
        for (;;)
        {
            const auto got = read (fd, buffer, sizeof (buffer));
            // An empty queue makes read return -1 on a non-blocking descriptor, which is the
            // normal way out of the loop.
            if (got <= 0)
                return made;
            for (ssize_t at = 0; at < got;)
            {
                const auto* event = reinterpret_cast<const inotify_event*> (buffer + at);
                made += (event->mask & IN_ISDIR) != 0 ? 1 : 0;
                // Events vary in size: a fixed header, then len bytes of name with its padding.
                // Stepping by the header alone would land inside the name.
                at += (ssize_t) sizeof (inotify_event) + (ssize_t) event->len;
            }
        }
    }

    const int fd, watch;
    int made = 0;
};

// A session of one track and count small files beside it in "Media/", packed by `zip`.
juce::File zipOfManyFiles (const juce::File& work, int count)
{
    const auto source = work.getChildFile ("molti");
    const auto media = source.getChildFile ("Media");
    EXPECT_TRUE (media.createDirectory().wasOk());
    EXPECT_TRUE (source.getChildFile ("session.qly").replaceWithText (R"({"version": 1, "tracks": [{"name": "Molti file"}]})"));
    for (int i = 0; i < count; ++i)
        EXPECT_TRUE (media.getChildFile ("f" + juce::String (i).paddedLeft ('0', 6) + ".txt").replaceWithText (juce::String (i)));

    const auto zip = work.getChildFile ("molti.zip");
    // The two paths are passed as arguments, $0 and $1, so the shell does not parse them as part
    // of the command. Files are stored uncompressed (-0). Packing "." with -r also adds an entry
    // for the Media folder itself, which the tests count.
    EXPECT_TRUE (test::runProgram ({ "sh", "-c", "cd \"$0\" && zip -q -r -0 \"$1\" .", source.getFullPathName(), zip.getFullPathName() }));
    // Leaves just the archive in the work folder; a later test lists what is there.
    EXPECT_TRUE (source.deleteRecursively());
    return zip;
}

// Renders a copy of the session that holds this one track, so that a difference can be traced to
// its track and the original stays as it was.
juce::AudioBuffer<float> renderTrack (const Session& session, size_t index, int length)
{
    Session alone = session;
    alone.tracks = { session.tracks[index] };
    test::Renderer renderer;
    return test::renderSession (renderer, alone, 0, length);
}
} // namespace

TEST_F (ProjectPackage, PackageCarriesEachFileOnceAndOpensElsewhere)
{
    auto voice = wav ("voce.wav", 440.0);
    auto music = wav ("musica.wav", 1000.0, 30000);
    place (0, voice, 0);
    // The same asset a second time, with another offset: two clips must lead to one file in the
    // package.
    place (0, voice, 48000).offset = 100;
    place (1, music, 12000);
    fieldsOf (p).session.tracks[1].volAuto = { { 1, 0, -6.0f }, { 2, 30000, 0.0f } };
    test::setSetting (p, &SessionSettings::notes, "note di regia");

    // The expected text is the project's own tree with the two media paths replaced. The number in
    // a packed name does not follow the tracks: musica.wav, on the second track, gets 001 and
    // voce.wav gets 002.
    auto expected = p.files().toVar();
    test::rewriteMediaPaths (expected, { { voice->file.getFullPathName(), "Media/002_voce.wav" },
                                   { music->file.getFullPathName(), "Media/001_musica.wav" } });

    const auto zip = folder.getChildFile ("pacchetto.zip");
    EXPECT_EQ (pack (zip), "");
    EXPECT_EQ (entryNames (zip), juce::StringArray ({ "session.qly", "Media/001_musica.wav", "Media/002_voce.wav" }));
    EXPECT_EQ (sessionTextInside (zip), sessionFileText (expected)) << "the session's own text with the packed paths";
    const auto tree = sessionInside (zip);
    EXPECT_EQ (tree["tracks"][0]["clips"][0]["file"].toString(), "Media/002_voce.wav");
    EXPECT_EQ (tree["notes"].toString(), "note di regia");

    // Unpacked somewhere else and opened, every track plays the same samples.
    const auto elsewhere = test::scratchFolder().getChildFile ("aperto");
    ASSERT_TRUE (juce::ZipFile (zip).uncompressTo (elsewhere).wasOk());
    test::PublishingProject reopened;
    EXPECT_EQ (wait ([&] (auto done) { reopened.project->files().loadSession (elsewhere.getChildFile ("session.qly"), done); },
                     reopened.project.get()), "");
    auto& q = *reopened.project;
    ASSERT_EQ (q.session().tracks.size(), p.session().tracks.size());
    // The original files still exist, so a session that kept the old paths would pass the
    // comparison of samples below. This check rules that out.
    EXPECT_TRUE (q.session().tracks[0].clips[0].asset->file.isAChildOf (elsewhere));
    for (size_t t = 0; t < p.session().tracks.size(); ++t)
    {
        // 96000 samples cover every clip: the last one starts at 48000 and ends at 72000.
        const auto a = renderTrack (p.session(), t, 96000), b = renderTrack (q.session(), t, 96000);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 96000; ++i)
                ASSERT_EQ (a.getSample (ch, i), b.getSample (ch, i)) << "track " << t << " channel " << ch << " sample " << i;
    }
}

TEST_F (ProjectPackage, MissingAndUncopyableFilesAreListed)
{
    place (0, wav ("a.wav", 440.0, 2000), 0);
    auto gone = wav ("b.wav", 550.0, 2000);
    place (0, gone, 30000);
    // Far longer than a.wav, so that the size limit further down stops this file and lets the 2000
    // samples of the other through.
    auto big = wav ("c.wav", 660.0, 200000);
    place (1, big, 0);
    // Deleted after it was loaded and placed, so the session still refers to it.
    ASSERT_TRUE (gone->file.deleteFile());

    const auto zip = folder.getChildFile ("con buco.zip");
    const auto missingLine = "File non trovato (non incluso): " + gone->file.getFullPathName();
    EXPECT_EQ (pack (zip), missingLine);
    // The missing b.wav keeps its number, so 002 is left out and c.wav is still 003.
    EXPECT_EQ (entryNames (zip), juce::StringArray ({ "session.qly", "Media/001_a.wav", "Media/003_c.wav" }));
    EXPECT_EQ (sessionInside (zip)["tracks"][0]["clips"][1]["file"].toString(), gone->file.getFullPathName())
        << "its path stays as it was";

    // A file the disk has no room for is named too, not left out silently.
    test::FileSizeLimit limit (100000);
    ASSERT_TRUE (limit.active);
    EXPECT_EQ (pack (zip), missingLine + "\nImpossibile copiare " + big->file.getFullPathName());
    EXPECT_EQ (entryNames (zip), juce::StringArray ({ "session.qly", "Media/001_a.wav" }));
    // A file that could not be copied keeps its full path in the packed session, as the missing
    // one does, and does not point to an entry that is not there.
    EXPECT_EQ (sessionInside (zip)["tracks"][1]["clips"][0]["file"].toString(), big->file.getFullPathName());
}

TEST_F (ProjectPackage, TrackArchiveMergesOnlyItsTracks)
{
    place (0, wav ("dialogo.wav", 440.0), 0);
    place (1, wav ("effetti.wav", 880.0), 0);
    fieldsOf (p).session.tracks[0].volAuto = { { 7, 0, -3.0f } };
    fieldsOf (p).session.tracks[1].panAuto = { { 8, 100, 0.5f }, { 9, 200, -0.5f } };
    // The group, the marker, the cue and the notes belong to the session and not to its tracks, so
    // none of them may reach the archive.
    fieldsOf (p).session.tracks[0].group = p.tracks().addGroup ("Voci");
    p.markers().addMarker (1000, "inizio");
    AdrCue cue;
    cue.character = "Marco";
    p.cues().addCue (cue);
    test::setSetting (p, &SessionSettings::notes, "non esportate");
    // No track has the id 9999. It is passed over without a word as long as other ids match; the
    // end of the test passes it alone.
    const std::vector<int> chosen { p.session().tracks[0].id, p.session().tracks[1].id, 9999 };

    const auto zip = folder.getChildFile ("tracce.zip");
    EXPECT_EQ (pack (zip, chosen), "");
    const auto tree = sessionInside (zip);
    EXPECT_EQ (tree["tracks"].size(), 2);
    EXPECT_EQ (tree["adrCues"].size(), 0);
    EXPECT_EQ (tree["markers"].size(), 0);
    EXPECT_EQ (tree["trackGroups"].size(), 0);
    EXPECT_FALSE (tree.hasProperty ("video"));
    EXPECT_FALSE (tree.hasProperty ("notes"));

    // Into another session that already has tracks and automation of its own.
    test::PublishingProject target;
    auto& q = *target.project;
    // The target's points take their ids from its own counter, those in the archive bring ids from
    // another project. After the merge no id may occur twice in any of the four lanes.
    fieldsOf (q).session.tracks[0].volAuto = { { fieldsOf (q).nextPointId++, 0, 0.0f }, { fieldsOf (q).nextPointId++, 10, 1.0f } };
    const auto tracksBefore = q.session().tracks.size();
    const auto undoBefore = q.undoSteps().size();
    int loaded = 0;
    target.listener.onLoaded = [&] (const Session&) { ++loaded; };

    EXPECT_EQ (import (q, zip, test::scratchFolder().getChildFile ("tracce")), "");
    ASSERT_EQ (q.session().tracks.size(), tracksBefore + 2);
    EXPECT_EQ (q.undoSteps().size(), undoBefore + 1);
    EXPECT_EQ (loaded, 1) << "the new tracks' plug-ins are made";
    std::set<int> trackIds, pointIds;
    for (auto& track : fieldsOf (q).session.tracks)
    {
        trackIds.insert (track.id);
        for (auto* lane : { &track.volAuto, &track.panAuto, &track.sendAAuto, &track.sendBAuto })
            for (auto& point : *lane)
                EXPECT_TRUE (pointIds.insert (point.id).second) << "point id " << point.id << " twice";
    }
    EXPECT_EQ (trackIds.size(), q.session().tracks.size());
    // New tracks go after the existing ones, so the first of them sits at the old count. It
    // becomes the current track and has no group, because the archive carries none.
    const auto& first = q.session().tracks[tracksBefore];
    EXPECT_EQ (q.selection().currentTrack, first.id);
    EXPECT_EQ (first.group, 0);
    EXPECT_EQ (first.clips.size(), 1u);
    EXPECT_EQ (q.session().tracks[tracksBefore + 1].panAuto.size(), 2u);
    EXPECT_TRUE (q.session().adrCues.empty());
    EXPECT_TRUE (q.session().markers.empty());

    q.undo();
    EXPECT_EQ (q.session().tracks.size(), tracksBefore);

    // With no track left to export, the job reports it and writes no archive at all.
    EXPECT_EQ (pack (folder.getChildFile ("vuoto.zip"), { 9999 }), "Non ci sono tracce da esportare.");
    EXPECT_FALSE (folder.getChildFile ("vuoto.zip").exists());
}

// An archive's snapshots hold its own tracks, so that its session, opened, gives each track
// the values it had, not those of the track at its place in the whole session.
TEST_F (ProjectPackage, TrackArchiveSnapshotsBindItsOwnTracks)
{
    place (2, wav ("musica.wav", 880.0), 0);
    const auto& tracks = p.session().tracks;
    Snapshot snapshot;
    snapshot.id = 1;
    snapshot.name = "Finale";
    // The first and the third track get different values. After the export the third stands first,
    // so a snapshot matched by place would show -10 where -3 belongs.
    snapshot.strips[tracks[0].id].vol = -10.0f;
    snapshot.strips[tracks[2].id].vol = -3.0f;
    snapshot.strips[tracks[2].id].mute = true;
    fieldsOf (p).snapshots = { snapshot };

    const auto zip = folder.getChildFile ("musica.zip");
    ASSERT_EQ (pack (zip, { tracks[2].id }), "");
    const auto unpacked = test::scratchFolder().getChildFile ("musica");
    ASSERT_TRUE (juce::ZipFile (zip).uncompressTo (unpacked).wasOk());

    test::PublishingProject opened;
    auto& q = *opened.project;
    ASSERT_EQ (wait ([&] (auto done) { q.files().loadSession (unpacked.getChildFile ("session.qly"), done); }, &q), "");
    ASSERT_EQ (q.session().tracks.size(), 1u);
    ASSERT_EQ (q.presets().getSnapshots().size(), 1u);
    const auto& strips = q.presets().getSnapshots()[0].strips;
    // Only the exported track's strip may remain, filed under the id that the track has in the
    // opened session.
    ASSERT_EQ (strips.size(), 1u);
    ASSERT_EQ (strips.count (q.session().tracks[0].id), 1u);
    EXPECT_EQ (strips.at (q.session().tracks[0].id).vol, -3.0f);
    EXPECT_TRUE (strips.at (q.session().tracks[0].id).mute);
    EXPECT_EQ (q.presets().getSnapshots()[0].name, "Finale");
}

TEST_F (ProjectPackage, BadArchivesMergeNothing)
{
    const auto work = test::scratchFolder();
    // Builds an archive from entries the caller adds. The builder writes names as given, which
    // makes it possible to store names such as "../x".
    auto zipOf = [&] (const juce::String& name, const std::function<void (juce::ZipFile::Builder&)>& fill)
    {
        const auto zip = work.getChildFile (name);
        juce::ZipFile::Builder builder;
        fill (builder);
        juce::FileOutputStream out (zip);
        EXPECT_TRUE (builder.writeToStream (out, nullptr));
        return zip;
    };
    // The stream keeps its own copy of the text (true), because the builder reads it later, when
    // the archive is written and the string may be gone. The builder takes ownership of the
    // stream.
    auto text = [] (const juce::String& s) { return new juce::MemoryInputStream (s.toRawUTF8(), s.getNumBytesAsUTF8(), true); };

    const auto plain = work.getChildFile ("plain.txt");
    ASSERT_TRUE (plain.replaceWithText ("not a zip"));
    const auto link = work.getChildFile ("link");
    ASSERT_TRUE (juce::File ("/etc/hostname").createSymbolicLink (link, true));

    // A session that reads well but has no tracks. If the bad entry beside it went unnoticed, the
    // answer would be that the package has no tracks, so the expected text shows that the entry
    // itself was refused.
    const auto session = juce::String ("{ \"version\": 1, \"tracks\": [] }");
    struct Case
    {
        juce::String name;
        juce::File zip;
        juce::String expected;
    };
    const Case cases[] = {
        { "not a zip", plain, "L'archivio e' vuoto o non e' valido." },
        { "no session", zipOf ("nosession.zip", [&] (auto& b) { b.addEntry (text ("x"), 0, "altro.txt", {}); }),
          "L'archivio non contiene una sessione." },
        { "climbs out", zipOf ("climb.zip", [&] (auto& b) {
              b.addEntry (text (session), 0, "session.qly", {});
              b.addEntry (text ("fuori"), 0, "../x", {}); }),
          "L'archivio e' vuoto o non e' valido." },
        { "symbolic link", zipOf ("link.zip", [&] (auto& b) {
              b.addEntry (text (session), 0, "session.qly", {});
              b.addFile (link, 0, "Media/link"); }),
          "L'archivio e' vuoto o non e' valido." },
        { "absolute", zipOf ("absolute.zip", [&] (auto& b) {
              b.addEntry (text (session), 0, "session.qly", {});
              b.addEntry (text ("x"), 0, "/tmp/quillory-absolute-entry", {}); }),
          "L'archivio e' vuoto o non e' valido." },
        { "not json", zipOf ("notjson.zip", [&] (auto& b) { b.addEntry (text ("{ rotto"), 0, "session.qly", {}); }),
          "File di sessione non valido.\nIl testo non e' JSON valido." },
    };
    // Names JUCE reads as a home folder ("~", "~/x", "~user/x"), or as a path relative to the
    // working folder ("~x" with no such user), at any depth.
    const Case homeCases[] = {
        { "home file", zipOf ("home.zip", [&] (auto& b) {
              b.addEntry (text (session), 0, "session.qly", {});
              b.addEntry (text ("fuori"), 0, "~/x", {}); }),
          "L'archivio e' vuoto o non e' valido." },
        { "home folder", zipOf ("homedir.zip", [&] (auto& b) {
              b.addEntry (text (session), 0, "session.qly", {});
              b.addEntry (text (""), 0, "~/dir/", {}); }),
          "L'archivio e' vuoto o non e' valido." },
        { "user home", zipOf ("root.zip", [&] (auto& b) {
              b.addEntry (text (session), 0, "session.qly", {});
              b.addEntry (text ("fuori"), 0, "~root/quillory-tilde-entry", {}); }),
          "L'archivio e' vuoto o non e' valido." },
        { "deeper", zipOf ("deeper.zip", [&] (auto& b) {
              b.addEntry (text (session), 0, "session.qly", {});
              b.addEntry (text ("fuori"), 0, "Media/~/x", {}); }),
          "L'archivio e' vuoto o non e' valido." },
        { "tilde name", zipOf ("tilde.zip", [&] (auto& b) {
              b.addEntry (text (session), 0, "session.qly", {});
              b.addEntry (text ("fuori"), 0, "~quillory-tilde-entry", {}); }),
          "L'archivio e' vuoto o non e' valido." },
    };
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    for (auto& c : homeCases)
    {
        const auto target = work.getChildFile ("into").getChildFile (c.name.replaceCharacter (' ', '_'));
        const auto tracks = p.session().tracks.size();
        EXPECT_EQ (import (p, c.zip, target), c.expected) << c.name;
        EXPECT_EQ (p.session().tracks.size(), tracks) << c.name;
        EXPECT_FALSE (target.exists()) << c.name << ": nothing left unpacked";
    }
    EXPECT_FALSE (home.getChildFile ("x").exists());
    EXPECT_FALSE (home.getChildFile ("dir").exists());
    EXPECT_FALSE (juce::File ("/root/quillory-tilde-entry").exists());
    // JUCE treats a path that starts with "~" as absolute, so "./" is put in front to look for
    // this name inside the working folder.
    EXPECT_FALSE (juce::File::getCurrentWorkingDirectory().getChildFile ("./~quillory-tilde-entry").exists());

    // Index 3 is the symbolic link case and entry 1 its second entry, so keep the order of the
    // table. If the builder had stored the file's contents instead, the case would prove nothing.
    ASSERT_TRUE (juce::ZipFile (cases[3].zip).getEntry (1)->isSymbolicLink) << "the builder stored a real link";

    for (auto& c : cases)
    {
        const auto target = work.getChildFile ("into").getChildFile (c.name.replaceCharacter (' ', '_'));
        const auto tracks = p.session().tracks.size();
        const auto depth = p.undoSteps().size();
        EXPECT_EQ (import (p, c.zip, target), c.expected) << c.name;
        EXPECT_EQ (p.session().tracks.size(), tracks) << c.name;
        EXPECT_EQ (p.undoSteps().size(), depth) << c.name;
        EXPECT_FALSE (target.exists()) << c.name << ": nothing left unpacked";
    }
    // From into/climbs_out, the entry "../x" would land in into; the folder above is checked as
    // well.
    EXPECT_FALSE (work.getChildFile ("into").getChildFile ("x").exists());
    EXPECT_FALSE (work.getChildFile ("x").exists());
    EXPECT_FALSE (juce::File ("/tmp/quillory-absolute-entry").exists());
}

// Each of these once crashed, hung, filled the disk, left a partial unpack behind or said
// nothing.
TEST_F (ProjectPackage, HostileArchivesLeaveNothingBehind)
{
    const auto work = test::scratchFolder();
    // The level is the compression: 9 packs as tightly as possible, 0 stores the bytes as they
    // are.
    auto zipOf = [&] (const juce::String& name, std::initializer_list<std::pair<juce::String, juce::MemoryBlock>> entries, int level = 9)
    {
        const auto zip = work.getChildFile (name);
        juce::ZipFile::Builder builder;
        for (auto& [entry, data] : entries)
            builder.addEntry (new juce::MemoryInputStream (data, true), level, entry, {});
        juce::FileOutputStream out (zip);
        EXPECT_TRUE (builder.writeToStream (out, nullptr));
        return zip;
    };
    auto bytes = [] (const juce::String& s) { return juce::MemoryBlock (s.toRawUTF8(), s.getNumBytesAsUTF8()); };
    auto zeros = [] (size_t size) { juce::MemoryBlock m; m.setSize (size, true); return m; };
    auto noise = [] (size_t size)
    {
        juce::MemoryBlock m (size);
        juce::Random random (7);
        for (size_t i = 0; i < size; ++i)
            m[i] = (char) random.nextInt (256);
        return m;
    };
    // Replaces every run of bytes from by to (as long) in the file.
    auto patch = [] (const juce::File& file, const juce::MemoryBlock& from, const juce::MemoryBlock& to)
    {
        // Changes every place where the bytes occur, since a zip holds an entry's name and sizes
        // both before its data and in the directory at the end. Both blocks must be of the same
        // length, or the offsets in the archive would no longer hold.
        juce::MemoryBlock data;
        ASSERT_TRUE (file.loadFileAsData (data));
        auto* d = static_cast<char*> (data.getData());
        int found = 0;
        for (size_t i = 0; i + from.getSize() <= data.getSize(); ++i)
            if (std::memcmp (d + i, from.getData(), from.getSize()) == 0)
            {
                std::memcpy (d + i, to.getData(), to.getSize());
                ++found;
            }
        // If nothing was replaced, the archive would still be well formed and the case would test
        // something else.
        ASSERT_GT (found, 0);
        ASSERT_TRUE (file.replaceWithData (data.getData(), data.getSize()));
    };
    auto le32 = [] (juce::uint32 v) { juce::MemoryBlock m (4); juce::ByteOrder::littleEndianInt (&v); std::memcpy (m.getData(), &v, 4); return m; };

    const auto session = bytes ("{ \"version\": 1, \"tracks\": [] }");
    const auto invalid = juce::String ("L'archivio e' vuoto o non e' valido.");

    // An entry name of broken UTF-8 (FF 2F FE 2F 78) sent the containment check into
    // endless recursion.
    const auto brokenName = zipOf ("nome.zip", { { "session.qly", session }, { "QQQQQ", bytes ("x") } });
    const unsigned char broken[] = { 0xff, 0x2f, 0xfe, 0x2f, 0x78 };
    // The name is put in afterwards, over one of the same five bytes, because these bytes are not
    // valid UTF-8 text.
    patch (brokenName, bytes ("QQQQQ"), juce::MemoryBlock (broken, sizeof (broken)));

    // Forty megabytes of zeros packed into a few kilobytes: refused before unpacking.
    const auto bomb = zipOf ("bomba.zip", { { "session.qly", session }, { "Media/zero.wav", zeros (40 << 20) } });

    // An entry that declares ten bytes and inflates to far more.
    const auto lying = zipOf ("bugia.zip", { { "session.qly", session }, { "Media/x.wav", zeros (200000) } });
    // The entry now declares 10 bytes while its packed data still gives 200000. A check of the
    // declared size against the archive's size cannot notice that.
    patch (lying, le32 (200000), le32 (10));

    const auto twice = zipOf ("doppio.zip", { { "session.qly", session }, { "Media/a.wav", bytes ("1") }, { "Media/a.wav", bytes ("2") } });

    // Opening a FIFO for reading blocks until someone writes to it, so the import has to look at
    // the kind of file before it opens it.
    test::TestFifo fifo (work.getChildFile ("x.zip"));
    ASSERT_TRUE (fifo.made);

    struct Case { const char* name; juce::File zip; juce::String expected; };
    const Case cases[] = {
        { "broken UTF-8 name", brokenName, invalid },
        { "bomb", bomb, "L'archivio dichiara piu' di 20 volte la sua dimensione: non l'ho estratto." },
        { "lying size", lying, invalid },
        { "name twice", twice, invalid },
        { "FIFO", fifo.file, "Non e' un file normale: " + fifo.file.getFullPathName() },
        { "no tracks", zipOf ("vuoto.zip", { { "session.qly", session } }), "Il pacchetto non contiene tracce." },
    };
    // The entry declares 40 << 20 = 41943040 bytes. Under 204800 packed bytes, that is more than
    // 200 times the archive's size, far over the limit of 20.
    ASSERT_LT (bomb.getSize(), 200 * 1024);
    for (auto& c : cases)
    {
        const auto target = work.getChildFile ("into").getChildFile (c.name);
        const auto tracks = p.session().tracks.size();
        EXPECT_EQ (import (p, c.zip, target), c.expected) << c.name;
        EXPECT_EQ (p.session().tracks.size(), tracks) << c.name;
        EXPECT_FALSE (target.exists()) << c.name << ": nothing left unpacked";
    }
    EXPECT_TRUE (fifo.stillAFifo());

    // The disk fills half-way through an entry: the unpack fails and goes.
    const auto media = zipOf ("media.zip", { { "session.qly", session }, { "Media/n.wav", noise (400000) } }, 0);
    const auto target = work.getChildFile ("into").getChildFile ("full");
    {
        // The entry holds 400000 bytes and the limit stops it at a quarter of that. The block ends
        // the limit again, so that the steps below can write.
        test::FileSizeLimit limit (100000);
        ASSERT_TRUE (limit.active);
        EXPECT_EQ (import (p, media, target), "Impossibile scrivere " + target.getChildFile ("Media/n.wav").getFullPathName());
    }
    EXPECT_FALSE (target.exists());

    // More than the disk has free is refused before anything is written.
    {
        test::SmallDisk disk (work.getChildFile ("disco"), "256k");
        // 256k is less than the 400000 bytes of the entry. Mounting needs rights the process may
        // not have; then this part alone is passed over, since GTEST_SKIP would also leave out the
        // checks that follow.
        if (disk.mounted)
        {
            const auto small = disk.folder.getChildFile ("Archivi").getChildFile ("media");
            EXPECT_EQ (import (p, media, small), "Spazio su disco insufficiente per estrarre l'archivio.");
            // Not even the parent folder was made, so the free space was checked before anything
            // was created.
            EXPECT_FALSE (small.getParentDirectory().exists());
        }
        else
        {
            std::printf ("[  SKIPPED ] free space: this process may not mount a tmpfs\n");
        }
    }

    // A folder already there is not the archive's to fill, nor to remove.
    ASSERT_TRUE (target.createDirectory() && target.getChildFile ("mio.txt").replaceWithText ("mio"));
    EXPECT_EQ (import (p, media, target), "Impossibile creare " + target.getFullPathName());
    EXPECT_EQ (target.getChildFile ("mio.txt").loadFileAsString(), "mio");
    // The user's file is still the only thing in the folder: nothing was unpacked beside it.
    EXPECT_EQ (countFiles (target), 1);
}

// Every file is written, then all are made durable at once: the bar follows the entries
// meanwhile, and the tracks merge as from any archive.
TEST_F (ProjectPackage, AnArchiveOfManyFilesShowsItsProgressAndMerges)
{
    constexpr int files = 3000;
    const auto work = test::scratchFolder();
    const auto zip = zipOfManyFiles (work, files);
    ASSERT_EQ (juce::ZipFile (zip).getNumEntries(), files + 2) << "the session, the folder and the files";

    // Every value the job shows, read as fast as it is written.
    std::vector<float> shown;
    std::atomic<bool> ended { false };
    // A thread of its own, because the import keeps this one busy in the message loop. Only the
    // watcher touches the list until it is joined, so the list needs no lock.
    std::thread watcher ([&] {
        // Differs from the idle value of -1, so the first reading is recorded too.
        float last = -2.0f;
        while (! ended.load())
            if (const auto now = p.getJobProgress(); now != last)
                shown.push_back (last = now);
    });

    const auto target = work.getChildFile ("Archivi").getChildFile ("molti");
    const auto tracks = p.session().tracks.size();
    const auto said = import (p, zip, target);
    // The watcher must end and be joined before its list is read below.
    ended = true;
    watcher.join();

    EXPECT_EQ (said, "");
    ASSERT_EQ (p.session().tracks.size(), tracks + 1);
    EXPECT_EQ (p.session().tracks.back().name, "Molti file");
    EXPECT_EQ (countFiles (target.getChildFile ("Media")), files);
    EXPECT_EQ (target.getChildFile ("Media/f002999.txt").loadFileAsString(), "2999");

    // The values between 0.1 and 0.9 belong to the unpacking. They must rise without ever going
    // back; the job ends by setting -1.
    std::vector<float> unpacking;
    for (auto value : shown)
        if (value > 0.1f && value < 0.9f)
            unpacking.push_back (value);
    EXPECT_GT (unpacking.size(), 10u) << "the bar moved with the entries";
    EXPECT_TRUE (std::is_sorted (unpacking.begin(), unpacking.end()));
    EXPECT_LE (*std::max_element (shown.begin(), shown.end()), 0.9f);
    EXPECT_EQ (shown.back(), -1.0f);
}

// The project's end asks its jobs to stop: the unpack ends there and takes its folder away,
// where the dropped completion would have left every file behind.
TEST_F (ProjectPackage, TheProjectsEndStopsTheUnpackAndLeavesNoFolder)
{
    const auto work = test::scratchFolder();
    // Enough files that the unpack is still running when the project is destroyed.
    const auto zip = zipOfManyFiles (work, 20000);
    const auto target = work.getChildFile ("Archivi").getChildFile ("molti");

    test::PublishingProject ending;
    auto& q = *ending.project;
    int calls = 0;
    q.files().importTrackArchive (zip, target, [&calls] (juce::String) { ++calls; });
    EXPECT_TRUE (test::runMessageLoopUntil ([&q] { return q.getJobProgress() > 0.1f; }, 60000)) << "the unpack never began";
    // Read before the project goes and checked afterwards: below 0.9 the unpack was not finished,
    // so the folder's absence comes from stopping it.
    const auto progress = q.getJobProgress();
    // The destructor waits for work under way, so the folder can be checked right after it.
    ending.project.reset();

    EXPECT_LT (progress, 0.9f) << "ended before the unpack had";
    EXPECT_FALSE (target.exists());
    EXPECT_TRUE (test::runPostedMessageChain());
    EXPECT_EQ (calls, 0);
    // The parent folder made for the unpack stays; only the target is taken away.
    EXPECT_EQ (test::namesIn (work), juce::StringArray ({ "Archivi", "molti.zip" }));
}

// An entry thousands of folders deep, or deeper than a path may be long, is refused before
// the first folder is made, in words that name which; one within both bounds unpacks.
TEST_F (ProjectPackage, EntriesTooDeepAreRefusedBeforeAnyFolderIsMade)
{
    const auto work = test::scratchFolder();
    const auto parent = work.getChildFile ("Archivi");
    // Has to exist beforehand, because a folder that is not there cannot be watched.
    ASSERT_TRUE (parent.createDirectory().wasOk());
    const auto session = juce::String (R"({"version": 1, "tracks": [{"name": "Profonda"}]})");

    // folders folders of names of the given length, then a file "x".
    const auto deep = [] (int folders, int nameLength)
    {
        // For example, deep (2, 1) gives "d/d/x".
        return juce::String::repeatedString (juce::String::repeatedString ("d", nameLength) + "/", folders) + "x";
    };
    const auto zipOf = [&] (const juce::String& name, const juce::String& entry)
    {
        const auto zip = work.getChildFile (name);
        // The cases share one file name, and JUCE's FileOutputStream writes on at the end of an
        // existing file, so the last archive has to go first. deleteFile also returns true when
        // there is none.
        EXPECT_TRUE (zip.deleteFile());
        juce::ZipFile::Builder builder;
        builder.addEntry (new juce::MemoryInputStream (session.toRawUTF8(), session.getNumBytesAsUTF8(), true), 9, "session.qly", {});
        builder.addEntry (new juce::MemoryInputStream ("x", 1, true), 9, entry, {});
        juce::FileOutputStream out (zip);
        EXPECT_TRUE (builder.writeToStream (out, nullptr));
        return zip;
    };

    // The longest name that fits in a path below the target folder.
    const auto target = parent.getChildFile ("profonda");
    // PATH_MAX includes the closing zero byte, and one more byte goes to the slash after the
    // target. With a target path of 50 bytes, 4096 - 1 - 50 - 1 = 4044 are left.
    const auto room = PATH_MAX - 1 - target.getFullPathName().getNumBytesAsUTF8() - 1;
    // A folder takes 200 letters and a slash, 201 bytes. For a room of 4044 that makes 20 folders,
    // 4020 bytes, and a last name of 24 letters. Taking 2 off first keeps that name between 2 and
    // 202 letters, within what a file name may have, and some 20 folders stay well below 64, so
    // length alone decides.
    const auto longFolders = (int) (room - 2) / 201;
    const auto longest = deep (longFolders, 200) + juce::String::repeatedString ("x", (int) room - longFolders * 201 - 1);
    ASSERT_EQ (longest.getNumBytesAsUTF8(), room);

    const juce::String tooDeep = "L'archivio contiene un percorso troppo profondo (piu' di 64 cartelle): non l'ho estratto.";
    const juce::String tooLong = "L'archivio contiene un percorso troppo lungo per la cartella in cui si estrae: non l'ho estratto.";
    // An empty refusal means that the entry must unpack. The pairs lie on either side of each
    // bound: 64 and 65 folders, the longest path and one byte more.
    struct Case { const char* name; juce::String entry; juce::String refusal; };
    const Case cases[] = {
        { "2,000 folders deep", deep (2000, 1), tooDeep },
        { "65 folders deep", deep (65, 1), tooDeep },
        { "64 folders deep", deep (64, 1), {} },
        { "a path one byte too long", longest + "x", tooLong },
        { "the longest path", longest, {} },
    };
    for (auto& c : cases)
    {
        const auto zip = zipOf ("profonda.zip", c.entry);
        // Made anew for each case, so its count starts at 0.
        FoldersMade made (parent);
        ASSERT_TRUE (made.watching());
        const auto tracks = p.session().tracks.size();

        const auto said = import (p, zip, target);
        if (c.refusal.isEmpty())
        {
            EXPECT_EQ (said, "") << c.name;
            EXPECT_EQ (p.session().tracks.size(), tracks + 1) << c.name;
            EXPECT_EQ (childFile (target, c.entry).loadFileAsString(), "x") << c.name;
            // The target itself is the one folder counted, as those inside it are below the
            // watched level.
            EXPECT_EQ (made.count(), 1) << c.name;
            // Clears the way for the next case, since an import refuses a target folder that
            // already exists.
            EXPECT_TRUE (target.deleteRecursively()) << c.name;
        }
        else
        {
            EXPECT_EQ (said, c.refusal) << c.name;
            EXPECT_EQ (p.session().tracks.size(), tracks) << c.name;
            EXPECT_EQ (made.count(), 0) << c.name << ": no folder made, not even for a moment";
        }
        EXPECT_EQ (test::namesIn (parent).size(), 0) << c.name;
    }
}

// JUCE reads as many entries as the archive's 16-bit count says: one of more than 65,535
// files (ZIP64 from `zip`, or a count wrapped by the program's own writer) is refused,
// where its files past the count would have been left out without a word.
TEST_F (ProjectPackage, AnArchiveOfMoreFilesThanItsCountIsRefused)
{
    // One more than a 16-bit count can hold, even before the session is added.
    constexpr int files = 65536;
    const auto work = test::scratchFolder();
    const auto session = juce::String (R"({"version": 1, "tracks": [{"name": "Molti file"}]})");

    const auto byBuilder = work.getChildFile ("costruito.zip");
    {
        juce::ZipFile::Builder builder;
        builder.addEntry (new juce::MemoryInputStream (session.toRawUTF8(), session.getNumBytesAsUTF8(), true), 0, "session.qly", {});
        for (int i = 0; i < files; ++i)
        {
            const auto text = juce::String (i);
            builder.addEntry (new juce::MemoryInputStream (text.toRawUTF8(), text.getNumBytesAsUTF8(), true), 0,
                              "Media/f" + text.paddedLeft ('0', 6) + ".txt", {});
        }
        juce::FileOutputStream out (byBuilder);
        ASSERT_TRUE (builder.writeToStream (out, nullptr));
    }

    struct Case { const char* name; juce::File zip; int read; };
    // For its 65536 files and more, `zip` writes the highest 16-bit value, 65535. The builder's
    // count wraps: 65537 entries leave 1, so JUCE sees just the session, which is valid and has a
    // track that could be merged.
    const Case cases[] = {
        { "zip", zipOfManyFiles (work, files), 65535 },
        { "the program's writer", byBuilder, files + 1 - 65536 },
    };
    const auto parent = work.getChildFile ("Archivi");
    for (auto& c : cases)
    {
        // Makes sure that JUCE really reads too few entries; otherwise the refusal below would not
        // be about the count.
        ASSERT_EQ (juce::ZipFile (c.zip).getNumEntries(), c.read) << c.name << ": the count JUCE reads";
        const auto tracks = p.session().tracks.size();
        // Both cases use the same target, which works because a refused archive leaves no folder
        // behind.
        EXPECT_EQ (import (p, c.zip, parent.getChildFile ("molti")), "L'archivio contiene piu' di 65.535 file: non l'ho estratto.") << c.name;
        EXPECT_EQ (p.session().tracks.size(), tracks) << c.name;
        EXPECT_FALSE (parent.getChildFile ("molti").exists()) << c.name;
    }
}
