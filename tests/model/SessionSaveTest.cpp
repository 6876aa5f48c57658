#include "model/SessionFile.h"
#include "support/MediaFiles.h"
#include "support/MessageLoop.h"
#include "support/SessionFixtures.h"

#include "support/FileSizeLimit.h"
#include "support/SmallDisk.h"
#include "support/TestEnvironment.h"
#include "support/ProjectTestAccess.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <functional>
#include <cstdio>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

// A stand-in for rename(2) for this test binary: it fails with EPERM every time, or only
// onto an existing file as some FUSE and network mounts do; and in a second process it can
// end the process at a chosen rename, as a kill would.
namespace
{
enum class Refusal { none, all, ontoExisting };
std::atomic<Refusal> refuseRename { Refusal::none };
std::atomic<int> renamesBeforeKill { -1 };
}

extern "C" int rename (const char* from, const char* to) noexcept
{
    struct stat target;
    const auto refusal = refuseRename.load();
    if (refusal == Refusal::all || (refusal == Refusal::ontoExisting && ::lstat (to, &target) == 0))
    {
        errno = EPERM;
        return -1;
    }
    if (renamesBeforeKill.load() == 0)
        _exit (9);
    --renamesBeforeKill;
    return ::renameat (AT_FDCWD, from, AT_FDCWD, to);
}

using namespace vesk;

namespace
{
juce::String withLf (const juce::String& text)
{
    return text.replace ("\r\n", "\n");
}

// The names in a folder other than `except`, hidden ones included.
juce::String otherFiles (const juce::File& folder, const juce::File& except)
{
    juce::StringArray names;
    for (auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories, false))
        if (f != except)
            names.add (f.getFileName());
    names.sort (false);
    return names.joinIntoString (",");
}

const char* const killedSaveChild = "SessionSave.KilledSaveLeavesATemporaryFileTheNextSaveRemoves";
const char* const killedMoveChild = "SessionSave.WhereRenameOntoAFileIsRefusedTheOldFileMovesAsideFirst";

juce::File killedSaveTarget()
{
    return test::testHome().getChildFile ("interrotto/Film.qly");
}
} // namespace


TEST (SessionSave, SaveMakesTheFileCurrentAndCopyLeavesTheProjectAlone)
{
    test::PublishingProject fixture;
    auto& p = *fixture.project;
    test::ChangeCounter changes (p);
    const auto folder = test::scratchFolder();
    juce::String error;

    fieldsOf (p).modified = true;
    const auto file = folder.getChildFile ("Film.qly");
    ASSERT_TRUE (p.files().save (file, error)) << error;
    EXPECT_TRUE (error.isEmpty());
    EXPECT_EQ (p.file(), file);
    EXPECT_FALSE (p.isModified());
    EXPECT_EQ (withLf (file.loadFileAsString()), withLf (sessionFileText (p.files().toVar())));
    test::runMessageLoopUntil ([&] { return changes.count > 0; }, 2000);
    EXPECT_GT (changes.count, 0);

    // A copy creates its folder and leaves the current file and the modified flag alone.
    fieldsOf (p).modified = true;
    test::setSetting (p, &SessionSettings::notes, "copia");
    const auto copy = folder.getChildFile ("Versioni/2024/Film v2.qlyx");
    ASSERT_TRUE (p.files().saveCopy (copy, error)) << error;
    EXPECT_EQ (p.file(), file);
    EXPECT_TRUE (p.isModified());
    EXPECT_EQ (juce::JSON::parse (copy)["notes"].toString(), "copia");

    // A save does not create folders.
    const auto nowhere = folder.getChildFile ("Manca/Film.qly");
    EXPECT_FALSE (p.files().save (nowhere, error));
    EXPECT_EQ (error, "Impossibile scrivere " + nowhere.getFullPathName());
    EXPECT_FALSE (nowhere.getParentDirectory().exists());
    EXPECT_EQ (p.file(), file);
    EXPECT_TRUE (p.isModified());
    EXPECT_EQ (otherFiles (folder, folder.getChildFile ("Versioni")), "Film.qly")
        << "no temporary file is left behind";
}

TEST (SessionSave, AFailedWriteLeavesTheOldFileWhole)
{
    test::PublishingProject fixture;
    auto& p = *fixture.project;
    for (int i = 0; i < 20; ++i)
        p.tracks().createTrack();
    const auto folder = test::scratchFolder();
    const auto file = folder.getChildFile ("Film.qly");
    const juce::String old ("{\"tracks\": []}");
    ASSERT_TRUE (file.replaceWithText (old));
    const auto size = (rlim_t) sessionFileText (p.files().toVar()).getNumBytesAsUTF8();
    ASSERT_GT (size, 8192u);

    struct Case
    {
        const char* name;
        bool copy;
        rlim_t room;   // the disk fills up after these bytes of the new text
    };
    const Case cases[] = {
        { "save", false, 4096 },
        { "copy", true, 4096 },
        { "save cut in its last write", false, size - 10 },
        { "copy cut in its last write", true, size - 10 },
    };
    for (auto c : cases)
    {
        fieldsOf (p).modified = true;
        juce::String error;
        bool written = true;
        {
            test::FileSizeLimit limit (c.room);
            ASSERT_TRUE (limit.active);
            written = c.copy ? p.files().saveCopy (file, error) : p.files().save (file, error);
        }

        EXPECT_FALSE (written) << c.name;
        EXPECT_EQ (error, "Impossibile scrivere " + file.getFullPathName()) << c.name;
        EXPECT_EQ (file.loadFileAsString(), old) << c.name;
        EXPECT_EQ (otherFiles (folder, file), "") << c.name << ": the temporary file is removed";
        EXPECT_TRUE (p.isModified()) << c.name;
        EXPECT_EQ (p.file(), juce::File()) << c.name;
    }

    // A target that cannot be replaced (a folder of that name) stays as it was.
    const auto taken = folder.getChildFile ("Cartella.qly");
    ASSERT_TRUE (taken.getChildFile ("dentro.txt").create());
    juce::String error;
    EXPECT_FALSE (p.files().save (taken, error));
    EXPECT_EQ (error, "Impossibile scrivere " + taken.getFullPathName());
    EXPECT_TRUE (taken.getChildFile ("dentro.txt").existsAsFile());
    EXPECT_EQ (otherFiles (folder, file), "Cartella.qly");

    // Without the limit the same save goes through and replaces the old text.
    ASSERT_TRUE (p.files().save (file, error)) << error;
    EXPECT_EQ (juce::JSON::parse (file)["tracks"].size(), 24);
}

// The writer writes no text that the reader would refuse as too large.
TEST (SessionSave, NoTextBeyondTheReadersBoundIsWritten)
{
    test::PublishingProject fixture;
    auto& p = *fixture.project;
    for (int i = 0; i < 3; ++i)
        p.tracks().createTrack();
    const auto copy = p.files().copyForSave();
    const auto tree = p.files().toVar();
    const auto text = sessionFileText (tree);
    const auto size = (juce::int64) text.getNumBytesAsUTF8();

    const auto folder = test::scratchFolder();
    const auto file = folder.getChildFile ("Film.qly");
    struct Case { const char* name; std::function<bool (SessionFileWrite&)> write; };
    const Case cases[] = {
        { "copy", [&] (SessionFileWrite& w) { return w.write (copy); } },
        { "tree", [&] (SessionFileWrite& w) { return w.write (tree); } },
        { "text", [&] (SessionFileWrite& w) { return w.write (text); } },
    };
    for (auto& c : cases)
    {
        file.deleteFile();
        {
            SessionFileWrite beyond (file, size - 1);
            EXPECT_FALSE (c.write (beyond)) << c.name;
        }
        EXPECT_EQ (otherFiles (folder, juce::File()), "") << c.name << ": nothing written";

        SessionFileWrite within (file, size);
        ASSERT_TRUE (c.write (within) && within.moveIntoPlace()) << c.name;
        EXPECT_EQ (file.getSize(), size) << c.name;
    }
}

// Where rename() is refused (EPERM), the save fails: the old session is never deleted to
// make room for a copy, least of all on a disk too full to hold that copy.
TEST (SessionSave, ARefusedRenameFailsTheSaveAndKeepsTheOldFile)
{
    test::PublishingProject fixture;
    auto& p = *fixture.project;
    for (int i = 0; i < 20; ++i)
        p.tracks().createTrack();
    const auto newText = sessionFileText (p.files().toVar());
    const juce::String old ("{\"tracks\": [], \"notes\": \"la sessione di ieri\"}");

    const auto scratch = test::scratchFolder();
    test::SmallDisk disk (scratch.getChildFile ("disco"), "256k");

    struct Case { const char* name; juce::File folder; bool full; };
    for (auto c : { Case { "ordinary folder", scratch.getChildFile ("cartella"), false },
                    Case { "small full disk", disk.folder, true } })
    {
        if (c.full && ! disk.mounted)
        {
            std::printf ("[  SKIPPED ] %s: this process may not mount a tmpfs\n", c.name);
            continue;
        }

        ASSERT_TRUE (c.folder.createDirectory()) << c.name;
        const auto file = c.folder.getChildFile ("Film.qly");
        ASSERT_TRUE (file.replaceWithText (old)) << c.name;
        if (c.full)
            ASSERT_TRUE (disk.fillLeaving (((newText.getNumBytesAsUTF8() + 4095) / 4096) * 4096)) << c.name;

        fieldsOf (p).modified = true;
        juce::String error;
        refuseRename = Refusal::all;
        const bool written = p.files().save (file, error);
        refuseRename = Refusal::none;

        EXPECT_FALSE (written) << c.name;
        EXPECT_EQ (error, "Impossibile scrivere " + file.getFullPathName()) << c.name;
        EXPECT_EQ (file.loadFileAsString(), old) << c.name;
        EXPECT_EQ (otherFiles (c.folder, file), c.full ? "riempitivo" : "") << c.name << ": the temporary file is removed";
        EXPECT_TRUE (p.isModified()) << c.name;
        EXPECT_EQ (p.file(), juce::File()) << c.name;
    }
}

// A save killed half-way (here by the file-size signal) leaves its hidden temporary file;
// the next successful save of that session removes it, and nothing else.
TEST (SessionSave, KilledSaveLeavesATemporaryFileTheNextSaveRemoves)
{
    const auto file = killedSaveTarget();

    if (test::isChildProcess())
    {
        test::PublishingProject fixture;
        for (int i = 0; i < 20; ++i)
            fixture.project->tracks().createTrack();

        // The first write of the text raises SIGXFSZ, whose default action ends the process
        // (without a core file here).
        rlimit noCore { 0, 0 };
        setrlimit (RLIMIT_CORE, &noCore);
        std::signal (SIGXFSZ, SIG_DFL);
        rlimit none {};
        getrlimit (RLIMIT_FSIZE, &none);
        none.rlim_cur = 0;
        setrlimit (RLIMIT_FSIZE, &none);

        juce::String error;
        fixture.project->files().save (file, error);
        std::printf ("SAVE NOT KILLED\n");
        return;
    }

    ASSERT_TRUE (file.getParentDirectory().createDirectory());
    ASSERT_TRUE (file.replaceWithText ("{\"tracks\": []}"));
    const auto folder = file.getParentDirectory();
    const juce::StringArray others { ".Film_tempzz.qly", ".Altro_temp1234abcd.qly", "Film_temp1234abcd.qly",
                                     ".Film_temp1234abcd.qlyx" };
    for (auto& name : others)
        ASSERT_TRUE (folder.getChildFile (name).replaceWithText ("altro"));

    const auto said = test::runChildTest (killedSaveChild);
    EXPECT_FALSE (said.contains ("SAVE NOT KILLED")) << said;

    juce::StringArray left;
    for (auto& f : folder.findChildFiles (juce::File::findFiles, false))
        if (f.getFileName().startsWith (".Film_temp") && f.getFileExtension() == ".qly" && ! others.contains (f.getFileName()))
            left.add (f.getFileName());
    ASSERT_EQ (left.size(), 1) << "the killed save's temporary file: " << left.joinIntoString (", ");
    EXPECT_EQ (file.loadFileAsString(), "{\"tracks\": []}") << "the session itself is whole";

    test::PublishingProject fixture;
    juce::String error;
    ASSERT_TRUE (fixture.project->files().save (file, error)) << error;
    EXPECT_FALSE (folder.getChildFile (left[0]).exists());
    for (auto& name : others)
        EXPECT_TRUE (folder.getChildFile (name).existsAsFile()) << name;
}

// Where a rename onto an existing file is refused, every save failed. The old file now
// moves aside under a hidden name, the new one takes its place, and the old one goes;
// a kill at any of those steps leaves one whole session that the next open finds.
TEST (SessionSave, WhereRenameOntoAFileIsRefusedTheOldFileMovesAsideFirst)
{
    const auto file = test::testHome().getChildFile ("fuse/Film.qly");
    auto savedWith = [] (int tracks, const juce::File& target)
    {
        test::PublishingProject fixture;
        while ((int) fixture.project->session().tracks.size() < tracks)
            fixture.project->tracks().createTrack();
        juce::String error;
        return fixture.project->files().save (target, error);
    };

    if (test::isChildProcess())
    {
        refuseRename = Refusal::ontoExisting;
        renamesBeforeKill = juce::SystemStats::getEnvironmentVariable ("QUILLORY_RENAMES_BEFORE_KILL", "0").getIntValue();
        savedWith (20, file);
        std::printf ("SAVE NOT KILLED\n");
        return;
    }

    auto tracksOpened = [] (const juce::File& target)
    {
        test::PublishingProject fixture;
        auto& p = *fixture.project;
        juce::String said = "-";
        p.files().loadSession (target, [&] (juce::String text) { said = text; });
        EXPECT_TRUE (test::runMessageLoopUntil ([&] { return said != "-" && p.getPendingJobs() == 0; }, 30000));
        return p.file() == target ? (int) p.session().tracks.size() : -1;
    };

    const auto folder = file.getParentDirectory();
    ASSERT_TRUE (folder.createDirectory());
    ASSERT_TRUE (savedWith (6, file));

    refuseRename = Refusal::ontoExisting;
    EXPECT_TRUE (savedWith (20, file));
    refuseRename = Refusal::none;
    EXPECT_EQ (tracksOpened (file), 20);
    EXPECT_EQ (otherFiles (folder, file), "") << "nothing aside, no temporary file";

    // Killed before the old file moved aside, then before the new one took its place.
    for (int renames : { 0, 1 })
    {
        SCOPED_TRACE (renames);
        ASSERT_TRUE (savedWith (6, file));
        ::setenv ("QUILLORY_RENAMES_BEFORE_KILL", juce::String (renames).toRawUTF8(), 1);
        EXPECT_FALSE (test::runChildTest (killedMoveChild).contains ("SAVE NOT KILLED"));
        ::unsetenv ("QUILLORY_RENAMES_BEFORE_KILL");

        EXPECT_EQ (file.existsAsFile(), renames == 0);
        EXPECT_EQ (sessionAsideFile (file).existsAsFile(), renames == 1);
        EXPECT_EQ (tracksOpened (file), 6) << "the old session, whole";

        // The next save puts the new one in place and removes what the kill left.
        EXPECT_TRUE (savedWith (20, file));
        EXPECT_EQ (tracksOpened (file), 20);
        EXPECT_EQ (otherFiles (folder, file), "");
    }
}
