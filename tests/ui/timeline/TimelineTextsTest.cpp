// Every text the timeline passes to TRANS() has its English in the catalogue, and the
// catalogue keeps JUCE's translation-file form.

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

namespace
{
// Reads the sources and the catalogue from disk, below a root folder fixed at build time. One test
// scans the sources for literals and looks them up in the parsed catalogue; the other checks the
// catalogue's text line by line.
const juce::File sourceRoot { QUILLORY_SOURCE_DIR };
const juce::StringArray translatedFolders { "ui/timeline" };

/** The string literals passed to TRANS() in a source text, unescaped. */
juce::StringArray translatedLiterals (const juce::String& source)
{
    juce::StringArray found;
    auto text = source.getCharPointer();

    while (! text.isEmpty())
    {
        // Looks for the five letters anywhere, even inside a longer word. Such a word is dropped
        // below because no bracket follows.
        if (juce::CharacterFunctions::compareUpTo (text, juce::CharPointer_ASCII ("TRANS"), 5) != 0)
        {
            ++text;
            continue;
        }

        text += 5;
        while (text.isWhitespace())
            ++text;
        if (*text != '(')
            continue;
        ++text;
        while (text.isWhitespace())
            ++text;
        // A call given a variable has no literal to collect; scanning goes on from here.
        if (*text != '"')
            continue;
        ++text;

        juce::String literal;
        while (! text.isEmpty() && *text != '"')
        {
            // Drops the backslash and keeps the character after it, so an escaped quote does not
            // end the literal: \"A\" gives "A" with its quotes.
            if (*text == '\\')
                ++text;
            literal += *text;
            ++text;
        }
        found.add (literal);
    }
    return found;
}
} // namespace

TEST (TimelineTexts, CatalogueHasTheEnglishOfEveryTranslatedText)
{
    const auto catalogueFile = sourceRoot.getChildFile ("ui/shell/en.txt");
    ASSERT_TRUE (catalogueFile.existsAsFile());
    const auto catalogue = catalogueFile.loadFileAsString();
    // False keeps the keys case-sensitive.
    const juce::LocalisedStrings english (catalogue, false);
    const auto mappings = english.getMappings();

    int literals = 0;
    for (auto& folder : translatedFolders)
        for (auto& file : sourceRoot.getChildFile (folder).findChildFiles (juce::File::findFiles, true, "*.cpp;*.h"))
            for (auto& literal : translatedLiterals (file.loadFileAsString()))
            {
                ++literals;
                // Asks the mappings, because translate() hands back the source text when an entry
                // is absent.
                EXPECT_TRUE (mappings.containsKey (literal)) << file.getFileName() << ": \"" << literal << "\"";
                EXPECT_NE (english.translate (literal), juce::String()) << literal;
            }
    // Without any literal found, the loops above would pass having checked nothing.
    EXPECT_GT (literals, 0);
}

TEST (TimelineTexts, CatalogueKeepsTheTranslationFileForm)
{
    const auto catalogue = sourceRoot.getChildFile ("ui/shell/en.txt").loadFileAsString();
    EXPECT_TRUE (catalogue.startsWith ("language: English\r\n"));
    EXPECT_FALSE (catalogue.contains ("countries:"));

    juce::StringArray lines;
    lines.addTokens (catalogue, "\n", {});
    // Also drops lines of white space only, so the numbers reported below count the lines that are
    // left.
    lines.removeEmptyStrings();
    juce::StringArray sources;
    for (int i = 1; i < lines.size(); ++i)
    {
        EXPECT_TRUE (lines[i].endsWith ("\r")) << "line " << i + 1 << " does not end with CR LF";
        const auto line = lines[i].trimEnd();
        EXPECT_TRUE (line.startsWith ("\"") && line.endsWith ("\"") && line.contains ("\" = \"")) << line;
        // From "Mute" = "Silence" this takes Mute.
        const auto source = line.upToFirstOccurrenceOf ("\" = \"", false, false).substring (1);
        EXPECT_FALSE (sources.contains (source)) << "twice: " << source;
        sources.add (source);
    }

    // The parser that reads it sees every entry
    EXPECT_EQ (juce::LocalisedStrings (catalogue, false).getMappings().size(), sources.size());
}
