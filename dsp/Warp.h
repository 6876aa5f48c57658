#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

namespace vesk::warp
{

/** One warp point of a clip: a position of the unwarped audio and the position it moves
    to, both in samples from the clip's first sample. */
struct Anchor
{
    juce::int64 source = 0;
    juce::int64 target = 0;
};

/** A valid warp map from a user's or an alignment's anchors: sorted by source, each source
    more than 60 ms after the previous one (the first after 0) and more than 60 ms before
    clipLength; each piece's target length limited to between a quarter of its source
    length (at least 60 ms) and four times it. Anchors that break the spacing are dropped.
    Possibly empty. Pure function. */
std::vector<Anchor> buildMap (std::vector<Anchor> anchors, juce::int64 clipLength, double sampleRate);

/** Where position of the old audio lands in the warped one: linear between the map's
    points, with implicit points (0, 0) and (clipLength, clipLength + the last shift);
    positions past clipLength land on that end. Pure function. */
juce::int64 mapPosition (const std::vector<Anchor>& map, juce::int64 clipLength, juce::int64 position);

/** The region [start, start + length) of source warped through map: each piece between
    two points stretched to its target length (copied when its ratio is within 0.3 % of 1)
    and joined to the next with a 4 ms linear crossfade. The source's channel count and
    max(1, D) samples, D = the end point's target. Pure function; any thread but the
    audio thread (it allocates). */
juce::AudioBuffer<float> render (const juce::AudioBuffer<float>& source, int start, int length,
                                 const std::vector<Anchor>& map, double sampleRate);

} // namespace vesk::warp
