#include "model/SessionFile.h"
#include "support/MediaFiles.h"
#include "support/MessageLoop.h"
#include "support/SessionFixtures.h"

#include "support/FileSizeLimit.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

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

// Files of this process cannot grow past `bytes` while it lives: writes beyond fail as
// on a full disk.
} // namespace


TEST (SessionSave, SaveMakesTheFileCurrentAndCopyLeavesTheProjectAlone)
{
    test::PublishingProject fixture;
    auto& p = *fixture.project;
    test::ChangeCounter changes (p);
    const auto folder = test::scratchFolder();
    juce::String error;

    p.modified = true;
    const auto file = folder.getChildFile ("Film.qly");
    ASSERT_TRUE (p.save (file, error)) << error;
    EXPECT_TRUE (error.isEmpty());
    EXPECT_EQ (p.currentFile, file);
    EXPECT_FALSE (p.modified);
    EXPECT_EQ (withLf (file.loadFileAsString()), withLf (sessionFileText (p.toVar())));
    test::runMessageLoopUntil ([&] { return changes.count > 0; }, 2000);
    EXPECT_GT (changes.count, 0);

    // A copy creates its folder and leaves the current file and the modified flag alone.
    p.modified = true;
    p.notes = "copia";
    const auto copy = folder.getChildFile ("Versioni/2024/Film v2.qlyx");
    ASSERT_TRUE (p.saveCopy (copy, error)) << error;
    EXPECT_EQ (p.currentFile, file);
    EXPECT_TRUE (p.modified);
    EXPECT_EQ (juce::JSON::parse (copy)["notes"].toString(), "copia");

    // A save does not create folders.
    const auto nowhere = folder.getChildFile ("Manca/Film.qly");
    EXPECT_FALSE (p.save (nowhere, error));
    EXPECT_EQ (error, "Impossibile scrivere " + nowhere.getFullPathName());
    EXPECT_FALSE (nowhere.getParentDirectory().exists());
    EXPECT_EQ (p.currentFile, file);
    EXPECT_TRUE (p.modified);
    EXPECT_EQ (otherFiles (folder, folder.getChildFile ("Versioni")), "Film.qly")
        << "no temporary file is left behind";
}

TEST (SessionSave, AFailedWriteLeavesTheOldFileWhole)
{
    test::PublishingProject fixture;
    auto& p = *fixture.project;
    for (int i = 0; i < 20; ++i)
        p.createTrack();
    const auto folder = test::scratchFolder();
    const auto file = folder.getChildFile ("Film.qly");
    const juce::String old ("{\"tracks\": []}");
    ASSERT_TRUE (file.replaceWithText (old));
    ASSERT_GT (sessionFileText (p.toVar()).length(), 8192);

    struct Case
    {
        const char* name;
        bool copy;
    };
    for (auto c : { Case { "save", false }, Case { "copy", true } })
    {
        p.modified = true;
        juce::String error;
        bool written = true;
        {
            // The disk fills up after the first 4 kB of the new text.
            test::FileSizeLimit limit (4096);
            ASSERT_TRUE (limit.active);
            written = c.copy ? p.saveCopy (file, error) : p.save (file, error);
        }

        EXPECT_FALSE (written) << c.name;
        EXPECT_EQ (error, "Impossibile scrivere " + file.getFullPathName()) << c.name;
        EXPECT_EQ (file.loadFileAsString(), old) << c.name;
        EXPECT_EQ (otherFiles (folder, file), "") << c.name << ": the temporary file is removed";
        EXPECT_TRUE (p.modified) << c.name;
        EXPECT_EQ (p.currentFile, juce::File()) << c.name;
    }

    // A target that cannot be replaced (a folder of that name) stays as it was.
    const auto taken = folder.getChildFile ("Cartella.qly");
    ASSERT_TRUE (taken.getChildFile ("dentro.txt").create());
    juce::String error;
    EXPECT_FALSE (p.save (taken, error));
    EXPECT_EQ (error, "Impossibile scrivere " + taken.getFullPathName());
    EXPECT_TRUE (taken.getChildFile ("dentro.txt").existsAsFile());
    EXPECT_EQ (otherFiles (folder, file), "Cartella.qly");

    // Without the limit the same save goes through and replaces the old text.
    ASSERT_TRUE (p.save (file, error)) << error;
    EXPECT_EQ (juce::JSON::parse (file)["tracks"].size(), 24);
}
