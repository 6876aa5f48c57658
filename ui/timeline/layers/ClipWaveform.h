#pragma once

#include "ui/timeline/layers/ClipPainter.h"

namespace vesk
{

/** A clip's waveform in its block: a column a pixel wide for each pixel of the frame, from
    the peaks of the clip's samples at fine scales and of its overview above that, scaled by
    its gain and envelope. Where the frame's clip region shows a column whole (frame.whole)
    it is blended straight into frame.pixels, as the renderer would; the rest goes through
    the renderer. Holds nothing: any thread, within one picture at a time. */
struct ClipWaveform
{
    /** Columns of channel 0 or 1, or of all channels for -1, in the current colour. */
    static void paintColumns (juce::Graphics& g, const Clip& clip, juce::Rectangle<float> area, const LaneFrame& frame,
                              int channel);
    /** Two halves for a stereo asset in 40 px or more, else one summary. */
    static void draw (juce::Graphics& g, const Clip& clip, juce::Rectangle<float> area, const LaneFrame& frame);
};

} // namespace vesk
