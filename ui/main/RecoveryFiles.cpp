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

juce::String runningFlagText (juce::Time start, const std::vector<MarkedInstance>& instances)
{
    auto text = recoveryTimeText (start) + "\r\n";
    for (const auto& instance : instances)
    {
        text << "pid " << instance.process << "\r\n";
        if (instance.started >= 0)
            text << "started " << instance.process << " " << instance.started << "\r\n";
    }
    return text;
}

namespace
{
/** The value of a field of digits alone, or -1. */
juce::int64 digitsValue (const juce::String& field, int maxDigits)
{
    if (field.isEmpty() || field.length() > maxDigits || ! field.containsOnly ("0123456789"))
        return -1;
    return field.getLargeIntValue();
}

juce::StringArray markerFields (const juce::String& line)
{
    auto fields = juce::StringArray::fromTokens (line, " \t", {});
    fields.removeEmptyStrings();
    return fields;
}

/** The process's own line of /proc/PID/stat, fields from the state on: the command name
    before them, in parentheses, may hold spaces and parentheses itself. */
juce::StringArray statFields (int processId)
{
    const auto stat = juce::File ("/proc/" + juce::String (processId) + "/stat").loadFileAsString();
    return juce::StringArray::fromTokens (stat.fromLastOccurrenceOf (")", false, false).trim(), " ", {});
}
} // namespace

std::vector<MarkedInstance> runningFlagInstances (const juce::String& text)
{
    std::vector<MarkedInstance> instances;
    const auto lines = juce::StringArray::fromLines (text);
    for (const auto& line : lines)
    {
        const auto fields = markerFields (line);
        if (fields.size() == 2 && fields[0] == "pid")
            if (const auto id = digitsValue (fields[1], 9); id >= 0)
                instances.push_back ({ (int) id, -1 });
    }

    for (const auto& line : lines)
    {
        const auto fields = markerFields (line);
        if (fields.size() != 3 || fields[0] != "started")
            continue;
        const auto id = digitsValue (fields[1], 9);
        const auto started = digitsValue (fields[2], 18);
        for (auto& instance : instances)
            if (instance.process == id && started >= 0)
                instance.started = started;
    }
    return instances;
}

std::vector<int> runningFlagProcesses (const juce::String& text)
{
    std::vector<int> ids;
    for (const auto& instance : runningFlagInstances (text))
        ids.push_back (instance.process);
    return ids;
}

bool processIsRunning (int processId)
{
    if (processId <= 0)
        return false;
    if (::kill ((pid_t) processId, 0) != 0 && errno != EPERM)
        return false;

    // "Z" is a process that ended.
    return ! statFields (processId)[0].startsWith ("Z");
}

juce::int64 processStartTime (int processId)
{
    if (processId <= 0)
        return -1;
    // The start is the 22nd field of the line, the 20th from the state on.
    return digitsValue (statFields (processId)[19], 18);
}

bool instanceIsRunning (const MarkedInstance& instance)
{
    return processIsRunning (instance.process)
           && (instance.started < 0 || processStartTime (instance.process) == instance.started);
}

int currentProcessId()
{
    return (int) ::getpid();
}

MarkedInstance currentInstance()
{
    return { currentProcessId(), processStartTime (currentProcessId()) };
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
