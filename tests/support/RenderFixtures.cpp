/*
 * Builds small sessions by hand and plays them through the renderer, so that a test can compare
 * output samples with numbers it chose itself. A test makes an asset, puts it on a track with
 * addTrack, adds gain processors to a strip with addInsert, then renders either with
 * renderSession, which keeps its graph and state in the caller's Renderer, or with renderClone,
 * which starts afresh on each call. addInsert writes a processor's parameters into its slot's
 * description, and GainTestMaker::make reads them back to build an equal processor. The last
 * functions compare or print the rendered buffers.
 */
#include "support/RenderFixtures.h"

#include "support/MessageLoop.h"

#include <gtest/gtest.h>

namespace vesk::test
{

std::shared_ptr<Asset> impulseAsset (juce::int64 length, juce::int64 at, float value)
{
    auto asset = std::make_shared<Asset>();
    asset->name = "impulse";
    asset->buffer.setSize (1, (int) length);
    // setSize does not promise zeroed samples, so the silence around the impulse comes from this
    // call.
    asset->buffer.clear();
    asset->buffer.setSample (0, (int) at, value);
    return asset;
}

std::shared_ptr<Asset> levelAsset (juce::int64 length, float value)
{
    auto asset = std::make_shared<Asset>();
    asset->name = "level";
    asset->buffer.setSize (1, (int) length);
    juce::FloatVectorOperations::fill (asset->buffer.getWritePointer (0), value, (int) length);
    return asset;
}

Track& addTrack (Session& session, std::shared_ptr<Asset> asset, juce::int64 start)
{
    Track track;
    // Ids count from 1 and clip ids follow from them: the third track gets id 3 and its clip id
    // 300. They stay distinct as long as no track is removed between calls.
    track.id = (int) session.tracks.size() + 1;
    track.live->limiter = false;

    Clip clip;
    clip.id = track.id * 100;
    clip.start = start;
    // The length has to be read before the next line moves the asset away.
    clip.length = asset->getLength();
    clip.asset = std::move (asset);
    track.clips.push_back (clip);

    session.tracks.push_back (std::move (track));
    return session.tracks.back();
}

std::unique_ptr<juce::AudioProcessor> GainTestMaker::make (const juce::PluginDescription& description,
                                                          const juce::String&, double rate, int blockSize,
                                                          bool nonRealtime, juce::String& error) const
{
    if (failWith.isNotEmpty())
    {
        error = failWith;
        return nullptr;
    }

    // The description names the processor: "gain latency delay".
    const auto words = juce::StringArray::fromTokens (description.fileOrIdentifier, " ", {});
    // For "0.5 64 1" this gives a gain of 0.5, a latency of 64 samples and a real delay. A missing
    // word reads as an empty string, which turns into zero or false.
    auto processor = std::make_unique<GainTestProcessor> (words[0].getFloatValue(), words[1].getIntValue());
    processor->delayByLatency = words[2] == "1";
    processor->setNonRealtime (nonRealtime);
    processor->prepareToPlay (rate, blockSize);
    // The hook runs after prepareToPlay, so it sees a processor that is already prepared and may
    // still change its fields before the render gets it.
    if (onMade)
        onMade (*processor);
    return processor;
}

GainTestMaker& GainTestMaker::shared()
{
    static GainTestMaker maker;
    return maker;
}

CountingMaker::CountingMaker (int busyMicroseconds)
{
    // The hook and the onDestroy function it sets both capture this, so the CountingMaker has to
    // outlive the processors made through it.
    maker.onMade = [this, busyMicroseconds] (GainTestProcessor& p)
    {
        ++made;
        p.busyMicroseconds = busyMicroseconds;
        p.onDestroy = [this, instance = &p]
        {
            blocks += instance->blocks.load();
            // An instance that ran 10 blocks, 4 of them non-realtime, adds 6 here.
            realtimeBlocks += instance->blocks.load() - instance->nonRealtimeBlocks.load();
            overlaps += instance->overlaps.load();
            // Counted last, so that once gone equals made the totals above already include each
            // instance's share.
            ++gone;
        };
    };
}

bool CountingMaker::waitUntilGone (int timeoutMs)
{
    // The condition also holds while both counts are zero, so call this after the render has asked
    // for its instances.
    return runMessageLoopUntil ([this] { return gone.load() == made.load(); }, timeoutMs);
}

std::shared_ptr<InsertSlot> gainSlot (float gain, int latency, bool ready)
{
    auto slot = std::make_shared<InsertSlot>();
    slot->processor = std::make_unique<GainTestProcessor> (gain, latency);
    slot->ready = ready;
    return slot;
}

GainTestProcessor& addInsert (TrackLive& strip, float gain, int latency, bool delayByLatency,
                              const GainTestMaker* maker)
{
    auto processor = std::make_unique<GainTestProcessor> (gain, latency);
    processor->delayByLatency = delayByLatency;
    // Taken before the unique_ptr moves into the slot. The move leaves the object where it is, so
    // the reference stays valid for as long as the slot keeps the processor.
    auto& result = *processor;

    auto slot = std::make_shared<InsertSlot>();
    processor->fillInPluginDescription (slot->description);
    // Replaces what fillInPluginDescription wrote, so it must come after that call. The order of
    // the words and the single spaces are what GainTestMaker::make splits on.
    slot->description.fileOrIdentifier = juce::String (gain) + " " + juce::String (latency) + " " + (delayByLatency ? "1" : "0");
    slot->name = slot->description.name;
    slot->processor = std::move (processor);
    slot->maker = maker != nullptr ? maker : &GainTestMaker::shared();
    slot->ready = true;

    // Builds a new chain that shares the existing slots instead of appending to the installed one,
    // so whoever still holds the old chain sees its slot list unchanged.
    auto chain = std::make_shared<InsertChain>();
    if (strip.chain != nullptr)
        chain->slots = strip.chain->slots;
    chain->slots.push_back (slot);
    strip.setChain (chain);
    return result;
}

void runLiveInserts (TrackLive& strip, juce::AudioBuffer<float>& buffer, int numSamples)
{
    juce::MidiBuffer midi;
    // The aliasing constructor with an empty owner gives a shared_ptr that points at strip without
    // owning it. The processor therefore does not delete the caller's strip, which has to outlive
    // it.
    StripProcessor processor (std::shared_ptr<TrackLive> (std::shared_ptr<TrackLive>(), &strip));
    processor.runInserts (buffer, numSamples, midi);
}

int liveInsertLatency (TrackLive& strip)
{
    const StripProcessor processor (std::shared_ptr<TrackLive> (std::shared_ptr<TrackLive>(), &strip));
    return processor.insertLatency (false);
}

juce::AudioBuffer<float> renderSession (Renderer& renderer, const Session& session, juce::int64 position, int length,
                                        int block)
{
    // As the engine does when a session is published.
    renderer.graph = RenderGraph::live (session, renderer.graph.get());
    renderer.state.prepareTracks (session.tracks.size());

    juce::AudioBuffer<float> out (2, length);
    out.clear();
    // The last call is shortened to what is left: 1200 samples in blocks of 512 go out as 512, 512
    // and 176. block must be positive, or p would not advance.
    for (int p = 0; p < length; p += block)
        renderer.state.render (*renderer.graph, position + p, out, p, std::min (block, length - p));
    return out;
}

juce::AudioBuffer<float> renderClone (const Session& session, juce::int64 position, int length, int block)
{
    Session clone;
    session.cloneForRender (clone);

    juce::AudioBuffer<float> out (2, length);
    out.clear();
    juce::String error;
    const auto graph = RenderGraph::offline (clone, clone.sampleRate, error);
    if (graph == nullptr)
    {
        // Records the failure without leaving the function, so the caller still gets a silent
        // buffer of the expected size to index into.
        ADD_FAILURE() << "no offline graph: " << error;
        return out;
    }

    RenderState state;
    state.prepareTracks (clone.tracks.size());
    for (int p = 0; p < length; p += block)
        state.render (*graph, position + p, out, p, std::min (block, length - p));
    return out;
}

int firstDifference (const juce::AudioBuffer<float>& a, int aStart, const juce::AudioBuffer<float>& b, int bStart,
                     int length)
{
    // Samples are the outer loop, so the result is the earliest difference on either channel: with
    // the left differing at 40 and the right at 12, it is 12. The comparison is exact, with no
    // tolerance, and both buffers need two channels.
    for (int i = 0; i < length; ++i)
        for (int ch = 0; ch < 2; ++ch)
            if (a.getSample (ch, aStart + i) != b.getSample (ch, bStart + i))
                return i;
    return -1;
}

bool soundsIn (const juce::AudioBuffer<float>& buffer, int from, int length)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = from; i < from + length; ++i)
            if (buffer.getSample (ch, i) != 0.0f)
                return true;
    return false;
}

std::map<int, float> nonZero (const juce::AudioBuffer<float>& buffer, int channel)
{
    std::map<int, float> found;
    for (int i = 0; i < buffer.getNumSamples(); ++i)
        if (buffer.getSample (channel, i) != 0.0f)
            found[i] = buffer.getSample (channel, i);
    return found;
}

std::string describe (const std::map<int, float>& samples)
{
    std::string s;
    // to_string prints six decimals, so an entry of 0.5 at 3 reads "3:0.500000 ", and a very small
    // non-zero value can show as 0.000000.
    for (auto& [i, v] : samples)
        s += std::to_string (i) + ":" + std::to_string (v) + " ";
    return s;
}

} // namespace vesk::test
