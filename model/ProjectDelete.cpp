/*
 * Deletes, duplicates and pushes apart clips on a session's tracks. Deleting either leaves a hole
 * or ripples, pulling later clips of the same track back over it; an edit mode other than
 * editNormal makes the selection and single-clip deletes ripple. Where clips move in time,
 * captureAutoFollow() is called before the first move and its result goes to followAutomation()
 * after the last. Tracks that are not editable keep their clips as they are.
 */
#include "model/Automation.h"
#include "model/EditScope.h"
#include "model/ProjectClips.h"

#include <algorithm>

namespace vesk
{

void ProjectClips::deleteSelection (bool ripple, bool withAutomation)
{
    if (ripple || context.selection.editMode != editNormal)
        rippleDeleteSelectedClips (withAutomation);
    else
        deleteSelectedClips (withAutomation);
}

void ProjectClips::deleteSelectedClips (bool withAutomation)
{
    if (context.selection.clips.empty())
        return;

    // Checked here as well as in deleteSelection, so that a direct call also ripples in the other
    // modes.
    if (context.selection.editMode != editNormal)
    {
        rippleDeleteSelectedClips (withAutomation);
        return;
    }

    EditScope edit (context.frame);
    edit.change();
    // Has to run while the selected clips are still on their tracks, as it is given only their
    // ids.
    if (withAutomation)
        context.session.removeAutomationUnderClips (context.selection.clips, context.session.sampleRate, context.nextPointId);

    for (auto& track : context.session.tracks)
        if (track.isEditable())
            track.clips.erase (std::remove_if (track.clips.begin(), track.clips.end(),
                                               [this] (const Clip& c) { return context.selection.clips.count (c.id) != 0; }),
                               track.clips.end());

    context.selection.clips.clear();
}

void ProjectClips::rippleDeleteSelectedClips (bool withAutomation)
{
    if (context.selection.clips.empty())
        return;

    EditScope edit (context.frame);
    edit.change();
    if (withAutomation)
        context.session.removeAutomationUnderClips (context.selection.clips, context.session.sampleRate, context.nextPointId);
    const auto snapshot = captureAutoFollow();

    for (auto& track : context.session.tracks)
    {
        if (! track.isEditable())
            continue;

        // Gathered per track, before the erase takes the positions away: a track closes only the
        // holes left by its own clips.
        std::vector<std::pair<juce::int64, juce::int64>> gaps;
        for (auto& c : track.clips)
            if (context.selection.clips.count (c.id) != 0)
                gaps.emplace_back (c.start, c.end());

        track.clips.erase (std::remove_if (track.clips.begin(), track.clips.end(),
                                           [this] (const Clip& c) { return context.selection.clips.count (c.id) != 0; }),
                           track.clips.end());

        // From the last gap backwards: a clip after several gaps moves by all of them.
        std::sort (gaps.begin(), gaps.end(), [] (auto& a, auto& b) { return a.first > b.first; });
        // With 0-100 and 200-300 deleted, a clip at 300 moves to 200 and then to 100. Taken
        // forwards, it would reach 200 first, fail the test against 300 and stay there.
        for (auto& [gapStart, gapEnd] : gaps)
            for (auto& c : track.clips)
                if (c.start >= gapEnd)
                    c.start -= gapEnd - gapStart;
    }

    followAutomation (snapshot);
    context.selection.clips.clear();
}

void ProjectClips::deleteClip (juce::int64 id)
{
    int index = -1;
    if (context.findClip (id, &index) == nullptr || ! context.session.tracks[(size_t) index].isEditable())
        return;

    EditScope edit (context.frame);
    edit.change();
    const auto snapshot = captureAutoFollow();
    auto& clips = context.session.tracks[(size_t) index].clips;
    auto it = std::find_if (clips.begin(), clips.end(), [id] (const Clip& c) { return c.id == id; });
    // Saved first, because the erase makes the iterator invalid.
    const auto removedEnd = it->end();
    const auto removedLength = it->length;
    clips.erase (it);

    if (context.selection.editMode != editNormal)
    {
        // With 100-150 removed, a clip at 150 moves to 100, while one at 120 that overlapped the
        // removed clip stays.
        for (auto& c : clips)
            if (c.start >= removedEnd)
                c.start -= removedLength;
        followAutomation (snapshot);
    }

    context.selection.clips.erase (id);
}

void ProjectClips::duplicateSelectedClips()
{
    if (context.selection.clips.empty())
        return;

    EditScope edit (context.frame);
    edit.change();

    // Starting from the opposite extremes leaves spanStart above spanEnd when no selected id is
    // found on a track; nothing is copied then and the selection ends up empty.
    juce::int64 spanStart = std::numeric_limits<juce::int64>::max();
    juce::int64 spanEnd = std::numeric_limits<juce::int64>::min();
    for (auto& track : context.session.tracks)
        for (auto& c : track.clips)
            if (context.selection.clips.count (c.id) != 0)
            {
                spanStart = std::min (spanStart, c.start);
                spanEnd = std::max (spanEnd, c.end());
            }

    std::set<juce::int64> copies;
    if (spanStart <= spanEnd)
    {
        // One shift for all tracks keeps the copies' spacing: 100-200 and 250-300 shift by 200 to
        // 300-400 and 450-500. Selected clips on tracks that are not editable count towards the
        // span but are not copied.
        const auto shift = spanEnd - spanStart;
        for (auto& track : context.session.tracks)
        {
            if (! track.isEditable())
                continue;

            // Collected apart, since adding to track.clips inside the loop would invalidate it. A
            // copy keeps its cueId and takeNo, so it counts as another piece of the same take.
            std::vector<Clip> added;
            for (auto& c : track.clips)
                if (context.selection.clips.count (c.id) != 0)
                {
                    Clip copy = c;
                    copy.id = context.nextClipId++;
                    copy.start = c.start + shift;
                    copies.insert (copy.id);
                    added.push_back (std::move (copy));
                }
            track.clips.insert (track.clips.end(), added.begin(), added.end());
        }
    }

    context.selection.clips = copies;
}

// Opens no edit of its own: it moves the clips directly and ends with commit(), only if one moved.
void ProjectClips::shuffleOverlaps()
{
    const auto snapshot = captureAutoFollow();
    bool moved = false;

    for (auto& track : context.session.tracks)
    {
        if (! track.isEditable())
            continue;

        // Pointers into track.clips hold here because only starts change. Muted clips are left
        // out, so they neither move nor push others.
        std::vector<Clip*> order;
        for (auto& c : track.clips)
            if (! c.muted)
                order.push_back (&c);
        std::stable_sort (order.begin(), order.end(), [] (const Clip* a, const Clip* b) { return a->start < b->start; });

        juce::int64 cursor = 0;
        for (auto* c : order)
        {
            // Clips only move later and gaps stay: 0-100, 80-180 and 150-200 become 0-100, 100-200
            // and 200-250.
            if (c->start < cursor)
            {
                c->start = cursor;
                moved = true;
            }
            cursor = c->start + c->length;
        }
    }

    if (moved)
    {
        followAutomation (snapshot);
        context.frame.commit();
    }
}

int ProjectClips::deleteMutedClips (int trackId)
{
    auto* track = context.findTrack (trackId);
    if (track == nullptr || track->locked || track->frozen != nullptr)
        return 0;

    // Counted before the edit is opened, so a track without muted clips causes none. Takes of a
    // cue that are muted because another one plays count as well.
    const auto muted = std::count_if (track->clips.begin(), track->clips.end(), [] (const Clip& c) { return c.muted; });
    if (muted == 0)
        return 0;

    EditScope edit (context.frame);
    edit.change();
    auto& clips = context.findTrack (trackId)->clips;
    clips.erase (std::remove_if (clips.begin(), clips.end(), [] (const Clip& c) { return c.muted; }), clips.end());
    return (int) muted;
}

} // namespace vesk
