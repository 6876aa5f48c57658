/*
 * Compares two EDLs, finds which stretches of the old cut survive in the new one and where they
 * went, and moves a project's material accordingly. Events are paired by reel, source time and
 * clip name, and the overlaps are reduced to pieces that each give one stretch of old time a
 * single new place. What no piece covers becomes the removed and added spans. prepare reads and
 * checks the files and does the matching; finish converts the result to samples, previews or
 * applies it and words the report. Times are seconds of record time until toPlan, and eps is the
 * tolerance throughout.
 */
#include "export/Reconform.h"
#include "base/Plural.h"

#include "export/SessionVersions.h"
#include "model/SessionLength.h"

#include <algorithm>
#include <map>
#include <tuple>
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
        // The max keeps the longer end when a span lies inside the one before: 0 to 10 followed by
        // 2 to 5 stays 0 to 10.
        if (! out.empty() && s.start <= out.back().end + eps)
            out.back().end = std::max (out.back().end, s.end);
        else
            out.push_back (s);
    }
    return out;
}

// Record time occupied by events, speed changes included. Since match pairs no speed change, such
// a stretch shows up as removed or added unless another event accounts for the same time.
std::vector<Span> coverage (const Edl& edl)
{
    std::vector<Span> spans;
    for (const auto& e : edl.events)
        spans.push_back ({ e.recordIn, e.recordOut });
    return merged (std::move (spans));
}

/** The parts of each span that the sorted union does not cover, longer than eps. The
    union's ends rise with its starts, so each span starts its walk where its start lies. */
std::vector<Span> minus (const std::vector<Span>& spans, const std::vector<Span>& sortedUnion)
{
    std::vector<Span> gaps;
    auto emit = [&gaps] (double a, double b) {
        if (b - a > eps)
            gaps.push_back ({ a, b });
    };

    // Taking 2-4 and 6-12 away from 0-10 emits 0-2, moves the cursor to 4, emits 4-6, then moves
    // it to 12, past the span's end, so nothing more comes out.
    for (const auto& s : spans)
    {
        auto cursor = s.start;
        // The first union span that ends after the cursor. The binary search relies on the union
        // being sorted and disjoint, as merged returns it.
        auto u = std::upper_bound (sortedUnion.begin(), sortedUnion.end(), cursor,
                                   [] (double t, const Span& x) { return t < x.end; });
        for (; u != sortedUnion.end(); ++u)
        {
            if (u->start >= s.end)
                break;
            if (u->start > cursor)
                emit (cursor, u->start);
            cursor = std::max (cursor, u->end);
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

/** Old material [start, end) placed in the new cut: the candidate it comes from began at
    keyOld in old time and at keyNew in new time, and candidates are preferred by that pair. */
struct Claim
{
    double start = 0.0, end = 0.0;
    // The pair also fixes the shift from old to new time, so it must stay unchanged when start and
    // end are trimmed.
    double keyOld = 0.0, keyNew = 0.0;

    bool before (const Claim& other) const
    {
        return keyOld != other.keyOld ? keyOld < other.keyOld : keyNew < other.keyNew;
    }
};

/** Each stretch of old time goes to the first candidate that covers it, taken by old start,
    then by new start: a candidate keeps what lies beyond the ones before it. The claims
    come back by start; repeated is set when a candidate lost part of itself (more than
    eps) or all of it. A sweep with a heap: n log n for n candidates. */
std::vector<Claim> firstUses (std::vector<Claim> candidates, bool& repeated)
{
    // Ordered by start, so that the sweep admits candidates with an index that only moves forward.
    std::sort (candidates.begin(), candidates.end(), [] (const Claim& a, const Claim& b) {
        return a.start != b.start ? a.start < b.start : a.before (b);
    });

    // The standard heap keeps its largest element in front; the swapped arguments put there the
    // candidate that before() ranks first.
    const auto later = [&candidates] (size_t a, size_t b) { return candidates[b].before (candidates[a]); };
    std::vector<size_t> heap;
    std::vector<double> claimed (candidates.size(), 0.0);
    std::vector<Claim> out;
    std::vector<size_t> owners;

    size_t next = 0;
    double cursor = -1.0e18;
    while (next < candidates.size() || ! heap.empty())
    {
        // With nothing active the sweep jumps over the gap to the next start.
        if (heap.empty())
            cursor = std::max (cursor, candidates[next].start);
        for (; next < candidates.size() && candidates[next].start <= cursor; ++next)
        {
            heap.push_back (next);
            std::push_heap (heap.begin(), heap.end(), later);
        }
        // Only the front is checked. An ended candidate deeper in the heap does no harm and is
        // dropped when it reaches the front.
        while (! heap.empty() && candidates[heap.front()].end <= cursor)
        {
            std::pop_heap (heap.begin(), heap.end(), later);
            heap.pop_back();
        }
        if (heap.empty())
            continue;

        // With A at 0-10 and B at 5-15, A ranked first, A owns 0-5 and then 5-10, B gets 10-15. B
        // claimed 5 of its 10 seconds, so repeated is set.
        const auto owner = heap.front();
        auto until = candidates[owner].end;
        // The stretch stops at the next start because the newcomer may rank before the owner. That
        // start lies beyond the cursor, as earlier ones were admitted above, so each stretch has a
        // positive length.
        if (next < candidates.size())
            until = std::min (until, candidates[next].start);

        // Exact comparison is right here: the cursor was assigned from the same value as the
        // previous piece's end. It rejoins stretches cut only because a newcomer arrived and did
        // not win.
        if (! out.empty() && owners.back() == owner && out.back().end == cursor)
            out.back().end = until;
        else
        {
            // The copy keeps the candidate's keys, from which match later works out the new time
            // of a trimmed start.
            auto piece = candidates[owner];
            piece.start = cursor;
            piece.end = until;
            out.push_back (piece);
            owners.push_back (owner);
        }
        claimed[owner] += until - cursor;
        cursor = until;
    }

    // The flag is only ever set, never cleared, so one variable can collect the answer over
    // several calls.
    for (size_t i = 0; i < candidates.size(); ++i)
        if (claimed[i] < candidates[i].end - candidates[i].start - eps)
            repeated = true;

    std::vector<Claim> pieces;
    for (const auto& c : out)
        if (c.end - c.start > eps)
            pieces.push_back (c);
    return pieces;
}

/** The new cut's events that may match, by reel and source time. Events with the same
    reel, source range and clip name give the same candidates to every old event, so only
    the one that comes first in the new cut's record time is kept, with their count. */
class ReelIndex
{
public:
    struct Entry
    {
        double sourceIn = 0.0, sourceOut = 0.0, recordIn = 0.0;
        // Points into the Edl given to the constructor, which must outlive the index with its
        // events unchanged.
        const juce::String* clipName = nullptr;
        int copies = 1;
    };

    explicit ReelIndex (const Edl& cut)
    {
        std::map<juce::String, std::vector<Entry>> byName;
        // A speed change breaks the one-to-one step between source and record time that the
        // matching computes with.
        for (const auto& n : cut.events)
            if (! n.speedChange)
                byName[n.reel].push_back ({ n.sourceIn, n.sourceOut, n.recordIn, &n.clipName });

        for (auto& [name, entries] : byName)
        {
            std::sort (entries.begin(), entries.end(), [] (const Entry& a, const Entry& b) {
                if (a.sourceIn != b.sourceIn)
                    return a.sourceIn < b.sourceIn;
                if (a.sourceOut != b.sourceOut)
                    return a.sourceOut < b.sourceOut;
                if (*a.clipName != *b.clipName)
                    return *a.clipName < *b.clipName;
                // Record time comes last, so among equal events the earliest in the new cut is
                // first and is the one kept below.
                return a.recordIn < b.recordIn;
            });
            Reel reel;
            for (const auto& e : entries)
            {
                auto& back = reel.entries;
                // Equal events are neighbours after the sort, so comparing with the last kept
                // entry finds all copies.
                if (! back.empty() && back.back().sourceIn == e.sourceIn && back.back().sourceOut == e.sourceOut
                    && *back.back().clipName == *e.clipName)
                    ++back.back().copies;
                else
                    back.push_back (e);
            }

            // A tree of the largest source out below each node, over the entries by source in.
            auto size = (size_t) 1;
            // Node 1 is the root and node i has children 2i and 2i + 1, which needs a power of two
            // of leaves. Three entries give 4 leaves: nodes 4 to 6 hold them and node 7 stays
            // empty.
            while (size < reel.entries.size())
                size *= 2;
            reel.leaves = size;
            // The filler is lower than any real source time, so a search never descends to an
            // unused leaf.
            reel.largestOut.assign (2 * size, -1.0e300);
            for (size_t i = 0; i < reel.entries.size(); ++i)
                reel.largestOut[size + i] = reel.entries[i].sourceOut;
            // Filled from the bottom up, since a node needs both children first. With a single
            // entry the loop does not run and the root is itself the leaf.
            for (auto i = size - 1; i > 0; --i)
                reel.largestOut[i] = std::max (reel.largestOut[2 * i], reel.largestOut[2 * i + 1]);
            reels.emplace (name, std::move (reel));
        }
    }

    /** The entries on o's reel whose clip names agree and whose source ranges overlap o's. */
    void overlapping (const EdlEvent& o, std::vector<const Entry*>& out) const
    {
        const auto it = reels.find (o.reel);
        if (it == reels.end())
            return;
        const auto& reel = it->second;
        // The strict comparison leaves out entries that start exactly where o ends.
        const auto below = (size_t) (std::lower_bound (reel.entries.begin(), reel.entries.end(), o.sourceOut,
                                                       [] (const Entry& e, double t) { return e.sourceIn < t; })
                                     - reel.entries.begin());

        // Entries [0, below) start before o ends; of those, the ones ending after o starts.
        std::vector<size_t> stack { 1 };
        while (! stack.empty())
        {
            const auto node = stack.back();
            stack.pop_back();
            // A subtree is skipped when none of its entries ends after o starts, or when its first
            // entry already starts too late. This keeps the search from visiting entries that
            // cannot overlap.
            if (reel.largestOut[node] <= o.sourceIn || firstLeaf (reel, node) >= below)
                continue;
            if (node >= reel.leaves)
            {
                const auto& e = reel.entries[node - reel.leaves];
                // An event without a clip name agrees with any name on the same reel.
                if (e.clipName->isEmpty() || o.clipName.isEmpty() || *e.clipName == o.clipName)
                    out.push_back (&e);
                continue;
            }
            // The right child is pushed first so that the left is taken first, and the entries
            // come out by source in.
            stack.push_back (2 * node + 1);
            stack.push_back (2 * node);
        }
    }

private:
    struct Reel
    {
        std::vector<Entry> entries;
        std::vector<double> largestOut;
        size_t leaves = 1;
    };

    static size_t firstLeaf (const Reel& reel, size_t node)
    {
        // Follows left children down to a leaf. With 4 leaves, node 3 leads to node 6, which is
        // entry 2.
        while (node < reel.leaves)
            node *= 2;
        return node - reel.leaves;
    }

    std::map<juce::String, Reel> reels;
};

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

// Positions are rounded from the absolute time, not added up from lengths, so two stretches that
// share a boundary time get the same sample. At 48000 Hz with start 3600, time 3601.5 becomes
// 72000.
juce::int64 toSamples (double t, double start, double rate)
{
    return (juce::int64) std::llround ((t - start) * rate);
}
} // namespace

// Works in two rounds of firstUses: within each old event, to choose among the new events that use
// its source, then over all old events together, to settle record time that several of them cover.
// The surviving claims are joined into pieces, and the coverage they leave gives removed and
// added.
Match match (const Edl& oldCut, const Edl& newCut)
{
    Match m;
    m.oldCoverage = coverage (oldCut);
    const auto newCoverage = coverage (newCut);

    const ReelIndex index (newCut);
    bool repeated = false;
    std::vector<Claim> kept, ofOne;
    std::vector<const ReelIndex::Entry*> found;
    juce::int64 overlaps = 0;

    for (const auto& o : oldCut.events)
    {
        if (o.speedChange)
            continue;
        found.clear();
        index.overlapping (o, found);
        overlaps += (juce::int64) found.size();
        // The count runs over the whole old cut and is tested before this event's pairs are
        // processed, which bounds time and memory. The early return leaves pieces empty, so the
        // caller must look at the flag first.
        if (overlaps > maxOverlaps)
        {
            m.tooManyOverlaps = true;
            return m;
        }

        ofOne.clear();
        for (const auto* n : found)
        {
            const auto lo = std::max (o.sourceIn, n->sourceIn);
            const auto hi = std::min (o.sourceOut, n->sourceOut);
            if (hi - lo <= eps)
                continue;
            // Takes the shared source range to record time on both sides. Old source 10-20 at
            // record 100 and new source 12-18 at record 50 share 12-18: old time 102-108, new time
            // from 50.
            const auto start = lo - o.sourceIn + o.recordIn;
            ofOne.push_back ({ start, hi - o.sourceIn + o.recordIn, start, lo - n->sourceIn + n->recordIn });
            // The index kept only the earliest of equal events, so their repetition has to be
            // noted here; firstUses never sees the other copies.
            repeated = repeated || n->copies > 1;
        }
        for (const auto& c : firstUses (std::move (ofOne), repeated))
            kept.push_back (c);
        ofOne = {};
    }

    // Claims of different old events can still overlap where the events overlap in record time.
    // After this round each moment of old time belongs to at most one claim.
    kept = firstUses (std::move (kept), repeated);
    if (repeated)
        m.warnings.add (TRANS ("Parte del materiale compare piu' volte nel nuovo montaggio: l'audio segue solo la prima occorrenza."));

    for (const auto& c : kept)
    {
        // A claim trimmed at its start moves by the same amount in new time: keys 102 and 50 with
        // a start of 105 give 53.
        const Piece p { c.start, c.end, c.keyNew + (c.start - c.keyOld) };
        if (! m.pieces.empty())
        {
            auto& last = m.pieces.back();
            // Neighbours are joined only when they touch in both old and new time, so a cut that
            // changes nothing does not split the material. Old 0-5 at 10 and old 5-8 at 15 become
            // old 0-8 at 10.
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
    // minus needs a sorted, disjoint union. The pieces are in old order, which need not be their
    // order in the new cut, so merged is what sorts the new side.
    m.removed = minus (m.oldCoverage, merged (std::move (oldUsed)));
    m.added = minus (newCoverage, merged (std::move (newUsed)));

    if (m.pieces.empty())
        m.warnings.add (TRANS ("Nessun materiale in comune fra i due montaggi: controlla i nomi delle bobine e che gli EDL siano della stessa sessione."));
    return m;
}

// The same start is subtracted from old and new times, so all positions in the plan count samples
// from the session's start.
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

juce::String report (const Match& m, const ProjectTimeEdits::ReconformStats& r)
{
    // Counts only pieces whose place changed by more than eps; material in common that stayed
    // where it was adds nothing.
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
        // A cue reads as its number, with the character in brackets when it has one, as in "12
        // (X)".
        for (const auto& cue : r.cuesAcrossCut)
            names.add (juce::String (cue.number) + (cue.character.isNotEmpty() ? " (" + cue.character + ")" : juce::String()));
        text << TRANS ("ATTENZIONE: ") << TRANS ("cue a cavallo di un taglio, segnati Da rifare (tengono la loro durata e seguono il loro inizio): ")
             << names.joinIntoString (", ") << "\n";
    }
    text << TRANS ("Marker spostati: ") << r.markersMoved << TRANS (", marker sul materiale nuovo: ") << r.markersAdded;
    return text;
}

// Takes the timecode settings as values and touches no Project. Each early return leaves usable
// false, with the reason in text, and finish then does nothing but pass that text on.
Prepared prepare (const juce::File& oldEdl, const juce::File& newEdl, int timecodeFormat, double timecodeStart)
{
    Prepared prepared;
    auto& text = prepared.text;

    if (! oldEdl.existsAsFile() || ! newEdl.existsAsFile())
    {
        text = TRANS ("Scegli i due file EDL: quello del vecchio montaggio e quello del nuovo.");
        return prepared;
    }

    Edl oldCut, newCut;
    for (auto [file, edl, label] : { std::tuple (oldEdl, &oldCut, TRANS ("VECCHIO EDL: ")),
                                     std::tuple (newEdl, &newCut, TRANS ("NUOVO EDL: ")) })
    {
        // An error returned by the reader ends the preparation at once, while the errors listed in
        // the Edl are gathered and shown together further down.
        if (const auto error = readEdlFile (file, timecodeFormat, *edl); error.isNotEmpty())
        {
            text = label + error;
            return prepared;
        }
    }

    // Material placed before the session's start or beyond its longest run would move
    // clips out of the session.
    const auto lowest = timecodeStart - eps, highest = timecodeStart + maxSessionSeconds + eps;
    for (auto* edl : { &oldCut, &newCut })
    {
        int outside = 0;
        // The counter rises only for events out of range, as the time test comes first. With 130
        // of them, 100 are listed and one last line counts the other 30.
        for (const auto& e : edl->events)
            if ((e.recordIn < lowest || e.recordOut > highest) && ++outside <= 100)
                edl->errors.add (TRANS ("riga ") + juce::String (e.line) + ": "
                                 + TRANS ("il record cade fuori dalla sessione (prima del suo inizio o oltre 48 ore)."));
        if (outside > 100)
            edl->errors.add (counted (outside - 100, TRANS (" altra riga non letta."), TRANS (" altre righe non lette.")));
    }

    // Warnings go in before the error check, so they are shown even when the errors stop the work.
    for (const auto& w : oldCut.warnings)
        text << TRANS ("VECCHIO EDL: ") << w << "\n";
    for (const auto& w : newCut.warnings)
        text << TRANS ("NUOVO EDL: ") << w << "\n";

    // One bad line in either file stops everything: an event missing from a cut would make its
    // material look removed.
    if (! oldCut.errors.isEmpty() || ! newCut.errors.isEmpty())
    {
        for (const auto& e : oldCut.errors)
            text << TRANS ("VECCHIO EDL: ") << e << "\n";
        for (const auto& e : newCut.errors)
            text << TRANS ("NUOVO EDL: ") << e << "\n";
        text << "\n" << TRANS ("Correggi l'EDL: con righe che non so leggere non applico nulla, perche' gli eventi persi verrebbero tagliati.");
        return prepared;
    }

    if (oldCut.events.empty() || newCut.events.empty())
    {
        text << "\n" << TRANS ("Uno dei due EDL non contiene eventi utilizzabili: niente da fare.");
        return prepared;
    }

    prepared.match = match (oldCut, newCut);
    if (prepared.match.tooManyOverlaps)
    {
        text << TRANS ("Troppi eventi degli EDL cadono sullo stesso materiale (oltre 20 milioni di coppie da confrontare): non applico nulla.");
        return prepared;
    }
    for (const auto& w : prepared.match.warnings)
        text << w << "\n";
    // Without a common piece the plan would consist of removals alone, so it is not offered; the
    // warning added by match explains why.
    prepared.usable = ! prepared.match.pieces.empty();
    return prepared;
}

juce::String finish (Project& project, const Prepared& prepared, bool addMarkers, bool saveVersionFirst, bool apply)
{
    JUCE_ASSERT_MESSAGE_THREAD

    auto text = prepared.text;
    if (! prepared.usable)
        return text;

    // A preview changes nothing and needs no version, and a project without a file is not
    // versioned. The version is saved before the edit, and a failure returns while the project is
    // still as it was.
    if (apply && saveVersionFirst && project.file() != juce::File())
    {
        juce::String error;
        const auto version = saveVersion (project, TRANS ("prima del ReConform"), error);
        if (version == juce::File())
            return text + "\n" + TRANS ("Non sono riuscito a salvare la versione di sicurezza (") + error
                   + TRANS ("): non applico nulla.");
        text << TRANS ("Versione di sicurezza salvata: ") << version.getFileName() << "\n";
    }

    const auto& m = prepared.match;
    // Preview and execution make the same call and differ only in apply, so both reports come from
    // the same statistics.
    const auto result = project.timeEdits().reconform (toPlan (m, project.settings().tcStart, project.getSampleRate(), addMarkers), apply);

    if (text.isNotEmpty())
        text << "\n";
    text << report (m, result) << "\n\n";
    text << (apply ? TRANS ("FATTO. Per tornare indietro: Modifica > Annulla.\nOra importa il video del nuovo montaggio (File > Importa video) e controlla la sincronia.")
                   : TRANS ("Questa e' solo un'anteprima: la sessione non e' cambiata. Premi Applica per eseguire."));
    return text;
}

// Does both steps in one call, with the timecode format and start of the project itself.
juce::String run (Project& project, const juce::File& oldEdl, const juce::File& newEdl,
                  bool addMarkers, bool saveVersionFirst, bool apply)
{
    JUCE_ASSERT_MESSAGE_THREAD

    return finish (project, prepare (oldEdl, newEdl, project.settings().tcFormat, project.settings().tcStart), addMarkers, saveVersionFirst, apply);
}

} // namespace vesk::reconform
