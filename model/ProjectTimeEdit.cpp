/*
 * Splits, removes and shifts clips and automation points over a stretch of time, given in samples.
 * The range commands share editRangeTracks, which splits at both ends first, so their callbacks
 * meet clips that lie wholly inside or wholly outside the range. insertTime and removeTime do the
 * same on every track, then pass the function that maps the times to mapSessionTimes, so that
 * cues, markers and the export range follow the tracks. New clips and points take their ids from
 * counters in the context.
 */
#include "model/Automation.h"
#include "model/EditScope.h"
#include "model/Project.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace vesk
{

namespace
{
bool anyFrozen (const Session& s)
{
    return std::any_of (s.tracks.begin(), s.tracks.end(), [] (const Track& t) { return t.frozen != nullptr; });
}

// Both ends may touch: for 100 to 200, a clip from 100 to 200 is inside, one from 90 to 150 is
// not. Callers therefore split at the ends first.
bool inside (const Clip& c, juce::int64 from, juce::int64 to) { return c.start >= from && c.end() <= to; }

void removeClipsInside (Track& t, juce::int64 from, juce::int64 to)
{
    auto& clips = t.clips;
    clips.erase (std::remove_if (clips.begin(), clips.end(), [=] (const Clip& c) { return inside (c, from, to); }),
                 clips.end());
}

// The range is half open: for 100 to 200, a point at 100 goes and one at 200 stays.
void removePoints (std::vector<AutoPoint>& lane, juce::int64 from, juce::int64 to)
{
    lane.erase (std::remove_if (lane.begin(), lane.end(), [=] (const AutoPoint& p) { return from <= p.time && p.time < to; }),
                lane.end());
}

// The -1 values that insertTime and removeTime put into the selection count as no range here.
bool rangeIsSet (const Project& p)
{
    const auto& range = p.selection();
    return range.rangeStart < range.rangeEnd && range.rangeFirstTrack >= 0 && range.rangeFirstTrack <= range.rangeLastTrack;
}

/** The indices of the tracks a range command works on, or nothing when the range is empty. */
std::vector<size_t> rangeTracks (const Project& p)
{
    std::vector<size_t> found;
    if (! rangeIsSet (p))
        return found;

    // The rows may reach past the last track: rows 3 to 9 in a session of five tracks give the
    // indices 3 and 4.
    const auto last = std::min (p.selection().rangeLastTrack, (int) p.session().tracks.size() - 1);
    for (int i = p.selection().rangeFirstTrack; i <= last; ++i)
    {
        auto& t = p.session().tracks[(size_t) i];
        if (t.isEditable() && ! t.hidden)
            found.push_back ((size_t) i);
    }
    return found;
}

/** A range command's common start: one undo step, the selection cleared, each range track
    split at both ends of the range and handed to perTrack. Nothing when no range is set. */
template <typename PerTrack>
void editRangeTracks (Project& p, Session& session, juce::int64& nextClipId, PerTrack&& perTrack)
{
    // Checked before the EditScope opens, so that a command without a range leaves no undo step.
    if (! rangeIsSet (p))
        return;

    EditScope edit (p);
    edit.change();
    p.selector().setSelectedClips ({});
    // These are indices, which stay valid because the splits and the callbacks change clips and
    // points but not the list of tracks.
    for (auto i : rangeTracks (p))
    {
        auto& t = session.tracks[i];
        t.splitAt (p.selection().rangeStart, nextClipId);
        t.splitAt (p.selection().rangeEnd, nextClipId);
        perTrack (t);
    }
}

// Returns an empty string when the edit may go on. The callers ask before opening an EditScope, so
// a refusal changes nothing. One frozen track is enough to refuse; a locked one is not, and moves
// with the rest.
juce::String timeEditRefusal (const Session& s, bool valid)
{
    if (! valid)
        return TRANS ("Posizione o durata non valide.");
    if (anyFrozen (s))
        return TRANS ("Ci sono tracce congelate: scongelale prima di cambiare il tempo.");
    return {};
}
} // namespace

//==============================================================================
// The range commands

void Project::splitRange()
{
    editRangeTracks (*this, context.session, context.nextClipId, [this] (Track& t)
    {
        // The old clip selection has just been cleared, so afterwards exactly the pieces inside
        // the range are selected.
        for (auto& c : t.clips)
            if (inside (c, context.selection.rangeStart, context.selection.rangeEnd))
                context.selection.clips.insert (c.id);
    });
}

void Project::deleteRange (bool closeGap)
{
    const auto s = context.selection.rangeStart, e = context.selection.rangeEnd, g = e - s;

    editRangeTracks (*this, context.session, context.nextClipId, [&] (Track& t)
    {
        removeClipsInside (t, s, e);

        if (! closeGap)
            return;

        // With s = 100 and e = 150, a clip at 200 moves to 150. The split at e makes the rest of a
        // clip that crossed it start at e, so it closes up to s.
        for (auto& c : t.clips)
            if (c.start >= e)
                c.start -= g;

        // The curve joins at s: the value from e goes on, and the value just before s is
        // held one sample earlier when the join would change it.
        for (int l = 0; l < 4; ++l)
        {
            auto& lane = automationLane (t, l);
            if (lane.empty())
                continue;

            // Both values must be read before removePoints, which can take away the points they
            // are computed from. With s = 1000, e = 1500, w = 0.8 and a = 0.2, the lane gets 0.2
            // at 1000 and 0.8 at 999, a step in place of a slow ramp.
            const auto w = automationValueAt (lane, s);
            const auto a = automationValueAt (lane, e);
            removePoints (lane, s, e);
            for (auto& point : lane)
                if (point.time >= e)
                    point.time -= g;

            lane.push_back ({ context.nextPointId++, s, a });
            if (s > 0 && std::abs (w - a) > 0.01f)
                lane.push_back ({ context.nextPointId++, s - 1, w });
            // The new points were appended at the end, out of time order.
            sortLane (lane);
        }
    });
}

void Project::cropToRange()
{
    editRangeTracks (*this, context.session, context.nextClipId, [this] (Track& t)
    {
        auto& clips = t.clips;
        // After the splits no clip crosses an end, so what remains lies within the range.
        // Automation is left as it is.
        clips.erase (std::remove_if (clips.begin(), clips.end(),
                                     [this] (const Clip& c) { return c.end() <= context.selection.rangeStart || c.start >= context.selection.rangeEnd; }),
                     clips.end());
        for (auto& c : clips)
            context.selection.clips.insert (c.id);
    });
}

void Project::compRange (int trackId, juce::int64 clipId, juce::int64 from, juce::int64 to)
{
    constexpr juce::int64 shortest = 64;

    auto* t = findTrack (trackId);
    // Refused before the EditScope opens, so no undo step is made. The length is tested again
    // below, once the range has been cut to the chosen clip.
    if (t == nullptr || to - from < shortest || t->locked || t->frozen != nullptr)
        return;

    const Clip* picked = nullptr;
    for (auto& c : t->clips)
        if (c.id == clipId)
            picked = &c;
    if (picked == nullptr || picked->asset == nullptr)
        return;

    // The range cannot reach past the chosen take: with a clip from 1000 to 5000, a request for
    // 500 to 3000 becomes 1000 to 3000.
    from = std::max (from, picked->start);
    to = std::min (to, picked->end());
    if (to - from < shortest)
        return;

    // Copied now because splitting changes the clip list and may leave picked dangling. The pieces
    // are recognised by asset and alignment, not by id. Alignment is where the asset's first
    // sample would fall: start 1000 with offset 200 gives 800, and a piece starting at 1500 with
    // offset 700 gives 800 too.
    const auto asset = picked->asset;
    const auto alignment = picked->start - picked->offset;

    EditScope edit (*this);
    edit.change();
    // Looked up again after edit.change() instead of trusting the pointer taken before it.
    t = findTrack (trackId);
    t->splitAt (from, context.nextClipId);
    t->splitAt (to, context.nextClipId);

    // 5 ms, but no more than a quarter of the range: at 48000 Hz this is 240 samples, and 100 for
    // a range of 400.
    const auto fade = std::min ((to - from) / 4, (juce::int64) (context.sampleRate * 0.005));
    for (auto& c : t->clips)
    {
        if (! inside (c, from, to))
            continue;

        if (c.asset == asset && c.start - c.offset == alignment)
        {
            c.muted = false;
            // Fades go only on the outer ends of the range, not on joins between pieces within it,
            // and a longer fade already there is kept.
            if (c.start == from)
                c.fadeIn = std::max (c.fadeIn, fade);
            if (c.end() == to)
                c.fadeOut = std::max (c.fadeOut, fade);
        }
        else
        {
            // Muted, not removed, so another take can be chosen over the same stretch later.
            c.muted = true;
        }
    }
}

//==============================================================================
// Inserting and removing time

namespace
{
// Moves the times the whole session holds outside its tracks: cue in and out points,
// marker positions and cycle ends, and the export range.
void mapSessionTimes (Project& p, Session& session, const std::function<void (juce::int64&)>& map)
{
    // In and out are mapped separately, so a cue that spans the edit changes length: inserting 100
    // at 500 turns 400 to 600 into 400 to 700.
    for (auto& cue : session.adrCues)
    {
        map (cue.in);
        map (cue.out);
    }

    for (auto& m : session.markers)
    {
        // A negative end marks a marker without a cycle and must not be mapped as a time.
        map (m.pos);
        if (m.end >= 0)
            map (m.end);
    }

    if (p.settings().exportIn >= 0)
    {
        auto in = p.settings().exportIn, out = p.settings().exportOut;
        map (in);
        map (out);
        p.selector().setExportRange (in, out);
    }
}
} // namespace

juce::String Project::insertTime (juce::int64 p, juce::int64 d)
{
    const auto refusal = timeEditRefusal (context.session, d > 0 && p >= 0);
    if (refusal.isNotEmpty())
        return refusal;

    // A time exactly at p moves: with p = 1000 and d = 500, 1000 becomes 1500 and 999 stays.
    auto shift = [p, d] (juce::int64& t) { if (t >= p) t += d; };

    EditScope edit (*this);
    edit.change();
    context.selection.clips.clear();
    context.selection.rangeStart = context.selection.rangeEnd = -1;
    context.selection.rangeFirstTrack = context.selection.rangeLastTrack = -1;

    for (auto& t : context.session.tracks)
    {
        // A clip that spans p has to be parted first; otherwise it would keep its start and play
        // on through the inserted time.
        t.splitAt (p, context.nextClipId);
        for (auto& c : t.clips)
            shift (c.start);
        for (int l = 0; l < 4; ++l)
            for (auto& point : automationLane (t, l))
                shift (point.time);
    }

    mapSessionTimes (*this, context.session, shift);
    return {};
}

juce::String Project::removeTime (juce::int64 a, juce::int64 b)
{
    const auto refusal = timeEditRefusal (context.session, a < b && a >= 0);
    if (refusal.isNotEmpty())
        return refusal;

    const auto g = b - a;
    // Times before a stay, times in the removed stretch fall on a, later ones move back by g. With
    // a = 1000 and b = 1500: 900 stays, 1200 becomes 1000, 2000 becomes 1500.
    auto map = [a, b, g] (juce::int64& t) { t = t < a ? t : (t < b ? a : t - g); };

    EditScope edit (*this);
    edit.change();
    context.selection.clips.clear();
    context.selection.rangeStart = context.selection.rangeEnd = -1;
    context.selection.rangeFirstTrack = context.selection.rangeLastTrack = -1;

    for (auto& t : context.session.tracks)
    {
        t.splitAt (a, context.nextClipId);
        t.splitAt (b, context.nextClipId);
        removeClipsInside (t, a, b);
        for (auto& c : t.clips)
            if (c.start >= b)
                c.start -= g;

        for (int l = 0; l < 4; ++l)
        {
            auto& lane = automationLane (t, l);
            // The points in the stretch go first; mapped instead, they would all pile up at a.
            removePoints (lane, a, b);
            for (auto& point : lane)
                map (point.time);
        }
    }

    mapSessionTimes (*this, context.session, map);

    // A cycle that lay wholly in the removed time has no length left: a plain marker.
    for (auto& m : context.session.markers)
        if (m.end >= 0 && m.end <= m.pos)
            m.end = -1;

    return {};
}

} // namespace vesk
