// ReConform on fixed edit lists: the reader, the match of two cuts, the preview and the
// apply on a small session (clips, fades, cues, markers), its one undo step, its report,
// and the warnings for malformed or unusual lists.

#include "selftest/SelfTest.h"

#include "export/Reconform.h"
#include "export/ReconformEdl.h"
#include "model/SessionTemplate.h"
#include "selftest/steps/StepTools.h"

#include <algorithm>
#include <cmath>

using namespace vesk;
using namespace vesk::selftest;

namespace
{
// Three picture events lie back to back from 01:00:00:00, ten seconds each: R1 at 0-10 s, R2 at
// 10-20 s, R3 at 20-30 s. Event 004 is on an audio track and must not be counted, which is why the
// reader check expects 3 events and not 4.
const char* const oldList =
    "TITLE: VECCHIO\nFCM: NON-DROP FRAME\n\n"
    "001  R1  V  C        01:00:00:00 01:00:10:00 01:00:00:00 01:00:10:00\n"
    "002  R2  V  C        02:00:00:00 02:00:10:00 01:00:10:00 01:00:20:00\n"
    "* FROM CLIP NAME: SCENA DUE\n"
    "003  R3  V  C        03:00:00:00 03:00:10:00 01:00:20:00 01:00:30:00\n"
    "004  AX  A  C        00:00:00:00 00:00:10:00 01:00:00:00 01:00:10:00\n";

// Counted from 01:00:00:00, the new cut has R3 at 0-10 s, R1 without its first two source seconds
// at 10-18 s, the new reel R9 at 18-21 s and R2 at 21-31 s. This gives one case each of moving
// back, trimming, inserting and moving forward; every expected number below follows from these
// times.
const char* const newList =
    "TITLE: NUOVO\nFCM: NON-DROP FRAME\n\n"
    "001  R3  V  C        03:00:00:00 03:00:10:00 01:00:00:00 01:00:10:00\n"
    "002  R1  V  C        01:00:02:00 01:00:10:00 01:00:10:00 01:00:18:00\n"
    "003  R9  V  C        09:00:00:00 09:00:03:00 01:00:18:00 01:00:21:00\n"
    "004  R2  V  C        02:00:00:00 02:00:10:00 01:00:21:00 01:00:31:00\n"
    "* FROM CLIP NAME: SCENA DUE\n";

// At 25 frames per second the frame field runs from 0 to 24, so the :29 in the first event can't
// be read. The second event is valid and shares its reel with the M2 line, so the speed change has
// exactly one event to land on.
const char* const badFramesList =
    "001  R1  V  C        01:00:00:29 01:00:10:00 01:00:00:00 01:00:10:00\n"
    "002  R1  V  C        01:00:10:00 01:00:20:00 01:00:10:00 01:00:20:00\n"
    "M2   R1  050.0  01:00:10:00\n";

const char* const dissolveList = "001  R1  V  D  030  01:00:00:00 01:00:10:00 01:00:00:00 01:00:10:00\n";
const char* const foreignReelList = "001  ZZ  V  C        01:00:00:00 01:00:05:00 01:00:00:00 01:00:05:00\n";
// Both events use the same five seconds of R1, so one stretch of the old cut has two possible
// destinations.
const char* const repeatedList =
    "001  R1  V  C        01:00:00:00 01:00:05:00 01:00:00:00 01:00:05:00\n"
    "002  R1  V  C        01:00:00:00 01:00:05:00 01:00:05:00 01:00:10:00\n";

// The same index goes to the EDL reader and to the session's timecode format; the two must agree,
// or list times and session positions would no longer correspond.
constexpr int pal = 2;   // 25 frames per second

bool anyContains (const juce::StringArray& texts, const juce::String& part)
{
    for (auto& t : texts)
        if (t.contains (part))
            return true;
    return false;
}

// Looks up by cue number, not id. The result points into the session's own list, so it must be
// fetched again after anything that changes the cues, such as an undo.
const AdrCue* cueNumbered (const Session& session, int number)
{
    for (auto& c : session.adrCues)
        if (c.number == number)
            return &c;
    return nullptr;
}
} // namespace

//==============================================================================
void SelfTest::stepConform()
{
    const auto before = reconform::parseEdl (oldList, pal);
    const auto after = reconform::parseEdl (newList, pal);
    // The source time 02:00:00:00 is 2 x 3600 = 7200 s, so times are read as seconds from midnight
    // and not from the start of the list.
    expect (before.events.size() == 3 && after.events.size() == 4 && before.events[1].clipName == "SCENA DUE"
                && within (before.events[1].sourceIn, 7200.0, 1.0e-6),
            "ReConform: eventi video letti (3 e 4), l'evento solo audio e' ignorato, nome del clip letto");

    // Removed ranges are in old-cut time and added ranges in new-cut time. R1 loses its source
    // from 01:00:00:00 to 01:00:02:00, which sat at 3600-3602 s; R9 fills 3618-3621 s.
    const auto m = reconform::match (before, after);
    expect (m.pieces.size() == 3 && m.removed.size() == 1 && within (m.removed[0].start, 3600.0, 1.0e-6)
                && within (m.removed[0].end, 3602.0, 1.0e-6) && m.added.size() == 1 && within (m.added[0].start, 3618.0, 1.0e-6)
                && within (m.added[0].end, 3621.0, 1.0e-6),
            "ReConform: mappa con 3 pezzi, 2 s tolti all'inizio di R1 e 3 s di materiale nuovo (" + juce::String ((int) m.pieces.size())
                + " pezzi)");

    // The session: a ramp that makes every position recognisable.
    auto p = makeStepProject();
    applySessionTemplate (*p, sessionTemplates()[2]);
    auto settings = p->settings();
    settings.tcFormat = pal;
    // Sample 0 of the session stands for 01:00:00:00, the first record time of both lists. The
    // same 3600 s is handed to toPlan below.
    settings.tcStart = 3600.0;
    p->setSettings (settings);
    const auto& session = p->session();
    const auto ramp = makeAsset ("lungo", 1, 1440000, [] (int, int i) { return (float) i / 1000000.0f; });
    // The clip covers 5 s to 25 s and so crosses both old cuts, at 10 s and 20 s. Its offset
    // equals its start, so after the move the offset of each piece still tells where that piece
    // used to be.
    auto first = makeClip (1, ramp, 240000, 240000, 960000);
    first.fadeIn = 480;
    p->clips().replaceTrackClips (0, { first });
    // This clip starts at 31 s, one second past the end of the old cut, so no matched piece covers
    // it.
    p->clips().replaceTrackClips (1, { makeClip (2, ramp, 1488000, 0, 48000) });
    std::vector<AdrCue> cues (3);
    // Cue 1 (1-2 s) lies in the part of R1 that is removed, cue 2 (12-14 s) in R2 and cue 3 (25-27
    // s) in R3.
    const juce::int64 cueTimes[3][2] { { 48000, 96000 }, { 576000, 672000 }, { 1200000, 1296000 } };
    for (int i = 0; i < 3; ++i)
    {
        cues[(size_t) i].id = i + 1;
        cues[(size_t) i].number = i + 1;
        cues[(size_t) i].in = cueTimes[i][0];
        cues[(size_t) i].out = cueTimes[i][1];
    }
    p->cues().setCues (cues, true);
    p->markers().addMarker (720000, "scena");

    const auto plan = reconform::toPlan (m, 3600.0, rate, true);
    // Returns a sorted copy, so the checks don't depend on the order in which the pieces are
    // stored, and a result taken earlier isn't altered by a later undo.
    const auto firstClips = [&]
    {
        auto clips = session.tracks.empty() ? std::vector<Clip>() : session.tracks[0].clips;
        std::sort (clips.begin(), clips.end(), [] (const Clip& a, const Clip& b) { return a.start < b.start; });
        return clips;
    };

    // With false the edit only fills in its result. It has to run before the real one, while the
    // clip is still whole, to show that the session stays as it was.
    const auto preview = p->timeEdits().reconform (plan, false);
    {
        const auto clips = firstClips();
        expect (clips.size() == 1 && clips[0].start == 240000 && preview.clipPieces == 3 && preview.cuesOutOfCut == 1,
                "ReConform: l'anteprima calcola il rapporto senza cambiare nulla");
    }

    const auto applied = p->timeEdits().reconform (plan, true);
    const auto clips = firstClips();
    const auto is = [&clips] (size_t i, juce::int64 start, juce::int64 length, juce::int64 offset)
    {
        return i < clips.size() && clips[i].start == start && clips[i].length == length && clips[i].offset == offset;
    };
    // R3's part, old 20-25 s, lands at 0 s. R1's part, old 5-10 s, moves by 8 s because source
    // second 2 now sits at 10 s, giving 13 s x 48000 = 624000. R2's part goes from 10 s to 21 s,
    // which is 1008000.
    expect (clips.size() == 3 && is (0, 0, 240000, 960000) && is (1, 624000, 240000, 240000) && is (2, 1008000, 480000, 480000),
            "ReConform: il clip e' diviso in 3 pezzi nelle nuove posizioni (R3 in testa, R1 a 13 s, R2 a 21 s) con gli offset giusti");
    // Piece 0 ends where the original clip ended, so it keeps that edge's zero fade-out; piece 1
    // starts where the original began and keeps its 480-sample fade-in. Edges made by the division
    // get at least 200 samples.
    expect (clips.size() == 3 && clips[0].fadeIn >= 200 && clips[0].fadeOut == 0 && clips[1].fadeIn == 480 && clips[1].fadeOut >= 200
                && clips[2].fadeIn >= 200,
            "ReConform: breve dissolvenza sui nuovi tagli, il bordo esterno mantiene la sua");
    expect (session.tracks.size() > 1 && session.tracks[1].clips.size() == 1 && session.tracks[1].clips[0].start == 1488000,
            "ReConform: l'audio fuori dal vecchio montaggio resta dov'era");

    const auto* cue1 = cueNumbered (session, 1);
    expect (cue1 != nullptr && cue1->status == 3 && cue1->notes.contains ("Fuori dal nuovo montaggio") && cue1->in == 48000,
            "ReConform: cue nel materiale tolto segnato Da rifare, non spostato");
    const auto* cue2 = cueNumbered (session, 2);
    const auto* cue3 = cueNumbered (session, 3);
    expect (cue2 != nullptr && cue3 != nullptr && cue2->in == 1104000 && cue2->out == 1200000 && cue3->in == 240000 && cue3->out == 336000,
            "ReConform: gli altri cue seguono il loro materiale (R2 +11 s, R3 -20 s)");

    // The marker stood at 15 s, inside R2, so it moves by 11 s to 26 s, or 1248000 samples.
    const bool movedMarker = std::any_of (session.markers.begin(), session.markers.end(),
                                          [] (const Marker& mk) { return mk.name == "scena" && mk.pos == 1248000; });
    const bool newMarker = std::any_of (session.markers.begin(), session.markers.end(),
                                        [] (const Marker& mk) { return mk.name.startsWith ("Inserito 1") && mk.pos == 864000; });
    expect (movedMarker && newMarker && applied.markersAdded == 1 && applied.cuesMoved == 2 && applied.cuesOutOfCut == 1,
            "ReConform: marker spostato (+11 s) e marker sul materiale nuovo a 18 s");

    p->undo();
    {
        const auto* c1 = cueNumbered (session, 1);
        const auto* c2 = cueNumbered (session, 2);
        expect (firstClips().size() == 1 && c1 != nullptr && c1->status == 0 && c2 != nullptr && c2->in == 576000,
                "ReConform: un solo undo ripristina clip, cue e marker");
    }
    // The report is built from the match and the returned result, not from the session, so it can
    // still be made after the undo.
    expect (reconform::report (m, applied).contains ("3 pezzi in comune"), "ReConform: il rapporto descrive la modifica");

    // The reader drops just the event it can't read and goes on: one event survives and carries
    // the speed change.
    const auto bad = reconform::parseEdl (badFramesList, pal);
    // The unreadable event is named among the list's errors (such a list is never applied).
    expect (bad.events.size() == 1 && anyContains (bad.errors, "riga 1: timecode non valido") && anyContains (bad.warnings, "M2")
                && bad.events[0].speedChange,
            "ReConform: timecode a 29 fotogrammi a 25 fps saltato con avviso, evento M2 riconosciuto");

    const auto dissolve = reconform::parseEdl (dissolveList, pal);
    expect (! dissolve.events.empty() && dissolve.warnings.joinIntoString (" ").contains ("dissolvenze"),
            "ReConform: dissolvenze segnalate e trattate come tagli");

    const auto foreign = reconform::match (before, reconform::parseEdl (foreignReelList, pal));
    expect (foreign.pieces.empty() && ! foreign.warnings.isEmpty(), "ReConform: nessun materiale in comune segnalato");

    // One piece is expected although the material occurs twice, since old material can follow only
    // one destination.
    const auto repeated = reconform::match (before, reconform::parseEdl (repeatedList, pal));
    expect (anyContains (repeated.warnings, "piu' volte") && repeated.pieces.size() == 1,
            "ReConform: materiale usato due volte, si segue la prima occorrenza");
}
