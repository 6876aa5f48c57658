/*
 * Carries track automation along when clips move. The code works from a snapshot:
 * captureAutoFollow must run before the clips change, and followAutomation afterwards compares the
 * old clip places with the new ones and passes the moves on. moveAutomation does the rewriting,
 * and it starts from the snapshot's lanes rather than the present ones, so a drag can be
 * recomputed at each step without errors adding up. Track numbers here are indices into
 * session.tracks, so the track order must stay the same between capture and use.
 */
#include "model/Automation.h"
#include "model/ProjectClips.h"

#include <algorithm>
#include <unordered_map>

namespace vesk
{

// Copies the four lanes of each track and the span of each clip by value, so later edits to the
// session cannot alter the snapshot. Muted clips are recorded too, with their flag, because
// moveAutomation must leave them out when it looks for neighbours.
ProjectClips::AutoFollow ProjectClips::captureAutoFollow() const
{
    AutoFollow snapshot;
    snapshot.trackLanes.reserve (context.session.tracks.size());

    for (size_t t = 0; t < context.session.tracks.size(); ++t)
    {
        const auto& track = context.session.tracks[t];
        snapshot.trackLanes.push_back ({ track.volAuto, track.panAuto, track.sendAAuto, track.sendBAuto });
        for (auto& c : track.clips)
            snapshot.clipSpans.push_back ({ c.id, (int) t, c.start, c.end(), c.muted });
    }
    return snapshot;
}

// Finds the moves by clip id. A clip that no longer exists is skipped, and one created since the
// capture has no span in the snapshot and so is never looked at.
void ProjectClips::followAutomation (const AutoFollow& snapshot)
{
    // Where every clip is now, first match in track order.
    std::unordered_map<juce::int64, std::pair<int, const Clip*>> now;
    now.reserve (snapshot.clipSpans.size());
    for (size_t t = 0; t < context.session.tracks.size(); ++t)
        for (auto& c : context.session.tracks[t].clips)
            now.emplace (c.id, std::make_pair ((int) t, &c));

    std::vector<ClipMove> moves;
    for (auto& span : snapshot.clipSpans)
    {
        auto it = now.find (span.id);
        if (it == now.end())
            continue;

        const auto [track, clip] = it->second;
        // Only a pure move counts. A clip that went from 1000..3000 to 1500..3500 kept its length
        // of 2000 and takes its curve along; one trimmed to 1500..3000 has a new start but a
        // length of 1500, so its automation stays where it is.
        const bool sameLength = clip->length == span.end - span.start;
        if (sameLength && (track != span.track || clip->start != span.start))
            moves.push_back ({ span.id, span.track, span.start, span.end, track, clip->start });
    }

    if (! moves.empty())
        moveAutomationWithClips (snapshot, moves);
}

void ProjectClips::moveAutomationWithClips (const AutoFollow& snapshot, const std::vector<ClipMove>& moves)
{
    moveAutomation (snapshot, moves, nullptr);
}

// Meant for repeated calls with one snapshot, each with moves measured from the captured places.
// The tracks written by the call before are passed as the ones to restore, so a track the drag has
// left gets its old lanes back.
std::vector<int> ProjectClips::dragAutomationWithClips (AutoFollow& snapshot, const std::vector<ClipMove>& moves)
{
    auto written = moveAutomation (snapshot, moves, &snapshot.written);
    // Cleared only now, because moveAutomation reads this list through a pointer. A drag from
    // track 0 to 1 and then to 2 rewrites 0, 1 and 2 in the second call but keeps just 0 and 2:
    // track 1 already has its snapshot back.
    snapshot.written.clear();
    for (auto& m : moves)
        for (auto t : { m.fromTrack, m.toTrack })
            if (std::find (written.begin(), written.end(), t) != written.end())
                snapshot.written.push_back (t);
    return written;
}

// With restore null, the lanes of all tracks in range are reset to the snapshot first, which
// discards lane changes made since the capture. With a list, tracks outside it and outside the
// moves are not touched. The result includes tracks that were merely restored.
std::vector<int> ProjectClips::moveAutomation (const AutoFollow& snapshot, const std::vector<ClipMove>& moves,
                                               const std::vector<int>* restore)
{
    // Tracks beyond the shorter of the two lists have no counterpart in the other, so moves that
    // name them are dropped below.
    const int count = (int) std::min (context.session.tracks.size(), snapshot.trackLanes.size());
    const auto second = (juce::int64) context.session.sampleRate;

    struct Region
    {
        // Points into the caller's moves, which must stay unchanged while the regions are in use.
        const ClipMove* move;
        juce::int64 from, to;
    };

    // The handle span of each moved clip at its old place, measured on the snapshot.
    std::vector<Region> regions;
    for (auto& m : moves)
    {
        const bool inRange = m.fromTrack >= 0 && m.fromTrack < count && m.toTrack >= 0 && m.toTrack < count;
        if (! inRange || (m.toStart == m.fromStart && m.toTrack == m.fromTrack))
            continue;

        const auto span = handleSpan (m.fromStart, m.fromEnd, second, snapshot.clipSpans,
                                      [&m] (const AutoFollow::ClipSpan& n) -> std::optional<std::pair<juce::int64, juce::int64>>
                                      {
                                          // Only other unmuted clips on the old track are offered
                                          // to handleSpan as neighbours; the moving clip must not
                                          // limit its own span.
                                          if (n.track != m.fromTrack || n.id == m.clipId || n.muted)
                                              return std::nullopt;
                                          return std::make_pair (n.start, n.end);
                                      });
        regions.push_back ({ &m, span.from, span.to });
    }

    // The tracks written: every one, or those to put back and those the regions touch.
    std::vector<int> tracks;
    if (restore == nullptr)
    {
        for (int t = 0; t < count; ++t)
            tracks.push_back (t);
    }
    else
    {
        tracks = *restore;
        for (auto& region : regions)
            tracks.insert (tracks.end(), { region.move->fromTrack, region.move->toTrack });
        tracks.erase (std::remove_if (tracks.begin(), tracks.end(), [count] (int t) { return t < 0 || t >= count; }),
                      tracks.end());
        std::sort (tracks.begin(), tracks.end());
        tracks.erase (std::unique (tracks.begin(), tracks.end()), tracks.end());
    }

    // The lanes are rewritten in place: a copy into a lane keeps the lane's memory.
    auto& sessionTracks = context.session.tracks;
    const auto laneOf = [&sessionTracks] (int t, int lane) -> std::vector<AutoPoint>& {
        return automationLane (sessionTracks[(size_t) t], lane);
    };
    std::vector<bool> carries (regions.size());

    for (int lane = 0; lane < 4; ++lane)
    {
        // The loops over regions are kept apart on purpose: all curves are lifted before one is
        // placed. If clip A lands on the old place of clip B, lifting B afterwards would erase the
        // curve just placed for A.
        for (auto t : tracks)
            laneOf (t, lane) = snapshot.trackLanes[(size_t) t][(size_t) lane];

        // Lift the curve out of each old place, pinning the values at its edges.
        for (size_t r = 0; r < regions.size(); ++r)
        {
            const auto& region = regions[r];
            const auto& source = snapshot.trackLanes[(size_t) region.move->fromTrack][(size_t) lane];
            // Tested on the snapshot, so the answer does not depend on what earlier regions did to
            // the lane. A span without points carries nothing and leaves both places as they are.
            carries[r] = laneHasPointIn (source, { region.from, region.to });
            if (! carries[r])
                continue;

            auto& w = laneOf (region.move->fromTrack, lane);
            // Both edge values must be read before the points between them are erased, or the
            // curve outside the gap would change shape.
            const auto h = automationValueAt (w, region.from);
            const auto g = automationValueAt (w, region.to);
            w.erase (std::remove_if (w.begin(), w.end(),
                                     [&] (const AutoPoint& p) { return region.from <= p.time && p.time <= region.to; }),
                     w.end());
            // When the region held all the points of the lane, no pins are added and the lane
            // stays empty.
            if (! w.empty())
            {
                w.push_back ({ context.nextPointId++, region.from, h });
                w.push_back ({ context.nextPointId++, region.to, g });
                sortLane (w);
            }
        }

        // Place each carried curve at the new place; the destination keeps its own
        // values just outside.
        for (size_t r = 0; r < regions.size(); ++r)
        {
            if (! carries[r])
                continue;

            const auto& region = regions[r];
            const auto& m = *region.move;
            const auto delta = m.toStart - m.fromStart;
            // A span may reach further left than its clip and would then start before 0. With
            // region.from 200 and delta -500 the start is held at 0, and the curve is read from
            // source time 500 on; what lay before that is cut off.
            const auto newFrom = std::max<juce::int64> (0, region.from + delta);
            const auto newTo = region.to + delta;
            auto& dest = laneOf (m.toTrack, lane);
            const auto& source = snapshot.trackLanes[(size_t) m.fromTrack][(size_t) lane];

            std::vector<std::pair<juce::int64, float>> added;
            if (! dest.empty())
            {
                // Read one sample outside the new place and before the erase, while the
                // destination's own curve is still whole.
                const auto a = automationValueAt (dest, newFrom - 1);
                const auto b = automationValueAt (dest, newTo + 1);
                // A guard point is needed only where the values differ. If the destination is at
                // 0.5 and the carried curve starts at 0.8, 0.5 is set at newFrom - 1 and 0.8 at
                // newFrom, a step one sample wide. At time 0 there is no room for a point before
                // it.
                if (region.from + delta > 0 && std::abs (a - automationValueAt (source, region.from)) > 0.01f)
                    added.emplace_back (newFrom - 1, a);
                if (std::abs (b - automationValueAt (source, region.to)) > 0.01f)
                    added.emplace_back (newTo + 1, b);
                dest.erase (std::remove_if (dest.begin(), dest.end(),
                                            [&] (const AutoPoint& p) { return newFrom <= p.time && p.time <= newTo; }),
                            dest.end());
            }

            // The ends are added as points of their own, so the loop takes only points strictly
            // between them and a source point lying on an edge is not doubled.
            added.emplace_back (newFrom, automationValueAt (source, newFrom - delta));
            for (auto& p : source)
                if (newFrom < p.time + delta && p.time < region.to)
                    added.emplace_back (p.time + delta, p.value);
            added.emplace_back (newTo, automationValueAt (source, region.to));

            // Carried points get new ids, so an id noted before the move no longer finds its point
            // in the lane.
            for (auto& [time, value] : added)
                dest.push_back ({ context.nextPointId++, time, value });
            sortLane (dest);
        }
    }
    return tracks;
}

// Uses clipHandleSpan rather than the bare clip, so a point just outside a selected clip can count
// as well.
bool ProjectClips::selectionHasAutomation() const
{
    const auto second = (juce::int64) context.session.sampleRate;

    for (auto& track : context.session.tracks)
    {
        if (track.locked || track.frozen != nullptr)
            continue;

        for (auto& clip : track.clips)
        {
            if (context.selection.clips.count (clip.id) == 0)
                continue;

            const auto span = clipHandleSpan (track, clip, second);
            for (int lane = 0; lane < 4; ++lane)
                if (laneHasPointIn (automationLane (track, lane), span))
                    return true;
        }
    }
    return false;
}

bool ProjectClips::alignClipSync (juce::int64 id, juce::int64 target)
{
    int index = -1;
    auto* clip = context.findClip (id, &index);
    if (clip == nullptr || ! clip->syncPointInside()
        || ! context.session.tracks[(size_t) index].isEditable())
        return false;

    // The sync point is stored as a position in the source, so its distance from the clip start is
    // sync minus offset. With sync 3000, offset 1000 and target 10000 the clip starts at 8000. A
    // start before 0 is refused, not clamped, since clamping would miss the target.
    const auto newStart = target - (clip->sync - clip->offset);
    if (newStart < 0)
        return false;

    EditScope edit (context.frame);
    edit.change();
    // Must come before the start is changed, or followAutomation would see no move.
    const auto snapshot = captureAutoFollow();
    context.findClip (id)->start = newStart;
    followAutomation (snapshot);
    return true;
}

} // namespace vesk
