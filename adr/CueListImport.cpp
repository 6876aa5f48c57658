/*
 * Recognises the format of a cue list from its text, hands the lines to the matching parser and
 * supplies the small readers that take names, time codes and comments apart. readCueListFile loads
 * the text and calls parseCueList, which strips a byte order mark, lets parseAnyFormat choose the
 * parser and then scans the time codes of the rows. That scan updates maxFrame and dropFrameSeen,
 * from which ImportResult::suggestedFormat works out a time code format, so it should be asked
 * only afterwards.
 */
#include "adr/CueListImport.h"

#include "base/RegularFile.h"
#include "dsp/EdlLine.h"
#include "dsp/Timecode.h"

#include <algorithm>
#include <limits>
#include <string>

namespace vesk::adr
{

const char* const proToolsFormatName = "Pro Tools (testo Session Info)";
const char* const edlFormatName = "EDL (CMX3600)";
const char* const tableFormatName = "Tabella (CSV / testo)";
const char* const subtitlesFormatName = "Sottotitoli (SRT / WebVTT)";

namespace
{
bool isAsciiDigit (juce::juce_wchar c) { return c >= '0' && c <= '9'; }

// Accepts ASCII digits only, because digitsValue subtracts '0' from each character and would
// misread other scripts' digits. Empty text is not a number.
bool allDigits (const juce::String& s)
{
    if (s.isEmpty())
        return false;
    for (auto p = s.getCharPointer(); ! p.isEmpty(); ++p)
        if (! isAsciiDigit (*p))
            return false;
    return true;
}

/** Value of a string of digits; very long numbers saturate instead of wrapping. */
juce::int64 digitsValue (const juce::String& s)
{
    juce::int64 v = 0;
    for (auto p = s.getCharPointer(); ! p.isEmpty(); ++p)
    {
        v = v * 10 + (*p - '0');
        // Tested after each digit, so v never grows far enough to overflow 64 bits. The result
        // fits an int, which frameField's cast relies on, and a saturated field still fails the "<
        // 60" tests of looksLikeTimecode.
        if (v > (juce::int64) std::numeric_limits<int>::max())
            return std::numeric_limits<int>::max();
    }
    return v;
}

/** Time-code fields: ';', '.' and ',' read as ':', empty pieces dropped. */
juce::StringArray timecodeFields (const juce::String& text)
{
    auto t = text.trim().replaceCharacters (";.,", ":::");
    juce::StringArray pieces;
    pieces.addTokens (t, ":", "");
    // With empty pieces gone, "01::00:10:12" still gives four fields.
    pieces.removeEmptyStrings (false);
    return pieces;
}

bool looksLikeEdlEvent (const juce::String& line)
{
    // Cheap test first: more than seven pieces, the first starting with a digit.
    int pieces = 0;
    bool inPiece = false;
    for (auto p = line.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const bool space = *p == ' ' || *p == '\t';
        if (! space && ! inPiece)
        {
            // Most lines of other formats are turned away here, at their first visible character,
            // without walking the rest.
            if (pieces == 0 && ! isAsciiDigit (*p))
                return false;
            ++pieces;
        }
        inPiece = ! space;
    }
    if (pieces <= 7)
        return false;

    // Counted from the end, so that an extra field before the time codes, such as a transition's
    // length, does not shift them. In "001 AX V C" followed by four time codes, these are the
    // eighth and the fifth word.
    const auto words = edl::fieldsOf (line);
    return edl::isEventLine (words) && looksLikeTimecode (words[words.size() - 1])
           && looksLikeTimecode (words[words.size() - 4]);
}

/** normaliseKey (line).contains ("markerslisting") without building the normalised text. */
bool holdsMarkersListing (const juce::String& line)
{
    // sizeof counts the closing zero too, so the word is complete at 15 - 1 = 14 matched
    // characters.
    static constexpr char target[] = "markerslisting";
    int matched = 0;
    for (auto p = line.getCharPointer(); ! p.isEmpty(); ++p)
    {
        auto c = *p;
        if (c >= 'A' && c <= 'Z')
            c += 'a' - 'A';
        // Skipped characters leave the match as it stands, which is how "M A R K E R S  L I S T I
        // N G" is found. The set kept here must stay the same as in normaliseKey; '#' belongs to
        // it and so breaks a match.
        if (! ((c >= 'a' && c <= 'z') || isAsciiDigit (c) || c == '#'))
            continue;
        // no proper prefix of the word recurs inside it, so a mismatch restarts cleanly
        matched = c == (juce::juce_wchar) target[matched] ? matched + 1 : (c == 'm' ? 1 : 0);
        if (matched == (int) sizeof (target) - 1)
            return true;
    }
    return false;
}
} // namespace

//==============================================================================
juce::StringArray splitLines (const juce::String& text)
{
    juce::StringArray lines;
    auto p = text.getCharPointer();
    // Empty text gives no lines at all, not one empty line; parseAnyFormat tests for that.
    if (p.isEmpty())
        return lines;

    auto start = p;
    for (;;)
    {
        auto c = *p;
        // The closing zero ends a line like a line break does, so the last line is kept without
        // one and text that ends in a break gives a final empty line: "a\r\nb\n" becomes "a", "b"
        // and "".
        if (c == 0 || c == '\n' || c == '\r')
        {
            lines.add (juce::String (start, p));
            if (c == 0)
                break;
            ++p;
            // CR LF counts as one break. Reading *p is fine at the end of the text, where it is
            // the closing zero.
            if (c == '\r' && *p == '\n')
                ++p;
            start = p;
        }
        else
        {
            ++p;
        }
    }
    return lines;
}

// Quotes may open and close anywhere in a cell and are not copied: "a,b",c with a comma as
// delimiter gives the two cells a,b and c. A quote left open takes the rest of the line into its
// cell. There is always at least one cell, so an empty line gives one empty cell.
juce::StringArray splitDelimited (const juce::String& line, juce::juce_wchar delimiter)
{
    // Built in a byte buffer: appending to a juce::String measures and copies it each time.
    juce::StringArray cells;
    std::string cell;
    bool inQuotes = false;
    auto finishCell = [&]
    {
        cells.add (juce::String::fromUTF8 (cell.data(), (int) cell.size()).trim());
        cell.clear();
    };

    for (auto p = line.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;
        if (c == '"')
        {
            auto next = p;
            ++next;
            if (inQuotes && *next == '"')
            {
                // Moving p onto the second quote makes the loop step past the pair, so inQuotes
                // does not flip.
                cell += '"';   // "" inside quotes stands for one quote
                p = next;
            }
            else
            {
                inQuotes = ! inQuotes;
            }
        }
        else if (c == delimiter && ! inQuotes)
        {
            finishCell();
        }
        else
        {
            // Copies all the UTF-8 bytes of one character, which may be several, so accented
            // letters reach fromUTF8 whole.
            const auto* start = p.getAddress();
            auto after = p;
            ++after;
            cell.append (start, (size_t) (after.getAddress() - start));
        }
    }
    finishCell();
    return cells;
}

// Drops spaces, punctuation and accented letters, so "TC In" and "tc_in" both become "tcin".
juce::String normaliseKey (const juce::String& text)
{
    return text.toLowerCase().retainCharacters ("abcdefghijklmnopqrstuvwxyz0123456789#");
}

// The whole normalised word must match: "TC-OUT" becomes "tcout" and gives "out", while "Character
// name" gives an empty string, which callers take as not recognised. A new synonym must be written
// in its normalised form, or it can never match.
juce::String canonicalColumn (const juce::String& word)
{
    struct Synonyms { const char* result; std::initializer_list<const char*> words; };
    static const Synonyms table[] = {
        { "character", { "character", "char", "personaggio", "actor", "attore", "ruolo", "role" } },
        { "scene", { "scene", "scena", "sc" } },
        { "reel", { "reel", "rullo", "rullino" } },
        { "dialogue", { "dialogue", "dialog", "dialogo", "line", "text", "testo", "battuta" } },
        { "notes", { "note", "notes", "comment", "commento" } },
        { "out", { "out", "tcout", "end", "fine", "uscita" } },
        { "in", { "in", "tcin", "start", "inizio", "ingresso" } },
        { "number", { "cue", "number", "numero", "n" } },
    };
    const auto key = normaliseKey (word);
    for (auto& s : table)
        for (auto* w : s.words)
            if (key == w)
                return s.result;
    return {};
}

// Reads the comments that proToolsMarkerText writes, among others. "CHARACTER: ANNA | OUT:
// 01:00:12:00" sets character and tcOut; only the first colon of a piece divides it, so the time
// code keeps its own. Fields that the comment does not name are left as they were.
void parseCommentFields (const juce::String& comment, ImportRow& row)
{
    juce::StringArray pieces;
    pieces.addTokens (comment, "|", "");

    bool recognised = false;
    for (auto& piece : pieces)
    {
        const int colon = piece.indexOfChar (':');
        // A key sits near the start of its piece. A colon further in, past index 14, is taken as
        // part of running text.
        if (colon <= 0 || colon > 14)
            continue;
        const auto key = canonicalColumn (piece.substring (0, colon));
        if (key.isEmpty())
            continue;
        const auto value = piece.substring (colon + 1).trim();
        recognised = true;
        if (key == "character")     row.character = value;
        else if (key == "scene")    row.scene = value;
        else if (key == "reel")     row.reel = value;
        else if (key == "dialogue") row.dialogue = value;
        else if (key == "notes")    row.notes = value;
        else if (key == "out")      row.tcOut = value;
        else if (key == "in")       row.tcIn = value;
        else if (key == "number")   row.number = value;
    }

    // Free text without a single known key is taken as the dialogue, whole. Once one key is
    // recognised, the unrecognised pieces are dropped instead.
    if (! recognised && comment.trim().isNotEmpty())
        row.dialogue = comment.trim();
}

// "Cue #12 - ANNA" loses "Cue" and "#", then gives number "12" and rest "ANNA". "12 ANNA" has no
// separator and "12 -" has nothing after it, so both fail. number and rest are written only on
// success.
bool splitNumberedName (const juce::String& name, juce::String& number, juce::String& rest)
{
    auto t = name.trim();
    if (t.startsWithIgnoreCase ("cue"))
        t = t.substring (3).trimStart();
    if (t.startsWithChar ('#'))
        t = t.substring (1).trimStart();

    int digits = 0;
    // Indexing at the end of a juce::String gives 0, which is no digit, so the loop stops there by
    // itself.
    while (isAsciiDigit (t[digits]))
        ++digits;
    if (digits == 0)
        return false;

    const auto after = t.substring (digits).trimStart();
    const auto sep = after[0];
    // Besides the ASCII separators, the en dash (0x2013) and the em dash (0x2014) count. sep is 0
    // when nothing follows the digits.
    const bool isSeparator = (sep != 0 && juce::String ("-:_.)").containsChar (sep)) || sep == 0x2013 || sep == 0x2014;
    if (! isSeparator)
        return false;

    const auto tail = after.substring (1).trim();
    if (tail.isEmpty())
        return false;
    number = t.substring (0, digits);
    rest = tail;
    return true;
}

// A character that is already set is never overwritten. When the split succeeds, the number from
// the name replaces the one in the row.
void applyNumberedName (ImportRow& row)
{
    juce::String number, rest;
    if (row.character.isEmpty() && splitNumberedName (row.name, number, rest))
    {
        row.character = rest;
        row.number = number;
    }
}

bool looksLikeTimecode (const juce::String& text)
{
    const auto f = timecodeFields (text);
    if (f.size() != 4)
        return false;
    for (auto& piece : f)
        if (! allDigits (piece))
            return false;
    return digitsValue (f[1]) < 60 && digitsValue (f[2]) < 60 && digitsValue (f[3]) < 60;
}

// Gives 12 for "01:00:10;12", and -1 when there are not four numeric fields. dropFrame is set but
// never cleared, so one flag can gather the answer over many calls, as parseCueList does.
int frameField (const juce::String& text, bool* dropFrame)
{
    const auto t = text.trim();
    if (dropFrame != nullptr && t.containsChar (';'))
        *dropFrame = true;
    const auto f = timecodeFields (t);
    if (f.size() != 4)
        return -1;
    for (auto& piece : f)
        if (! allDigits (piece))
            return -1;
    return (int) digitsValue (f[3]);
}

// Reads hours:minutes:seconds or minutes:seconds, so "00:01:02,500" and "01:02.500" both give
// 62.5. Signs are refused along with letters, so a valid time is never negative and -1 can stand
// for failure.
double parseClockTime (const juce::String& text)
{
    const auto t = text.trim().replaceCharacter (',', '.');
    juce::StringArray pieces;
    pieces.addTokens (t, ":", "");
    if (t.isEmpty() || (pieces.size() != 2 && pieces.size() != 3))
        return -1.0;
    for (auto& piece : pieces)
        if (! piece.containsOnly ("0123456789."))
            return -1.0;

    const int n = pieces.size();
    const double hours = n == 3 ? pieces[0].getDoubleValue() : 0.0;
    return hours * 3600.0 + pieces[n - 2].getDoubleValue() * 60.0 + pieces[n - 1].getDoubleValue();
}

// Exactly three digits after the last comma or dot mark milliseconds: "00:01:02.500" passes, while
// "01:00:10.12", which may be a time code with frames, does not.
bool looksLikeClockTime (const juce::String& text)
{
    const auto t = text.trim();
    const int mark = std::max (t.lastIndexOfChar (','), t.lastIndexOfChar ('.'));
    if (mark <= 0 || t.length() - mark - 1 != 3)
        return false;
    for (int i = mark + 1; i < t.length(); ++i)
        if (! isAsciiDigit (t[i]))
            return false;
    return parseClockTime (t) >= 0.0;
}

//==============================================================================
int ImportResult::suggestedFormat (int currentFormat) const
{
    // A format stated by the list itself wins over what the frame numbers suggest.
    if (declaredFormat >= 0)
        return declaredFormat;

    const int b = juce::jlimit (0, (int) timecodeFormats.size() - 1, currentFormat);
    // The current format is kept as long as the highest frame seen exists in it, even if
    // drop-frame marks were seen.
    if (maxFrame < timecodeFormats[(size_t) b].nominal)
        return b;

    // The results are indexes into timecodeFormats. With 25 Frame current and a highest frame of
    // 27, a list with drop-frame marks gets 4, 29.97 Drop Frame, and one without gets 5, 30 Frame.
    if (dropFrameSeen)
        return maxFrame < 30 ? 4 : maxFrame < 50 ? 6 : 7;
    return maxFrame < 25 ? 2 : maxFrame < 30 ? 5 : maxFrame < 50 ? 6 : 7;
}

// The order matters: each test runs over the whole text before the next one starts, and the table
// parser comes last because it has no test of its own. A new format needs its test above that
// fallback.
ImportResult parseAnyFormat (const juce::String& text)
{
    const auto lines = splitLines (text);
    if (lines.isEmpty())
        return {};

    for (auto& line : lines)
        if (holdsMarkersListing (line))
            return parseProToolsSessionInfo (lines);

    for (auto& line : lines)
    {
        const int arrow = line.indexOf ("-->");
        // The text before the arrow must read as a clock time, so a "-->" inside ordinary text
        // does not make the list a subtitle file.
        if (arrow >= 0 && parseClockTime (line.substring (0, arrow)) >= 0.0)
            return parseSubtitles (lines);
    }

    for (auto& line : lines)
        if (looksLikeEdlEvent (line))
            return parseEdl (lines);

    // Catches an EDL without a recognised event line, by its title and its locator comments.
    if (lines[0].toUpperCase().startsWith ("TITLE:") && text.contains ("* LOC:"))
        return parseEdl (lines);

    return parseTable (lines);
}

juce::String readCueListFile (const juce::File& file, ImportResult& result)
{
    // Cleared first, so that after an error the caller does not still hold an earlier list. An
    // empty return means that the file was read, not that rows were found.
    result = {};
    juce::String text;
    switch (readRegularText (file, maxCueListBytes, text))
    {
        case FileRead::ok:
            result = parseCueList (text);
            return {};
        case FileRead::notRegular:
            return TRANS ("Non e' un file normale: ") + file.getFullPathName();
        case FileRead::tooLarge:
            return TRANS ("Questo file e' troppo grande per essere un elenco di cue (oltre 64 MB): non l'ho letto.")
                   + "\n\n" + file.getFullPathName();
        case FileRead::missing:
        case FileRead::failed:
        case FileRead::wrongStart:
            break;
    }
    return TRANS ("Impossibile leggere ") + file.getFullPathName();
}

ImportResult parseCueList (const juce::String& text)
{
    // The byte order mark would otherwise be the first character of line one and hide a "TITLE:"
    // or an event number there.
    auto result = parseAnyFormat (text.startsWithChar (0xfeff) ? text.substring (1) : text);

    // Out points count as well as in points: the highest frame may occur in either, and a format
    // too small for it could not read that time code.
    for (auto& row : result.rows)
        for (auto* tc : { &row.tcIn, &row.tcOut })
            result.maxFrame = std::max (result.maxFrame, frameField (*tc, &result.dropFrameSeen));
    return result;
}

} // namespace vesk::adr
