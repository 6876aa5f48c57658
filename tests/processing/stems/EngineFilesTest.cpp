// The stem engine's files: the table of this platform, the installed test, the size still
// to download, and the download itself from a server of the test on 127.0.0.1 (order, digest
// and size checks, a short file fetched again, cancel, stray ".part" files, no server, a
// full disk, a build without a download server, two processes at once).

#include "StemFixtures.h"

#include "processing/stems/EngineFiles.h"
#include "support/ChildProcesses.h"
#include "support/FileSizeLimit.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace vesk;
using namespace vesk::stems;
using namespace vesk::test;

namespace
{
/** An empty engine folder, the three files of a small engine and a server that has them. */
struct Engine
{
    // Each fixture works in its own new directory under the test home, so tests cannot see each
    // other's files.
    juce::File folder = testHome().getNonexistentChildFile ("engine", {});
    LocalHttpServer server;
    // Index i here is row i of setup.files, and the row arguments below rely on that. The three
    // sizes add up to 604,991 bytes.
    std::vector<juce::MemoryBlock> contents { bytesOf (600000, 1), bytesOf (991, 2), bytesOf (4000, 3) };
    EngineSetup setup;

    // The members above are complete before this body runs, so the server's address and the
    // contents can be read here. Each row is published under its remoteName, and a test that
    // changes that name afterwards asks for an address the server does not have.
    Engine()
    {
        folder.createDirectory();   // so that no other fixture gets this name
        setup.folder = folder;
        setup.files = { rowFor ("model.onnx", contents[0]), rowFor ("MODEL-LICENSE.txt", contents[1]),
                        rowFor ("NOTICES.txt", contents[2]) };
        setup.baseUrl = server.baseUrl();
        for (size_t i = 0; i < contents.size(); ++i)
            server.serve (enginePath (setup.files[i].remoteName), contents[i]);
    }

    // Deletes the original folder, not setup.folder, because a test may point setup.folder at a
    // place inside it. This also works where a test has put a plain file at that path.
    ~Engine() { folder.deleteRecursively(); }

    // Follows setup.folder as it is now, so a test that moves the folder gets the moved paths.
    juce::File file (size_t row) const { return setup.folder.getChildFile (setup.files[row].localName); }
    // The temporary name a download writes to before the file gets its final name. It has to match
    // the name used by downloadEngine, which also appears in its write error.
    juce::File part (size_t row) const { return setup.folder.getChildFile (setup.files[row].localName + ".part"); }
    // Compares every byte, not just the size, and is false when the file does not exist.
    bool holds (size_t row) const
    {
        juce::MemoryBlock content;
        return file (row).loadFileAsData (content) && content == contents[row];
    }
    // Puts the right bytes in place without a download, as an engine that is already installed.
    void install (size_t row) const
    {
        file (row).replaceWithData (contents[row].getData(), contents[row].getSize());
    }
    juce::Array<juce::File> leftovers() const
    {
        return setup.folder.findChildFiles (juce::File::findFiles, false, "*.part");
    }
};
} // namespace

TEST (EngineFiles, TheTableOfThisPlatform)
{
    const auto files = engineFiles();
    ASSERT_EQ (files.size(), 3u);
    EXPECT_EQ (files[0].remoteName, "bandit-v2-multi-fp16.onnx");
    EXPECT_EQ (files[0].localName, "bandit-v2-multi-fp16.onnx");
    EXPECT_EQ (files[0].size, 75172017);
    EXPECT_EQ (files[1].localName, "MODEL-LICENSE.txt");
    EXPECT_EQ (files[1].size, 991);
    EXPECT_EQ (files[2].localName, "onnxruntime-LICENSE-and-NOTICES.txt");
    EXPECT_EQ (files[2].size, 327946);

    EXPECT_EQ (engineFolder(), juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                                   .getChildFile ("VelmoraQuillory/engine"));
    // The application data directory has to resolve inside the test home. Otherwise the tests
    // would work on the real engine folder of the user running them.
    EXPECT_TRUE (engineFolder().getFullPathName().startsWith (testHome().getFullPathName()));

    // This folder is not created and the base address is empty, so every row of the real table
    // counts as missing.
    const EngineSetup nothing { testHome().getNonexistentChildFile ("engine", {}), files, {} };
    EXPECT_FALSE (engineInstalled (nothing));
    // The three sizes add up to 75,500,954 bytes. With 1,000,000 added and the integer division by
    // 1,000,000, that gives 76.
    EXPECT_EQ (downloadSizeMb (nothing), 76);
}

TEST (EngineFiles, Sha256OfFile)
{
    juce::TemporaryFile abc, empty;
    abc.getFile().replaceWithText ("abc");
    // The file has to exist with zero bytes, because a missing file gives a different result from
    // an empty one.
    empty.getFile().create();
    EXPECT_EQ (sha256OfFile (abc.getFile()), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ (sha256OfFile (empty.getFile()), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    // A path that cannot be read as a file gives an empty string, which no expected digest of 64
    // digits can equal. The directory below is treated the same way.
    EXPECT_EQ (sha256OfFile (abc.getFile().getSiblingFile ("missing")), "");
    EXPECT_EQ (sha256OfFile (juce::File::getSpecialLocation (juce::File::tempDirectory)), "");
}

TEST (EngineDownload, FetchesTheMissingFilesInTableOrder)
{
    Engine engine;
    ASSERT_TRUE (engine.server.listening());
    EXPECT_FALSE (engineInstalled (engine.setup));
    EXPECT_EQ (downloadSizeMb (engine.setup), 1);   // (604,991 + 1,000,000) / 1,000,000

    std::vector<std::pair<float, juce::String>> calls;
    // Starts with text in it to show that a successful download clears the error.
    juce::String error = "stale";
    // The callback returns true to go on; false would cancel the download.
    ASSERT_TRUE (downloadEngine ([&] (float f, const juce::String& name) { calls.emplace_back (f, name); return true; },
                                 error, engine.setup))
        << error;
    EXPECT_EQ (error, "");

    EXPECT_EQ (engine.server.requests(), (std::vector<juce::String> { enginePath ("model.onnx"), enginePath ("MODEL-LICENSE.txt"),
                                                                      enginePath ("NOTICES.txt") }));
    for (size_t row = 0; row < 3; ++row)
        EXPECT_TRUE (engine.holds (row)) << row;
    EXPECT_TRUE (engine.leftovers().isEmpty());
    EXPECT_TRUE (engineInstalled (engine.setup));

    // Progress: the model in several reads, then the licences; rising to exactly 1.
    ASSERT_GE (calls.size(), 4u);
    EXPECT_EQ (calls.front().second, "model.onnx");
    EXPECT_EQ (calls.back().second, "NOTICES.txt");
    // Compared exactly, so the last step has to come out as 1 with no rounding left over.
    EXPECT_EQ (calls.back().first, 1.0f);
    for (size_t i = 1; i < calls.size(); ++i)
        EXPECT_GE (calls[i].first, calls[i - 1].first);
}

TEST (EngineDownload, AFileThatIsNotTheOneExpectedLeavesNothing)
{
    struct Case { const char* name; juce::MemoryBlock served; };
    // Used only for its contents; each case below builds its own engine, so nothing carries over
    // between them.
    const Engine reference;
    auto shorter = reference.contents[0];
    shorter.setSize (shorter.getSize() - 1);
    auto longer = reference.contents[0];
    // The first 600,000 of these 900,000 bytes are the right ones, so a check that stopped at the
    // expected size would accept them.
    longer.append (bytesOf (300000, 9).getData(), 300000);
    const Case cases[] = { { "other bytes, same size", bytesOf (600000, 8) }, { "one byte short", shorter },
                           { "longer", longer }, { "nothing at that address", {} } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Engine engine;
        // The row still describes the right bytes while the server hands out others. In the last
        // case only the remote name changes, so the error still shows the local name, model.onnx.
        if (c.served.getSize() > 0)
            engine.server.serve (enginePath ("model.onnx"), c.served);
        else
            engine.setup.files[0].remoteName = "absent.onnx";

        juce::String error;
        // An empty callback is allowed: the download then runs without reporting progress.
        EXPECT_FALSE (downloadEngine ({}, error, engine.setup));
        EXPECT_EQ (error, "Il file scaricato non e' valido (model.onnx). Riprova.");
        EXPECT_FALSE (engine.file (0).exists());
        EXPECT_TRUE (engine.leftovers().isEmpty());
        EXPECT_FALSE (engine.file (1).exists());   // the failure stops the download
    }
}

TEST (EngineDownload, OnlyWhatIsMissingIsFetched)
{
    Engine engine;
    for (size_t row = 0; row < 3; ++row)
        engine.install (row);
    // juce::Time counts months from 0, so this is 1 February 2001. A time this old shows whether
    // the licence was written again.
    const auto licenceTime = juce::Time (2001, 1, 1, 0, 0);
    engine.file (1).setLastModificationTime (licenceTime);

    // Everything at its size: installed, 1 MB "to download", and no connection at all.
    EXPECT_TRUE (engineInstalled (engine.setup));
    EXPECT_EQ (downloadSizeMb (engine.setup), 1);
    juce::String error;
    // Three base addresses in turn: one that does not answer, none at all, and the real server.
    // Success with the first two shows that the installed files are checked before an address is
    // needed, and the third that the server is not asked either.
    engine.setup.baseUrl = deadBaseUrl();
    EXPECT_TRUE (downloadEngine ({}, error, engine.setup)) << error;
    engine.setup.baseUrl = {};
    EXPECT_TRUE (downloadEngine ({}, error, engine.setup)) << error;
    engine.setup.baseUrl = engine.server.baseUrl();
    EXPECT_TRUE (downloadEngine ({}, error, engine.setup)) << error;
    EXPECT_TRUE (engine.server.requests().empty());

    // A model one byte short is missing: fetched again whole, alone.
    juce::MemoryBlock cut (engine.contents[0]);
    cut.setSize (cut.getSize() - 1);
    engine.file (0).replaceWithData (cut.getData(), cut.getSize());
    EXPECT_FALSE (engineInstalled (engine.setup));
    // The missing 600,000 bytes give 1,600,000 / 1,000,000 = 1, the same figure as with nothing
    // missing, so only engineInstalled tells the two states apart.
    EXPECT_EQ (downloadSizeMb (engine.setup), 1);
    ASSERT_TRUE (downloadEngine ({}, error, engine.setup)) << error;
    EXPECT_EQ (engine.server.requests(), (std::vector<juce::String> { enginePath ("model.onnx") }));
    EXPECT_TRUE (engine.holds (0));
    EXPECT_EQ (engine.file (1).getLastModificationTime(), licenceTime);

    // A stray ".part" of an earlier crash (longer than the file) is deleted before the row is fetched.
    engine.file (2).deleteFile();
    // The leftover has 9,000 bytes and the file 4,000. Writing over it without cutting it first
    // would leave a tail of 5,000 bytes, and appending to it would be just as wrong.
    engine.part (2).replaceWithData (bytesOf (9000, 5).getData(), 9000);
    ASSERT_TRUE (downloadEngine ({}, error, engine.setup)) << error;
    EXPECT_TRUE (engine.holds (2));
    EXPECT_TRUE (engine.leftovers().isEmpty());
}

TEST (EngineDownload, CancelKeepsTheFilesFinished)
{
    Engine engine;
    juce::String error;
    // Returns false at the first report for the licence, when the model is already complete under
    // its final name.
    EXPECT_FALSE (downloadEngine ([] (float, const juce::String& name) { return name != "MODEL-LICENSE.txt"; }, error,
                                  engine.setup));
    EXPECT_EQ (error, "Annullato.");
    EXPECT_TRUE (engine.holds (0));
    EXPECT_FALSE (engine.file (1).exists());
    EXPECT_FALSE (engine.file (2).exists());
    EXPECT_TRUE (engine.leftovers().isEmpty());

    // The next attempt fetches only the rest.
    ASSERT_TRUE (downloadEngine ({}, error, engine.setup)) << error;
    // Two requests from the cancelled run, model and licence, and two from this one, licence and
    // notices. The cancelled file is asked for again from its start.
    EXPECT_EQ (engine.server.requests().size(), 4u);
    EXPECT_EQ (engine.server.requests().back(), enginePath ("NOTICES.txt"));
    EXPECT_TRUE (engineInstalled (engine.setup));
}

TEST (EngineDownload, FailuresSayWhy)
{
    {
        SCOPED_TRACE ("no server");
        Engine engine;
        engine.setup.baseUrl = deadBaseUrl();
        juce::String error;
        EXPECT_FALSE (downloadEngine ({}, error, engine.setup));
        EXPECT_EQ (error, "Non riesco a collegarmi per scaricare il motore di separazione. Controlla la connessione a internet.");
        EXPECT_TRUE (engine.leftovers().isEmpty());
    }
    {
        SCOPED_TRACE ("a build without a download server");
        Engine engine;
        engine.setup.baseUrl = {};
        // A nested folder that does not exist yet, so the check below can show that the call
        // creates it.
        engine.setup.folder = engine.folder.getChildFile ("VelmoraQuillory/engine");
        juce::String error;
        EXPECT_FALSE (downloadEngine ({}, error, engine.setup));
        EXPECT_EQ (error, "Il motore di separazione non e' installato e questa versione non puo' scaricarlo. Copia questi "
                          "file nella cartella " + engine.setup.folder.getFullPathName()
                              + ": model.onnx, MODEL-LICENSE.txt, NOTICES.txt.");
        EXPECT_EQ (error, engineMissingNote (engine.setup));
        EXPECT_TRUE (engine.setup.folder.isDirectory()) << "the folder to copy into is made";
        // The message has to stay on a single line.
        EXPECT_FALSE (error.containsAnyOf ("\r\n"));
        EXPECT_TRUE (engine.server.requests().empty());
    }
    {
        SCOPED_TRACE ("a folder that cannot be written");
        Engine engine;
        engine.setup.folder.deleteRecursively();
        // A plain file now has the folder's name, so nothing can be created beneath it. The error
        // names the ".part" file because that is the first thing written.
        engine.setup.folder.replaceWithText ("a file, not a folder");
        juce::String error;
        EXPECT_FALSE (downloadEngine ({}, error, engine.setup));
        EXPECT_EQ (error, "Impossibile scrivere " + engine.part (0).getFullPathName());
    }
    {
        SCOPED_TRACE ("a full disk");
        Engine engine;
        juce::String error;
        bool result = true;
        {
            // The limit of 100,000 bytes is below the 600,000 of the model, so writing fails
            // partway through the first file. The inner scope keeps the limit to the download
            // alone; the checks come after it.
            FileSizeLimit limit (100000);
            ASSERT_TRUE (limit.active);
            result = downloadEngine ({}, error, engine.setup);
        }
        EXPECT_FALSE (result);
        EXPECT_EQ (error, "Spazio su disco insufficiente.");
        EXPECT_TRUE (engine.leftovers().isEmpty());
        EXPECT_FALSE (engine.file (0).exists());
    }
}

// True once a child of this process (this test binary run again) holds the download's lock
// file open: it is then trying the lock, which this process holds. Polled for up to 60 s.
static bool childWaitsOnTheDownloadLock()
{
    // Linux keeps only the first 15 characters of a process name, so the name to look for is cut
    // to the same length.
    const auto comm = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFileName().substring (0, 15);
    for (int i = 0; i < 6000; ++i)
    {
        // The children are listed anew on every round, because the child may not be running under
        // this name yet.
        for (const auto pid : vesk::test::childProcesses (comm))
            for (const auto& entry : juce::RangedDirectoryIterator (juce::File ("/proc/" + juce::String (pid) + "/fd"), false, "*",
                                                                    juce::File::findFilesAndDirectories))
                if (entry.getFile().getLinkedTarget().getFileName().contains ("quillory-stems-download"))
                    return true;
        juce::Thread::sleep (10);
    }
    return false;
}

// Two processes downloading into one engine folder: the second waits for the first and then
// finds everything there, so each file is fetched once and no ".part" is shared.
TEST (EngineDownload, ASecondProcessWaitsForTheFirst)
{
    // Parent and child run this same test body; the environment variable decides which half. The
    // child's checks reach the parent only through its printed result.
    if (isChildProcess())
    {
        EngineSetup setup;
        Engine layout;   // the same table; the folder and the server are the parent's
        setup.files = layout.setup.files;
        setup.folder = juce::File (juce::String (std::getenv ("QUILLORY_STEMS_TEST_FOLDER")));
        setup.baseUrl = std::getenv ("QUILLORY_STEMS_TEST_BASE");
        // Created just before the download call, to tell the parent that the child has got this
        // far.
        setup.folder.getChildFile ("child-started").create();
        juce::String error;
        EXPECT_TRUE (downloadEngine ({}, error, setup)) << error;
        return;
    }

    Engine engine;
    // The child inherits the environment as it is when it starts, so all three variables have to
    // be set before that.
    setenv ("QUILLORY_STEMS_TEST_FOLDER", engine.setup.folder.getFullPathName().toRawUTF8(), 1);
    setenv ("QUILLORY_STEMS_TEST_BASE", engine.setup.baseUrl.toRawUTF8(), 1);
    setenv (childProcessVariable, "1", 1);
    juce::ChildProcess child;
    const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName();
    const bool started = child.start (juce::StringArray { self, "--gtest_filter=EngineDownload.ASecondProcessWaitsForTheFirst" });
    // Removed at once, before the assertion that may leave the test, so that this process does not
    // take itself for a child later on.
    unsetenv (childProcessVariable);
    ASSERT_TRUE (started);

    // Hold the download at its first read until the child has begun its own.
    bool waited = false;
    juce::String error;
    // The callback runs inside downloadEngine while this process holds the lock, so staying in it
    // keeps the child waiting. The flag makes this happen only at the first report.
    const bool done = downloadEngine ([&] (float, const juce::String&) {
        if (! waited)
        {
            waited = true;
            const auto marker = engine.setup.folder.getChildFile ("child-started");
            // Waits at most 30 s (600 times 50 ms). The marker only shows that the child has
            // started; the check after it shows that the child has reached the lock.
            for (int i = 0; i < 600 && ! marker.exists(); ++i)
                juce::Thread::sleep (50);
            EXPECT_TRUE (childWaitsOnTheDownloadLock()) << "the second process never tried the download lock";
        }
        return true;
    }, error, engine.setup);
    EXPECT_TRUE (done) << error;

    // Reads until the child closes its output, before waiting for it to end, so the child cannot
    // block on a full pipe.
    const auto output = child.readAllProcessOutput();
    child.waitForProcessToFinish (60000);
    // The filter selects one test, so this line appears only if the child's half passed too.
    EXPECT_TRUE (output.contains ("[  PASSED  ] 1 test")) << output;
    // Both processes use this one server, so three requests in total mean that the child fetched
    // nothing.
    EXPECT_EQ (engine.server.requests().size(), 3u);
    for (size_t row = 0; row < 3; ++row)
        EXPECT_TRUE (engine.holds (row)) << row;
    EXPECT_TRUE (engine.leftovers().isEmpty());
}
