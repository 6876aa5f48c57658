#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

namespace vesk
{

/** Where the toolbar band of the main window puts its groups and controls for a window
    size. Every slot has its place whether or not its control exists yet, so that each
    control keeps its slot. */
struct ToolbarLayout
{
    enum Slot
    {
        loop, snap, follow,                  // group 1
        inputMeter, monitor, preRoll,        // group 2
        zoomOut, zoomIn, fit,                // group 3
        quit,                                // group 4
        addTrack, import, exportSlot, video, mixer,   // group 5
        numSlots
    };

    static constexpr int numGroups = 5;
    static constexpr int height = 74;

    /** The group of a slot, 0..4. */
    static int groupOf (Slot slot);

    std::array<juce::Rectangle<int>, numGroups> groups {};
    std::array<juce::Rectangle<int>, numSlots> slots {};
    juce::Rectangle<int> display;
    juce::Rectangle<int> resourceMonitor;   // empty when there is no room for it
};

/** The toolbar of a main window width x height: the groups laid from the left with 10 px
    gaps, group 4 at the right end and group 5 against it, the time-code display centred
    in the free space between, the resource monitor after the display when it fits.
    Slices never exceed what is left, so a narrow window shrinks the last groups first. */
ToolbarLayout layoutToolbar (int width, int height);

} // namespace vesk
