/*
 * Converts a stream of mono or stereo float audio between two sample rates with soxr. After a
 * successful prepare, push feeds the input in pieces and finish drains what the filter still
 * holds. Both go through run, which hands each block of output to the sink and stops with false
 * when the engine fails or the sink refuses.
 */
#include "dsp/RateConverter.h"

#include <soxr.h>

#include <cmath>

namespace vesk
{

// Sole owner of the soxr handle, so that replacing or resetting the pointer frees the engine.
struct RateConverter::Soxr
{
    explicit Soxr (soxr_t s) : handle (s) {}
    ~Soxr() { soxr_delete (handle); }

    soxr_t handle;
};

RateConverter::RateConverter() = default;
RateConverter::~RateConverter() = default;

bool RateConverter::prepare (int numChannels, double inputRate, double outputRate, juce::String& errorOut)
{
    soxr.reset();
    error.clear();
    channels = juce::jlimit (1, 2, numChannels);
    ratio = outputRate / inputRate;

    // The ratio is tested as well, since a division by zero or extreme rates can leave it infinite
    // or NaN.
    if (! (inputRate > 0.0 && outputRate > 0.0 && std::isfinite (ratio)))
    {
        error = errorOut = "invalid sample rates";
        return false;
    }

    const auto io = soxr_io_spec (SOXR_FLOAT32_S, SOXR_FLOAT32_S);
    const auto quality = soxr_quality_spec (SOXR_VHQ, SOXR_LINEAR_PHASE);
    const auto runtime = soxr_runtime_spec (1);
    soxr_error_t failure = nullptr;
    auto handle = soxr_create (inputRate, outputRate, (unsigned) channels, &failure, &io, &quality, &runtime);
    if (handle == nullptr || failure != nullptr)
    {
        if (handle != nullptr)
            soxr_delete (handle);
        error = errorOut = juce::String (soxr_strerror (failure));
        return false;
    }

    soxr = std::make_unique<Soxr> (handle);
    outputStore.assign ((size_t) (channels * blockSize), 0.0f);
    outputs[0] = outputStore.data();
    // For mono the offset is 0, so both pointers name the same channel and a sink may read two
    // either way.
    outputs[1] = outputStore.data() + (channels - 1) * blockSize;
    return true;
}

juce::int64 RateConverter::outputLengthFor (juce::int64 inputLength) const noexcept
{
    // 44100 samples from 44100 to 48000 Hz give 48000.
    return (juce::int64) std::llround ((double) inputLength * ratio);
}

bool RateConverter::push (const float* const* input, int count, const Sink& sink)
{
    return count <= 0 || run (input, (size_t) count, sink);
}

bool RateConverter::finish (const Sink& sink)
{
    // Null input tells soxr that the stream has ended; a new stream needs prepare again.
    return run (nullptr, 0, sink);
}

bool RateConverter::run (const float* const* input, size_t count, const Sink& sink)
{
    if (soxr == nullptr)
        return false;

    // With input, until all of it is taken and the output stops filling whole blocks; at
    // the end (no input), until the filter gives nothing more.
    size_t taken = 0;
    for (;;)
    {
        const float* from[2] {};
        if (input != nullptr)
            for (int ch = 0; ch < channels; ++ch)
                from[ch] = input[ch] + taken;

        size_t used = 0, made = 0;
        const auto failure = soxr_process (soxr->handle, input != nullptr ? from : nullptr, count - taken, &used,
                                           outputs, (size_t) blockSize, &made);
        if (failure != nullptr)
        {
            error = juce::String (failure);
            return false;
        }
        taken += used;
        // Without this check, an engine that neither takes nor gives anything would loop forever.
        if (input != nullptr && used == 0 && made == 0 && taken < count)
        {
            error = "the converter took no input";
            return false;
        }

        // A refusing sink ends the run without setting error.
        if (made > 0 && ! sink (outputs, (int) made))
            return false;

        // A completely filled block may mean more output is waiting, so the loop goes on even
        // after all input is taken.
        if (input != nullptr ? (taken >= count && made < (size_t) blockSize) : made == 0)
            return true;
    }
}

} // namespace vesk
