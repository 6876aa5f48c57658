#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace vesk
{

/** The folder of the crash-recovery files, shared by every instance of one user:
    "VelmoraQuillory" in the user's application data folder (~/.config on Linux). */
juce::File recoveryFolder();

/** The copy of the modified session that the autosave writes ("autosave.qlyx"). */
juce::File autosaveFile();

/** The full path of the session the copy was made from, empty while untitled ("autosave.info"). */
juce::File autosaveInfoFile();

/** The marker of running instances ("running.flag"): found at start, it means an earlier
    run ended without a clean exit. */
juce::File runningFlagFile();

/** The marker's text: the start time ("14 Dec 2026 9:05:03am"), then one line "pid N" for
    each instance that wrote it. CR LF lines. */
juce::String runningFlagText (juce::Time start, const std::vector<int>& processes);

/** The process ids a marker's text names, in order. */
std::vector<int> runningFlagProcesses (const juce::String& text);

/** The text of a recovery file ("running.flag", "autosave.info"), empty when it is
    absent, not a regular file (a FIFO is never opened) or larger than such a file can be. */
juce::String readRecoveryText (const juce::File& file);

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

/** This process's id. */
int currentProcessId();

/** What a file was like when this instance wrote or took it over: it deletes the file
    at its clean exit only when the file is still the same. */
struct FileStamp
{
    juce::Time modified;
    juce::int64 size = -1;

    static FileStamp of (const juce::File& file);
    /** The file exists and was not written since the stamp was taken. */
    bool matches (const juce::File& file) const;
};

} // namespace vesk
