// The reader of delimited tables (CSV, TSV, semicolon text) saved by spreadsheets.

#include "adr/CueListImport.h"

namespace vesk::adr
{

namespace
{
struct Columns
{
    // Cell indices in a row; -1 means that the header has no such column.
    int in = -1, out = -1, dialogue = -1, character = -1, scene = -1, reel = -1, description = -1,
        notes = -1, number = -1, name = -1;

    // Used while looking for a fallback dialogue column. Dialogue and description are not
    // compared, because that search runs only when both are absent.
    bool isAssigned (int column) const
    {
        for (int c : { in, out, number, character, scene, reel, notes, name })
            if (c == column)
                return true;
        return false;
    }
};

// Whole-key comparison, for words too short to search for inside others: "in" also occurs in
// "line", and "no" in "notes".
bool isOneOf (const juce::String& key, std::initializer_list<const char*> words)
{
    for (auto* w : words)
        if (key == w)
            return true;
    return false;
}

bool hasOneOf (const juce::String& key, std::initializer_list<const char*> words)
{
    for (auto* w : words)
        if (key.contains (w))
            return true;
    return false;
}

// Gives each column at most one role, and each role goes to the first column that fits. The order
// of the tests settles titles that fit several: "Character Name" becomes the character because
// that test comes before the one for names. Moving a branch changes how such titles are read.
Columns mapHeader (const juce::StringArray& cells)
{
    Columns c;
    for (int i = 0; i < cells.size(); ++i)
    {
        const auto k = normaliseKey (cells[i]);
        if (k.isEmpty())
            continue;

        if (c.in < 0 && (isOneOf (k, { "in", "tcin", "timecodein", "start", "starttc", "inizio", "ingresso", "cuein", "entrata",
                                       "intc", "timecode", "tc", "position", "time", "recin", "recordin" })
                         || hasOneOf (k, { "tcin", "timecodein", "cuein", "tcstart", "timecodestart", "recordin", "inpoint",
                                           "starttime" })))
            c.in = i;
        else if (c.out < 0 && (isOneOf (k, { "out", "tcout", "timecodeout", "end", "endtc", "fine", "uscita", "cueout", "outtc",
                                             "recout", "recordout" })
                               || hasOneOf (k, { "tcout", "timecodeout", "cueout", "tcend", "timecodeend", "recordout",
                                                 "outpoint", "endtime" })))
            c.out = i;
        else if (c.dialogue < 0 && hasOneOf (k, { "dialog", "dialogo", "battuta", "line", "text", "testo", "transcri", "trascri",
                                                  "subtitle", "sottotitol", "caption", "didascal", "copione", "script",
                                                  "speech", "parlato", "frase", "phrase", "sentence", "lyric" }))
            c.dialogue = i;
        else if (c.character < 0 && hasOneOf (k, { "char", "personag", "actor", "attore", "ruolo", "role" }))
            c.character = i;
        else if (c.scene < 0 && hasOneOf (k, { "scene", "scena" }))
            c.scene = i;
        else if (c.reel < 0 && hasOneOf (k, { "reel", "rullo", "rullino" }))
            c.reel = i;
        else if (c.description < 0 && k.contains ("descri"))
            c.description = i;
        else if (c.notes < 0 && hasOneOf (k, { "note", "comment", "commento" }))
            c.notes = i;
        else if (c.number < 0 && (isOneOf (k, { "#", "n", "no", "num", "number", "numero", "cue", "cuenumber", "cuen", "id" })
                                  || hasOneOf (k, { "cue#", "cuen" })))
            c.number = i;
        else if (c.name < 0 && (isOneOf (k, { "name", "nome", "title", "titolo" }) || hasOneOf (k, { "markername", "cuename" })))
            c.name = i;
    }
    return c;
}

// Counts the three candidates in the header line. A tab wins a tie with commas, while semicolons
// must outnumber the better of the two; "In;Out;Testo" has two semicolons against none. A header
// with no separator falls back to the comma.
juce::juce_wchar chooseDelimiter (const juce::String& header)
{
    int commas = 0, tabs = 0, semicolons = 0;
    for (auto p = header.getCharPointer(); ! p.isEmpty(); ++p)
    {
        commas += *p == ',';
        tabs += *p == '\t';
        semicolons += *p == ';';
    }
    const bool tab = tabs > 0 && tabs >= commas;
    return semicolons > (tab ? tabs : commas) ? ';' : tab ? '\t' : ',';
}

/** Where a line leaves the quote state of splitDelimited: open only when the quote that is
    still open began its cell, the way spreadsheets quote a cell holding a line break. */
struct QuoteState
{
    bool inQuotes = false;
    bool openedCell = false;
};

// Carries the quote state over one line, starting from the state the line before left, so that
// joinRecords can follow a cell across line breaks.
QuoteState scanQuotes (const juce::String& line, juce::juce_wchar delimiter, QuoteState state)
{
    // A line that starts inside quotes continues a cell, so its beginning is not the start of a
    // new one.
    bool cellStart = ! state.inQuotes;
    for (auto p = line.getCharPointer(); ! p.isEmpty(); ++p)
    {
        auto c = *p;
        if (c == '"')
        {
            auto next = p;
            ++next;
            // A doubled quote inside quotes is a literal one: both characters are passed over and
            // the state stays as it is.
            if (state.inQuotes && *next == '"')
                p = next;
            else
            {
                // Must be set before inQuotes flips, since it depends on the old value. The quote
                // in a cell such as 12" opens quotes but not the cell, so joinRecords does not
                // join the following lines because of it.
                state.openedCell = ! state.inQuotes && cellStart;
                state.inQuotes = ! state.inQuotes;
            }
            cellStart = false;
        }
        else if (c == delimiter && ! state.inQuotes)
            cellStart = true;
        else if (c != ' ' && c != '\t')
            cellStart = false;
    }
    return state;
}

/** The table's records: a quoted cell that holds line breaks continues on the next lines.
    A quote that never closes is read as a plain character of its own line. */
juce::StringArray joinRecords (const juce::StringArray& lines, int first, juce::juce_wchar delimiter)
{
    juce::StringArray records;
    // Once a cell opened on some line stays open to the end, every later one does too (both
    // scans are open at the start of the later line and read the same lines after it), so
    // no line is scanned twice.
    bool openToTheEnd = false;
    for (int i = first; i < lines.size(); ++i)
    {
        // After an unclosed cell has been met, the default state makes each remaining line a
        // record of its own.
        auto state = openToTheEnd ? QuoteState() : scanQuotes (lines[i], delimiter, {});
        if (! (state.inQuotes && state.openedCell))
        {
            records.add (lines[i]);
            continue;
        }

        int j = i + 1;
        for (; j < lines.size() && state.inQuotes; ++j)
            state = scanQuotes (lines[j], delimiter, state);
        if (state.inQuotes)
        {
            openToTheEnd = true;
            records.add (lines[i]);
            continue;
        }
        records.add (lines.joinIntoString ("\n", i, j - i));
        i = j - 1;
    }
    return records;
}

// True when some character is neither a digit nor a sign used in numbers and times: "12.5" and
// "00:10" fail, "Ciao" passes. This keeps durations and counters from being chosen as dialogue.
bool holdsText (const juce::String& cell)
{
    for (auto p = cell.getCharPointer(); ! p.isEmpty(); ++p)
        if (! juce::String ("0123456789.,:;-+ ").containsChar (*p))
            return true;
    return false;
}
} // namespace

ImportResult parseTable (const juce::StringArray& lines)
{
    ImportResult result;
    result.format = tableFormatName;

    int headerIndex = 0;
    while (headerIndex < lines.size() && lines[headerIndex].trim().isEmpty())
        ++headerIndex;
    if (headerIndex >= lines.size())
        return result;

    // The delimiter is chosen from the header line alone and then used for the whole table, both
    // for joining records and for splitting them.
    const auto delimiter = chooseDelimiter (lines[headerIndex]);
    const auto records = joinRecords (lines, headerIndex, delimiter);
    auto columns = mapHeader (splitDelimited (records[0], delimiter));
    // Without a start column no row could be placed, so the result keeps the reader's name and has
    // no rows.
    if (columns.in < 0)
        return result;

    std::vector<juce::StringArray> rows;
    rows.reserve ((size_t) records.size());
    for (int i = 1; i < records.size(); ++i)
        if (records[i].trim().isNotEmpty())
            rows.push_back (splitDelimited (records[i], delimiter));

    // The kind of time and the fallback dialogue column come from the first row holding a
    // readable time, so a section title under the header does not decide them.
    const juce::StringArray* sample = nullptr;
    for (auto& cells : rows)
        if (looksLikeClockTime (cells[columns.in]) || looksLikeTimecode (cells[columns.in]))
        {
            sample = &cells;
            break;
        }
    if (sample == nullptr)
        return result;

    // The choice goes from a dialogue column to a description column, then to the first cell of
    // the sample row that has no role and holds text. If nothing fits, the index stays -1 and the
    // dialogue is empty.
    int dialogueColumn = columns.dialogue >= 0 ? columns.dialogue : columns.description;
    if (dialogueColumn < 0)
        for (int i = 0; i < sample->size(); ++i)
        {
            const auto value = (*sample)[i];
            if (! columns.isAssigned (i) && value.isNotEmpty() && ! looksLikeTimecode (value) && holdsText (value))
            {
                dialogueColumn = i;
                break;
            }
        }

    // The sample decides for the whole table: rows whose start time is of the other kind are
    // skipped below. Clock times are stored in milliseconds, hence the time base of 1000.
    const bool clockTimes = looksLikeClockTime ((*sample)[columns.in]);
    if (clockTimes)
        result.timeBase = 1000.0;

    // A column that was not found gives an empty string, and so does an index past the end of a
    // short row, because StringArray returns an empty string there.
    auto cell = [] (const juce::StringArray& cells, int column) { return column >= 0 ? cells[column] : juce::String(); };

    for (auto& cells : rows)
    {
        if (cells.size() <= columns.in)
            continue;
        const auto in = cells[columns.in];
        const auto out = cell (cells, columns.out);

        ImportRow row;
        if (clockTimes)
        {
            if (! looksLikeClockTime (in))
                continue;
            const double inSeconds = parseClockTime (in);
            row.inPos = inSeconds * 1000.0;
            if (looksLikeClockTime (out))
            {
                const double outSeconds = parseClockTime (out);
                // An end that is not after the start is left out, and outPos stays -1. From 5.0 to
                // 7.5 seconds the row gets 5000 and 7500.
                if (outSeconds > inSeconds)
                    row.outPos = outSeconds * 1000.0;
            }
        }
        else
        {
            if (! looksLikeTimecode (in))
                continue;
            row.tcIn = in;
            // A time code's order is not checked here; the text is kept as written, since its
            // meaning depends on the format confirmed later.
            if (looksLikeTimecode (out))
                row.tcOut = out;
        }

        row.number = cell (cells, columns.number);
        row.character = cell (cells, columns.character);
        row.scene = cell (cells, columns.scene);
        row.reel = cell (cells, columns.reel);
        row.dialogue = cell (cells, dialogueColumn);
        row.notes = cell (cells, columns.notes);
        row.name = cell (cells, columns.name);

        // Runs after the cells are copied, so a character from its own column wins over one taken
        // from the name. If both leave it empty, the whole name is used.
        applyNumberedName (row);
        if (row.character.isEmpty() && row.name.isNotEmpty())
            row.character = row.name;
        result.rows.push_back (std::move (row));
    }
    return result;
}

} // namespace vesk::adr
