#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <vector>

namespace vesk
{

/** Decoded audio that clips play, held at the session rate and shared by every
    copy of the session. Created once by the loader with std::make_shared and never
    edited in place: a clip that needs other audio points at another asset. */
struct Asset
{
    /** One level of the waveform overview (min/max per block of samples). */
    struct OverviewLevel
    {
        int samplesPerPeak = 0;
        std::vector<float> mins, maxs;   // interleaved by channel: [peak * channels + ch]
    };

    juce::File file;
    juce::String name;
    juce::AudioBuffer<float> buffer;
    std::vector<OverviewLevel> overview;
    bool missing = false;
    juce::int64 length = 0;     // meaningful only when missing
    int channels = 2;           // meaningful only when missing

    /** Samples the asset stands for: the stored length while missing, else the buffer's. */
    juce::int64 getLength() const noexcept
    {
        return missing ? length : (juce::int64) buffer.getNumSamples();
    }
};

} // namespace vesk
