/*
 * Changes the level data of single clips: the gain, the envelope points and the sync point. Each
 * method looks its clip up by id and returns without a change when the clip is gone. Lasting edits
 * open an EditScope and call change() before they write, while the two drag methods write straight
 * into the clip and then commit the frame. Envelope times and the sync point are kept as positions
 * in the source file, so a timeline position is converted by adding the clip's offset and
 * subtracting its start. Envelope points stay sorted by time, which insertion and the neighbour
 * limits rely on.
 */
#include "model/ProjectClipGain.h"

#include "model/EditScope.h"

#include <algorithm>
#include <cmath>

namespace vesk
{

namespace
{
constexpr float minEnvelopeDb = -60.0f, maxEnvelopeDb = 12.0f;
} // namespace

void ProjectClipGain::setClipGain (juce::int64 id, float gainDb)
{
    int index = -1;
    if (context.findClip (id, &index) == nullptr || ! context.session.tracks[(size_t) index].isEditable())
        return;

    EditScope edit (context.frame);
    edit.change();
    context.findClip (id)->gainDb = gainDb;
}

void ProjectClipGain::setClipGainLive (juce::int64 id, float gainDb)
{
    int index = -1;
    auto* clip = context.findClip (id, &index);
    if (clip == nullptr || ! context.session.tracks[(size_t) index].isEditable())
        return;

    clip->gainDb = gainDb;
    context.frame.commit();
}

void ProjectClipGain::normalizeClip (juce::int64 id)
{
    int index = -1;
    auto* clip = context.findClip (id, &index);
    if (clip == nullptr || clip->asset == nullptr || clip->asset->missing || ! context.session.tracks[(size_t) index].isEditable())
        return;

    const auto& buffer = clip->asset->buffer;
    // The window is clamped to the samples the file holds. A clip lying wholly past the end gives
    // an empty window, hence a peak of zero and no edit.
    const auto from = (int) juce::jlimit ((juce::int64) 0, (juce::int64) buffer.getNumSamples(), clip->offset);
    const auto to = (int) juce::jlimit ((juce::int64) from, (juce::int64) buffer.getNumSamples(), clip->offset + clip->length);

    float peak = 0.0f;
    if (! buffer.hasBeenCleared() && to > from)
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            peak = std::max (peak, buffer.getMagnitude (ch, from, to - from));

    if (peak <= 0.00001f)
        return;

    // 10^-0.05 is about 0.891, or -1 dBFS. A peak of 0.5 gives a ratio of about 1.78 and a gain of
    // about +5 dB. The peak comes from the file's own samples, so the result replaces the old gain
    // instead of adding to it.
    const auto ratio = std::pow (10.0, -0.05) / (double) peak;
    const auto gain = ratio > 0.0 ? std::max (-100.0, 20.0 * std::log10 (ratio)) : -100.0;

    EditScope edit (context.frame);
    edit.change();
    context.findClip (id)->gainDb = (float) gain;
}

int ProjectClipGain::addEnvelopePoint (juce::int64 id, juce::int64 position, float valueDb)
{
    int index = -1;
    auto* clip = context.findClip (id, &index);
    if (clip == nullptr || ! context.session.tracks[(size_t) index].isEditable() || clip->asset == nullptr)
        return -1;

    EditScope edit (context.frame);
    edit.change();
    clip = context.findClip (id);
    auto& env = clip->env;
    // With start 10000 and offset 2000, timeline position 11500 becomes source position 3500.
    const auto s = juce::jlimit (clip->offset, clip->offset + clip->length, position + clip->offset - clip->start);

    // A first point needs flat 0 dB ends around it; alone, it would set the level of the whole
    // clip.
    if (env.empty())
        env = { { clip->offset, 0.0f }, { clip->offset + clip->length, 0.0f } };

    const auto value = juce::jlimit (minEnvelopeDb, maxEnvelopeDb, valueDb);
    auto it = std::find_if (env.begin(), env.end(), [s] (const EnvPoint& pt) { return pt.time >= s; });

    // A point already at this time takes the new value, so no two points share a time.
    if (it != env.end() && it->time == s)
        it->value = value;
    else
        it = env.insert (it, { s, value });

    const auto pointIndex = (int) std::distance (env.begin(), it);
    return pointIndex;
}

void ProjectClipGain::moveEnvelopePoint (juce::int64 id, int index, juce::int64 position, float valueDb)
{
    auto* clip = context.findClip (id);
    if (clip == nullptr || index < 0 || index >= (int) clip->env.size())
        return;

    auto& env = clip->env;
    const auto i = (size_t) index;
    // Neighbours at 1000 and 2000 leave 1001 to 1999. With neighbours at 1000 and 1001 no room is
    // left, and upper is raised to lower because jlimit needs an ordered range.
    const auto lower = i == 0 ? clip->offset : env[i - 1].time + 1;
    auto upper = i + 1 == env.size() ? clip->offset + clip->length : env[i + 1].time - 1;
    if (upper < lower)
        upper = lower;

    env[i].time = juce::jlimit (lower, upper, position + clip->offset - clip->start);
    env[i].value = juce::jlimit (minEnvelopeDb, maxEnvelopeDb, valueDb);
    context.frame.commit();
}

void ProjectClipGain::removeEnvelopePoint (juce::int64 id, int index)
{
    int trackIdx = -1;
    auto* clip = context.findClip (id, &trackIdx);
    if (clip == nullptr || ! context.session.tracks[(size_t) trackIdx].isEditable() || index < 0
        || index >= (int) clip->env.size())
        return;

    EditScope edit (context.frame);
    edit.change();
    auto& env = context.findClip (id)->env;
    env.erase (env.begin() + index);

    // Once the remaining points are all within 0.05 dB of zero, the envelope has no audible effect
    // and is dropped. Removing the middle of 0, -6, 0 dB therefore empties it.
    const bool flat = std::all_of (env.begin(), env.end(), [] (const EnvPoint& pt) { return std::abs (pt.value) < 0.05f; });
    if (flat)
        env.clear();
}

void ProjectClipGain::clearEnvelope (juce::int64 id)
{
    int index = -1;
    auto* clip = context.findClip (id, &index);
    if (clip == nullptr || clip->env.empty() || ! context.session.tracks[(size_t) index].isEditable())
        return;

    EditScope edit (context.frame);
    edit.change();
    context.findClip (id)->env.clear();
}

bool ProjectClipGain::setClipSyncPoint (juce::int64 id, juce::int64 position)
{
    int index = -1;
    auto* clip = context.findClip (id, &index);
    if (clip == nullptr || ! context.session.tracks[(size_t) index].isEditable())
        return false;

    // The clip's end is exclusive. Negative positions skip this test because they mean removal,
    // stored as -1.
    if (position >= 0 && (position < clip->start || position >= clip->end()))
        return false;

    EditScope edit (context.frame);
    edit.change();
    clip = context.findClip (id);
    clip->sync = position < 0 ? -1 : position + clip->offset - clip->start;
    return true;
}

} // namespace vesk
