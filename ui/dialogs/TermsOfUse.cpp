/*
 * Keeps the record of the accepted terms and supplies the legal texts, which are compiled into the
 * program as UTF-8. The terms come out as they are; the notices first pass through
 * withEngineNotices, which looks in the engine's folder on each call, so files that arrive while
 * the program runs appear the next time the text is asked for.
 */
#include "ui/dialogs/TermsOfUse.h"

#include "base/Settings.h"
#include "processing/stems/EngineFiles.h"
#include "ui/dialogs/BinaryData.h"

namespace vesk
{

namespace
{
// Licence texts that arrive with the separation engine, shown once they are in its folder.
struct EngineNotice
{
    const char* fileName;
    const char* name;
    const char* licence;
};

const EngineNotice engineNotices[] = {
    { "MODEL-LICENSE.txt", "Bandit v2 (the stem separation's model)", "CC BY-SA 4.0" },
    { "onnxruntime-LICENSE-and-NOTICES.txt", "ONNX Runtime: licence and third-party notices", "MIT and the licences it names" },
};

const juce::String otherNotesTitle = ". Other notes / Altre note";

// Puts a section for each engine licence present before the closing "Other notes" section
// (and its line in the index), numbering on from the components and the closing section
// after them.
juce::String withEngineNotices (const juce::String& text, const juce::File& folder)
{
    const auto rule = juce::String::repeatedString ("=", 78) + "\n";
    const int indexTitle = text.indexOf (otherNotesTitle);
    const int closingSection = text.lastIndexOf (rule);
    // Both marks must be there, with the last rule after the index line of the closing section;
    // otherwise the text is returned unchanged.
    if (indexTitle < 0 || closingSection < indexTitle)
        return text;
    const int indexLine = text.substring (0, indexTitle).lastIndexOfChar ('\n') + 1;
    // The closing section's own number, read from its index line, is the first to hand out. If it
    // is 12 and both files are present, they become 12 and 13 and the closing section 14; with one
    // file present, that file takes 12 and the closing section 13.
    int number = text.substring (indexLine, indexTitle).trim().getIntValue();

    juce::String index, sections;
    for (const auto& notice : engineNotices)
    {
        const auto file = folder.getChildFile (notice.fileName);
        if (! file.existsAsFile())
            continue;
        index << juce::String (number).paddedLeft (' ', 2) << ". " << notice.name << " - " << notice.licence << "\n";
        sections << rule << number << ". " << notice.name << "\n(engine folder: " << notice.fileName << ")\n" << rule << "\n"
                 << file.loadFileAsString().trimEnd() << "\n\n";
        ++number;
    }
    if (index.isEmpty())
        return text;

    // The old number is dropped in both places, since each copied part resumes at the title's
    // leading dot, right after the new number.
    const auto closing = text.substring (closingSection + rule.length());
    return text.substring (0, indexLine) + index + juce::String (number).paddedLeft (' ', 2)
         + text.substring (indexTitle, closingSection) + sections + rule + juce::String (number)
         + closing.substring (closing.indexOf (otherNotesTitle));
}
} // namespace

bool isEulaAccepted()
{
    return settings::read (settings::eulaAccepted) == "1";
}

void setEulaAccepted()
{
    settings::write (settings::eulaAccepted, "1");
}

juce::String termsOfUseText (const juce::String& languageCode)
{
    if (languageCode == "en")
        return juce::String::fromUTF8 (BinaryData::terms_en_txt, BinaryData::terms_en_txtSize);
    return juce::String::fromUTF8 (BinaryData::terms_it_txt, BinaryData::terms_it_txtSize);
}

juce::String thirdPartyNotices()
{
    return withEngineNotices (juce::String::fromUTF8 (BinaryData::notices_txt, BinaryData::notices_txtSize),
                              stems::engineFolder());
}

} // namespace vesk
