#pragma once

#include "dsp/Limiter.h"
#include "dsp/TrackEq.h"
#include "model/TrackLive.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>
#include <vector>

namespace vesk
{

/** What one renderer keeps for one strip (a track or a bus) from block to block: the EQ
    filters, the compressor envelope, the trim ramp, the track limiter, the delay rings,
    and the inserts it runs. The strip (TrackLive) gives the settings, read live.

    A live processor runs the strip's own chain (the plug-in host's instances, try-locked)
    and raises the strip's meters; the live engine keeps it across publishes while the
    strip stays in the session. An offline processor runs instances of its own, made for
    its render, and raises meters of its own, so that an offline render never touches
    what the user hears. Either is used by one rendering thread at a time (the audio
    thread, or the thread of an offline render that runs this strip). */
class StripProcessor
{
public:
    /** Length of the delay rings (a power of two); delays are at most one less. */
    static constexpr int delayRingSize = 32768;

    /** What the rendering thread works in for a strip that plays: the two delay rings of
        the track delay and delay compensation, and the track limiter (a quarter of a
        megabyte in all). A strip gets it only once it has something to play
        (prepareMemory), so that a session of many empty tracks costs no more than it
        holds. */
    struct RenderMemory
    {
        RenderMemory();

        std::vector<float> delayLineL, delayLineR;   // delayRingSize samples each
        int delayLinePos = 0;
        Limiter limiter;
    };

    /** The live processor of a strip: its chain, its meters. */
    explicit StripProcessor (std::shared_ptr<TrackLive> strip);

    /** An offline processor: runs these instances in order (they are its own) and raises
        meters of its own. */
    StripProcessor (std::shared_ptr<TrackLive> strip, std::vector<std::unique_ptr<juce::AudioProcessor>> inserts);

    /** Instances of its own go to the message thread to be destroyed there when it
        lives (a VST3 plug-in is torn down on it), without waiting for it. */
    ~StripProcessor();

    /** The strip whose settings this processor follows. */
    TrackLive& strip() const noexcept { return *model; }
    const std::shared_ptr<TrackLive>& stripPointer() const noexcept { return model; }

    /** The meters this processor raises: the strip's (live) or its own (offline). */
    StripMeters& meters() noexcept { return *meterTarget; }

    /** Makes the render memory unless it has it. Any thread but the rendering one (it
        allocates); safe from two such threads at once. */
    void prepareMemory();

    /** The render memory, or null while the strip has had nothing to play: its delays and
        limiter would only pass silence, so the renderer skips them. */
    RenderMemory* memory() const noexcept { return renderMemory.load (std::memory_order_acquire); }

    /** Runs the inserts in place on the first numSamples samples of the first two
        channels. A live processor runs the strip's sounding slots, or leaves the block
        dry while a chain is being installed, and a slot dry while the message thread has
        it.
        The rendering thread; never waits, allocates or frees. */
    void runInserts (juce::AudioBuffer<float>& buffer, int numSamples, juce::MidiBuffer& midi) noexcept;

    /** Sum of the latencies (1 sample or more) of the inserts runInserts would run. From
        the audio thread a live processor only tries the chain lock and answers 0 while a
        chain is being installed; elsewhere it reads it as TrackLive::currentChain does. */
    int insertLatency (bool fromAudioThread) const noexcept;

    /** The number of instances of its own (none for a live processor). */
    size_t ownInsertCount() const noexcept { return own.size(); }

    /** The instance of its own at index (offline processors), for tests. */
    juce::AudioProcessor* ownInsert (size_t index) const noexcept { return own[index].get(); }

    //==============================================================================
    // Kept between blocks, by the rendering thread only.
    TrackEq::State eq;
    float compEnvelope = 0.0f;
    float lastTrimGain = -1.0f;   // linear; -1 = none yet
    bool limiterPrepared = false;
    double limiterRate = 0.0;

private:
    std::shared_ptr<TrackLive> model;
    StripMeters ownMeters;
    StripMeters* meterTarget;
    const bool live;
    std::vector<std::unique_ptr<juce::AudioProcessor>> own;
    std::atomic<RenderMemory*> renderMemory { nullptr };   // owned

    JUCE_DECLARE_NON_COPYABLE (StripProcessor)
};

} // namespace vesk
