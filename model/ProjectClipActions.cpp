/*
 * Applies one action to a list of clips and returns a count. Selecting changes no clip and so
 * bypasses the edit; the other actions first drop clips that are unknown or not editable, then
 * change the rest inside one EditScope.
 */
#include "model/EditScope.h"
#include "model/ProjectClips.h"

#include <cmath>

namespace vesk
{

int ProjectClips::applyClipAction (const std::vector<juce::int64>& clipIds, ClipAction action, double value)
{
    if (clipIds.empty() || action < 0 || action >= numClipActions)
        return 0;

    if (action == actionSelect)
    {
        context.selection.clips = std::set<juce::int64> (clipIds.begin(), clipIds.end());
        context.frame.announceChange();
        // Counts the ids passed in, without checking that such clips exist.
        return (int) clipIds.size();
    }

    std::vector<juce::int64> kept;
    for (const auto id : clipIds)
    {
        int index = -1;
        if (context.findClip (id, &index) != nullptr && context.session.tracks[(size_t) index].isEditable())
            kept.push_back (id);
    }
    // Returns before the edit is opened, so a list with nothing editable records no change.
    if (kept.empty())
        return 0;

    EditScope edit (context.frame);
    edit.change();

    if (action == actionDelete)
    {
        const std::set<juce::int64> gone (kept.begin(), kept.end());
        for (auto& track : context.session.tracks)
            track.clips.erase (std::remove_if (track.clips.begin(), track.clips.end(),
                                               [&gone] (const Clip& c) { return gone.count (c.id) > 0; }),
                               track.clips.end());
        // The whole selection goes, including selected clips that were not deleted.
        context.selection.clips.clear();
        return (int) kept.size();
    }

    // NaN would pass every clamp below and silence the clips: a value that is no number is 0.
    if (! std::isfinite (value))
        value = 0.0;
    // The value is in milliseconds for fades: 250 at 48000 Hz gives 12000 samples.
    const auto fade = (juce::int64) std::llround (value * 0.001 * context.session.sampleRate);
    int count = 0;
    // An id listed twice is handled and counted twice, which matters for actionAddGain: its value
    // is then added twice.
    for (const auto id : kept)
    {
        auto* clip = context.findClip (id);
        if (clip == nullptr)
            continue;
        switch (action)
        {
            case actionMute:    clip->muted = true; break;
            case actionUnmute:  clip->muted = false; break;
            case actionSetGain: clip->gainDb = (float) juce::jlimit (-60.0, 24.0, value); break;
            // The sum is clamped, not the step: 20 dB plus 10 gives 24.
            case actionAddGain: clip->gainDb = (float) juce::jlimit (-60.0, 24.0, (double) clip->gainDb + value); break;
            case actionSetFades:
                // Half the length at most, so the two fades cannot overlap: a clip of 10000
                // samples asked for 12000 gets 5000 each.
                clip->fadeIn = clip->fadeOut = fade < 0 ? 0 : std::min (clip->length / 2, fade);
                break;
            case actionRate:    clip->rating = juce::jlimit (0, 5, (int) std::lround (value)); break;
            case actionReject:  clip->rejected = true; break;
            default: break;
        }
        ++count;
    }
    return count;
}

} // namespace vesk
