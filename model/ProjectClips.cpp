/*
 * Moves, nudges, edits, crossfades, mutes, selects and renames clips inside the session shared
 * through the context. An edit first finds its clip by id, tests that the track is editable and
 * works out the new values. Only then does it open an EditScope and call change(), so a refusal
 * leaves no undo step. After change() clips are looked up afresh and written. The two drag methods
 * write straight into the session, since their gesture owns the step.
 */
#include "model/ProjectClips.h"

#include "model/EditScope.h"

#include <algorithm>
#include <limits>

namespace vesk
{

namespace
{
// In samples. The shortest length applyClipEdit accepts and the smallest overlap crossfadeClips
// makes, whatever time was asked for.
constexpr juce::int64 minClipLength = 16;

bool hasPresentAudio (const Clip& c) { return c.asset != nullptr && ! c.asset->missing; }
} // namespace

// The move between tracks erases and appends, so pointers to clips of either track must not be
// kept across a call; find the clip again by id.
void ProjectClips::dragClip (juce::int64 id, int targetTrackIndex, juce::int64 start)
{
    int from = -1;
    auto* clip = context.findClip (id, &from);
    if (clip == nullptr || ! context.session.tracks[(size_t) from].isEditable())
        return;

    // The index is pulled to the nearest track, so a drag above the first or below the last one
    // stays on it. The upper limit is at least 0 here, because a clip was found.
    const int to = juce::jlimit (0, (int) context.session.tracks.size() - 1, targetTrackIndex);
    start = std::max ((juce::int64) 0, start);

    // Over a track that is not editable the clip stays on its own one but still follows in time.
    if (to == from || ! context.session.tracks[(size_t) to].isEditable())
    {
        clip->start = start;
        return;
    }

    // The copy has to come before the erase: clip points into the vector being changed and would
    // afterwards refer to a neighbour or to the end.
    auto moved = *clip;
    moved.start = start;
    auto& source = context.session.tracks[(size_t) from].clips;
    source.erase (std::find_if (source.begin(), source.end(), [id] (const Clip& c) { return c.id == id; }));
    context.session.tracks[(size_t) to].clips.push_back (std::move (moved));
}

void ProjectClips::nudgeSelectedClips (juce::int64 delta)
{
    // The maximum value doubles as the mark for no selected clip on an editable track.
    auto earliest = std::numeric_limits<juce::int64>::max();
    for (auto& track : context.session.tracks)
        if (track.isEditable())
            for (auto& c : track.clips)
                if (context.selection.clips.count (c.id) != 0)
                    earliest = std::min (earliest, c.start);

    if (earliest == std::numeric_limits<juce::int64>::max())
        return;

    // The whole group is held back by its earliest clip, so the spacing survives at the start of
    // the timeline. With the earliest at 300 and a delta of -500 all clips move by -300.
    delta = std::max (delta, -earliest);
    if (delta == 0)
        return;

    EditScope edit (context.frame);
    edit.change();
    const auto snapshot = captureAutoFollow();

    for (auto& track : context.session.tracks)
        if (track.isEditable())
            for (auto& c : track.clips)
                if (context.selection.clips.count (c.id) != 0)
                    c.start += delta;

    followAutomation (snapshot);
    if (context.selection.editMode == editShuffle)
        shuffleOverlaps();
}

// The new state is built and checked on a copy, so a false return leaves the clip as it was.
bool ProjectClips::applyClipEdit (juce::int64 id, const ClipEdit& edit)
{
    int index = -1;
    auto* clip = context.findClip (id, &index);
    if (clip == nullptr || ! context.session.tracks[(size_t) index].isEditable() || clip->asset == nullptr)
        return false;

    // Start and offset kept at 0 or later, fades within the length; nothing changes when the
    // result would be too short or run past its audio.
    auto changed = *clip;
    // These tests ask whether a value was given, not whether it is nonzero: a start of 0 or muted
    // = false is applied.
    if (edit.start)
        changed.start = std::max ((juce::int64) 0, *edit.start);
    if (edit.offset)
        changed.offset = std::max ((juce::int64) 0, *edit.offset);
    if (edit.length)
        changed.length = *edit.length;

    // Tested even when only the offset was given, since that alone can push the end past the
    // audio. For an asset of 1000 samples, offset 900 with length 100 passes and length 101 is
    // refused.
    if (changed.length < minClipLength || changed.offset + changed.length > changed.asset->getLength())
        return false;

    if (edit.gainDb)
        changed.gainDb = juce::jlimit (-60.0f, 24.0f, *edit.gainDb);
    if (edit.fadeIn)
        changed.fadeIn = juce::jlimit ((juce::int64) 0, changed.length, *edit.fadeIn);
    // A fade that was not given is cut too when the clip gets shorter: a fade of 600 becomes 400
    // when the length drops to 400.
    changed.fadeIn = std::min (changed.fadeIn, changed.length);
    if (edit.fadeOut)
        changed.fadeOut = juce::jlimit ((juce::int64) 0, changed.length, *edit.fadeOut);
    changed.fadeOut = std::min (changed.fadeOut, changed.length);
    if (edit.muted)
        changed.muted = *edit.muted;
    if (edit.invert)
        changed.invert = *edit.invert;

    EditScope scope (context.frame);   // `edit` is the parameter
    scope.change();
    // Taken before the write, because followAutomation needs the positions the clips had before
    // the change.
    const auto snapshot = captureAutoFollow();
    *context.findClip (id) = std::move (changed);
    followAutomation (snapshot);
    return true;
}

void ProjectClips::dragClipEdit (juce::int64 id, const ClipEdit& edit)
{
    auto* clip = context.findClip (id);
    if (clip == nullptr)
        return;

    auto set = [] (auto& field, const auto& value) { if (value) field = *value; };
    set (clip->start, edit.start);
    set (clip->offset, edit.offset);
    set (clip->length, edit.length);
    set (clip->fadeIn, edit.fadeIn);
    set (clip->fadeOut, edit.fadeOut);
    set (clip->gainDb, edit.gainDb);
    set (clip->muted, edit.muted);
    set (clip->invert, edit.invert);
}

// Widens both clips around a common cut until they overlap, using audio hidden beyond their edges.
// It is refused when either asset has too little of it.
bool ProjectClips::crossfadeClips (juce::int64 a, juce::int64 b, double seconds, int shape)
{
    int trackA = -1, trackB = -1;
    auto* clipA = context.findClip (a, &trackA);
    auto* clipB = context.findClip (b, &trackB);
    if (clipA == nullptr || clipB == nullptr || a == b || trackA != trackB
        || ! context.session.tracks[(size_t) trackA].isEditable() || ! hasPresentAudio (*clipA) || ! hasPresentAudio (*clipB))
        return false;

    auto& early = clipB->start < clipA->start ? *clipB : *clipA;
    auto& late = &early == clipA ? *clipB : *clipA;

    // The overlap is split around the cut; an odd sample goes to the left side through overlap -
    // half, so none is lost.
    const auto overlap = std::max (minClipLength, (juce::int64) (seconds * context.sampleRate));
    const auto half = overlap / 2;

    // Across a gap the cut is the end of the earlier clip. At 48 kHz and 0.5 s, with the earlier
    // clip ending at 100000 and the later one starting at 101000, the cut is 100000, lateStart
    // 88000 and earlyEnd 112000. The later clip then needs 13000 samples before its offset.
    const auto cut = std::max (early.start + minClipLength, std::min (early.end(), late.start));
    const auto lateStart = std::min (cut, late.end() - minClipLength) - (overlap - half);
    const auto earlyEnd = std::max (early.end(), cut) + half;

    // A later clip pulled before the start of the timeline would be a clip at a negative position.
    if (lateStart < 0
        || early.asset->getLength() < early.offset + (earlyEnd - early.start)
        || late.offset < late.start - lateStart)
        return false;

    // Early and late refer into the session's clips, so only their ids are carried past change().
    const auto earlyId = early.id, lateId = late.id;

    EditScope edit (context.frame);
    edit.change();
    auto& e = *context.findClip (earlyId);
    auto& l = *context.findClip (lateId);
    e.length = earlyEnd - e.start;
    // Offset and length use the old start, so l.start is assigned last. Shifting all three by the
    // same amount keeps the later clip's audio and its end where they were on the timeline.
    l.offset -= l.start - lateStart;
    l.length += l.start - lateStart;
    l.start = lateStart;
    l.xShape = juce::jlimit (0, 2, shape);
    return true;
}

void ProjectClips::toggleClipMute (juce::int64 id)
{
    int index = -1;
    auto* clip = context.findClip (id, &index);
    if (clip == nullptr || ! context.session.tracks[(size_t) index].isEditable())
        return;

    EditScope edit (context.frame);
    edit.change();
    clip = context.findClip (id);
    clip->muted = ! clip->muted;

    // Unmuting a take of a cue makes it the cue's active take; muting one leaves activeTake alone.
    if (clip->cueId != 0 && ! clip->muted)
        for (auto& cue : context.session.adrCues)
            if (cue.id == clip->cueId)
            {
                cue.activeTake = clip->takeNo;
                break;
            }
}

// Clips on locked and frozen tracks are selected as well; edits such as nudgeSelectedClips pass
// over them later.
void ProjectClips::selectAllClips()
{
    context.selection.clips.clear();
    for (auto& track : context.session.tracks)
        for (auto& c : track.clips)
            context.selection.clips.insert (c.id);
    context.frame.announceChange();
}

int ProjectClips::renameClips (const std::vector<std::pair<juce::int64, juce::String>>& names)
{
    // A clip without its own name shows its asset's, so giving it that same name counts as no
    // change.
    auto shownName = [] (const Clip& c)
    {
        if (c.name.isNotEmpty())
            return c.name;
        return c.asset != nullptr ? c.asset->name : juce::String();
    };

    // Filtered before the scope opens, so a batch that changes nothing makes no undo step.
    std::vector<std::pair<juce::int64, juce::String>> counted;
    for (auto& [id, name] : names)
    {
        int index = -1;
        auto* clip = context.findClip (id, &index);
        if (clip != nullptr && context.session.tracks[(size_t) index].isEditable() && shownName (*clip) != name)
            counted.emplace_back (id, name);
    }

    if (counted.empty())
        return 0;

    EditScope edit (context.frame);
    edit.change();
    for (auto& [id, name] : counted)
        context.findClip (id)->name = name;
    return (int) counted.size();
}

} // namespace vesk
