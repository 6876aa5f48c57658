/*
 * Runs the last stage of a stereo mix block by block: inserts, fader, limiter, then peak meters,
 * which so read the finished signal. The state carries the last gain and the limiter's contents
 * across blocks, so the blocks of one stream must come in order with the same state.
 */
#include "engine/MasterStrip.h"

#include "dsp/DbLaw.h"
#include "engine/StripProcessor.h"

namespace vesk
{

void renderMasterStrip (MasterStripState& state, StripProcessor& processor, juce::AudioBuffer<float>& buffer,
                        int count) noexcept
{
    auto& master = processor.strip();
    auto& meters = processor.meters();
    // An empty or mono block returns with the state untouched, so the next ramp still starts from
    // the last gain used.
    count = juce::jmin (count, buffer.getNumSamples());
    if (count <= 0 || buffer.getNumChannels() < 2)
        return;

    processor.runInserts (buffer, count, state.midi);

    const float target = dbToGain (master.volumeDb.load (std::memory_order_relaxed));
    const float from = state.lastGain < 0.0f ? target : state.lastGain;
    if (! buffer.hasBeenCleared())
    {
        if (from == target)
            buffer.applyGain (0, count, target);
        else
        {
            // From 1.0 to 0.5 over 4 samples gives 1.0, 0.875, 0.75, 0.625; the next block starts
            // on the target itself.
            const float step = (target - from) / (float) count;
            for (int ch = 0; ch < 2; ++ch)
            {
                float* d = buffer.getWritePointer (ch);
                for (int i = 0; i < count; ++i)
                    d[i] *= from + (float) i * step;
            }
        }
    }
    // Stored for silent blocks too, where no ramp was needed.
    state.lastGain = target;

    if (master.limiter.load (std::memory_order_relaxed))
    {
        if (! state.limiterReady)
        {
            state.limiter.reset();
            state.limiterReady = true;
        }
        // A silent block still moves the delay line on; only its samples stay silent.
        const float reduction = state.limiter.process (buffer, 0, count, dbToGain (master.ceiling.load()));
        StripMeters::raise (meters.limiterGainReduction, reduction);
    }
    else
    {
        state.limiterReady = false;
    }

    if (! buffer.hasBeenCleared())
    {
        StripMeters::raise (meters.peakL, buffer.getMagnitude (0, 0, count));
        StripMeters::raise (meters.peakR, buffer.getMagnitude (1, 0, count));
    }
}

} // namespace vesk
