#include "export/Reconform.h"
#include "base/Plural.h"

#include "export/SessionVersions.h"

#include <algorithm>
#include <cmath>

namespace vesk::reconform
{

namespace
{
/** Sorted union of the spans: spans shorter than eps are dropped, a span that starts
    within eps of the end of the one before extends it. */
std::vector<Span> merged (std::vector<Span> spans)
{
    std::sort (spans.begin(), spans.end(), [] (const Span& a, const Span& b) { return a.start < b.start; });

    std::vector<Span> out;
    for (const auto& s : spans)
    {
        if (s.end - s.start < eps)
            continue;
        if (! out.empty() && s.start <= out.back().end + eps)
            out.back().end = std::max (out.back().end, s.end);
        else
            out.push_back (s);
    }
    return out;
}

std::vector<Span> coverage (const Edl& edl)
{
    std::vector<Span> spans;
    for (const auto& e : edl.events)
        spans.push_back ({ e.recordIn, e.recordOut });
    return merged (std::move (spans));
}

/** The parts of each span that the sorted union does not cover, longer than eps. */
std::vector<Span> minus (const std::vector<Span>& spans, const std::vector<Span>& sortedUnion)
{
    std::vector<Span> gaps;
    auto emit = [&gaps] (double a, double b) {
        if (b - a > eps)
            gaps.push_back ({ a, b });
    };

    for (const auto& s : spans)
    {
        auto cursor = s.start;
        for (const auto& u : sortedUnion)
        {
            if (u.end <= cursor)
                continue;
            if (u.start >= s.end)
                break;
            if (u.start > cursor)
                emit (cursor, u.start);
            cursor = std::max (cursor, u.end);
        }
        if (cursor < s.end)
            emit (cursor, s.end);
    }
    return gaps;
}

bool namesAgree (const EdlEvent& a, const EdlEvent& b)
{
    return a.clipName.isEmpty() || b.clipName.isEmpty() || a.clipName == b.clipName;
}

double totalLength (const std::vector<Span>& spans)
{
    double sum = 0.0;
    for (const auto& s : spans)
        sum += s.end - s.start;
    return sum;
}

juce::String seconds (double s)
{
    return juce::String (s, 1);
}

juce::int64 toSamples (double t, double start, double rate)
{
    return (juce::int64) std::llround ((t - start) * rate);
}
} // namespace

Match match (const Edl& oldCut, const Edl& newCut)
{
    Match m;
    m.oldCoverage = coverage (oldCut);
    const auto newCoverage = coverage (newCut);

    std::vector<Piece> candidates;
    for (const auto& o : oldCut.events)
    {
        if (o.speedChange)
            continue;
        for (const auto& n : newCut.events)
        {
            if (n.speedChange || o.reel != n.reel || ! namesAgree (o, n))
                continue;
            const auto lo = std::max (o.sourceIn, n.sourceIn);
            const auto hi = std::min (o.sourceOut, n.sourceOut);
            if (hi - lo > eps)
                candidates.push_back ({ lo - o.sourceIn + o.recordIn, hi - o.sourceIn + o.recordIn, lo - n.sourceIn + n.recordIn });
        }
    }

    std::sort (candidates.begin(), candidates.end(), [] (const Piece& a, const Piece& b) {
        return a.oldStart != b.oldStart ? a.oldStart < b.oldStart : a.newStart < b.newStart;
    });

    // Old material already placed is not placed again: the later candidate keeps only what
    // lies beyond, so the earliest use in the new cut wins.
    std::vector<Piece> kept;
    bool repeated = false;
    double covered = -1.0e18;
    for (auto c : candidates)
    {
        const auto from = std::max (covered, c.oldStart);
        if (c.oldEnd <= from + eps)
        {
            repeated = true;
            continue;
        }
        const auto raise = from - c.oldStart;
        if (raise > eps)
            repeated = true;
        c.oldStart += raise;
        c.newStart += raise;
        kept.push_back (c);
        covered = c.oldEnd;
    }
    if (repeated)
        m.warnings.add (TRANS ("Parte del materiale compare piu' volte nel nuovo montaggio: l'audio segue solo la prima occorrenza."));

    for (const auto& p : kept)
    {
        if (! m.pieces.empty())
        {
            auto& last = m.pieces.back();
            if (std::abs (p.oldStart - last.oldEnd) <= eps
                && std::abs (p.newStart - (last.oldEnd - last.oldStart + last.newStart)) <= eps)
            {
                last.oldEnd = p.oldEnd;
                continue;
            }
        }
        m.pieces.push_back (p);
    }

    std::vector<Span> oldUsed, newUsed;
    for (const auto& p : m.pieces)
    {
        oldUsed.push_back ({ p.oldStart, p.oldEnd });
        newUsed.push_back ({ p.newStart, p.newStart + p.oldEnd - p.oldStart });
    }
    m.removed = minus (m.oldCoverage, merged (std::move (oldUsed)));
    m.added = minus (newCoverage, merged (std::move (newUsed)));

    if (m.pieces.empty())
        m.warnings.add (TRANS ("Nessun materiale in comune fra i due montaggi: controlla i nomi delle bobine e che gli EDL siano della stessa sessione."));
    return m;
}

Plan toPlan (const Match& m, double start, double rate, bool addMarkers)
{
    auto stretches = [start, rate] (const std::vector<Span>& spans) {
        std::vector<Plan::Stretch> out;
        for (const auto& s : spans)
            out.push_back ({ toSamples (s.start, start, rate), toSamples (s.end, start, rate) });
        return out;
    };

    Plan plan;
    for (const auto& p : m.pieces)
        plan.pieces.push_back ({ toSamples (p.oldStart, start, rate), toSamples (p.oldEnd, start, rate),
                                 toSamples (p.newStart, start, rate) });
    plan.removed = stretches (m.removed);
    plan.added = stretches (m.added);
    plan.oldCoverage = stretches (m.oldCoverage);
    plan.addMarkers = addMarkers;
    return plan;
}

juce::String report (const Match& m, const Project::ReconformStats& r)
{
    double moved = 0.0;
    for (const auto& p : m.pieces)
        if (std::abs (p.newStart - p.oldStart) > eps)
            moved += p.oldEnd - p.oldStart;

    juce::String text;
    const auto zones = [] (size_t count) { return counted ((juce::int64) count, TRANS (" zona, "), TRANS (" zone, ")); };
    text << counted ((juce::int64) m.pieces.size(), TRANS (" pezzo in comune ("), TRANS (" pezzi in comune (")) << seconds (moved)
         << TRANS (" s spostati)") << "\n";
    text << TRANS ("Materiale tolto: ") << zones (m.removed.size()) << seconds (totalLength (m.removed)) << " s\n";
    text << TRANS ("Materiale nuovo (senza audio): ") << zones (m.added.size()) << seconds (totalLength (m.added)) << " s\n\n";
    text << TRANS ("Clip toccati: ") << r.clipsTouched << " (" << counted (r.clipPieces, TRANS (" pezzo, "), TRANS (" pezzi, "))
         << counted (r.clipsRemoved, TRANS (" eliminato del tutto, "), TRANS (" eliminati del tutto, ")) << seconds (r.removedSeconds)
         << TRANS (" s di audio tolto)") << "\n";
    text << TRANS ("Cue spostati: ") << r.cuesMoved << TRANS (", cue fuori dal nuovo montaggio (segnati Da rifare): ") << r.cuesOutOfCut
         << "\n";
    if (! r.cuesAcrossCut.empty())
    {
        juce::StringArray names;
        for (const auto& cue : r.cuesAcrossCut)
            names.add (juce::String (cue.number) + (cue.character.isNotEmpty() ? " (" + cue.character + ")" : juce::String()));
        text << TRANS ("ATTENZIONE: ") << TRANS ("cue a cavallo di un taglio, segnati Da rifare (tengono la loro durata e seguono il loro inizio): ")
             << names.joinIntoString (", ") << "\n";
    }
    text << TRANS ("Marker spostati: ") << r.markersMoved << TRANS (", marker sul materiale nuovo: ") << r.markersAdded;
    return text;
}

juce::String run (Project& project, const juce::File& oldEdl, const juce::File& newEdl,
                  bool addMarkers, bool saveVersionFirst, bool apply)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (! oldEdl.existsAsFile() || ! newEdl.existsAsFile())
        return TRANS ("Scegli i due file EDL: quello del vecchio montaggio e quello del nuovo.");

    const auto oldCut = parseEdl (oldEdl.loadFileAsString(), project.tcFormat);
    const auto newCut = parseEdl (newEdl.loadFileAsString(), project.tcFormat);

    juce::String text;
    for (const auto& w : oldCut.warnings)
        text << TRANS ("VECCHIO EDL: ") << w << "\n";
    for (const auto& w : newCut.warnings)
        text << TRANS ("NUOVO EDL: ") << w << "\n";

    if (oldCut.events.empty() || newCut.events.empty())
        return text + "\n" + TRANS ("Uno dei due EDL non contiene eventi utilizzabili: niente da fare.");

    const auto m = match (oldCut, newCut);
    for (const auto& w : m.warnings)
        text << w << "\n";
    if (m.pieces.empty())
        return text;

    if (apply && saveVersionFirst && project.currentFile != juce::File())
    {
        juce::String error;
        const auto version = saveVersion (project, TRANS ("prima del ReConform"), error);
        if (version == juce::File())
            return text + "\n" + TRANS ("Non sono riuscito a salvare la versione di sicurezza (") + error
                   + TRANS ("): non applico nulla.");
        text << TRANS ("Versione di sicurezza salvata: ") << version.getFileName() << "\n";
    }

    const auto result = project.reconform (toPlan (m, project.tcStart, project.sampleRate, addMarkers), apply);

    if (text.isNotEmpty())
        text << "\n";
    text << report (m, result) << "\n\n";
    text << (apply ? TRANS ("FATTO. Per tornare indietro: Modifica > Annulla.\nOra importa il video del nuovo montaggio (File > Importa video) e controlla la sincronia.")
                   : TRANS ("Questa e' solo un'anteprima: la sessione non e' cambiata. Premi Applica per eseguire."));
    return text;
}

} // namespace vesk::reconform
