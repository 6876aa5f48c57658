// Readers of Pro Tools "Session Info" text, CMX3600 edit lists and SRT / WebVTT subtitles.

#include "adr/CueListImport.h"

#include "dsp/EdlLine.h"

namespace vesk::adr
{

namespace
{
// Runs of blanks and tabs count as one separator, because the empty pieces they leave are removed.
// readSpeaker relies on this when it counts the words of a name.
juce::StringArray wordsOf (const juce::String& line)
{
    juce::StringArray pieces;
    pieces.addTokens (line.trim(), " \t", "");
    pieces.removeEmptyStrings (false);
    return pieces;
}

// An empty string gives false, so a missing field or a blank previous line is not taken for a
// number.
bool allDigits (const juce::String& s)
{
    return s.isNotEmpty() && s.containsOnly ("0123456789");
}

/** Marker lines are tab-separated and a comment may hold quotes: cells split at tabs only. */
juce::StringArray splitTabs (const juce::String& line)
{
    juce::StringArray cells;
    cells.addTokens (line, "\t", "");
    // addTokens adds nothing for an empty text; the empty cell keeps the result at one cell or
    // more.
    if (cells.isEmpty())
        cells.add ({});
    cells.trim();
    return cells;
}

// Gives the format index, or the previous value when no rate is recognised, so an unknown text
// does not erase an earlier one. "29.97 Drop" gives 4; "29.97 Non-Drop" also contains "drop", and
// the test for "non" is what makes it 3.
int timecodeFormatFromText (const juce::String& text, int previous)
{
    const auto t = text.toLowerCase();
    if (t.contains ("23.976") || t.contains ("23,976")) return 0;
    if (t.startsWith ("24")) return 1;
    if (t.startsWith ("25")) return 2;
    if (t.contains ("29.97") || t.contains ("29,97")) return t.contains ("drop") && ! t.contains ("non") ? 4 : 3;
    if (t.startsWith ("30")) return 5;
    if (t.startsWith ("50")) return 6;
    if (t.startsWith ("60")) return 7;
    return previous;
}
} // namespace

//==============================================================================
ImportResult parseProToolsSessionInfo (const juce::StringArray& lines)
{
    ImportResult result;
    result.format = proToolsFormatName;

    // This pass covers the whole file before the markers are looked for, so the session's settings
    // are returned even when there is no marker list. If a key is repeated, the last line wins.
    for (auto& line : lines)
    {
        const auto cells = splitDelimited (line, '\t');
        if (cells.size() < 2)
            continue;
        const auto key = cells[0].toUpperCase();
        // The sample rate becomes the unit of inPos, since TIME REFERENCE counts samples: with
        // 48000, a reference of 480000 lies at 10 seconds. Without this line timeBase stays 0,
        // which stands for session samples.
        if (key.startsWith ("SAMPLE RATE"))
            result.timeBase = cells[1].getDoubleValue();
        else if (key.startsWith ("SESSION START TIMECODE"))
            result.startTimecode = cells[1];
        else if (key.startsWith ("TIMECODE FORMAT"))
            result.declaredFormat = timecodeFormatFromText (cells[1], result.declaredFormat);
    }

    // normaliseKey drops the blanks, so a spaced-out title such as "M A R K E R S  L I S T I N G"
    // is found as well.
    int section = -1;
    for (int i = 0; i < lines.size() && section < 0; ++i)
        if (normaliseKey (lines[i]).contains ("markerslisting"))
            section = i;
    if (section < 0)
        return result;

    int header = -1;
    // The column titles must stand within the five lines after the section title; otherwise the
    // result has settings but no rows.
    for (int i = section + 1; i < juce::jmin (section + 6, lines.size()) && header < 0; ++i)
        if (lines[i].toUpperCase().contains ("LOCATION"))
            header = i;
    if (header < 0)
        return result;

    // Columns are found by title, not by position, so their order may vary. NAME has to match the
    // whole cell, so that a longer title holding the word does not take its place.
    int location = -1, timeReference = -1, name = -1, comment = -1;
    const auto headerCells = splitTabs (lines[header]);
    for (int i = 0; i < headerCells.size(); ++i)
    {
        const auto cell = headerCells[i].toUpperCase();
        if (cell.contains ("LOCATION") && location < 0) location = i;
        else if (cell.contains ("TIME REFERENCE"))      timeReference = i;
        else if (cell == "NAME")                        name = i;
        else if (cell.contains ("COMMENT"))             comment = i;
    }
    if (location < 0)
        return result;

    for (int i = header + 1; i < lines.size(); ++i)
    {
        // Blank lines between the titles and the first marker are skipped; once a row has been
        // read, a blank line ends the list, so later sections are not read as markers.
        if (lines[i].trim().isEmpty())
        {
            if (! result.rows.empty())
                break;
            continue;
        }

        const auto cells = splitTabs (lines[i]);
        if (cells.size() <= location)
            continue;

        ImportRow row;
        row.number = cells[0];
        // The location is used when it is a four-field time code. In another notation, the sample
        // position from TIME REFERENCE takes its place, and a row with neither is dropped just
        // below.
        if (looksLikeTimecode (cells[location]))
            row.tcIn = cells[location];
        else if (timeReference >= 0 && timeReference < cells.size())
            row.inPos = cells[timeReference].getDoubleValue();
        if (row.tcIn.isEmpty() && row.inPos < 0.0)
            continue;

        if (name >= 0 && name < cells.size())
            row.name = cells[name];
        // The order sets the priority: fields stated in the comment come first, then a numbered
        // name fills a character still empty, and the plain name is the last resort. The name "12
        // - DOTTORE" with no character in its comment gives DOTTORE, not the whole name.
        if (comment >= 0 && comment < cells.size())
            parseCommentFields (cells[comment], row);
        applyNumberedName (row);
        if (row.character.isEmpty())
            row.character = row.name;
        result.rows.push_back (std::move (row));
    }
    return result;
}

//==============================================================================
ImportResult parseEdl (const juce::StringArray& lines)
{
    ImportResult result;
    result.format = edlFormatName;

    // The last FCM line wins. Drop frame maps to index 4, the same as 29.97 drop above; a NON line
    // leaves the format unstated, because it does not tell the rate.
    for (auto& line : lines)
        if (line.toUpperCase().startsWith ("FCM:"))
            result.declaredFormat = line.contains ("DROP") && ! line.contains ("NON") ? 4 : -1;

    // At most one event is open at a time. The comment lines after it add to pending, and the row
    // is stored when something closes it.
    ImportRow pending;
    bool open = false;
    // Stores the open event, if there is one, and resets pending so that no name or dialogue leaks
    // into the next cue. Calling it with nothing open adds no row.
    auto flush = [&]
    {
        if (open && pending.tcIn.isNotEmpty())
        {
            applyNumberedName (pending);
            result.rows.push_back (pending);
        }
        pending = {};
        open = false;
    };

    for (auto& raw : lines)
    {
        const auto line = raw.trim();
        if (line.isEmpty())
            continue;

        if (line.startsWithChar ('*'))
        {
            const auto text = line.substring (1).trim();
            const auto upper = text.toUpperCase();
            // Cut at the first colon only, so a value that itself holds colons, such as a time
            // code or "KEY: value" pairs, stays whole.
            const auto value = text.fromFirstOccurrenceOf (":", false, false).trim();
            if (upper.startsWith ("FROM CLIP NAME:"))
            {
                if (open)
                    pending.name = value;
            }
            else if (upper.startsWith ("COMMENT:"))
            {
                if (open)
                    parseCommentFields (value, pending);
            }
            else if (upper.startsWith ("LOC:"))
            {
                // Closing the event first keeps the rows in file order, and comments after the
                // locator no longer reach that event.
                flush();
                const auto pieces = edl::fieldsOf (value);
                if (pieces.size() > 0 && looksLikeTimecode (pieces[0]))
                {
                    ImportRow locator;
                    locator.tcIn = pieces[0];
                    // The second field is skipped; everything from the third on is the locator's
                    // name.
                    locator.name = pieces.size() >= 3 ? juce::StringArray (pieces.begin() + 2, pieces.size() - 2).joinIntoString (" ")
                                                      : juce::String();
                    parseCommentFields (locator.name, locator);
                    juce::String number, rest;
                    // A stated character wins. Otherwise "12 - ANNA" gives number 12 and character
                    // ANNA, and a name without a number is cut at its first hyphen: "ANNA - piano"
                    // gives ANNA.
                    if (locator.character.isEmpty() && splitNumberedName (locator.name, number, rest))
                    {
                        locator.character = rest;
                        locator.number = number;
                    }
                    if (locator.character.isEmpty())
                        locator.character = locator.name.upToFirstOccurrenceOf ("-", false, false).trim();
                    result.rows.push_back (std::move (locator));
                }
            }
            continue;
        }

        const auto upper = line.toUpperCase();
        if (upper.startsWith ("TITLE:") || upper.startsWith ("FCM:"))
            continue;

        const auto pieces = edl::fieldsOf (line);
        if (! allDigits (pieces[0]))
            continue;

        // Any line that starts with an event number closes the open event, a damaged one
        // too: what follows it must not land on the previous cue.
        flush();
        const int n = pieces.size();
        // Times are addressed from the end because the number of fields before them varies. In
        // "001 AX V C" followed by four time codes n is 8, and the cue takes fields 6 and 7, the
        // record in and out, not the source times.
        if (edl::isEventLine (pieces) && looksLikeTimecode (pieces[n - 4]) && looksLikeTimecode (pieces[n - 3])
            && looksLikeTimecode (pieces[n - 2]) && looksLikeTimecode (pieces[n - 1]))
        {
            pending.number = pieces[0];
            // A provisional name, replaced when a FROM CLIP NAME comment follows.
            pending.name = pieces[1];
            pending.tcIn = pieces[n - 2];
            pending.tcOut = pieces[n - 1];
            open = true;
        }
    }
    // No later line closes the last event, so without this call it would be lost.
    flush();
    return result;
}

//==============================================================================
namespace
{
// Each pass removes one tag, so "<i>Ciao</i>" takes two. An opening sign without a closing one
// ends the loop and stays in the text, and the limit of 64 passes bounds the work on one subtitle.
juce::String stripMarkup (juce::String text, juce::juce_wchar opening, juce::juce_wchar closing)
{
    for (int i = 0; i < 64; ++i)
    {
        const int start = text.indexOfChar (opening);
        const int end = start >= 0 ? text.indexOfChar (start + 1, closing) : -1;
        if (end < 0)
            break;
        text = text.substring (0, start) + text.substring (end + 1);
    }
    return text;
}

// Tries "ANNA: Ciao" first, then "[ANNA] Ciao". The row is written only on success; on false the
// caller stores the whole text as dialogue.
bool readSpeaker (const juce::String& text, ImportRow& row)
{
    const int colon = text.indexOfChar (':');
    if (colon >= 1 && colon <= 24)
    {
        const auto before = text.substring (0, colon);
        // These limits keep ordinary sentences with a colon from being read as names: "Sono le 10:
        // andiamo" fails because of its digits, and more than three words fail too.
        if (before.containsAnyOf ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ")
            && ! before.containsAnyOf ("0123456789,.!?") && wordsOf (before).size() <= 3)
        {
            row.character = before.trim();
            row.dialogue = text.substring (colon + 1).trim();
            return true;
        }
    }
    if (text.startsWithChar ('['))
    {
        const int close = text.indexOfChar (']');
        if (close >= 2 && close <= 25)
        {
            row.character = text.substring (1, close).trim();
            row.dialogue = text.substring (close + 1).trim();
            return true;
        }
    }
    return false;
}
} // namespace

ImportResult parseSubtitles (const juce::StringArray& lines)
{
    ImportResult result;
    result.format = subtitlesFormatName;
    result.timeBase = 1000.0;

    bool anyCharacter = false;
    for (int i = 0; i < lines.size(); ++i)
    {
        const auto& line = lines[i];
        const int arrow = line.indexOf ("-->");
        if (arrow < 0)
            continue;
        const double start = parseClockTime (line.substring (0, arrow));
        // WebVTT may put cue settings after the end time, as in "00:00:04.000 align:start", so
        // only the first word is parsed. The trim has to come first, or the blank after the arrow
        // would leave an empty text.
        const double end = parseClockTime (line.substring (arrow + 3).trim().upToFirstOccurrenceOf (" ", false, false)
                                               .upToFirstOccurrenceOf ("\t", false, false));
        if (start < 0.0 || end < 0.0)
            continue;

        juce::StringArray textLines;
        int next = i + 1;
        for (; next < lines.size() && lines[next].trim().isNotEmpty(); ++next)
            textLines.add (lines[next].trim());

        // Tags go before the leading dash is looked for, so a dash that stood behind a tag is
        // found too.
        auto text = stripMarkup (stripMarkup (textLines.joinIntoString (" "), '<', '>'), '{', '}').trim();
        if (text.startsWith ("- "))
            text = text.substring (2).trim();

        ImportRow row;
        const auto previous = i > 0 ? lines[i - 1].trim() : juce::String();
        // SRT puts the cue number on the line above the times. Where that line is not a plain
        // number, the row's ordinal is used: after two stored rows the next one gets 3.
        row.number = allDigits (previous) ? previous : juce::String ((int) result.rows.size() + 1);
        if (! readSpeaker (text, row))
            row.dialogue = text;
        anyCharacter = anyCharacter || row.character.isNotEmpty();
        row.inPos = start * 1000.0;
        row.outPos = end * 1000.0;
        result.rows.push_back (std::move (row));

        i = next;   // resume after the blank line that ended the text
    }

    if (! result.rows.empty() && ! anyCharacter)
        result.warnings.add (TRANS ("I sottotitoli non indicano il personaggio: i cue restano senza personaggio."));
    return result;
}

} // namespace vesk::adr
