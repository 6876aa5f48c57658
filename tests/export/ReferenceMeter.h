/*
 * Decodes an audio file and measures it with libebur128, and separately runs ffmpeg on a file and
 * picks the true peak out of its text output. The two functions share no state and can be called
 * in either order. They report failure differently, the libebur128 reading through its valid flag
 * and the ffmpeg one through NaN, so a caller has to test each in its own way.
 */
#pragma once

// What two meters independent of the program's, libebur128 and ffmpeg's ebur128 filter,
// read of an audio file.

#include "support/Clicks.h"
#include "support/MediaFiles.h"

#include <ebur128.h>

#include <cmath>
#include <vector>

namespace vesk::test
{

struct ReferenceReading
{
    // Stays false when the file yields no channels or no samples; the other fields then keep their
    // defaults.
    bool valid = false;
    double loudnessLufs = -HUGE_VAL;
    double lraLu = 0.0;
    double truePeakDb = -HUGE_VAL;
    double samplePeak = 0.0;
};

inline ReferenceReading measureWithLibebur128 (const juce::File& file)
{
    double rate = 0.0;
    const auto audio = readAudioFile (file, rate);
    ReferenceReading r;
    const auto channels = (unsigned int) audio.getNumChannels();
    if (channels == 0 || audio.getNumSamples() == 0)
        return r;

    auto* state = ebur128_init (channels, (unsigned long) rate,
                                EBUR128_MODE_I | EBUR128_MODE_LRA | EBUR128_MODE_TRUE_PEAK | EBUR128_MODE_SAMPLE_PEAK);
    // libebur128 takes interleaved frames, so the samples are rearranged: with two channels,
    // sample 3 of channel 1 lands at index 3 * 2 + 1 = 7.
    std::vector<float> interleaved ((size_t) audio.getNumSamples() * channels);
    for (int i = 0; i < audio.getNumSamples(); ++i)
        for (unsigned int ch = 0; ch < channels; ++ch)
            interleaved[(size_t) i * channels + ch] = audio.getSample ((int) ch, i);
    ebur128_add_frames_float (state, interleaved.data(), (size_t) audio.getNumSamples());

    ebur128_loudness_global (state, &r.loudnessLufs);
    ebur128_loudness_range (state, &r.lraLu);
    double truePeak = 0.0;
    for (unsigned int ch = 0; ch < channels; ++ch)
    {
        double tp = 0.0, sp = 0.0;
        ebur128_true_peak (state, ch, &tp);
        ebur128_sample_peak (state, ch, &sp);
        truePeak = std::max (truePeak, tp);
        r.samplePeak = std::max (r.samplePeak, sp);
    }
    // A linear peak of 0.5 becomes about -6.02 dB; digital silence gives log10 (0), minus
    // infinity, which is also the field's default.
    r.truePeakDb = 20.0 * std::log10 (truePeak);
    ebur128_destroy (&state);
    r.valid = true;
    return r;
}

/** The true peak in dBTP that ffmpeg's `ebur128=peak=true` prints for the file (to one
    decimal, as it prints it); NaN when ffmpeg fails or prints none. */
inline double truePeakWithFfmpeg (const juce::File& file)
{
    juce::String output;
    if (! runProgram ({ "ffmpeg", "-nostdin", "-hide_banner", "-nostats", "-i", file.getFullPathName(),
                        "-filter_complex", "ebur128=peak=true", "-f", "null", "-" },
                      &output))
        return std::nan ("");

    // When the text is absent this returns the whole output, so the test for "Peak:" below
    // decides. That search is case-sensitive and does not match the "peak:" of the heading itself.
    const auto summary = output.fromLastOccurrenceOf ("True peak:", false, false);
    if (! summary.contains ("Peak:"))
        return std::nan ("");
    return summary.fromFirstOccurrenceOf ("Peak:", false, false).trim().upToFirstOccurrenceOf (" ", false, false).getDoubleValue();
}

} // namespace vesk::test
