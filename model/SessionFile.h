#pragma once

#include "model/Project.h"
#include "model/SessionCopy.h"
#include "model/VarFields.h"

#include <limits>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace vesk
{

/** The session file's text form and its top-level object.

    The file is one JSON object in the layout of JUCE's multi-line JSON writer (appendJson,
    whose text is ASCII), without a byte-order mark and with CR LF line ends; keys are
    written in a fixed order and read by name. Numbers read back exactly. This part writes
    and reads everything of the top level except the track objects, which the track writer
    and reader supply (`tracks` is handed in ready-made when writing and read after
    readSessionTopLevel()), and the video, which needs a probe.

    Writing works on a SessionCopy that the message thread took, so it runs on any thread.
    Reading runs on a job thread and fills a session value that nothing else sees yet, plus
    a ProjectFiles::LoadResult. */

/** The largest session file: the reader refuses a larger one, so the writer writes none.
    The text is held whole while it is read (a large session's tree never is), and JUCE's
    strings hold at most this much. */
inline constexpr juce::int64 maxSessionFileBytes = std::numeric_limits<int>::max();

/** The text of a session file, as a save writes it. */
juce::String sessionFileText (const juce::var& tree);

/** A session file written in steps, for a writer that decides at the last moment whether
    the new file may replace the old one. write() puts the text into a hidden temporary
    file beside the target and waits until it is on the disk; moveIntoPlace() renames it
    over the target as writeSessionFile does; settle() puts the new name on the disk and
    removes the temporary files that killed writes of the target left. A temporary file
    that was never moved into place goes with the object. A text of more than maxBytes
    (the reader's bound unless a test says otherwise) is not written: write is false.
    Creates no folder. Any thread. */
class SessionFileWrite
{
public:
    explicit SessionFileWrite (const juce::File& target, juce::int64 maxBytes = maxSessionFileBytes);

    bool write (const juce::String& text);
    /** Writes the tree's text as sessionFileText gives it: formatted in one pass into a
        buffer the size of the target's old file, then written at once. */
    bool write (const juce::var& tree);
    /** The same for the tree of sessionCopyToVar, which is never built whole (see
        appendSessionFile), and its text never held whole either: it goes to the file in
        parts of about a megabyte as the tracks are formatted. */
    bool write (const SessionCopy& copy);
    bool moveIntoPlace();
    void settle();

private:
    juce::File target;
    juce::int64 maxBytes;
    juce::TemporaryFile temporary;

    std::string roomForText() const;
    bool writeBytes (const std::string& text);
};

/** Writes the tree as a session file: the text goes to a hidden temporary file beside
    the target, is flushed to the disk, and then renamed over the target in one step. Where
    the file system refuses to rename onto an existing file, the old file is renamed aside
    (sessionAsideFile), the new one into place, and then the old one is deleted. False when
    any step fails (the old file is never deleted to make room for a copy); an old file
    then stays as it was and the temporary file is removed. A successful write also
    removes the hidden temporary files that killed writes of the same target left behind. */
bool writeSessionFile (const juce::File& file, const juce::var& tree);
bool writeSessionFile (const juce::File& file, const SessionCopy& copy);

/** The hidden name an old session file takes while a save moves the new one into place:
    "." + its name + ".old" beside it. */
juce::File sessionAsideFile (const juce::File& target);

/** The file that holds the session of file: file itself, or its aside copy when a save
    was stopped while file was missing. Any thread. */
juce::File sessionFileToRead (const juce::File& file);

/** The top-level object of a copy's session and settings, keys in file order, with
    `tracks` (the array of track objects) in its place. Any thread. */
juce::var sessionToVar (const SessionCopy& copy, const juce::var& tracks);

/** The session file's object tree of a copy (ProjectFiles::copyForSave), as ProjectFiles::toVar
    builds it for the project. Any thread. */
juce::var sessionCopyToVar (const SessionCopy& copy);

/** Appends the session file's text of a copy: the text of sessionCopyToVar's tree, with
    the tree of one track at a time built while it is written and its lanes' points written
    straight from the track, so that a large session's tree never exists whole. Any thread. */
void appendSessionFile (std::string& text, const SessionCopy& copy);

/** Adds every media path of the copy's file to paths: the non-empty values of its keys
    "file", "frozenFile" and "video", at any depth (each once, ordered by code point), found
    without building its tree. Any thread. */
void collectMediaPaths (const SessionCopy& copy, std::set<juce::String>& paths);

/** Makes the copy's file hold, in place of every media path that is a key of newPaths,
    its value; other paths stay as they are. For the job that holds the copy, before it
    writes it. */
void rewriteMediaPaths (SessionCopy& copy, const std::map<juce::String, juce::String>& newPaths);

/** The rescaling factor of a load: the session's rate divided by the file's `sampleRate`;
    1 when that is missing, not a finite number or not above 0. */
double loadRescaleFactor (const juce::var& tree, double sessionRate);

/** Reads the per-session settings of the top level into result: the settings with their
    defaults and limits (dialogue size 12..120), the export range rescaled like every other
    position (-1 stays "no range"), and the raw view preset, visibility configuration and
    snapshot arrays. Any value is accepted; a non-object gives the defaults. */
void readSessionSettings (const juce::var& tree, PositionReader& positions, ProjectFiles::LoadResult& result);

/** Reads the master strip, the aux and group buses, the ZEV cues, the markers and the
    track groups into session, which is a new session value. Positions are rescaled and
    bounded by positions; levels are limited to the controls' ranges. */
void readSessionTopLevel (const juce::var& tree, PositionReader& positions, Session& session);

/** Once the tracks are read: a track whose group names no group of the session goes to
    group 0. */
void clearUnknownTrackGroups (Session& session);

/** Readers of the raw arrays that a load completion applies. Anything that is not an
    array gives an empty list. */
std::vector<ViewPreset> readViewPresets (const juce::var& array);
std::vector<VisConfig> readVisConfigs (const juce::var& array);

/** Snapshots numbered 1, 2, 3... in file order; entry i of an element's `tracks`, when it
    is an object and i is below the session's track count, binds to the i-th track. */
std::vector<Snapshot> readSnapshots (const juce::var& array, const Session& session);

} // namespace vesk
