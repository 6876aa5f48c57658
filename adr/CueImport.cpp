/*
 * Turns the rows of a parsed cue list into cues on the session's timeline and puts them into the
 * project. toCues does the conversion without changing the project: it works out each row's in and
 * out points in seconds, drops the rows it cannot place and collects messages. importCueList
 * drives it in a fixed order: settings first, then conversion, numbering, markers, tracks and
 * cues. The report is filled along the way and returned even when no row could be placed.
 */
#include "adr/CueImport.h"
#include "base/Plural.h"

#include "dsp/Timecode.h"
#include "model/EditScope.h"
#include "model/Project.h"
#include "model/SessionLength.h"

#include <cmath>
#include <limits>

namespace vesk
{

namespace
{
// Rounds to the nearest sample: frame 1 at 25 fps is 0.04 s, which at 48000 gives 1920.
juce::int64 toSamples (double seconds, double rate)
{
    return (juce::int64) std::llround (seconds * rate);
}

constexpr juce::uint32 importedMarkerColour = 0xffffc94d;

// Falls back from character and scene to the first 60 characters of the dialogue, then to the
// number: a cue with nothing but the number 12 becomes "Cue 12".
juce::String markerName (const AdrCue& cue)
{
    auto name = (cue.character + " " + cue.scene).trim();
    if (name.isEmpty())
        name = cue.dialogue.replaceCharacters ("\r\n", "  ").trim().substring (0, 60);
    if (name.isEmpty())
        name = "Cue " + juce::String (cue.number);
    return name;
}
} // namespace

namespace adr
{

ImportReport importCueList (Project& project, const ImportResult& list, const ImportOptions& options)
{
    JUCE_ASSERT_MESSAGE_THREAD

    // The list's time codes are read in the chosen format and start.
    auto settings = project.settings();
    // toCues takes the format and start from the project, not from options, so both must be set
    // before it runs.
    settings.tcFormat = options.tcFormat;
    settings.tcStart = options.tcStart;
    project.setSettings (settings);
    project.commitViewState();

    ImportReport report;
    auto cues = toCues (list, project, project.session().sampleRate, options.defaultSeconds, report.messages);
    report.rows = (int) cues.size();

    // Numbered now, so that a marker named after its cue carries the cue's number.
    project.cues().numberNewCues (cues, options.replace);

    // Opened after the settings change, which therefore stays outside the undo step, and held
    // until the function returns, by the early return too.
    EditScope edit (project);

    if (options.importMarkers && ! cues.empty())
    {
        std::vector<std::pair<juce::int64, juce::String>> markers;
        for (auto& cue : cues)
            markers.emplace_back (cue.in, markerName (cue));
        project.markers().addMarkers (markers, juce::Colour (importedMarkerColour));
        report.markers = (int) markers.size();
    }

    // Markers alone are a valid import: the session's cues, its tracks and the current cue then
    // stay as they are.
    if (! options.importCues)
        return report;

    if (options.makeCharacterTracks)
        if ((report.characterTracks = project.tracks().addCharacterTracks (cues)) > 0)
            report.messages.add (counted (report.characterTracks, TRANS (" traccia Dialoghi creata (una per personaggio)."),
                                          TRANS (" tracce Dialoghi create (una per personaggio).")));

    // This guard keeps the session's cues when no row could be placed, even with replace set.
    if (! cues.empty())
        report.cues = project.cues().setCues (cues, options.replace);

    // Takes the front of the session's whole list, which need not be an imported cue when replace
    // is off.
    if (! project.session().adrCues.empty())
        project.selector().setCurrentCue (project.session().adrCues.front().id);

    return report;
}

// Skips what is not a digit instead of stopping there, so "12A" gives 12 and "1-05" gives 105. The
// limit is tested after each digit, which keeps the 64-bit value from overflowing however long the
// text is.
int digitsAsNumber (const juce::String& text)
{
    juce::int64 value = 0;
    bool any = false;
    for (auto c : text)
    {
        if (c < '0' || c > '9')
            continue;
        any = true;
        value = value * 10 + (c - '0');
        if (value > std::numeric_limits<int>::max())
            return 0;
    }
    return any ? (int) value : 0;
}

std::vector<AdrCue> toCues (const ImportResult& result, const Project& project, double sampleRate,
                            double defaultSeconds, juce::StringArray& messages)
{
    const auto& format = project.timecodeFormat();
    const double start = project.settings().tcStart;
    // Numeric positions are divided by the list's own rate when it has one: position 96000 with a
    // timeBase of 48000 is 2 s, which becomes sample 192000 in a 96000 session.
    const double base = result.timeBase > 0.0 ? result.timeBase : sampleRate;

    // Seconds on the timeline of an absolute time code, or nothing when it does not read.
    auto timelineSeconds = [&] (const juce::String& tc, double& seconds)
    {
        juce::int64 frames = 0;
        // At 25 fps 01:00:10:00 is frame 90250, or 3610 s; with a start of 3600 s it lies at 10 s.
        // On failure seconds is left untouched.
        if (! parseTimecode (tc, format, frames))
            return false;
        seconds = (double) frames / format.fps - start;
        return true;
    };

    std::vector<AdrCue> cues;
    int beyondSession = 0;
    int invalidOuts = 0;
    juce::String firstInvalidOut;

    for (size_t k = 0; k < result.rows.size(); ++k)
    {
        const auto& row = result.rows[k];
        const auto label = TRANS ("cue ") + (row.number.isNotEmpty() ? row.number : juce::String ((int) k + 1));

        double in = 0.0;
        // A time code wins over a numeric position, and one that does not read drops the row even
        // if inPos is set.
        if (row.tcIn.isNotEmpty())
        {
            if (! timelineSeconds (row.tcIn, in))
            {
                messages.add (label + TRANS (": timecode di ingresso non valido (") + row.tcIn + ")");
                continue;
            }
        }
        else if (row.inPos < 0.0)
        {
            messages.add (label + TRANS (": nessuna posizione"));
            continue;
        }
        else
        {
            in = row.inPos / base;
        }

        // With a start of 3600 s, a time code of 00:59:59:00 comes out at -1 s and ends here.
        if (in < 0.0)
        {
            messages.add (label + TRANS (": cade prima dell'inizio della sessione (controlla l'inizio timecode)"));
            continue;
        }
        if (in > maxSessionSeconds)
        {
            ++beyondSession;
            continue;
        }

        // The default length stands unless a later out point is found. A readable tcOut settles
        // it: with in at 10 s, a default of 4 s and an out of 9 s, the cue ends at 14 s and outPos
        // is not tried. outPos counts only when tcOut is empty or does not read.
        double out = in + defaultSeconds;
        double o = 0.0;
        if (row.tcOut.isNotEmpty() && timelineSeconds (row.tcOut, o))
        {
            if (o > in)
                out = o;
        }
        else
        {
            if (row.tcOut.isNotEmpty() && ++invalidOuts == 1)
                firstInvalidOut = label + " (" + row.tcOut + ")";
            if (row.outPos >= 0.0 && row.outPos / base > in)
                out = row.outPos / base;
        }

        // The end needs its own test, because the out point or the default length can carry a cue
        // past the limit that its start respects. Such a cue is left out, not shortened.
        if (out > maxSessionSeconds)
        {
            ++beyondSession;
            continue;
        }

        AdrCue cue;
        cue.number = digitsAsNumber (row.number);
        cue.character = row.character;
        cue.scene = row.scene;
        cue.reel = row.reel;
        cue.dialogue = row.dialogue;
        cue.notes = row.notes;
        cue.in = toSamples (in, sampleRate);
        cue.out = toSamples (out, sampleRate);
        cue.status = CueStatus::ToRecord;
        // No take is chosen yet; activeTakesToExport passes over such a cue.
        cue.activeTake = 0;
        cues.push_back (cue);
    }

    if (beyondSession > 0)
        messages.add (counted (beyondSession, TRANS (" cue oltre le 48 ore della sessione: non inserito."),
                              TRANS (" cue oltre le 48 ore della sessione: non inseriti.")));
    // The sentence is built in two halves around firstInvalidOut: the first opens the bracket and
    // the second closes it, so translations of the two must be kept in step.
    if (invalidOuts > 0)
        messages.add (counted (invalidOuts, TRANS (" cue ha un timecode di uscita non valido nel formato scelto ("),
                               TRANS (" cue hanno un timecode di uscita non valido nel formato scelto (primo: "))
                      + firstInvalidOut
                      + plural (invalidOuts, TRANS ("): e' stata usata la durata predefinita. Controlla il formato timecode: i fotogrammi del file potrebbero superare quelli del formato."),
                                TRANS ("): per quelli e' stata usata la durata predefinita. Controlla il formato timecode: i fotogrammi del file potrebbero superare quelli del formato.")));
    return cues;
}

} // namespace adr

} // namespace vesk
