// Names joined onto a folder stay names inside it, "~" or not; plain names join as JUCE joins them.

#include "base/ChildFile.h"
#include "support/MediaFiles.h"

#include <gtest/gtest.h>

using namespace vesk;

// Each name goes through childFile and, as a sibling of a file in the same folder, through
// siblingFile; both must give the same path.
TEST (ChildFile, NamesBeginningWithATildeStayInsideTheFolder)
{
    const auto folder = test::scratchFolder();
    // The expected paths are joined as plain strings, because juce::File::getChildFile takes a
    // name beginning with "~" for an absolute path and would leave the folder.
    const auto path = [&folder] (const juce::String& rest) { return folder.getFullPathName() + "/" + rest; };

    struct Case { const char* name; juce::String expected; };
    const Case cases[] = {
        { "~", path ("~") },
        { "~/x", path ("~/x") },
        { "~root", path ("~root") },
        { "~root/x", path ("~root/x") },
        { "~Voce.wav", path ("~Voce.wav") },
        { "a/~b", path ("a/~b") },
        { "Voce.wav", path ("Voce.wav") },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (childFile (folder, c.name).getFullPathName(), c.expected) << c.name;
        // Only the parent of "a.wav" counts here, so the file need not exist.
        EXPECT_EQ (siblingFile (folder.getChildFile ("a.wav"), c.name).getFullPathName(), c.expected) << c.name;
    }
    // Plain names and paths join exactly as JUCE joins them.
    for (const auto* name : { "Voce.wav", "a/b.wav", "./c", "../d", ".nascosto" })
        EXPECT_EQ (childFile (folder, name), folder.getChildFile (name)) << name;
}

TEST (ChildFile, ExtensionsAndFreeNamesKeepATildeNameInItsFolder)
{
    const auto folder = test::scratchFolder();
    struct Case { const char* name; const char* extension; const char* expected; };
    const Case cases[] = {
        { "~Film.zip", "csv", "~Film.csv" },
        { "~", "zip", "~.zip" },
        { "~root", ".zip", "~root.zip" },
        { "~Film.tar.gz", "", "~Film.tar" },
        { "Film", "mov", "Film.mov" },
        { "Film.wav", ".mp3", "Film.mp3" },
    };
    for (const auto& c : cases)
    {
        // The "./" in front keeps getChildFile from reading "~root" as a home folder, so the file
        // given to withExtension really lies in the scratch folder.
        const auto file = withExtension (folder.getChildFile ("./" + juce::String (c.name)), c.extension);
        EXPECT_EQ (file.getParentDirectory(), folder) << c.name;
        EXPECT_EQ (file.getFileName(), c.expected) << c.name;
        // JUCE's own withFileExtension joins the new name through getChildFile and would send a
        // "~" name elsewhere, so it serves as the measure for plain names only.
        if (! juce::String (c.name).startsWithChar ('~'))
            EXPECT_EQ (file, folder.getChildFile (c.name).withFileExtension (c.extension)) << c.name;
    }
    EXPECT_EQ (withExtension (juce::File(), "wav"), juce::File());

    // The numbered free names of a taken "~" name are in the folder too.
    ASSERT_TRUE (childFile (folder, "~Voce.wav").create());
    // With "~Voce.wav" and "~Voce2.wav" taken, the first free plain number is 3, while the
    // bracketed form finds "(2)" still free.
    ASSERT_TRUE (childFile (folder, "~Voce2.wav").create());
    const auto free = nonexistentChildFile (folder, "~Voce", ".wav", false);
    EXPECT_EQ (free.getFullPathName(), folder.getFullPathName() + "/~Voce3.wav");
    EXPECT_EQ (nonexistentChildFile (folder, "~Voce", ".wav", true).getFullPathName(), folder.getFullPathName() + "/~Voce(2).wav");
    EXPECT_EQ (nonexistentChildFile (folder, "Voce", ".wav", false), folder.getNonexistentChildFile ("Voce", ".wav", false));
}
