#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

namespace vesk
{

/** Where the lane painters put time and how far they draw. x (s) = (s - sampleOrigin) /
    samplesPerPixel + pixelOrigin. A view paints in its own frame (viewStart at the header
    width); a row picture paints each tile of absolute pixel columns in a frame fixed to the
    tile, so that a column comes out the same whichever view start painted it. */
struct LaneFrame
{
    double samplesPerPixel = 1.0;
    double sampleOrigin = 0.0;
    double pixelOrigin = 0.0;
    /** What this paint may show (x in this frame, y in the view): shapes are cut beyond it. */
    juce::Rectangle<float> extent;
    /** The view's lane edges in this frame: labels that cling to them are drawn there. */
    float laneLeft = 0.0f, laneRight = 0.0f;
    /** The RGB picture this paint fills, when its clip region is one rectangle; a point
        (x, y) of the frame is its pixel (x, y) - pixelsOrigin. Waveform columns that the
        clip region shows whole are written there straight, as the renderer would blend them. */
    const juce::Image::BitmapData* pixels = nullptr;
    juce::Point<int> pixelsOrigin;
    /** Where the clip region shows every pixel whole (frame coordinates), and the colour
        the waveform is drawn in: set by a clip's block for its waveform, as two rectangles
        that keep clear of its rounded corners. */
    std::array<juce::Rectangle<int>, 2> whole {};
    juce::Colour wholeInk;

    float x (double sample) const { return (float) ((sample - sampleOrigin) / samplesPerPixel + pixelOrigin); }
    /** The sample at the left edge of column px. */
    double sampleAt (double px) const { return (px - pixelOrigin) * samplesPerPixel + sampleOrigin; }
};

} // namespace vesk
