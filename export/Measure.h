#pragma once

namespace vesk
{

/** What a pass measured of the audio it wrote: peaks (linear) and the meter's loudness. */
struct Measure
{
    float samplePeak = 0.0f;        // largest absolute sample, both channels
    float truePeak = 0.0f;          // the loudness meter's true peak
    double loudnessLufs = -100.0;   // integrated; not above -99 means no reading
    double lraLu = 0.0;             // loudness range
};

/** The mix's measurement and what was decided from it. It is a Measure first, so the
    render pass fills it as it fills a stem's. */
struct MixInfo : Measure
{
    double gainDb = 0.0;                // normalisation gain
    double limiterReductionDb = 0.0;    // largest reduction of the limiter in the conversion
    double peakDb = -120.0;             // sample peak before gain, dBFS
    double truePeakDb = -120.0;         // true peak before gain, dBTP
    double loudnessAfterLufs = -100.0;  // loudness after gain
    double ceilingDb = -1.0;            // effective true-peak ceiling, dBTP
    bool limiterEngaged = false;        // the conversion ran the limiter
};

} // namespace vesk
