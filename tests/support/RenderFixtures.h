#pragma once

#include "engine/RenderState.h"
#include "model/Session.h"
#include "support/GainTestProcessor.h"

#include <map>
#include <memory>
#include <string>

namespace vesk::test
{

/** A mono asset of length samples, silent but for one sample of value at `at`. */
std::shared_ptr<Asset> impulseAsset (juce::int64 length, juce::int64 at, float value);

/** A mono asset whose every sample is value, so that an output reads its gains directly. */
std::shared_ptr<Asset> levelAsset (juce::int64 length, float value);

/** Appends a track (next id, limiter off as the project makes them) holding one clip that
    plays the whole asset from start; returns it. */
Track& addTrack (Session& session, std::shared_ptr<Asset> asset, juce::int64 start = 0);

/** Appends a ready insert slot running a new GainTestProcessor to the strip's chain and
    returns the processor; with delayByLatency it really delays by its latency.
    Message thread (it installs a new chain). */
GainTestProcessor& addInsert (TrackLive& strip, float gain, int latency = 0, bool delayByLatency = true);

/** Renders length samples of the session from position with state, in calls of block
    samples (after preparing the session's render memory, as the renderers do), and
    returns the output. */
juce::AudioBuffer<float> renderSession (RenderState& state, const Session& session, juce::int64 position, int length,
                                        int block = 512);

/** Renders length samples from position of a render clone of the session (fresh strips,
    crossfades and lanes computed) with a fresh RenderState, in blocks of block samples. */
juce::AudioBuffer<float> renderClone (const Session& session, juce::int64 position, int length, int block = 480);

/** The first index i < length where a[aStart + i] and b[bStart + i] differ on either
    channel, or -1 when every sample is equal. */
int firstDifference (const juce::AudioBuffer<float>& a, int aStart, const juce::AudioBuffer<float>& b, int bStart,
                     int length);

/** True when the buffer holds a non-zero sample in [from, from + length). */
bool soundsIn (const juce::AudioBuffer<float>& buffer, int from, int length);

/** The samples of one channel that are not zero, by index. */
std::map<int, float> nonZero (const juce::AudioBuffer<float>& buffer, int channel);

/** "index:value " for each entry, for failure messages. */
std::string describe (const std::map<int, float>& samples);

} // namespace vesk::test
