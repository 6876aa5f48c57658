/*
 * Keeps the files that let work survive a crash: autosaved copies named after the process that
 * owns them, a note beside each copy, and one marker that lists the running instances. An instance
 * is identified by process id plus start time, both checked against the live system, so the files
 * an ended process left behind can be told from those still in use. Names and marker text are
 * written and parsed here as pairs, and the two directions must stay in step. Instances share one
 * folder without talking to each other: a folder lock guards the marker, and a rename settles who
 * gets an abandoned copy.
 */
#include "ui/main/RecoveryFiles.h"

#include "base/RegularFile.h"
#include "base/Settings.h"
#include "ui/dialogs/Language.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <optional>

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

// The last argument turns the 24-hour clock off, so the hour carries am or pm.
juce::String recoveryTimeText (juce::Time time)
{
    return time.toString (true, true, true, false);
}

juce::String recoveryQuestionTime (juce::Time time)
{
    // The month's name comes from the catalogue; the clock must match it.
    return time.toString (true, true, true, interfaceLanguage() != "en");
}

// An instance with process 4321 and start 98765 gives "pid 4321" and "started 4321 98765"; with
// start -1 it gives the first line alone. runningFlagInstances reads this back.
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
    // The digit limits keep the result in range: callers pass 9 for values cast to int (999999999
    // fits) and 18 for 64-bit ones. A sign is not a digit, so a negative number is refused and -1
    // can only mean "no value".
    if (field.isEmpty() || field.length() > maxDigits || ! field.containsOnly ("0123456789"))
        return -1;
    return field.getLargeIntValue();
}

juce::StringArray markerFields (const juce::String& line)
{
    auto fields = juce::StringArray::fromTokens (line, " \t", {});
    // Repeated spaces or tabs leave empty tokens; without this "pid  42" would count as three
    // fields and be skipped.
    fields.removeEmptyStrings();
    return fields;
}

/** The process's own line of /proc/PID/stat, fields from the state on: the command name
    before them, in parentheses, may hold spaces and parentheses itself. */
juce::StringArray statFields (int processId)
{
    // For a process that is gone the text is empty and so is the array; indexing it past its end
    // then yields an empty string, which the callers rely on.
    const auto stat = juce::File ("/proc/" + juce::String (processId) + "/stat").loadFileAsString();
    return juce::StringArray::fromTokens (stat.fromLastOccurrenceOf (")", false, false).trim(), " ", {});
}
} // namespace

// Reads the lines twice: the "pid" lines make the instances, then the "started" lines fill in
// their starts. The order of the two kinds of line does not matter, and a start whose id has no
// "pid" line is dropped. Lines of another form, such as the time at the top, are ignored.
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
        // Each entry with this id gets the start, so an id listed twice stays consistent.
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
    // kill takes 0 and negative ids as process groups, so they must not reach it.
    if (processId <= 0)
        return false;
    // Signal 0 delivers nothing and only tests that the process exists. EPERM means that it exists
    // but belongs to another user, so it still counts.
    if (::kill ((pid_t) processId, 0) != 0 && errno != EPERM)
        return false;

    // "Z" is a process that ended.
    return ! statFields (processId)[0].startsWith ("Z");
}

// Counting from the state as index 0, field 3 of the line, field 22 is index 19. A missing process
// has no such field, and the empty string becomes -1.
juce::int64 processStartTime (int processId)
{
    if (processId <= 0)
        return -1;
    // The start is the 22nd field of the line, the 20th from the state on.
    return digitsValue (statFields (processId)[19], 18);
}

// If the marker says 500 started at 1000 and process 500 now reports 7000, the id was reused and
// the instance has ended. A start that cannot be read gives -1, which does not match a known one
// either.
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

juce::File instanceCopyFile (const MarkedInstance& instance, int serial)
{
    // An unknown start of -1 is written as 0, because its minus sign would read as one more
    // separator in parseCopyName. Process 4321 with start 98765 and serial 2 gives
    // "autosave-4321-98765-2.qlyx"; serial 0 adds no suffix.
    auto name = "autosave-" + juce::String (instance.process) + "-" + juce::String (juce::jmax ((juce::int64) 0, instance.started));
    if (serial > 0)
        name << "-" << serial;
    return recoveryFolder().getChildFile (name + ".qlyx");
}

juce::File copyNoteFile (const juce::File& copy)
{
    return copy.withFileExtension (".info");
}

namespace
{
struct CopyName
{
    MarkedInstance owner;
    int serial = 0;
};

/** The instance and serial an instance's copy or note is named after. */
std::optional<CopyName> parseCopyName (const juce::File& file)
{
    // The dash in the prefix keeps "autosave.qlyx" and "autosave.info" out: they name no owner and
    // are handled separately.
    if (! file.hasFileExtension ("qlyx;info") || ! file.getFileName().startsWith ("autosave-"))
        return std::nullopt;
    // Drops the 9 characters of "autosave-". What is left must be PID-T or PID-T-N.
    const auto fields = juce::StringArray::fromTokens (file.getFileNameWithoutExtension().substring (9), "-", {});
    if (fields.size() < 2 || fields.size() > 3)
        return std::nullopt;

    const auto process = digitsValue (fields[0], 9);
    const auto started = digitsValue (fields[1], 18);
    const auto serial = fields.size() == 3 ? digitsValue (fields[2], 6) : 0;
    if (process <= 0 || started < 0 || serial < 0)
        return std::nullopt;
    // Turns the 0 of an unknown start back into -1, so that instanceIsRunning goes by the id alone
    // instead of comparing with a start of 0.
    return CopyName { { (int) process, started == 0 ? -1 : started }, (int) serial };
}

bool sameInstance (const MarkedInstance& a, const MarkedInstance& b)
{
    // Starts of -1 and 0 compare equal, since both are written as 0 in a file name.
    return a.process == b.process && juce::jmax ((juce::int64) 0, a.started) == juce::jmax ((juce::int64) 0, b.started);
}
} // namespace

bool isInstanceFile (const juce::File& file, const MarkedInstance& instance)
{
    const auto name = parseCopyName (file);
    return name.has_value() && sameInstance (name->owner, instance);
}

std::vector<juce::File> orphanedCopies (const juce::String& markerText, const MarkedInstance& self)
{
    std::vector<juce::File> copies;
    for (const auto& entry : juce::RangedDirectoryIterator (recoveryFolder(), false, "autosave-*.qlyx", juce::File::findFiles))
    {
        const auto copy = entry.getFile();
        // Self is compared by id and start, so a copy left by an earlier process that had this
        // same id still counts as orphaned.
        if (const auto name = parseCopyName (copy);
            name.has_value() && ! sameInstance (name->owner, self) && ! instanceIsRunning (name->owner) && recoveryFileExists (copy))
            copies.push_back (copy);
    }

    // The older version's copy may be any instance's that the marker names.
    const auto marked = runningFlagInstances (markerText);
    // An entry with this process's own id cannot stand for another live process, so it does not
    // hold the old copy back.
    const bool ownerMayRun = std::any_of (marked.begin(), marked.end(), [&self] (const MarkedInstance& instance) {
        return instance.process != self.process && instanceIsRunning (instance);
    });
    if (! ownerMayRun && recoveryFileExists (autosaveFile()))
        copies.push_back (autosaveFile());

    std::stable_sort (copies.begin(), copies.end(), [] (const juce::File& a, const juce::File& b) {
        return a.getLastModificationTime() > b.getLastModificationTime();
    });
    return copies;
}

juce::File takeOverCopy (const juce::File& copy, const MarkedInstance& self)
{
    // Serial 0 is the name this instance's own autosave writes to, so copies taken over start at
    // 1.
    int serial = 1;
    // The note's name must be free too, or a leftover note would end up paired with the wrong
    // copy.
    while (instanceCopyFile (self, serial).exists() || copyNoteFile (instanceCopyFile (self, serial)).exists())
        ++serial;

    const auto target = instanceCopyFile (self, serial);
    // When two starts go for the same copy, one rename succeeds and the other finds the source
    // gone, so the copy has a single new owner.
    if (::rename (copy.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) != 0)
        return {};

    // Moved after the copy, whose rename decides the ownership. A failure here is ignored because
    // a copy may have no note; its path then reads as empty.
    const auto note = copy == autosaveFile() ? autosaveInfoFile() : copyNoteFile (copy);
    ::rename (note.getFullPathName().toRawUTF8(), copyNoteFile (target).getFullPathName().toRawUTF8());
    return target;
}

juce::String readRecoveryText (const juce::File& file)
{
    juce::String text;
    readRegularText (file, 64 * 1024, text);
    return text;
}

// The change function runs while the lock is held. It must not call changeRunningFlag itself: that
// would open the folder a second time and wait for ever on the first lock.
juce::String changeRunningFlag (const std::function<juce::String (const juce::String&)>& change)
{
    const auto folder = recoveryFolder();
    folder.createDirectory();

    // flock on the folder itself: the lock goes with the descriptor, however the process ends.
    const int descriptor = ::open (folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // A signal can break off the wait with EINTR; the lock is then asked for again.
    if (descriptor >= 0)
        while (::flock (descriptor, LOCK_EX) != 0 && errno == EINTR)
            ;

    const auto marker = runningFlagFile();
    const auto text = readRecoveryText (marker);
    const auto changed = change (text);
    if (changed.isEmpty())
        marker.deleteFile();
    else
        marker.replaceWithText (changed, false, false, "\r\n");

    // Closing the descriptor gives up the lock, so it comes after the marker has been written or
    // deleted.
    if (descriptor >= 0)
        ::close (descriptor);
    return text;
}

bool recoveryFileExists (const juce::File& file)
{
    return isRegularFile (file);
}

juce::File restoredSessionFile (const juce::String& recordedPath)
{
    // An empty path, as the note of an untitled session holds, ends here too.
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
    // The root is its own parent, which ends the climb. For /home/u/a/b/s.qly with only /home/u
    // present, the folder judged is /home/u.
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
    // The match goes by whole folder names: /usr/share falls under /usr, /usrdata does not.
    for (auto* system : systemFolders)
        if (real == juce::File (system) || real.isAChildOf (juce::File (system)))
            return {};
    return file;
}

} // namespace vesk
