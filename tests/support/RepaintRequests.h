#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vesk::test
{

/** Installed as a component's cached image, counts the repaints it asks for (its own and its
    children's); the exposures of its window, which other windows coming and going on the
    display cause, are not asked for. The component then never paints. */
struct RepaintRequests : juce::CachedComponentImage
{
    void paint (juce::Graphics&) override {}
    bool invalidateAll() override { return ++requests > 0; }
    bool invalidate (const juce::Rectangle<int>&) override { return ++requests > 0; }
    void releaseResources() override {}
    int requests = 0;
};

} // namespace vesk::test
