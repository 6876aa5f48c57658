/*
 * Cuts clips: at one position, at a list of positions, or around the silences found in their
 * audio. The commands decide what to cut before they open an EditScope, so a call with nothing to
 * do records no change. Pieces are copies of the clip with start, offset and length shifted
 * together, which keeps the audio at its place in time. One piece keeps the old clip id and the
 * others draw new ones from context.nextClipId. Adding pieces can move a track's clips in memory,
 * so targets are held as ids, not pointers.
 */
#include "dsp/AudioAnalysis.h"
#include "model/EditScope.h"
#include "model/ProjectClips.h"

#include <algorithm>
#include <cmath>

namespace vesk
{

namespace
{
constexpr juce::int64 edgeGuard = cutEdgeGuard;

// Rounds down: 4 ms at 44100 Hz is 176.4, giving 176.
juce::int64 msToSamples (int ms, double rate) { return (juce::int64) ((double) ms * rate / 1000.0); }

// Both limits are strict, so a clip no longer than twice edgeGuard cannot be cut anywhere.
bool cuts (const Clip& c, juce::int64 p) { return c.start + edgeGuard < p && p < c.end() - edgeGuard; }

/** True when a selected clip on any track is cut at p: the position commands then work on
    selected clips only. */
bool selectionIsCut (const ProjectContext& context, juce::int64 p)
{
    // Tracks that are not editable count here but are left out by clipsCutAt. If the only selected
    // clip under p is on such a track, the command does nothing instead of falling back to
    // unselected clips.
    for (auto& track : context.session.tracks)
        for (auto& c : track.clips)
            if (context.selection.clips.count (c.id) != 0 && cuts (c, p))
                return true;
    return false;
}

/** The clips on editable tracks cut at p (selected ones only when asked), in track and
    clip order, as (track index, clip id). */
std::vector<std::pair<size_t, juce::int64>> clipsCutAt (const ProjectContext& context, juce::int64 p, bool onlySelected)
{
    std::vector<std::pair<size_t, juce::int64>> found;
    for (size_t t = 0; t < context.session.tracks.size(); ++t)
    {
        auto& track = context.session.tracks[t];
        if (! track.isEditable())
            continue;
        for (auto& c : track.clips)
            if (cuts (c, p) && (! onlySelected || context.selection.clips.count (c.id) != 0))
                found.emplace_back (t, c.id);
    }
    return found;
}

// The pointer holds only until clips are added to or removed from the track.
Clip* clipIn (Track& track, juce::int64 id)
{
    for (auto& c : track.clips)
        if (c.id == id)
            return &c;
    return nullptr;
}

/** Cuts a clip in two at p (snapped), appending the right piece; returns its id. */
juce::int64 cutClip (const ProjectContext& context, Track& track, juce::int64 id, juce::int64 p, juce::int64& nextClipId)
{
    // The id must belong to this track, as the result of clipIn is used without a check.
    auto& clip = *clipIn (track, id);
    const auto fade = msToSamples (context.selection.autoFadeMs, context.sampleRate);
    const auto c = context.snapToZeroCrossing (clip, p);
    const auto k = c - clip.start;

    // Copied before the left piece is shortened. A clip at 1000 with offset 200 and length 500,
    // cut at 1200, leaves 200 samples on the left and a right piece at 1200 with offset 400 and
    // length 300.
    auto right = clip;
    right.id = nextClipId++;
    right.start = c;
    right.offset = clip.offset + k;
    right.length = clip.length - k;
    // The new fades at the cut take at most half a piece, while the fades kept from the outer
    // edges may fill their whole piece. The right piece must take clip.fadeOut before the left one
    // overwrites it.
    right.fadeIn = fade <= 0 ? 0 : std::min (right.length / 2, fade);
    right.fadeOut = std::min (right.length, clip.fadeOut);

    clip.length = k;
    clip.fadeOut = fade <= 0 ? 0 : std::min (k / 2, fade);
    clip.fadeIn = std::min (k, clip.fadeIn);

    const auto rightId = right.id;
    // Has to come last, because push_back may reallocate and leave the clip reference dangling.
    track.clips.push_back (std::move (right));
    return rightId;
}
} // namespace

void ProjectClips::applyDefaultFades (Clip& clip) const { context.applyDefaultFades (clip); }

juce::int64 ProjectClips::splitClip (juce::int64 id, juce::int64 position)
{
    int index = -1;
    auto* clip = context.findClip (id, &index);
    if (clip == nullptr || ! context.session.tracks[(size_t) index].isEditable() || ! cuts (*clip, position))
        return 0;

    EditScope edit (context.frame);
    edit.change();
    const auto rightId = cutClip (context, context.session.tracks[(size_t) index], id, position, context.nextClipId);
    // Only the right piece stays selected, whereas splitAt leaves both halves of a selected clip
    // selected.
    context.selection.clips = { rightId };
    return rightId;
}

// When a selected clip lies under the position, only selected clips are cut; otherwise, or with
// ignoreSelection, all editable clips there are.
void ProjectClips::splitAt (juce::int64 position, bool ignoreSelection)
{
    const bool onlySelected = ! ignoreSelection && selectionIsCut (context, position);
    const auto targets = clipsCutAt (context, position, onlySelected);
    if (targets.empty())
        return;

    EditScope edit (context.frame);
    edit.change();
    for (auto& [track, id] : targets)
    {
        const auto rightId = cutClip (context, context.session.tracks[track], id, position, context.nextClipId);
        if (context.selection.clips.count (id) != 0)
            context.selection.clips.insert (rightId);
    }
}

// Drops the part before the position with trimStart, or the part after it without. The selection
// rule is that of splitAt, with no way to ignore the selection.
void ProjectClips::trimClipsAt (bool trimStart, juce::int64 position)
{
    const bool onlySelected = selectionIsCut (context, position);
    const auto targets = clipsCutAt (context, position, onlySelected);
    if (targets.empty())
        return;

    EditScope edit (context.frame);
    edit.change();
    for (auto& [track, id] : targets)
    {
        auto& clip = *clipIn (context.session.tracks[track], id);
        const auto c = snapToZeroCrossing (clip, position);
        const auto k = c - clip.start;

        if (trimStart)
        {
            clip.start = c;
            // The offset moves by as much as the start, so the remaining audio stays in place:
            // start 1000, offset 0, length 800 trimmed at 1300 becomes 1300, 300 and 500.
            clip.offset += k;
            clip.length -= k;
            // The trimmed edge gets no fade, and the fade at the other end is shortened if it no
            // longer fits.
            clip.fadeIn = 0;
            clip.fadeOut = std::min (clip.length, clip.fadeOut);
        }
        else
        {
            clip.length = k;
            clip.fadeOut = 0;
            clip.fadeIn = std::min (k, clip.fadeIn);
        }
    }
}

// Returns the number of cuts made, one less than the number of pieces, or 0 when no position is
// usable.
int ProjectClips::sliceClip (juce::int64 id, std::vector<juce::int64> positions)
{
    int index = -1;
    auto* clip = context.findClip (id, &index);
    if (clip == nullptr || ! context.session.tracks[(size_t) index].isEditable())
        return 0;

    // Sorted because each position is checked only against the last one accepted.
    std::sort (positions.begin(), positions.end());

    std::vector<juce::int64> accepted;
    for (auto p : positions)
    {
        const auto c = snapToZeroCrossing (*clip, p);
        // Tested after snapping, since snapping may bring a position too near an edge or the
        // previous cut.
        if (cuts (*clip, c) && (accepted.empty() || c > accepted.back() + edgeGuard))
            accepted.push_back (c);
    }

    if (accepted.empty())
        return 0;

    EditScope edit (context.frame);
    edit.change();
    const auto fade = msToSamples (context.selection.autoFadeMs, context.sampleRate);
    auto autoFade = [fade] (juce::int64 length) { return fade <= 0 ? (juce::int64) 0 : std::min (length / 2, fade); };

    // A copy, because the clip itself is overwritten by the first piece and the vector may move as
    // further pieces are added.
    const auto original = *context.findClip (id);
    std::vector<juce::int64> bounds { original.start };
    bounds.insert (bounds.end(), accepted.begin(), accepted.end());
    bounds.push_back (original.end());

    auto& track = context.session.tracks[(size_t) index];
    context.selection.clips.clear();

    // Index of the last piece. Cuts at 2000 and 3000 in a clip from 1000 to 4000 give four bounds
    // and three pieces, so last is 2. The first and last pieces keep the clip's own outer fades.
    const size_t last = bounds.size() - 2;
    for (size_t j = 0; j <= last; ++j)
    {
        auto piece = original;
        piece.start = bounds[j];
        piece.offset = original.offset + (bounds[j] - original.start);
        piece.length = bounds[j + 1] - bounds[j];
        piece.fadeIn = j == 0 ? std::min (piece.length, original.fadeIn) : autoFade (piece.length);
        piece.fadeOut = j == last ? std::min (piece.length, original.fadeOut) : autoFade (piece.length);

        if (j == 0)
        {
            *clipIn (track, id) = piece;
        }
        else
        {
            piece.id = context.nextClipId++;
            track.clips.push_back (piece);
        }
        context.selection.clips.insert (piece.id);
    }

    return (int) accepted.size();
}

// Splits each clip at the borders of its sounding stretches and either drops or keeps the silence
// between them. Returns the number of clips changed, not of pieces.
int ProjectClips::stripSilence (const std::vector<juce::int64>& ids, float thresholdDb, double minPauseSeconds,
                           double marginSeconds, bool removeSilence)
{
    struct Noted
    {
        size_t track;
        juce::int64 id;
        // From and to of each stretch, counted in samples from the clip start, not from the
        // session or the source.
        std::vector<std::pair<juce::int64, juce::int64>> stretches;
    };

    std::vector<Noted> noted;
    std::set<juce::int64> seen;

    for (auto id : ids)
    {
        int index = -1;
        auto* clip = context.findClip (id, &index);
        // The seen set makes a repeated id count once; otherwise the second round would cut up the
        // first piece, which keeps that id.
        if (clip == nullptr || ! seen.insert (id).second || ! context.session.tracks[(size_t) index].isEditable()
            || clip->muted || clip->asset == nullptr || clip->asset->missing)
            continue;

        auto stretches = findPhrases (clip->asset->buffer, clip->offset, clip->length, context.sampleRate, thresholdDb,
                                      minPauseSeconds, marginSeconds);

        const bool soundThroughout = stretches.size() == 1 && stretches[0].first == 0 && stretches[0].second == clip->length;
        // Keeping the silence of a clip with no sound at all would rebuild the same clip.
        const bool nothingToSplit = stretches.empty() && ! removeSilence;
        if (soundThroughout || nothingToSplit)
            continue;

        noted.push_back ({ (size_t) index, id, std::move (stretches) });
    }

    if (noted.empty())
        return 0;

    EditScope edit (context.frame);
    edit.change();
    context.selection.clips.clear();
    const auto shortFade = msToSamples (4, context.sampleRate);

    for (auto& n : noted)
    {
        auto& clips = context.session.tracks[n.track].clips;
        auto it = std::find_if (clips.begin(), clips.end(), [&n] (const Clip& c) { return c.id == n.id; });
        // Copied before the erase, which destroys the clip. With removeSilence and no stretches
        // there are no pieces, so the clip disappears altogether.
        const auto original = *it;
        clips.erase (it);

        std::vector<std::pair<juce::int64, juce::int64>> pieces;
        if (removeSilence)
        {
            pieces = n.stretches;
        }
        else
        {
            // Fills the gaps so the pieces cover the whole clip. With length 1000 and stretches
            // 200..400 and 600..1000 the pieces are 0..200, 200..400, 400..600 and 600..1000.
            juce::int64 previousEnd = 0;
            for (auto& s : n.stretches)
            {
                if (s.first > previousEnd)
                    pieces.emplace_back (previousEnd, s.first);
                pieces.push_back (s);
                previousEnd = s.second;
            }
            if (previousEnd < original.length)
                pieces.emplace_back (previousEnd, original.length);
        }

        bool first = true;
        for (auto [from, to] : pieces)
        {
            auto piece = original;
            piece.start = original.start + from;
            piece.offset = original.offset + from;
            piece.length = to - from;

            // Limited to half the piece so that both fades fit: at 48000 Hz the short fade is 192
            // samples, but a piece of 100 gets 50. Edges that coincide with the clip's own keep
            // its fades.
            const auto inner = std::min ((to - from) / 2, shortFade);
            piece.fadeIn = from == 0 ? original.fadeIn : inner;
            piece.fadeOut = to == original.length ? original.fadeOut : inner;

            // The first piece keeps the clip's id, even when it does not begin at the old start
            // because leading silence was removed.
            if (! first)
                piece.id = context.nextClipId++;
            first = false;

            clips.push_back (piece);
            context.selection.clips.insert (piece.id);
        }
    }

    return (int) noted.size();
}

} // namespace vesk
