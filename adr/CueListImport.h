#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace vesk::adr
{

/** One cue as read from a cue-list file, before it is placed on the timeline. Time codes
    stay text: their meaning depends on the format the user confirms at import. */
struct ImportRow
{
    juce::String number, character, scene, reel, dialogue, notes, name;
    juce::String tcIn, tcOut;   // as written in the file
    double inPos = -1.0;        // in units of ImportResult::timeBase; -1 when absent
    double outPos = -1.0;
};

/** A parsed cue list. */
struct ImportResult
{
    juce::String format;              // reader's name, empty when the text was empty
    std::vector<ImportRow> rows;
    juce::String startTimecode;       // session start declared by the file
    int declaredFormat = -1;          // index into timecodeFormats, -1 when not stated
    double timeBase = 0.0;            // units per second of inPos/outPos; 0 = session samples
    juce::StringArray warnings;
    int maxFrame = -1;                // highest frames field of any tcIn / tcOut
    bool dropFrameSeen = false;       // some tcIn / tcOut holds ';'

    /** The time-code format to propose, given the session's current format index. */
    int suggestedFormat (int currentFormat) const;
};

// The readers' names, shown to the user.
extern const char* const proToolsFormatName;
extern const char* const edlFormatName;
extern const char* const tableFormatName;
extern const char* const subtitlesFormatName;

/** Entry point: the whole file as text (a leading U+FEFF is ignored), read by the reader
    its content asks for, then scanned for the highest frames field and ';'. Message thread
    or any thread: pure text processing. */
ImportResult parseCueList (const juce::String& text);

/** A cue list is text of a few hundred kilobytes; more than this is refused. */
inline constexpr juce::int64 maxCueListBytes = 64 * 1024 * 1024;

/** Reads a cue-list file and parses it: only a regular file (a FIFO or a device is
    refused unopened), at most maxCueListBytes, counted by reading. Empty on success, else
    the Italian reason and an empty result. Any thread. */
juce::String readCueListFile (const juce::File& file, ImportResult& result);

/** Splits the text into lines and hands them to exactly one reader. */
ImportResult parseAnyFormat (const juce::String& text);

ImportResult parseTable (const juce::StringArray& lines);
ImportResult parseProToolsSessionInfo (const juce::StringArray& lines);
ImportResult parseEdl (const juce::StringArray& lines);
ImportResult parseSubtitles (const juce::StringArray& lines);

//==============================================================================
// Shared text helpers of the readers.

/** Cuts at CR LF, CR and LF; empty lines stay as empty entries. */
juce::StringArray splitLines (const juce::String& text);

/** Splits a line at the delimiter outside double quotes; quotes are dropped, a doubled
    quote inside a quoted cell gives one quote. Cells are trimmed; an empty line gives one
    empty cell. */
juce::StringArray splitDelimited (const juce::String& line, juce::juce_wchar delimiter);

/** Lower-case letters, digits and '#' of the text, nothing else. */
juce::String normaliseKey (const juce::String& text);

/** "character", "scene", "reel", "dialogue", "notes", "out", "in", "number" or empty. */
juce::String canonicalColumn (const juce::String& word);

/** Reads "KEY: value | KEY: value" into the row; a comment without a known key becomes
    the dialogue. */
void parseCommentFields (const juce::String& comment, ImportRow& row);

/** "12 - DOTTORE", "Cue #7: NONNA", "12) ANNA": true with the digits and the rest. */
bool splitNumberedName (const juce::String& name, juce::String& number, juce::String& rest);

/** Fills an empty character (and the number) from a numbered name. */
void applyNumberedName (ImportRow& row);

/** Four fields of digits, minutes and seconds below 60, frames below 60. */
bool looksLikeTimecode (const juce::String& text);

/** The frames field of a four-field time code, or -1; sets *dropFrame when the text holds ';'. */
int frameField (const juce::String& text, bool* dropFrame = nullptr);

/** "mm:ss.sss" or "hh:mm:ss,sss" in seconds; -1 when not a clock time. */
double parseClockTime (const juce::String& text);

/** A clock time with exactly three digits of milliseconds. */
bool looksLikeClockTime (const juce::String& text);

} // namespace vesk::adr
