#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace vesk
{

class Project;

/** One version of a session: a numbered, dated copy of its file in the versions folder
    beside it, with an optional note in a .txt file of the same name. */
struct VersionInfo
{
    juce::File file;
    juce::String note;      // empty when there is no note file
    juce::Time time;        // the version file's last modification
    int number = 0;
};

/** The versions folder of a session file: its name without extension + "_versioni",
    beside it. Not created. */
juce::File versionsFolder (const juce::File& sessionFile);

/** Writes the session as it is now into the versions folder (created when missing) as
    name_vNNN_yyyymmdd-hhmm.qly, numbered one above the highest listed, and the trimmed note
    beside it when not empty. The project's current file, modified flag and undo history
    stay as they are. Returns the version file, or an empty file with error set (a session
    never saved, or the copy could not be written; no note is written then). Message thread. */
juce::File saveVersion (const Project& project, const juce::String& note, juce::String& error);

/** The .qly and .qlyx files of the versions folder (not its folders, not recursively),
    highest number first, equal numbers newest first; empty for an empty session file. */
std::vector<VersionInfo> listVersions (const juce::File& sessionFile);

/** Deletes the version file, then its note file only when the version is gone, so that a
    version that stays keeps its note. Returns whether the version file was deleted. */
bool deleteVersion (const VersionInfo& version);

/** The number after the last "_v" of a file name without extension, cut at its first
    non-digit; 0 when there is no "_v" or no digit after it. More than nine digits read
    as 999999999. */
int versionNumber (const juce::String& name);

} // namespace vesk
