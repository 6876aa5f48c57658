#pragma once

#include "model/VoiceSegment.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

namespace vesk::voices
{

/** How dialogue is cut into voices; every caller uses these values. */
struct Params
{
    double minGapS = 0.12;          // a silence this long (at least two 20 ms frames) separates two stretches
    double boundaryHz = 165.0;      // between the two voices, when the material shows no two clear groups
    double minBoundaryHz = 140.0;   // the range of a boundary taken from the material
    double maxBoundaryHz = 190.0;
    double margin = 1.08;           // female above boundary x margin, male below boundary / margin
};

/** Cuts mono dialogue into consecutive segments of a lower (male) or higher (female) voice,
    judged by pitch. The segments cover 0 .. count without gaps and alternate in gender; the
    cut between two voices lies in the middle of the silence between them. Less than a
    quarter second, or no sound, gives no segment; sound without any pitch gives one male
    segment marked uncertain. Pure; any thread but the audio thread. */
std::vector<Segment> classify (const float* samples, juce::int64 count, double sampleRate, const Params& params);

/** classify of the mean of all channels of buffer over [start, start + count), clipped to
    the buffer; an empty buffer or nothing to read gives no segment. Positions are relative
    to start. */
std::vector<Segment> split (const juce::AudioBuffer<float>& buffer, juce::int64 start, juce::int64 count,
                            double sampleRate, const Params& params);

} // namespace vesk::voices
