#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <vector>

namespace vesk
{

/** The folder of the crash-recovery files, shared by every instance of one user:
    "VelmoraQuillory" in the user's application data folder (~/.config on Linux). */
juce::File recoveryFolder();

/** The copy that an older version's autosave wrote, one for every instance
    ("autosave.qlyx"): read and taken over, never written. */
juce::File autosaveFile();

/** The note beside that copy ("autosave.info"). */
juce::File autosaveInfoFile();

/** The marker of running instances ("running.flag"): found at start, it means an earlier
    run ended without a clean exit. */
juce::File runningFlagFile();

/** An instance as the marker names it: its process id and when that process started
    (clock ticks after the system's boot, as /proc/PID/stat gives it), so that an id the
    system has handed to another process since is told apart; -1 when the marker gives no
    start (one written by an older version): the id alone then decides. */
struct MarkedInstance
{
    int process = 0;
    juce::int64 started = -1;
};

/** The copy of the modified session that an instance's autosave writes, named after it:
    "autosave-PID-T.qlyx" (T its start as MarkedInstance gives it, 0 when not known). A copy
    it took over from an instance that ended bears a serial after them ("autosave-PID-T-N.qlyx",
    N from 1). */
juce::File instanceCopyFile (const MarkedInstance& instance, int serial = 0);

/** The note beside a copy: the full path of the session the copy was made from, empty while
    untitled. The copy's name with ".info". */
juce::File copyNoteFile (const juce::File& copy);

/** Whether a file is a copy or note named after that instance (any serial). */
bool isInstanceFile (const juce::File& file, const MarkedInstance& instance);

/** The copies in the recovery folder that no running instance owns, newest first: each
    instance's copy whose instance (other than self) no longer runs, and the older
    version's copy while no instance other than self that the marker's text names runs. */
std::vector<juce::File> orphanedCopies (const juce::String& markerText, const MarkedInstance& self);

/** Makes an orphaned copy, and its note when there is one, self's own under its next free
    serial, each in one rename; the copy's new file, or none when the copy is gone (another
    start took it first). */
juce::File takeOverCopy (const juce::File& copy, const MarkedInstance& self);

/** The marker's text: the start time ("14 Dec 2026 9:05:03am"), then for each instance that
    wrote it a line "pid N" and, when its start is known, a line "started N T". CR LF lines.
    A version that reads only the "pid" lines still finds every instance. */
juce::String runningFlagText (juce::Time start, const std::vector<MarkedInstance>& instances);

/** The instances a marker's text names, in order. */
std::vector<MarkedInstance> runningFlagInstances (const juce::String& text);

/** The process ids a marker's text names, in order. */
std::vector<int> runningFlagProcesses (const juce::String& text);

/** The text of a recovery file ("running.flag", "autosave.info"), empty when it is
    absent, not a regular file (a FIFO is never opened) or larger than such a file can be. */
juce::String readRecoveryText (const juce::File& file);

/** Reads, changes and writes "running.flag" under a lock on the recovery folder that every
    instance takes for it, so that instances starting or ending at the same moment keep each
    other's lines. change gets the marker's text (empty when there is none) and gives the
    new text; an empty one removes the marker. Returns the text it read. */
juce::String changeRunningFlag (const std::function<juce::String (const juce::String&)>& change);

/** Whether a recovery file is there to be taken: a regular file. */
bool recoveryFileExists (const juce::File& file);

/** The file a restored session takes from the path "autosave.info" recorded: a session
    file (".qly", ".qlyx") that exists, or whose folder (the nearest one there, since
    saving makes the missing ones) is writable by the user and lies outside the system's
    folders; any other path gives no file (the session is
    restored untitled), so that "Salva" cannot write over a file that is not a session. */
juce::File restoredSessionFile (const juce::String& recordedPath);

/** The time as the recovery files write it ("14 Dec 2026 9:05:03pm", the month as the
    installed catalogue names it). */
juce::String recoveryTimeText (juce::Time time);

/** The time as the recovery question shows it, wholly in the language the interface shows:
    "14 dic 2026 21:05:03" in Italian, "14 Dec 2026 9:05:03pm" in English. Message thread. */
juce::String recoveryQuestionTime (juce::Time time);

/** Whether a process of that id runs now (a process that ended but was not yet reaped
    counts as ended). */
bool processIsRunning (int processId);

/** When the process of that id started, in clock ticks after the system's boot; -1 when
    there is no such process. */
juce::int64 processStartTime (int processId);

/** Whether the instance runs now: its process runs and, when the marker gave its start,
    started then. */
bool instanceIsRunning (const MarkedInstance& instance);

/** This process's id. */
int currentProcessId();

/** This process as the marker names it. */
MarkedInstance currentInstance();

} // namespace vesk
