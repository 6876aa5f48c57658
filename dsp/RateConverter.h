#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>
#include <vector>

namespace vesk
{

/** Converts a stream of one or two channels to another sample rate through libsoxr at
    its very-high quality (linear phase). Every sample keeps its time: output sample k is
    the input at k x input rate / output rate, with the filter's delay already taken out,
    and a stream of n input samples gives round(n x output rate / input rate) outputs.

    Input comes in pieces of any size; the converted samples go to a sink in blocks of
    at most blockSize, and finish() flushes what the filter still holds at the end of the
    input. One thread uses an object at a time; prepare allocates, push and finish only
    through libsoxr's own buffers. */
class RateConverter
{
public:
    static constexpr int blockSize = 8192;

    /** Takes `count` samples of each channel; false stops the stream. */
    using Sink = std::function<bool (const float* const* samples, int count)>;

    RateConverter();
    ~RateConverter();

    /** Starts a new stream. False with libsoxr's error text when it cannot. */
    bool prepare (int numChannels, double inputRate, double outputRate, juce::String& error);

    /** Converts `count` samples of each input channel; false when the sink refused a
        block or libsoxr failed (see getError()). */
    bool push (const float* const* input, int count, const Sink& sink);

    /** The end of the input: hands over the rest of the output. */
    bool finish (const Sink& sink);

    /** Output samples a stream of `inputLength` samples gives. */
    juce::int64 outputLengthFor (juce::int64 inputLength) const noexcept;

    /** libsoxr's text for the last failure; empty when none. */
    const juce::String& getError() const noexcept { return error; }

private:
    struct Soxr;

    bool run (const float* const* input, size_t count, const Sink& sink);

    std::unique_ptr<Soxr> soxr;
    int channels = 0;
    double ratio = 1.0;   // output rate / input rate
    std::vector<float> outputStore;
    float* outputs[2] {};
    juce::String error;

    JUCE_DECLARE_NON_COPYABLE (RateConverter)
};

} // namespace vesk
