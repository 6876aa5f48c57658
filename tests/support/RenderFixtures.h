#pragma once

#include "engine/RenderGraph.h"
#include "engine/RenderState.h"
#include "model/Session.h"
#include "support/GainTestProcessor.h"

#include <atomic>
#include <functional>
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

/** Makes GainTestProcessors for the slots addInsert makes (their description carries the
    gain, the latency and the delay), as an offline render asks its makers. Any thread. */
class GainTestMaker : public InsertMaker
{
public:
    std::unique_ptr<juce::AudioProcessor> make (const juce::PluginDescription& description, const juce::String& state,
                                                double rate, int blockSize, bool nonRealtime,
                                                juce::String& error) const override;
    bool needsMessageThread (const juce::PluginDescription&) const override { return false; }

    /** When set, called with every processor made, before it is returned (on the thread
        of the render that asked). Set it before the renders. */
    std::function<void (GainTestProcessor&)> onMade;

    /** When set, make() fails with this error. */
    juce::String failWith;

    /** The maker of addInsert's slots when it is given none. */
    static GainTestMaker& shared();
};

/** A maker whose instances hand in, when they go, what they did: blocks run, blocks run
    in real time, calls that overlapped another. Each instance is made busy for
    busyMicroseconds a block. */
struct CountingMaker
{
    explicit CountingMaker (int busyMicroseconds = 0);

    /** Runs the message loop until every instance made is gone (a render that ended on
        another thread hands them to this one); false after timeoutMs. Message thread. */
    bool waitUntilGone (int timeoutMs = 10000);

    GainTestMaker maker;
    std::atomic<int> made { 0 }, gone { 0 }, blocks { 0 }, realtimeBlocks { 0 }, overlaps { 0 };
};

/** A ready slot, in no chain, running a new GainTestProcessor (with no maker). */
std::shared_ptr<InsertSlot> gainSlot (float gain, int latency = 0, bool ready = true);

/** Appends a ready insert slot running a new GainTestProcessor to the strip's chain and
    returns the processor; with delayByLatency it really delays by its latency. The slot's
    maker (by default GainTestMaker::shared()) makes the same processor for an offline
    render. Message thread (it installs a new chain). */
GainTestProcessor& addInsert (TrackLive& strip, float gain, int latency = 0, bool delayByLatency = true,
                              const GainTestMaker* maker = nullptr);

/** Runs the strip's chain in place on the first numSamples samples of buffer as the live
    engine runs it (a live StripProcessor of the strip). */
void runLiveInserts (TrackLive& strip, juce::AudioBuffer<float>& buffer, int numSamples);

/** The latency the live engine counts for the strip's chain, the lock waited for. */
int liveInsertLatency (TrackLive& strip);

/** A renderer as the live engine keeps one: its state and the graph of the session it
    rendered last, whose processors carry over to the next call (as the engine's do across
    publishes). */
struct Renderer
{
    RenderState state;
    std::shared_ptr<RenderGraph> graph;
};

/** Renders length samples of the session from position with the renderer, in calls of
    block samples (after building its live graph, as the engine does at a publish), and
    returns the output. */
juce::AudioBuffer<float> renderSession (Renderer& renderer, const Session& session, juce::int64 position, int length,
                                        int block = 512);

/** Renders length samples from position of a render clone of the session (fresh strips,
    crossfades and lanes computed) with a fresh RenderState and an offline graph, in blocks
    of block samples; fails the test when the graph cannot be made. */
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
