#include "ui/main/RecoveryFiles.h"

#include "base/RegularFile.h"
#include "base/Settings.h"
#include "ui/dialogs/Language.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <signal.h>
#include <unistd.h>

namespace vesk
{

juce::File recoveryFolder()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getChildFile (settingsAppName);
}

juce::File autosaveFile()
{
    return recoveryFolder().getChildFile ("autosave.qlyx");
}

juce::File autosaveInfoFile()
{
    return recoveryFolder().getChildFile ("autosave.info");
}

juce::File runningFlagFile()
{
    return recoveryFolder().getChildFile ("running.flag");
}

juce::String recoveryTimeText (juce::Time time)
{
    return time.toString (true, true, true, false);
}

juce::String recoveryQuestionTime (juce::Time time)
{
    // The month's name comes from the catalogue; the clock must match it.
    return time.toString (true, true, true, interfaceLanguage() != "en");
}

juce::String runningFlagText (juce::Time start, const std::vector<int>& processes)
{
    auto text = recoveryTimeText (start) + "\r\n";
    for (const int id : processes)
        text << "pid " << id << "\r\n";
    return text;
}

std::vector<int> runningFlagProcesses (const juce::String& text)
{
    std::vector<int> ids;
    for (const auto& line : juce::StringArray::fromLines (text))
    {
        const auto trimmed = line.trim();
        if (! trimmed.startsWith ("pid "))
            continue;
        const auto number = trimmed.substring (4).trim();
        if (number.containsOnly ("0123456789") && number.isNotEmpty() && number.length() <= 9)
            ids.push_back (number.getIntValue());
    }
    return ids;
}

bool processIsRunning (int processId)
{
    if (processId <= 0)
        return false;
    if (::kill ((pid_t) processId, 0) != 0 && errno != EPERM)
        return false;

    // The state follows the command name in parentheses; "Z" is a process that ended.
    const auto stat = juce::File ("/proc/" + juce::String (processId) + "/stat").loadFileAsString();
    const auto state = stat.fromLastOccurrenceOf (")", false, false).trimStart();
    return ! state.startsWith ("Z");
}

int currentProcessId()
{
    return (int) ::getpid();
}

juce::String readRecoveryText (const juce::File& file)
{
    juce::String text;
    readRegularText (file, 64 * 1024, text);
    return text;
}

bool recoveryFileExists (const juce::File& file)
{
    return isRegularFile (file);
}

juce::File restoredSessionFile (const juce::String& recordedPath)
{
    if (! juce::File::isAbsolutePath (recordedPath))
        return {};

    const juce::File file (recordedPath);
    if (! file.hasFileExtension ("qly;qlyx"))
        return {};
    if (isRegularFile (file))
        return file;
    if (file.exists())
        return {};   // a folder, a FIFO or a device under a session's name

    // Saving makes the session's folder when it is gone: the nearest folder that is there
    // decides.
    auto folder = file.getParentDirectory();
    while (! folder.exists() && folder != folder.getParentDirectory())
        folder = folder.getParentDirectory();
    if (! folder.isDirectory() || ! folder.hasWriteAccess())
        return {};

    static const char* const systemFolders[] = { "/bin", "/boot", "/dev", "/etc", "/lib", "/lib32", "/lib64", "/libx32",
                                                 "/proc", "/run", "/sbin", "/sys", "/usr", "/var" };
    // Judged where the folder really is, through any links on the way.
    char resolved[PATH_MAX];
    if (::realpath (folder.getFullPathName().toRawUTF8(), resolved) == nullptr)
        return {};
    const juce::File real (juce::String::fromUTF8 (resolved));
    for (auto* system : systemFolders)
        if (real == juce::File (system) || real.isAChildOf (juce::File (system)))
            return {};
    return file;
}

FileStamp FileStamp::of (const juce::File& file)
{
    if (! file.existsAsFile())
        return {};
    return { file.getLastModificationTime(), file.getSize() };
}

bool FileStamp::matches (const juce::File& file) const
{
    return size >= 0 && file.existsAsFile() && file.getLastModificationTime() == modified && file.getSize() == size;
}

} // namespace vesk
