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
    /** One level of the peak overview: per bin of samplesPerBin samples, the smallest
        (never above 0) and largest (never below 0) sample of each channel. The right
        channel's vectors are empty for a mono buffer. */
    struct OverviewLevel
    {
        int samplesPerBin = 64;
        std::vector<float> minL, maxL, minR, maxR;
    };

    juce::File file;
    juce::String name;
    juce::AudioBuffer<float> buffer;
    std::vector<OverviewLevel> overview;
    bool missing = false;
    juce::int64 length = 0;     // meaningful only when missing
    int channels = 2;           // meaningful only when missing

    /** Rebuilds `overview` from `buffer`: level 0 has one bin per 64 samples (one empty
        bin for an empty buffer), each further level one bin per 8 bins of the level
        before, until a level has at most 64 bins. */
    void buildOverview();

    /** Samples the asset stands for: the stored length while missing, else the buffer's. */
    juce::int64 getLength() const noexcept
    {
        return missing ? length : (juce::int64) buffer.getNumSamples();
    }
};

} // namespace vesk
