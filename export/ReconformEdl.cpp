#include "export/ReconformEdl.h"
#include "base/Plural.h"

#include "dsp/EdlLine.h"
#include "dsp/Timecode.h"

#include <algorithm>

namespace vesk::reconform
{

namespace
{
bool declaresDropFrame (const juce::String& upperLine)
{
    return upperLine.startsWith ("FCM:") && upperLine.contains ("DROP") && ! upperLine.contains ("NON");
}

/** The four time codes in seconds; false when one of them is not valid in the format. */
bool readTimes (const juce::StringArray& fields, const TimecodeFormat& format, EdlEvent& event)
{
    const int first = fields.size() - 4;
    double* targets[] = { &event.sourceIn, &event.sourceOut, &event.recordIn, &event.recordOut };
    for (int i = 0; i < 4; ++i)
    {
        juce::int64 frames = 0;
        if (! parseTimecode (fields[first + i], format, frames))
            return false;
        *targets[i] = (double) frames / format.fps;
    }
    return true;
}

/** The event number; numbers of more than nine digits read as 999999999. */
int eventNumber (const juce::String& digits)
{
    const auto significant = digits.trimCharactersAtStart ("0");
    return significant.length() > 9 ? 999999999 : significant.getIntValue();
}
} // namespace

bool isVideoChannel (const juce::String& channel)
{
    const auto c = channel.toUpperCase();
    return c == "V" || c == "B" || c == "VA" || c == "AA/V" || (c.startsWith ("V") && ! c.startsWith ("VO"));
}

Edl parseEdl (const juce::String& text, int sessionFormatIndex)
{
    Edl edl;

    juce::StringArray lines;
    for (const auto& raw : juce::StringArray::fromLines (text))
        if (const auto line = raw.trim(); line.isNotEmpty())
            lines.add (line);

    for (const auto& line : lines)
        if (declaresDropFrame (line.toUpperCase()))
            edl.formatIndex = 4;

    const int row = edl.formatIndex >= 0 ? edl.formatIndex
                                         : juce::jlimit (0, (int) timecodeFormats.size() - 1, sessionFormatIndex);
    const auto& format = timecodeFormats[(size_t) row];

    std::vector<EdlEvent> events;
    int skipped = 0;
    bool dissolves = false, speedChanges = false;
    // A comment or M2 line belongs to the event line above it: when that event was not
    // kept, the line is not given to an earlier one.
    bool lastEventKept = false;

    for (const auto& line : lines)
    {
        if (line.startsWithChar ('*'))
        {
            const auto comment = line.substring (1).trim();
            if (lastEventKept && comment.toUpperCase().startsWith ("FROM CLIP NAME:"))
                events.back().clipName = comment.fromFirstOccurrenceOf (":", false, false).trim();
            continue;
        }

        const auto fields = edl::fieldsOf (line);
        if (fields.size() >= 2 && fields[0].equalsIgnoreCase ("M2"))
        {
            if (lastEventKept)
                events.back().speedChange = true;
            speedChanges = true;
            continue;
        }

        if (! edl::isEventLine (fields))
            continue;

        lastEventKept = false;
        EdlEvent event;
        if (! readTimes (fields, format, event))
        {
            ++skipped;
            continue;
        }
        if (! (event.recordIn < event.recordOut && event.sourceIn < event.sourceOut))
            continue;

        event.number = eventNumber (fields[0]);
        event.reel = fields[1];
        event.video = isVideoChannel (fields[2]);
        event.transition = fields[3];
        const auto kind = event.transition.toUpperCase();
        dissolves = dissolves || kind.startsWith ("D") || kind.startsWith ("W");
        events.push_back (std::move (event));
        lastEventKept = true;
    }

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

    if (skipped > 0)
        edl.warnings.add (counted (skipped, TRANS (" evento saltato: timecode non valido per il formato "),
                                  TRANS (" eventi saltati: timecode non valido per il formato "))
                          + format.label
                          + TRANS (" (i fotogrammi del file superano quelli del formato?)."));
    if (dissolves)
        edl.warnings.add (TRANS ("L'EDL contiene dissolvenze o wipe: sono trattate come tagli netti all'inizio dell'evento."));
    if (speedChanges)
        edl.warnings.add (TRANS ("Alcuni eventi hanno un cambio di velocita' (M2): non e' supportato, quegli eventi non vengono seguiti."));
    return edl;
}

} // namespace vesk::reconform
