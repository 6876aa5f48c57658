#include "model/EditScope.h"
#include "model/ProjectTimeEdits.h"
#include "model/ReconformPlan.h"

#include <algorithm>

namespace vesk
{

namespace
{
using Plan = reconform::Plan;

constexpr juce::int64 maxEdgeFade = 240;
constexpr juce::uint32 addedMarkerColour = 0xff4cd27a;
const char* const outOfCutNote = "Fuori dal nuovo montaggio";

/** The plan's stretches found by position. A plan made from two edit lists holds its
    pieces and its removed stretches in order without overlaps, so a lookup is a binary
    search and a clip sees only the stretches that reach into it; any other plan is walked
    whole, as it stands. */
class PlanLookup
{
public:
    explicit PlanLookup (const Plan& p)
        : plan (p),
          piecesInOrder (inOrder (p.pieces, [] (const Plan::Piece& x) { return std::pair (x.oldStart, x.oldEnd); })),
          removedInOrder (inOrder (p.removed, [] (const Plan::Stretch& x) { return std::pair (x.start, x.end); }))
    {
    }

    /** The first piece of the plan that holds p, or null. */
    const Plan::Piece* pieceAt (juce::int64 p) const
    {
        if (! piecesInOrder)
        {
            for (auto& piece : plan.pieces)
                if (piece.oldStart <= p && p < piece.oldEnd)
                    return &piece;
            return nullptr;
        }
        auto it = std::upper_bound (plan.pieces.begin(), plan.pieces.end(), p,
                                    [] (juce::int64 t, const Plan::Piece& x) { return t < x.oldStart; });
        if (it == plan.pieces.begin())
            return nullptr;
        --it;
        return p < it->oldEnd ? &*it : nullptr;
    }

    bool isRemoved (juce::int64 p) const
    {
        if (! removedInOrder)
            return std::any_of (plan.removed.begin(), plan.removed.end(),
                                [p] (const Plan::Stretch& r) { return r.start <= p && p < r.end; });
        auto it = std::upper_bound (plan.removed.begin(), plan.removed.end(), p,
                                    [] (juce::int64 t, const Plan::Stretch& x) { return t < x.start; });
        return it != plan.removed.begin() && p < std::prev (it)->end;
    }

    /** Calls f with every edge of a piece or a removed stretch that lies in (lo, hi). */
    template <typename F>
    void edgesWithin (juce::int64 lo, juce::int64 hi, F&& f) const
    {
        auto inside = [&] (juce::int64 x) { if (lo < x && x < hi) f (x); };

        auto piece = plan.pieces.begin();
        if (piecesInOrder)
            piece = std::upper_bound (plan.pieces.begin(), plan.pieces.end(), lo,
                                      [] (juce::int64 t, const Plan::Piece& x) { return t < x.oldEnd; });
        for (; piece != plan.pieces.end() && ! (piecesInOrder && piece->oldStart >= hi); ++piece)
        {
            inside (piece->oldStart);
            inside (piece->oldEnd);
        }

        auto removed = plan.removed.begin();
        if (removedInOrder)
            removed = std::upper_bound (plan.removed.begin(), plan.removed.end(), lo,
                                        [] (juce::int64 t, const Plan::Stretch& x) { return t < x.end; });
        for (; removed != plan.removed.end() && ! (removedInOrder && removed->start >= hi); ++removed)
        {
            inside (removed->start);
            inside (removed->end);
        }
    }

    const Plan& plan;

private:
    template <typename T, typename Range>
    static bool inOrder (const std::vector<T>& items, Range range)
    {
        for (size_t i = 0; i < items.size(); ++i)
        {
            const auto [a, b] = range (items[i]);
            if (b < a || (i > 0 && a < range (items[i - 1]).second))
                return false;
        }
        return true;
    }

    const bool piecesInOrder, removedInOrder;
};

juce::int64 shiftOf (const Plan::Piece& piece) { return piece.newStart - piece.oldStart; }

/** What the plan does with the material at p: moves it by a piece's shift, drops it, or
    (outside every stretch) leaves it where it is. */
struct Fate
{
    bool removed = false;
    juce::int64 shift = 0;

    bool operator!= (const Fate& other) const { return removed != other.removed || shift != other.shift; }
};

Fate fateAt (const PlanLookup& plan, juce::int64 p)
{
    if (auto* piece = plan.pieceAt (p))
        return { false, shiftOf (*piece) };
    return { plan.isRemoved (p), 0 };
}

/** True when the plan does not treat [in, out) as one: part of it moves by another shift
    than its start, or leaves the cut. The fate changes only at a stretch's edge. */
bool spansACut (const PlanLookup& plan, juce::int64 in, juce::int64 out)
{
    const auto first = fateAt (plan, in);
    bool changes = false;
    plan.edgesWithin (in, out, [&] (juce::int64 p) { changes = changes || fateAt (plan, p) != first; });
    return changes;
}

/** Where a cycle's end goes once its start has moved by d to newStart: with the piece
    that holds its last sample, else with its start; always after the new start. */
juce::int64 movedEnd (const PlanLookup& plan, juce::int64 end, juce::int64 d, juce::int64 newStart)
{
    if (auto* piece = plan.pieceAt (end - 1))
    {
        const auto moved = end + shiftOf (*piece);
        return moved > newStart ? moved : end + d;
    }
    if (plan.isRemoved (end - 1))
        return end + d;
    return end > newStart ? end : end + d;
}

/** Cuts one clip at the plan's boundaries and places its pieces. Returns false when the
    clip stays as it is; otherwise `out` holds the pieces that remain (ids not yet given). */
bool reconformClip (const PlanLookup& plan, const Clip& clip, double rate, std::vector<Clip>& out,
                    ProjectTimeEdits::ReconformStats& stats)
{
    const auto s = clip.start, e = clip.end();

    std::vector<juce::int64> cuts { s, e };
    plan.edgesWithin (s, e, [&cuts] (juce::int64 p) { cuts.push_back (p); });
    std::sort (cuts.begin(), cuts.end());
    cuts.erase (std::unique (cuts.begin(), cuts.end()), cuts.end());

    bool changed = false;
    double removedSeconds = 0.0;
    out.clear();

    for (size_t i = 0; i + 1 < cuts.size(); ++i)
    {
        const auto a = cuts[i], b = cuts[i + 1];
        auto piece = clip;
        piece.offset = clip.offset + (a - s);
        piece.length = b - a;
        piece.fadeIn = a == s ? clip.fadeIn : 0;
        piece.fadeOut = b == e ? clip.fadeOut : 0;

        if (auto* planned = plan.pieceAt (a))
        {
            piece.start = a + shiftOf (*planned);
            changed = changed || shiftOf (*planned) != 0;
        }
        else if (plan.isRemoved (a))
        {
            removedSeconds += (double) (b - a) / rate;
            changed = true;
            continue;
        }
        else
        {
            piece.start = a;
        }

        const auto edgeFade = std::min ((b - a) / 2, maxEdgeFade);
        if (a != s)
            piece.fadeIn = edgeFade;
        if (b != e)
            piece.fadeOut = edgeFade;
        out.push_back (std::move (piece));
    }

    if (! changed)
        return false;

    stats.removedSeconds += removedSeconds;
    ++stats.clipsTouched;
    if (out.empty())
        ++stats.clipsRemoved;
    stats.clipPieces += (int) out.size();
    return true;
}
} // namespace

ProjectTimeEdits::ReconformStats ProjectTimeEdits::reconform (const vesk::reconform::Plan& plan, bool apply)
{
    JUCE_ASSERT_MESSAGE_THREAD

    ReconformStats stats;
    const PlanLookup lookup (plan);
    auto work = context.session;
    auto clipId = context.nextClipId;
    std::vector<Clip> pieces;

    for (auto& track : work.tracks)
    {
        std::vector<Clip> clips;
        clips.reserve (track.clips.size());

        for (auto& clip : track.clips)
        {
            if (! reconformClip (lookup, clip, context.sampleRate, pieces, stats))
            {
                clips.push_back (clip);
                continue;
            }

            for (size_t i = 0; i < pieces.size(); ++i)
            {
                pieces[i].id = i == 0 ? clip.id : clipId++;
                clips.push_back (std::move (pieces[i]));
            }
        }

        track.clips = std::move (clips);
    }

    for (auto& cue : work.adrCues)
    {
        const auto fate = fateAt (lookup, cue.in);
        if (fate.removed)
        {
            cue.status = CueStatus::ToRedo;
            if (! cue.notes.contains (outOfCutNote))
                cue.notes = (cue.notes.isEmpty() ? juce::String() : cue.notes + " ") + "[" + outOfCutNote + "]";
            ++stats.cuesOutOfCut;
            continue;
        }

        // A line over a cut no longer fits its picture: it is not stretched across
        // unrelated material but keeps its length with its in point, to be redone.
        if (spansACut (lookup, cue.in, cue.out))
        {
            cue.status = CueStatus::ToRedo;
            stats.cuesAcrossCut.push_back ({ cue.id, cue.number, cue.character });
        }

        cue.in += fate.shift;
        cue.out += fate.shift;
        if (fate.shift != 0)
            ++stats.cuesMoved;
    }

    for (auto& m : work.markers)
    {
        auto* piece = lookup.pieceAt (m.pos);
        const auto d = piece != nullptr ? shiftOf (*piece) : 0;
        // A cycle's end goes with the material under it.
        if (m.isCycle())
            m.end = movedEnd (lookup, m.end, d, m.pos + d);
        if (d != 0)
        {
            m.pos += d;
            ++stats.markersMoved;
        }
    }

    if (plan.addMarkers)
    {
        int k = 1;
        for (auto& stretch : plan.added)
        {
            Marker m;
            m.id = context.nextMarkerId + k - 1;
            m.pos = stretch.start;
            m.end = -1;
            m.colour = juce::Colour (addedMarkerColour);
            m.name = "Inserito " + juce::String (k) + " ("
                     + juce::String ((double) (stretch.end - stretch.start) / context.sampleRate, 1) + " s)";
            work.markers.push_back (m);
            ++stats.markersAdded;
            ++k;
        }
    }

    std::stable_sort (work.markers.begin(), work.markers.end(), [] (const Marker& a, const Marker& b) { return a.pos < b.pos; });

    if (! apply)
        return stats;

    EditScope edit (context.frame);
    edit.change();
    context.session = std::move (work);
    context.nextClipId = clipId;
    context.nextMarkerId += stats.markersAdded;
    context.selection.clips.clear();
    return stats;
}

} // namespace vesk
