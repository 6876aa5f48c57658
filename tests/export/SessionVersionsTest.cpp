// The version store on real session files in test folders: numbering and names, the
// list's order, notes, the copy as the real session file writes it and reads it back,
// and deletion that never loses the note of a version that stays.

#include "export/SessionVersions.h"
#include "support/MediaFiles.h"
#include "support/MessageLoop.h"
#include "support/FileSizeLimit.h"
#include "support/SessionFixtures.h"
#include "support/TestFifo.h"
#include "support/ProjectTestAccess.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <thread>

using namespace vesk;

namespace
{
// Gives each test a project and a scratch folder. A test either writes a session file with
// saveSession or only sets currentFile, which is enough to decide where versions go and what they
// are called.
struct SessionVersions : ::testing::Test
{
    test::PublishingProject fixture;
    Project& p = *fixture.project;
    juce::File folder = test::scratchFolder();

    /** The project saved as folder/name.qly. */
    juce::File saveSession (const juce::String& name)
    {
        juce::String error;
        const auto file = folder.getChildFile (name + ".qly");
        // EXPECT and not ASSERT, because GoogleTest's ASSERT macros return without a value and
        // cannot be used in a function that returns one.
        EXPECT_TRUE (p.files().save (file, error)) << error;
        return file;
    }

    // For versions that must succeed: a file comes back and the error text stays empty. Tests that
    // expect a refusal call saveVersion themselves.
    juce::File save (const juce::String& note = {})
    {
        juce::String error;
        const auto file = saveVersion (p, note, error);
        EXPECT_NE (file, juce::File()) << error;
        EXPECT_EQ (error, "");
        return file;
    }

    // Keeps the order of the list, so comparing the numbers checks the sorting as well as the
    // content.
    static std::vector<int> numbersOf (const std::vector<VersionInfo>& versions)
    {
        std::vector<int> numbers;
        for (const auto& v : versions)
            numbers.push_back (v.number);
        return numbers;
    }
};

/** Whether a version's name is prefix + "_" + the minute of saving, taken before or after. */
bool namedAtTheMinute (const juce::File& file, const juce::String& prefix, juce::Time before, juce::Time after)
{
    const auto name = file.getFileName();
    // A save may cross into the next minute: begun at 17:41:59 and ended at 17:42:01, it may carry
    // 1741 or 1742. A span that crosses two minute boundaries could carry the one between, which
    // is not accepted.
    for (const auto t : { before, after })
        if (name == prefix + "_" + t.formatted ("%Y%m%d-%H%M") + ".qly")
            return true;
    return false;
}
} // namespace

TEST (VersionNumber, ReadsTheDigitsAfterTheLastMark)
{
    // Only the last "_v" counts, and digits must follow it directly: Scena_v3_v001 gives 1, while
    // Film_v12abc_v gives 0 although 12 stands earlier. The mark is case-sensitive, leading zeros
    // do not matter however many there are, and a number too large stops at 999999999 instead of
    // overflowing.
    struct Case { const char* name; int number; };
    for (const auto c : { Case { "Film_v001_20240315-1742", 1 }, Case { "Scena_v3_v001_20240315-1742", 1 },
                          Case { "Film_v010", 10 }, Case { "Film_v12abc_v", 0 }, Case { "Film", 0 }, Case { "Film_v", 0 },
                          Case { "Film_vx12", 0 }, Case { "Film_V004", 0 }, Case { "Film_v0000000000000000000000007", 7 },
                          Case { "Film_v99999999999999999999", 999999999 } })
        EXPECT_EQ (versionNumber (c.name), c.number) << c.name;

    EXPECT_EQ (versionsFolder (juce::File ("/lavori/Film.qly")), juce::File ("/lavori/Film_versioni"));
    EXPECT_EQ (versionsFolder (juce::File ("/lavori/Film.qlyx")), juce::File ("/lavori/Film_versioni"));
    // An empty File, meaning no session file, gives no folder and an empty list, not a folder in
    // some default place.
    EXPECT_EQ (versionsFolder ({}), juce::File());
    EXPECT_TRUE (listVersions ({}).empty());
}

TEST_F (SessionVersions, NumbersNamesAndTheListsOrder)
{
    const auto film = saveSession ("Film");
    const auto versions = folder.getChildFile ("Film_versioni");
    EXPECT_FALSE (versions.exists()) << "nothing before the first version";

    const auto before = juce::Time::getCurrentTime();
    const auto first = save();
    const auto second = save();
    const auto after = juce::Time::getCurrentTime();
    EXPECT_EQ (first.getParentDirectory(), versions);
    EXPECT_TRUE (namedAtTheMinute (first, "Film_v001", before, after)) << first.getFileName();
    EXPECT_TRUE (namedAtTheMinute (second, "Film_v002", before, after)) << second.getFileName() << ": the same minute, the next number";
    EXPECT_NE (first, second);

    // Versions 2 and 10 and a copy made by hand, without a number.
    ASSERT_TRUE (first.deleteFile());
    ASSERT_TRUE (versions.getChildFile ("Film_v010_20240315-1742.qly").replaceWithText ("{}"));
    ASSERT_TRUE (versions.getChildFile ("copia di Film.qlyx").replaceWithText ("{}"));
    // This text file and the folder below carry high numbers on purpose: if either counted, 999 or
    // 500 would appear in the list and the next version would not be 11.
    ASSERT_TRUE (versions.getChildFile ("Film_v999_appunti.txt").replaceWithText ("not a session"));
    ASSERT_TRUE (versions.getChildFile ("Film_v500_cartella.qly").createDirectory());
    EXPECT_EQ (numbersOf (listVersions (film)), (std::vector<int> { 10, 2, 0 }));

    // The next number is one above the highest, not the count of versions or the first gap: 10
    // gives 11 although 1 is free again.
    const auto eleventh = save();
    EXPECT_TRUE (eleventh.getFileName().startsWith ("Film_v011_")) << eleventh.getFileName();
    EXPECT_EQ (numbersOf (listVersions (film)), (std::vector<int> { 11, 10, 2, 0 }));

    // A copy without a number alone gives 1 next.
    for (const auto& v : listVersions (film))
        if (v.number != 0)
            ASSERT_TRUE (v.file.deleteFile());
    EXPECT_TRUE (save().getFileName().startsWith ("Film_v001_"));

    // Equal numbers: the newest first.
    const auto older = versions.getChildFile ("Film_v001_20200101-0000.qly");
    ASSERT_TRUE (older.replaceWithText ("{}"));
    // Both files are numbered 1, and this one was written last, so its modification time is set
    // back to make it the older. juce::Time counts months from 0, which makes this 1 January 2020.
    ASSERT_TRUE (older.setLastModificationTime (juce::Time (2020, 0, 1, 0, 0)));
    const auto listed = listVersions (film);
    ASSERT_EQ (numbersOf (listed), (std::vector<int> { 1, 1, 0 }));
    EXPECT_NE (listed[0].file, older);
    EXPECT_EQ (listed[1].file, older);
    EXPECT_EQ (listed[1].time, older.getLastModificationTime());

    // A session whose own name carries "_v".
    fieldsOf (p).currentFile = folder.getChildFile ("Scena_v3.qly");
    // No Scena_v3.qly is ever saved here: folder and name come from the path alone. Numbering
    // begins again at 1 because each session has its own versions folder, and the 3 in the
    // session's name is not taken for a version.
    const auto scena = save();
    EXPECT_EQ (scena.getParentDirectory(), folder.getChildFile ("Scena_v3_versioni"));
    EXPECT_TRUE (scena.getFileName().startsWith ("Scena_v3_v001_")) << scena.getFileName();
    EXPECT_EQ (numbersOf (listVersions (p.file())), (std::vector<int> { 1 }));
}

TEST_F (SessionVersions, NotesAreTrimmedWithWindowsLineEndsAndBlankOnesAreNotWritten)
{
    saveSession ("Film");

    const auto blank = save (" \t\r\n  ");
    EXPECT_FALSE (blank.withFileExtension ("txt").exists());

    const auto noted = save (juce::CharPointer_UTF8 ("  prima del nuovo montaggio\nseconda riga con la \xc3\xa8  \n"));
    juce::MemoryBlock bytes;
    // Loaded as raw bytes, because reading the file as text would drop a byte-order mark and so
    // hide it from the check.
    ASSERT_TRUE (noted.withFileExtension ("txt").loadFileAsData (bytes));
    EXPECT_EQ (bytes.toString().toStdString(), "prima del nuovo montaggio\r\nseconda riga con la \xc3\xa8")
        << "trimmed, CR LF, UTF-8 without a byte-order mark";

    const auto listed = listVersions (p.file());
    ASSERT_EQ (listed.size(), 2u);
    // The noted version is number 2 and comes first. Reading the note back keeps its CR LF and
    // does not turn it into a plain line feed.
    EXPECT_EQ (listed[0].note.toStdString(), "prima del nuovo montaggio\r\nseconda riga con la \xc3\xa8");
    EXPECT_EQ (listed[1].note, "");

    // A note file that cannot be read lists as no note.
    ASSERT_TRUE (noted.withFileExtension ("txt").deleteFile());
    // A folder at the note's name exists but has no text to read; the version must still be
    // listed.
    ASSERT_TRUE (noted.withFileExtension ("txt").createDirectory());
    EXPECT_EQ (listVersions (p.file())[0].note, "");
}

TEST_F (SessionVersions, ACopyOfTheSessionAsItIsThatOpensWithItsMedia)
{
    auto voice = test::wavAsset (fixture.formats, "voce", 4800, 7);
    ASSERT_NE (voice, nullptr);
    fieldsOf (p).session.tracks[0].clips.push_back (test::makeClip (fieldsOf (p).nextClipId++, voice, 1000, 4800));
    p.commit();
    const auto film = saveSession ("Film");

    // Added after the save, so Film.qly lacks this marker. Finding it in the version at the end
    // shows that the copy is made from the project in memory and not from the file on disk.
    p.markers().addMarker (2000, "dopo il salvataggio");
    ASSERT_TRUE (p.isModified());
    // The depths are taken before the version is saved: making one must leave the current file,
    // the modified state and the undo and redo steps as they were.
    const auto undoDepth = p.undoSteps().size();
    const auto redoDepth = p.redoSteps().size();

    const auto version = save ("prima del nuovo montaggio");
    EXPECT_EQ (p.file(), film);
    EXPECT_TRUE (p.isModified());
    EXPECT_EQ (p.undoSteps().size(), undoDepth);
    EXPECT_EQ (p.redoSteps().size(), redoDepth);

    // A second project, so that nothing found in it can come from the memory of the first.
    Project opened (fixture.formats, 48000.0);
    int calls = 0;
    juce::String messages;
    opened.files().loadSession (version, [&] (juce::String m) { ++calls; messages = m; });
    // Loading ends through the message loop, so the loop has to run until the callback has come
    // and no job is pending; checking sooner could see a session only partly loaded.
    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return calls > 0 && opened.getPendingJobs() == 0; }, 30000));
    EXPECT_EQ (messages, "") << "the version finds its media";
    EXPECT_EQ (opened.file(), version);
    ASSERT_FALSE (opened.session().tracks.empty());
    ASSERT_EQ (opened.session().tracks[0].clips.size(), 1u);
    const auto& clip = opened.session().tracks[0].clips[0];
    EXPECT_EQ (clip.start, 1000);
    ASSERT_NE (clip.asset, nullptr);
    EXPECT_FALSE (clip.asset->missing);
    EXPECT_EQ (clip.asset->getLength(), 4800);
    // The version lies one folder deeper than the session, in Film_versioni, and still has to lead
    // to the same media file.
    EXPECT_EQ (clip.asset->file, voice->file);
    EXPECT_EQ (opened.session().markers.size(), 1u) << "the version holds the change made after the save";
}

TEST_F (SessionVersions, WithoutASessionFileOrAWritableFolderNothingIsWritten)
{
    juce::String error;
    EXPECT_EQ (saveVersion (p, "nota", error), juce::File());
    EXPECT_EQ (error, "Salva prima la sessione: le versioni stanno in una cartella accanto al file.");
    EXPECT_EQ (test::namesIn (folder), juce::StringArray());

    // A file stands where the versions folder should be.
    fieldsOf (p).currentFile = folder.getChildFile ("Film.qly");
    ASSERT_TRUE (folder.getChildFile ("Film_versioni").replaceWithText ("occupato"));
    // Emptied so that the message checked below comes from this call and not from the one before.
    error = {};
    EXPECT_EQ (saveVersion (p, "nota", error), juce::File());
    EXPECT_TRUE (error.startsWith ("Impossibile scrivere ")) << error;
    EXPECT_EQ (test::namesIn (folder), juce::StringArray ({ "Film_versioni" }));
}

TEST_F (SessionVersions, DeletionTakesTheNoteOnlyWithItsVersion)
{
    saveSession ("Film");
    const auto kept = save ("resta");
    const auto gone = save ("se ne va");
    const auto versions = kept.getParentDirectory();

    auto listed = listVersions (p.file());
    // The highest number comes first, so entry 0 is version 2, the one to delete.
    ASSERT_EQ (listed[0].file, gone);
    EXPECT_TRUE (deleteVersion (listed[0]));
    EXPECT_FALSE (gone.exists());
    EXPECT_FALSE (gone.withFileExtension ("txt").exists());
    EXPECT_EQ (numbersOf (listVersions (p.file())), (std::vector<int> { 1 }));

    // A version that cannot be deleted (a folder that holds something stands at its name)
    // keeps its note.
    const auto stuck = versions.getChildFile ("Film_v007_20240315-1742.qly");
    ASSERT_TRUE (stuck.createDirectory());
    // A plain folder removal fails while the folder holds something, whatever the user's rights,
    // so this works as a version that cannot be deleted even when the tests run as root.
    ASSERT_TRUE (stuck.getChildFile ("dentro").replaceWithText ("x"));
    ASSERT_TRUE (stuck.withFileExtension ("txt").replaceWithText ("nota da non perdere"));
    // Filled in by hand because listVersions leaves folders out and would not return this entry.
    VersionInfo info;
    info.file = stuck;
    info.number = 7;
    EXPECT_FALSE (deleteVersion (info));
    EXPECT_TRUE (stuck.withFileExtension ("txt").existsAsFile());
    EXPECT_TRUE (kept.existsAsFile());
    EXPECT_FALSE (deleteVersion (VersionInfo())) << "no file, nothing deleted";
}

TEST_F (SessionVersions, AVersionIsNeverWrittenOverWhenNumbersRunOutOfDigits)
{
    const auto film = saveSession ("Film");
    const auto versions = folder.getChildFile ("Film_versioni");
    ASSERT_TRUE (versions.createDirectory());
    // Already at the largest number versionNumber gives back. The next is 999999999 + 1 =
    // 1000000000, which still fits a 32-bit int.
    ASSERT_TRUE (versions.getChildFile ("Film_v999999999_20240315-1742.qly").replaceWithText ("{}"));

    // Both in the same minute: a ten-digit number reads back as 999999999 again.
    const auto first = save ("prima");
    // The first save's number reads back as 999999999, so this save arrives at 1000000000 again
    // and, within the same minute, at the same name. It has to find another one, or it would
    // replace the first version and its note.
    const auto second = save ("seconda");
    ASSERT_NE (first, second);
    EXPECT_TRUE (first.getFileName().startsWith ("Film_v1000000000_")) << first.getFileName();

    const auto listed = listVersions (film);
    ASSERT_EQ (listed.size(), 3u);
    juce::StringArray notes;
    for (const auto& v : listed)
        notes.add (v.note);
    // All three versions read back with the same number and the two saves may have equal times, so
    // their order in the list is not settled. Sorting the notes keeps the check independent of it.
    notes.sort (false);
    EXPECT_EQ (notes, juce::StringArray ({ "", "prima", "seconda" }));
    EXPECT_EQ (first.withFileExtension ("txt").loadFileAsString(), "prima");
}

TEST_F (SessionVersions, ANoteThatCannotBeWrittenLeavesNoVersion)
{
    saveSession ("Film");
    const auto versions = folder.getChildFile ("Film_versioni");
    const auto earlier = save ("prima");

    // Room for the session's copy, not for a note of 220,000 characters.
    const auto note = juce::String::repeatedString ("nota lunga ", 20000);
    juce::File file;
    juce::String error;
    {
        // The session's copy is about as large as the earlier version and fits within that size
        // plus 4096 bytes, while the note needs 11 * 20000 = 220,000 bytes. The failure thus falls
        // on the note, and the copy must not stay behind without it. The limit belongs to this
        // block alone, since the saves further down need more room.
        test::FileSizeLimit limit ((rlim_t) earlier.getSize() + 4096);
        ASSERT_TRUE (limit.active);
        file = saveVersion (p, note, error);
    }
    EXPECT_EQ (file, juce::File());
    EXPECT_TRUE (error.startsWith ("Impossibile scrivere ")) << error;

    juce::StringArray kept { earlier.getFileName(), earlier.withFileExtension ("txt").getFileName() };
    kept.sort (false);
    EXPECT_EQ (test::namesIn (versions), kept)
        << "no copy claiming to be a version, no part of a note";
    EXPECT_EQ (listVersions (p.file()).front().note, "prima");

    // A note too long to be listed back is refused before anything is written.
    error = {};
    // One byte too many: each x takes one byte in UTF-8, so this is 1,048,577 bytes. Exactly
    // 1,048,576 is accepted, as the last check shows.
    EXPECT_EQ (saveVersion (p, juce::String::repeatedString ("x", 1024 * 1024 + 1), error), juce::File());
    EXPECT_EQ (error, "La nota e' troppo lunga (oltre 1 MB): la versione non e' stata salvata.");
    EXPECT_EQ (test::namesIn (versions).size(), 2);
    EXPECT_NE (save (juce::String::repeatedString ("x", 1024 * 1024)), juce::File()) << "the longest note";
}

TEST_F (SessionVersions, NotesAreReadOnlyFromRegularFilesWithinALimit)
{
    saveSession ("Film");
    const auto kept = save ("da tenere");
    const auto fromFifo = save();
    const auto fromDevice = save();
    const auto fromSparse = save();

    // Opening a FIFO for reading normally blocks until someone opens it for writing, so a list
    // that simply opened each note would hang here.
    test::TestFifo fifo (fromFifo.withFileExtension ("txt"));
    ASSERT_TRUE (fifo.made);
    // Reading /dev/zero never reaches an end, and the link to it has an ordinary note's name, so
    // the name alone does not tell whether a note can be read.
    ASSERT_TRUE (juce::File ("/dev/zero").createSymbolicLink (fromDevice.withFileExtension ("txt"), true));
    const auto sparse = fromSparse.withFileExtension ("txt");
    ASSERT_TRUE (sparse.replaceWithText ("x"));
    // Grows the file to 1 GiB without writing its content, which makes it a regular file far
    // beyond the longest note.
    std::filesystem::resize_file (sparse.getFullPathName().toStdString(), 1024LL * 1024 * 1024);

    // Listed on a thread of its own, so that a list waiting on the FIFO fails the test.
    std::vector<VersionInfo> listed;
    const bool ended = fifo.endsWithoutWaitingOnIt ([&] { listed = listVersions (p.file()); });

    // The list is filled on the other thread, so it must not be touched unless that thread has
    // ended; the ASSERT leaves the test before the reads below.
    ASSERT_TRUE (ended) << "the list waited on the FIFO";
    ASSERT_EQ (listed.size(), 4u);
    // A note that is not read does not cost the version its entry: all four are listed, and only
    // the ordinary note has text.
    for (const auto& v : listed)
        EXPECT_EQ (v.note, v.file == kept ? "da tenere" : "") << v.file.getFileName();
}

TEST_F (SessionVersions, ASessionNamedWithATildeKeepsItsVersionsBesideIt)
{
    // JUCE reads a path that begins with a tilde as a home folder: "~" as the current user's,
    // "~Film" as that of a user called Film. Both forms are tried because they are resolved
    // differently.
    for (const auto* name : { "~Film", "~" })
    {
        // getChildFile would read these names as the home folder.
        const auto film = juce::File (folder.getFullPathName() + "/" + name + ".qly");
        fieldsOf (p).currentFile = film;
        const auto file = save ("nota");
        EXPECT_EQ (file.getParentDirectory().getFileName(), juce::String (name) + "_versioni") << name;
        // Had the versions folder's name been resolved as a path of its own, it would lie under a
        // home folder and not in the scratch folder.
        EXPECT_EQ (file.getParentDirectory().getParentDirectory(), folder) << name;
        EXPECT_TRUE (file.existsAsFile()) << name;
        EXPECT_EQ (listVersions (film).size(), 1u) << name;
        EXPECT_EQ (listVersions (film).front().note, "nota") << name;
    }
}
