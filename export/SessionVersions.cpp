#include "export/SessionVersions.h"

#include "model/Project.h"

#include <algorithm>

namespace vesk
{

namespace
{
juce::File noteFileOf (const juce::File& versionFile)
{
    return versionFile.withFileExtension ("txt");
}
} // namespace

juce::File versionsFolder (const juce::File& sessionFile)
{
    if (sessionFile == juce::File())
        return {};
    return sessionFile.getSiblingFile (sessionFile.getFileNameWithoutExtension() + "_versioni");
}

int versionNumber (const juce::String& name)
{
    const int at = name.lastIndexOf ("_v");
    if (at < 0)
        return 0;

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
        if (const auto note = noteFileOf (file); note.existsAsFile())
            v.note = note.loadFileAsString().trim();
        versions.push_back (std::move (v));
    }

    std::sort (versions.begin(), versions.end(), [] (const VersionInfo& a, const VersionInfo& b) {
        if (a.number != b.number)
            return a.number > b.number;
        if (a.time != b.time)
            return a.time > b.time;
        return a.file.getFileName() > b.file.getFileName();
    });
    return versions;
}

juce::File saveVersion (const Project& project, const juce::String& note, juce::String& error)
{
    JUCE_ASSERT_MESSAGE_THREAD

    const auto sessionFile = project.currentFile;
    if (sessionFile == juce::File())
    {
        error = TRANS ("Salva prima la sessione: le versioni stanno in una cartella accanto al file.");
        return {};
    }

    const auto folder = versionsFolder (sessionFile);
    folder.createDirectory();

    int highest = 0;
    for (const auto& v : listVersions (sessionFile))
        highest = std::max (highest, v.number);

    const auto name = sessionFile.getFileNameWithoutExtension() + "_v" + juce::String (highest + 1).paddedLeft ('0', 3)
                      + "_" + juce::Time::getCurrentTime().formatted ("%Y%m%d-%H%M") + ".qly";
    const auto file = folder.getChildFile (name);
    if (! project.saveCopy (file, error))
        return {};

    if (const auto text = note.trim(); text.isNotEmpty())
        noteFileOf (file).replaceWithText (text, false, false, "\r\n");
    return file;
}

bool deleteVersion (const VersionInfo& version)
{
    if (version.file == juce::File() || ! version.file.deleteFile())
        return false;
    noteFileOf (version.file).deleteFile();
    return true;
}

} // namespace vesk
