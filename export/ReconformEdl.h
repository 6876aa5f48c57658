#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace vesk::reconform
{

/** One event of an edit list, its time codes in absolute time-code seconds (01:00:00:00
    at 25 fps is 3600 s), not session times. */
struct EdlEvent
{
    int number = 0;
    juce::String reel;          // compared exactly, case included
    juce::String clipName;      // from a following "* FROM CLIP NAME:" comment
    juce::String transition;    // C, D, or W with a number
    double sourceIn = 0.0, sourceOut = 0.0;
    double recordIn = 0.0, recordOut = 0.0;
    bool speedChange = false;   // an "M2" line follows: the matcher does not follow it
    bool video = false;         // the channel field names a video channel
    int line = 0;               // the event line's number in the text, from 1
};

/** A read edit list: the events in file order, what the reader did not follow as warning
    texts, and 4 (the 29.97 drop-frame row) when an FCM line asks for drop frame, else -1.
    errors holds a line for each event line it could not read ("riga 12: ..."): a list with
    any is not to be followed at all, since the events it lost would read as cut material. */
struct Edl
{
    std::vector<EdlEvent> events;
    juce::StringArray warnings;
    juce::StringArray errors;
    int formatIndex = -1;
};

/** The largest edit list read: far beyond the longest real cut. */
inline constexpr juce::int64 maxEdlBytes = 64 * 1024 * 1024;

/** Reads the text of a CMX3600-style edit list for ReConform. Its time codes are read in
    the session's time-code format (index clamped to the table) unless the list declares
    drop frame. Keeps only the video events when there are any. A line that starts with an
    event number but has fewer than eight fields, a time code that is not valid in the
    format or lies beyond 48 hours, and an out before its in are errors naming their line;
    other lines it does not follow give warnings. Linear in the text. Any thread. */
Edl parseEdl (const juce::String& text, int sessionFormatIndex);

/** Reads an edit list file: a regular file only (a FIFO is never waited for), at most
    maxEdlBytes, read as juce::File::loadFileAsString reads text. A NUL character (which
    would end the text there) is an error naming its line, and the list is not parsed.
    Empty on success, else the Italian reason the file could not be read. Any thread. */
juce::String readEdlFile (const juce::File& file, int sessionFormatIndex, Edl& edl);

/** V, B, VA, AA/V, or any channel field starting with V but not VO (case ignored). */
bool isVideoChannel (const juce::String& channel);

} // namespace vesk::reconform
