/*
 * Keeps numbered copies of a session in a folder beside it and treats that folder as the only
 * record of them: no index is stored. Listing parses the numbers back out of the file names and
 * picks up the notes, and saving lists first to find the next number. A version and its note are
 * tied only by their shared base name, so saving and deleting handle the two as a pair.
 */
#include "export/SessionVersions.h"

#include "base/ChildFile.h"
#include "base/RegularFile.h"
#include "model/Project.h"
#include "model/SessionFile.h"

#include <algorithm>

namespace vesk
{

namespace
{
// A note is typed into one text field; a note file larger than this was not written here.
constexpr juce::int64 maxNoteBytes = 1024 * 1024;

// Only the extension changes, so "film_v003.qly" is paired with "film_v003.txt" in the same
// folder.
juce::File noteFileOf (const juce::File& versionFile)
{
    return childFile (versionFile.getParentDirectory(), versionFile.getFileNameWithoutExtension() + ".txt");
}

juce::String readNote (const juce::File& noteFile)
{
    // A note that is absent, too large or unreadable gives an empty text, so it never keeps its
    // version out of the list.
    juce::String text;
    return readRegularText (noteFile, maxNoteBytes, text) == FileRead::ok ? text.trim() : juce::String();
}
} // namespace

juce::File versionsFolder (const juce::File& sessionFile)
{
    if (sessionFile == juce::File())
        return {};
    return childFile (sessionFile.getParentDirectory(), sessionFile.getFileNameWithoutExtension() + "_versioni");
}

int versionNumber (const juce::String& name)
{
    // The last "_v" counts, so a session itself called "film_v2" still gives 12 for
    // "film_v2_v012".
    const int at = name.lastIndexOf ("_v");
    if (at < 0)
        return 0;

    // Leading zeros go before the length is tested, so "0000000012" reads as 12 and is not capped.
    // Nine digits fit an int; longer runs could overflow it.
    const auto digits = name.substring (at + 2).initialSectionContainingOnly ("0123456789")
                            .trimCharactersAtStart ("0");
    return digits.length() > 9 ? 999999999 : digits.getIntValue();
}

std::vector<VersionInfo> listVersions (const juce::File& sessionFile)
{
    std::vector<VersionInfo> versions;
    const auto folder = versionsFolder (sessionFile);
    if (! folder.isDirectory())
        return versions;

    for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, "*.qly;*.qlyx"))
    {
        VersionInfo v;
        v.file = file;
        v.number = versionNumber (file.getFileNameWithoutExtension());
        v.time = file.getLastModificationTime();
        v.note = readNote (noteFileOf (file));
        versions.push_back (std::move (v));
    }

    std::sort (versions.begin(), versions.end(), [] (const VersionInfo& a, const VersionInfo& b) {
        if (a.number != b.number)
            return a.number > b.number;
        if (a.time != b.time)
            return a.time > b.time;
        // Names are unique within the folder, so this last tie-break makes the order independent
        // of how the directory was read.
        return a.file.getFileName() > b.file.getFileName();
    });
    return versions;
}

juce::File saveVersion (const Project& project, const juce::String& note, juce::String& error)
{
    JUCE_ASSERT_MESSAGE_THREAD

    const auto sessionFile = project.file();
    if (sessionFile == juce::File())
    {
        error = TRANS ("Salva prima la sessione: le versioni stanno in una cartella accanto al file.");
        return {};
    }

    const auto text = note.trim();
    // Measured in UTF-8 bytes, not characters, against the limit used for reading notes. It is
    // checked before the folder is made, so a refused note leaves nothing on disk.
    if (text.getNumBytesAsUTF8() > (size_t) maxNoteBytes)
    {
        error = TRANS ("La nota e' troppo lunga (oltre 1 MB): la versione non e' stata salvata.");
        return {};
    }

    const auto folder = versionsFolder (sessionFile);
    folder.createDirectory();

    juce::int64 number = 0;
    for (const auto& v : listVersions (sessionFile))
        number = std::max (number, (juce::int64) v.number);

    // Numbers read back from long names stop at 999999999, so the next one may be taken
    // already: a version is never written over, the number goes on up to a free name.
    const auto stamp = juce::Time::getCurrentTime().formatted ("%Y%m%d-%H%M");
    juce::File file;
    do
    {
        // Counting goes on from the highest number and does not fill gaps: with 1, 2 and 5 listed
        // the next is "006". A stray note under the candidate name also rules it out, or the new
        // version would appear with a note that is not its own.
        ++number;
        file = childFile (folder, sessionFile.getFileNameWithoutExtension() + "_v" + juce::String (number).paddedLeft ('0', 3)
                                           + "_" + stamp + ".qly");
    } while (file.exists() || noteFileOf (file).exists());

    if (! project.files().saveCopy (file, error))
        return {};

    if (text.isNotEmpty())
    {
        SessionFileWrite write (noteFileOf (file));
        if (! write.write (text) || ! write.moveIntoPlace())
        {
            // A version without the note it was saved with is no version: neither stays.
            noteFileOf (file).deleteFile();
            file.deleteFile();
            error = TRANS ("Impossibile scrivere ") + noteFileOf (file).getFullPathName();
            return {};
        }
        write.settle();
    }
    return file;
}

bool deleteVersion (const VersionInfo& version)
{
    // JUCE's deleteFile also succeeds when the file does not exist, so a version already gone
    // still has its note removed here.
    if (version.file == juce::File() || ! version.file.deleteFile())
        return false;
    noteFileOf (version.file).deleteFile();
    return true;
}

} // namespace vesk
