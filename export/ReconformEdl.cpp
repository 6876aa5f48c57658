#include "export/ReconformEdl.h"
#include "base/Plural.h"
#include "base/RegularFile.h"

#include "dsp/Timecode.h"
#include "model/SessionLength.h"

#include <algorithm>
#include <cstring>

namespace vesk::reconform
{

namespace
{
/** A stretch of the text's UTF-8 bytes. */
struct Bytes
{
    const char* begin = nullptr;
    const char* end = nullptr;

    bool empty() const { return begin == end; }
    size_t size() const { return (size_t) (end - begin); }
    juce::String text() const { return juce::String::fromUTF8 (begin, (int) size()); }
};

bool isBlank (char c)
{
    return c == ' ' || (c >= 9 && c <= 13);   // what juce::String::trim takes away
}

Bytes trimmed (Bytes b)
{
    while (! b.empty() && isBlank (*b.begin))
        ++b.begin;
    while (! b.empty() && isBlank (b.end[-1]))
        --b.end;
    return b;
}

char upper (char c)
{
    return c >= 'a' && c <= 'z' ? (char) (c - 'a' + 'A') : c;
}

bool startsWithUpper (Bytes b, const char* prefix)
{
    for (; *prefix != 0; ++prefix, ++b.begin)
        if (b.empty() || upper (*b.begin) != *prefix)
            return false;
    return true;
}

bool containsUpper (Bytes b, const char* word)
{
    for (; b.size() >= std::strlen (word); ++b.begin)
        if (startsWithUpper (b, word))
            return true;
    return false;
}

bool isUpper (Bytes b, const char* word)
{
    return b.size() == std::strlen (word) && startsWithUpper (b, word);
}

/** isVideoChannel on the field's bytes. */
bool videoChannel (Bytes c)
{
    return isUpper (c, "V") || isUpper (c, "B") || isUpper (c, "VA") || isUpper (c, "AA/V")
           || (startsWithUpper (c, "V") && ! startsWithUpper (c, "VO"));
}

bool declaresDropFrame (Bytes line)
{
    return startsWithUpper (line, "FCM:") && containsUpper (line, "DROP") && ! containsUpper (line, "NON");
}

/** The fields of a trimmed line: split at blanks and tabs, runs of them giving no empty
    field. The first four and the last four are kept; count tells how many there were. */
struct Fields
{
    Bytes at[4];
    Bytes tail[4];   // the last four, in order once count >= 4
    int count = 0;

    explicit Fields (Bytes line)
    {
        auto p = line.begin;
        while (p != line.end)
        {
            while (p != line.end && (*p == ' ' || *p == '\t'))
                ++p;
            if (p == line.end)
                break;
            const auto start = p;
            while (p != line.end && *p != ' ' && *p != '\t')
                ++p;
            if (count < 4)
                at[count] = { start, p };
            tail[count % 4] = { start, p };
            ++count;
        }
    }

    /** The i-th of the last four fields (count >= 4). */
    Bytes last (int i) const { return tail[(count + i) % 4]; }
};

bool allDigits (Bytes b)
{
    if (b.empty())
        return false;
    for (auto p = b.begin; p != b.end; ++p)
        if (*p < '0' || *p > '9')
            return false;
    return true;
}

/** A time code field read as parseTimecode reads it (";", "." and "," stand for ":", empty
    pieces are skipped), without building strings. */
bool readTimecode (Bytes field, const TimecodeFormat& format, juce::int64& frames)
{
    constexpr juce::int64 maxField = 1000000000000LL;
    juce::int64 pieces[4] = {};
    int count = 0;
    auto p = field.begin;
    while (p != field.end)
    {
        const auto isSeparator = [] (char c) { return c == ':' || c == ';' || c == '.' || c == ','; };
        while (p != field.end && isSeparator (*p))
            ++p;
        if (p == field.end)
            break;
        if (count == 4)
            return false;
        juce::int64 value = 0;
        for (; p != field.end && ! isSeparator (*p); ++p)
        {
            if (*p < '0' || *p > '9')
                return false;
            value = value * 10 + (*p - '0');
            if (value > maxField)
                return false;
        }
        pieces[count++] = value;
    }
    if (count != 4 || pieces[1] >= 60 || pieces[2] >= 60 || pieces[3] >= format.nominal)
        return false;

    const auto totalMinutes = 60 * pieces[0] + pieces[1];
    frames = (60 * totalMinutes + pieces[2]) * format.nominal + pieces[3];
    if (format.dropFrame)
        frames -= 2 * (totalMinutes - totalMinutes / 10);
    return true;
}

/** The event number; numbers of more than nine digits read as 999999999. */
int eventNumber (Bytes digits)
{
    while (digits.size() > 1 && *digits.begin == '0')
        ++digits.begin;
    if (digits.size() > 9)
        return 999999999;
    int n = 0;
    for (auto p = digits.begin; p != digits.end; ++p)
        n = n * 10 + (*p - '0');
    return n;
}

/** Calls f (line, number) for each line of the text, trimmed, numbered from 1 as an editor
    numbers them: CR LF, LF and CR each end one. */
template <typename F>
void forEachLine (Bytes text, F&& f)
{
    int number = 0;
    auto p = text.begin;
    while (p != text.end)
    {
        const auto start = p;
        while (p != text.end && *p != '\n' && *p != '\r')
            ++p;
        ++number;
        f (trimmed ({ start, p }), number);
        if (p != text.end && *p == '\r' && p + 1 != text.end && p[1] == '\n')
            ++p;
        if (p != text.end)
            ++p;
    }
}

juce::String lineError (int line, const juce::String& reason)
{
    return TRANS ("riga ") + juce::String (line) + ": " + reason;
}

/** The first lines that could not be read are named; the others only counted. */
constexpr int namedErrors = 100;

/** The text of the bytes, sharing the storage of the last one when the text is the same
    (a list names few reels and transitions many times). */
struct SharedText
{
    juce::String last;

    juce::String operator() (Bytes b)
    {
        if ((size_t) last.getNumBytesAsUTF8() != b.size() || std::memcmp (last.toRawUTF8(), b.begin, b.size()) != 0)
            last = b.text();
        return last;
    }
};
} // namespace

bool isVideoChannel (const juce::String& channel)
{
    const auto c = channel.toUpperCase();
    return c == "V" || c == "B" || c == "VA" || c == "AA/V" || (c.startsWith ("V") && ! c.startsWith ("VO"));
}

Edl parseEdl (const juce::String& text, int sessionFormatIndex)
{
    Edl edl;
    const Bytes all { text.toRawUTF8(), text.toRawUTF8() + text.getNumBytesAsUTF8() };

    forEachLine (all, [&edl] (Bytes line, int) {
        if (declaresDropFrame (line))
            edl.formatIndex = 4;
    });

    const int row = edl.formatIndex >= 0 ? edl.formatIndex
                                         : juce::jlimit (0, (int) timecodeFormats.size() - 1, sessionFormatIndex);
    const auto& format = timecodeFormats[(size_t) row];
    const auto maxFrames = (juce::int64) (maxSessionSeconds * format.fps);

    std::vector<EdlEvent> events;
    bool dissolves = false, speedChanges = false;
    int unread = 0;
    SharedText reels, transitions;
    const auto refuse = [&edl, &unread] (int line, const juce::String& reason) {
        if (++unread <= namedErrors)
            edl.errors.add (lineError (line, reason));
    };
    // A comment or M2 line belongs to the event line above it: when that event was not
    // kept, the line is not given to an earlier one.
    bool lastEventKept = false;

    forEachLine (all, [&] (Bytes line, int number) {
        if (line.empty())
            return;

        if (*line.begin == '*')
        {
            const auto comment = trimmed ({ line.begin + 1, line.end });
            if (lastEventKept && startsWithUpper (comment, "FROM CLIP NAME:"))
            {
                const auto colon = std::find (comment.begin, comment.end, ':');
                events.back().clipName = trimmed ({ colon + 1, comment.end }).text();
            }
            return;
        }

        const Fields fields (line);
        if (fields.count >= 2 && fields.at[0].size() == 2 && upper (fields.at[0].begin[0]) == 'M' && fields.at[0].begin[1] == '2')
        {
            if (lastEventKept)
                events.back().speedChange = true;
            speedChanges = true;
            return;
        }

        if (! allDigits (fields.at[0]))
            return;

        lastEventKept = false;
        if (fields.count < 8)
        {
            refuse (number, TRANS ("evento incompleto (servono almeno otto campi)."));
            return;
        }

        EdlEvent event;
        juce::int64 frames[4] = {};
        for (int i = 0; i < 4; ++i)
        {
            if (! readTimecode (fields.last (i), format, frames[i]))
            {
                refuse (number, TRANS ("timecode non valido per il formato ") + format.label
                                    + TRANS (" (i fotogrammi del file superano quelli del formato?)."));
                return;
            }
            if (frames[i] > maxFrames)
            {
                refuse (number, TRANS ("timecode oltre le 48 ore."));
                return;
            }
        }
        event.sourceIn = (double) frames[0] / format.fps;
        event.sourceOut = (double) frames[1] / format.fps;
        event.recordIn = (double) frames[2] / format.fps;
        event.recordOut = (double) frames[3] / format.fps;

        if (frames[3] < frames[2] || frames[1] < frames[0])
        {
            refuse (number, frames[3] < frames[2] ? TRANS ("il record out viene prima del record in.")
                                                  : TRANS ("il source out viene prima del source in."));
            return;
        }
        // An event of no length (the outgoing side of a dissolve) holds no material.
        if (frames[3] == frames[2] || frames[1] == frames[0])
            return;

        event.number = eventNumber (fields.at[0]);
        event.reel = reels (fields.at[1]);
        event.video = videoChannel (fields.at[2]);
        event.transition = transitions (fields.at[3]);
        event.line = number;
        const auto kind = upper (*fields.at[3].begin);
        dissolves = dissolves || kind == 'D' || kind == 'W';
        events.push_back (std::move (event));
        lastEventKept = true;
    });

    if (unread > namedErrors)
        edl.errors.add (counted (unread - namedErrors, TRANS (" altra riga non letta."), TRANS (" altre righe non lette.")));

    const bool anyVideo = std::any_of (events.begin(), events.end(), [] (const EdlEvent& e) { return e.video; });
    if (anyVideo)
    {
        for (auto& e : events)
            if (e.video)
                edl.events.push_back (std::move (e));
    }
    else
    {
        edl.events = std::move (events);
        if (! edl.events.empty())
            edl.warnings.add (TRANS ("L'EDL non ha eventi video (canale V): uso tutti gli eventi."));
    }

    if (dissolves)
        edl.warnings.add (TRANS ("L'EDL contiene dissolvenze o wipe: sono trattate come tagli netti all'inizio dell'evento."));
    if (speedChanges)
        edl.warnings.add (TRANS ("Alcuni eventi hanno un cambio di velocita' (M2): non e' supportato, quegli eventi non vengono seguiti."));
    return edl;
}

juce::String readEdlFile (const juce::File& file, int sessionFormatIndex, Edl& edl)
{
    edl = {};
    juce::MemoryBlock data;
    switch (readRegularFile (file, maxEdlBytes, data))
    {
        case FileRead::ok:
            break;
        case FileRead::notRegular:
            return TRANS ("Non e' un file normale: ") + file.getFullPathName();
        case FileRead::tooLarge:
            return TRANS ("Questo file e' troppo grande per essere un EDL (oltre 64 MB): non l'ho letto.") + "\n\n"
                   + file.getFullPathName();
        case FileRead::missing:
        case FileRead::failed:
        case FileRead::wrongStart:
            return TRANS ("Impossibile leggere ") + file.getFullPathName();
    }

    // A NUL would end the text where it stands and every event after it would read as cut
    // material. Text after a UTF-16 byte-order mark is looked at in 16-bit units.
    const auto* bytes = static_cast<const unsigned char*> (data.getData());
    const auto size = data.getSize();
    const bool utf16 = size >= 2 && ((bytes[0] == 0xff && bytes[1] == 0xfe) || (bytes[0] == 0xfe && bytes[1] == 0xff));
    const bool littleEndian = utf16 && bytes[0] == 0xff;
    const size_t step = utf16 ? 2 : 1;
    int line = 1;
    for (size_t i = utf16 ? 2 : 0; i + step <= size; i += step)
    {
        const unsigned unit = utf16 ? (littleEndian ? bytes[i] | (bytes[i + 1] << 8) : (bytes[i] << 8) | bytes[i + 1]) : bytes[i];
        if (unit == 0)
        {
            edl.errors.add (lineError (line, TRANS ("carattere nullo (il file e' danneggiato?).")));
            return {};
        }
        const auto next = i + step + step <= size ? (utf16 ? (littleEndian ? bytes[i + 2] | (bytes[i + 3] << 8) : (bytes[i + 2] << 8) | bytes[i + 3])
                                                           : bytes[i + 1])
                                                  : 0u;
        if (unit == '\n' || (unit == '\r' && next != '\n'))
            ++line;
    }

    const auto text = juce::String::createStringFromData (data.getData(), (int) size);
    data.reset();
    edl = parseEdl (text, sessionFormatIndex);
    return {};
}

} // namespace vesk::reconform
