#pragma once

#include "model/Clip.h"
#include "ui/timeline/layers/LaneFrame.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vesk
{

/** The linear gain of a clip's envelope at a source position, as playback applies it
    (renderEnvelopeGains): linear in dB between audible points, linear in gain next to a
    silent one. Unity for a clip without points. */
float envelopeGain (const Clip& clip, juce::int64 sourcePosition);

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
