// Time code in every format the sessions use, and what a new session is set up with: the
// built-in templates and their role presets, cues read from a table, one track per
// character, take file names and the printable cue sheet.

#include "selftest/SelfTest.h"

#include "adr/CueImport.h"
#include "adr/CueSheet.h"
#include "dsp/Timecode.h"
#include "model/SessionTemplate.h"
#include "model/TakeFileName.h"
#include "ui/mixer/ChannelStrip.h"

#include <cmath>

using namespace vesk;

namespace
{
constexpr double stepRate = 48000.0;

bool parsesTo (const juce::String& text, int formatIndex, juce::int64 expected)
{
    juce::int64 frames = -1;
    return parseTimecode (text, timecodeFormats[(size_t) formatIndex], frames) && frames == expected;
}

bool refused (const juce::String& text, int formatIndex)
{
    juce::int64 frames = 0;
    return ! parseTimecode (text, timecodeFormats[(size_t) formatIndex], frames);
}

// The last pair is split off because its separator tells the two 29.97 styles apart: a semicolon
// for drop-frame, a colon for non-drop.
juce::String twoDigits (juce::int64 a, juce::int64 b, juce::int64 c, juce::int64 d, char last)
{
    return juce::String::formatted ("%02d:%02d:%02d", (int) a, (int) b, (int) c) + juce::String::charToString (last)
           + juce::String::formatted ("%02d", (int) d);
}

/** The drop-frame label of a frame count, counted out here without the formatter. */
juce::String dropFrameLabel (juce::int64 n)
{
    // Ten minutes of drop-frame time hold 18000 - 18 = 17982 frames, so q counts whole ten-minute
    // spans and r is the frame within the current one.
    const auto q = n / 17982, r = n % 17982;
    // w adds the skipped numbers back: 18 for each full span and 2 for each later minute that has
    // begun, those minutes being 1798 frames long. For n = 1800, q is 0 and (1800 - 2) / 1798 is
    // 1, so w is 1802, which reads 00:01:00;02; n = 1799 adds nothing and reads 00:00:59;29.
    const auto w = n + 18 * q + (r > 1 ? 2 * ((r - 2) / 1798) : 0);
    return twoDigits (w / 108000, w / 1800 - 60 * (w / 108000), w / 30 - 60 * (w / 1800), w % 30, ';');
}

juce::String nonDropLabel (juce::int64 n)
{
    return twoDigits (n / 108000, (n / 1800) % 60, (n / 30) % 60, n % 30, ':');
}

/** The cue table of the set-up checks: a quoted dialogue with a comma and the three
    characters HTML escapes, two cues of one character written in different cases. */
const char* const cueTable = "N,TC IN,TC OUT,Personaggio,Scena,Dialogo\n"
                             "1,00:01:15:13,00:01:17:20,Zarek,12,\"Ciao, <mondo> & amici\"\n"
                             "2,00:01:20:00,00:01:22:05,Mirel,12,Ok\n"
                             "3,00:01:30:00,00:01:31:00,zarek,13,Ancora\n";

std::vector<AdrCue> tableCues (Project& p)
{
    // The format is set before toCues is handed the project, and the caller's project stays on it
    // afterwards.
    auto settings = p.settings();
    settings.tcFormat = 2;
    p.setSettings (settings);
    juce::StringArray warnings;
    return adr::toCues (adr::parseCueList (cueTable), p, stepRate, 4.0, warnings);
}

// The pointer leads into the session's track list, so adding or removing tracks can leave it
// dangling. An unknown id, such as the -1 of a failed lookup, gives nullptr.
const Track* trackWithId (const Project& p, int id)
{
    for (auto& t : p.session().tracks)
        if (t.id == id)
            return &t;
    return nullptr;
}
} // namespace

//==============================================================================
void SelfTest::stepTimecode()
{
    // The full 24000/1001 rate and its rounded 23.976 must land on the same format. 29.97 could
    // mean index 3 or its drop-frame twin at 4; the non-drop one has to win.
    expect (timecodeFormatForFps (23.976023976023978) == 0 && timecodeFormatForFps (23.976) == 0 && timecodeFormatForFps (29.97) == 3
                && timecodeFormatForFps (24.0) == 1 && timecodeFormatForFps (30.0) == 5 && timecodeFormatForFps (50.0) == 6
                && timecodeFormatForFps (59.94) == 7,
            "fps del video -> formato di timecode piu' vicino (23,976 / 24 / 29,97 / 30 / 50 / 59,94)");

    const auto& f25 = timecodeFormats[2];
    expect (formatTimecode ((juce::int64) std::floor (3600.0 * 25.0 + 1.0e-4), f25) == "01:00:00:00",
            "timecode 25 fps: 3600 s = 01:00:00:00");

    juce::int64 frames = -1;
    expect (parseTimecode ("01:00:10:12", f25, frames) && std::abs ((double) frames / 25.0 - 3610.48) <= 1.0e-6,
            "timecode 25 fps: lettura di 01:00:10:12");

    // One hour of label time at 23.976 is 3600 x 24 = 86400 frames, which last 3603.6 s of real
    // time. Resetting frames to -1 keeps the previous result from passing for this one.
    frames = -1;
    expect (parseTimecode ("01:00:00:00", timecodeFormats[0], frames)
                && std::abs ((double) frames / 23.976023976023978 - 3603.6) <= 1.0e-6,
            "timecode 23,976: 01:00:00:00 = 3603,6 s (86400 fotogrammi)");

    const auto& drop = timecodeFormats[4];
    expect (formatTimecode (1800, drop) == "00:01:00;02" && formatTimecode (17982, drop) == "00:10:00;00"
                && formatTimecode (1799, drop) == "00:00:59;29",
            "timecode drop-frame: salta i numeri 00 e 01 a ogni minuto tranne il decimo");

    // The labels come from the helpers above, so a mistake in formatTimecode cannot hide one in
    // the parser. The step 997 is prime and shares no factor with 30, 1798 or 17982, so the
    // samples drift across seconds, minutes and ten-minute spans instead of hitting the same
    // spots. The loop ends at the first mismatch.
    bool roundTrip = true;
    for (juce::int64 n = 0; n < 400000 && roundTrip; n += 997)
        roundTrip = parsesTo (dropFrameLabel (n), 4, n) && parsesTo (nonDropLabel (n), 3, n);
    expect (roundTrip, "timecode: andata e ritorno su 29,97 drop e non-drop");

    expect (refused ("01:00:00", 2) && refused ("01:00:00:30", 2) && refused ("ab:cd:ef:gh", 2),
            "timecode: i testi non validi vengono rifiutati");

    auto p = makeStepProject();
    auto settings = p->settings();
    settings.tcFormat = 2;
    settings.tcStart = 3600.0;
    p->setSettings (settings);
    double seconds = -1.0;
    // Positions count from the session start, so the hour is added when formatting and taken off
    // when parsing: 01:00:12:05 is 12 + 5/25 = 12.2 s.
    expect (p->formatTimecode (10.0) == "01:00:10:00" && p->parseTimecode ("01:00:12:05", seconds)
                && std::abs (seconds - 12.2) <= 1.0e-6,
            "sessione con inizio 01:00:00:00: posizione <-> timecode");
}

//==============================================================================
void SelfTest::stepWorkflowTemplates()
{
    // Templates, one after the other on the same project.
    auto p = makeStepProject();
    const auto& templates = sessionTemplates();
    expect (templates.size() == 3, "modelli di sessione: " + juce::String ((int) templates.size()) + " disponibili");

    // A negative role leaves the role unchecked. The index test comes first, so a template with
    // too few tracks fails the check instead of reading past the end.
    const auto roleAndBus = [&p] (size_t i, int role, int bus)
    {
        const auto& t = p->session().tracks;
        return i < t.size() && (role < 0 || t[i].live->trackType.load() == role) && t[i].live->outBus.load() == bus;
    };

    if (! templates.empty())
        applySessionTemplate (*p, templates[0]);
    // tracks stays bound to the session's list, so the checks after the next templates read the
    // current tracks through it.
    const auto& tracks = p->session().tracks;
    expect (tracks.size() == 4 && roleAndBus (0, 4, 4) && roleAndBus (1, 2, 2) && roleAndBus (2, -1, 3) && roleAndBus (3, 1, 1),
            "modello Doppiaggio: Guida/M&E/Effetti/Dialoghi sui bus 4/2/3/1");
    expect (tracks.size() == 4 && std::abs (tracks[0].live->volumeDb.load() + 6.0f) <= 0.01f && ! tracks[0].live->eq.enabled.load()
                && tracks[3].live->eq.enabled.load() && tracks[3].live->comp.on.load(),
            "ruoli: la Guida resta pulita a -6 dB, i Dialoghi hanno la catena voce");
    const auto busNames = groupBusNames();
    expect (busNames.size() == 4 && busNames[0] == "DIALOGHI", "bus di gruppo con i nomi dei ruoli");

    if (templates.size() > 1)
        applySessionTemplate (*p, templates[1]);
    expect (tracks.size() == 3 && tracks[1].name == "ZEV", "modello ZEV: tre tracce, la seconda e' ZEV");

    // Cues of a table, then one track per character on the third template.
    const auto cues = tableCues (*p);
    expect (cues.size() == 3, "CSV: tre cue letti");

    if (templates.size() > 2)
        applySessionTemplate (*p, templates[2]);
    // Three cues name two characters, since Zarek and zarek count as one, so the first call makes
    // two tracks. The track count is taken before the second call, which must find both and add
    // none.
    const auto made = p->tracks().addCharacterTracks (cues);
    const auto tracksAfter = tracks.size();
    const auto again = p->tracks().addCharacterTracks (cues);
    expect (made == 2 && tracksAfter == 5 && again == 0,
            "una traccia per personaggio (Zarek, Mirel), senza duplicati (" + juce::String (made) + " create)");

    const auto trackOf = [&p, &cues] (size_t i) { return i < cues.size() ? p->cues().trackForCharacter (cues[i]) : -1; };
    expect (trackOf (0) >= 0 && trackOf (2) == trackOf (0) && trackOf (1) >= 0 && trackOf (1) != trackOf (0),
            "il cue va sulla traccia del suo personaggio (anche con maiuscole diverse)");
    const auto* mirel = trackWithId (*p, trackOf (1));
    expect (mirel != nullptr && mirel->live->trackType.load() == 1 && mirel->live->outBus.load() == 1,
            "traccia personaggio: ruolo Dialoghi sul bus Dialoghi");

    // Character tracks join a dialogue group that is already there, and open it.
    auto q = makeStepProject();
    // With this second track one stays outside the group, so the expected three members are the
    // one placed by hand plus the two new ones.
    q->tracks().addTrack();
    const auto group = q->tracks().addGroup ("Dialoghi");
    q->tracks().setTrackGroup (q->session().tracks.front().id, group);
    // The group starts out closed, so finding it open later proves that adding the tracks opened
    // it.
    q->tracks().setGroupCollapsed (group, true);
    const auto before = q->session().tracks.size();
    const auto m = q->tracks().addCharacterTracks (cues);
    int inGroup = 0;
    for (auto& t : q->session().tracks)
        inGroup += t.group == group ? 1 : 0;
    bool open = false;
    for (auto& g : q->session().trackGroups)
        if (g.id == group)
            open = ! g.collapsed;
    expect (m == 2 && inGroup == 3 && q->session().tracks.size() == before + (size_t) m && open,
            "tracce per personaggio: " + juce::String (m) + " create, " + juce::String (inGroup) + " nel gruppo Dialoghi, gruppo aperto");

    // Take file names.
    AdrCue fields;
    fields.character = "Zarek";
    fields.reel = "R2";
    fields.number = 7;
    // fields has no scene, so {scena} and one of the underscores beside it must vanish, giving
    // Zarek_7. {take} stays in the name as written.
    const auto plain = takeFileName ("{personaggio}_{scena}_{cue}_T{take}", fields, "Serie");
    expect (plain == "Zarek_7_T{take}", "nome take: campi vuoti senza trattini doppi (" + plain + ")");
    // A name that holds a path separator would put the recording outside the take folder.
    const auto placeholders = takeFileName ("{progetto}-{bobina}-{cue}/{take}", fields, "Serie");
    expect (placeholders.startsWith ("Serie-R2-7") && ! placeholders.containsAnyOf ("/\\"),
            "nome take: segnaposto progetto/bobina/cue");
    expect (takeFileName ({}, fields, "Serie") == "Zarek_7_T{take}", "nome take: schema vuoto = predefinito");

    // The cue sheet.
    auto s = makeStepProject();
    s->cues().setCues (cues, false);
    const auto html = cueSheetHtml (*s, "Prova");
    // The expected start uses the sheet project's own start offset and format. It has to match the
    // first TC IN of the table as well as the text on the page, so neither can be off alone.
    const auto firstIn = secondsToTimecode (s->settings().tcStart + 75.54166666666667, s->timecodeFormat());
    expect (html.contains ("Ciao, &lt;mondo&gt; &amp; amici") && html.contains ("<h2>Zarek</h2>") && html.contains ("<h2>Mirel</h2>")
                && html.contains ("3 cue: 3 da registrare") && firstIn == "00:01:15:13" && html.contains (firstIn),
            "foglio cue: riepilogo, copione per personaggio, testo con caratteri speciali protetti");
}
