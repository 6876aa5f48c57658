#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vesk::test
{

/** Installed as a component's cached image, counts the repaints it asks for (its own and its
    children's) and keeps the areas; the exposures of its window, which other windows coming
    and going on the display cause, are not asked for. The component then never paints. */
struct RepaintRequests : juce::CachedComponentImage
{
    void paint (juce::Graphics&) override {}
    bool invalidateAll() override
    {
        all = true;
        return ++requests > 0;
    }
    bool invalidate (const juce::Rectangle<int>& area) override
    {
        areas.add (area);
        return ++requests > 0;
    }
    void releaseResources() override {}
    int requests = 0;
    bool all = false;                  // some request was for the whole component
    juce::RectangleList<int> areas;    // the areas of the others
};

} // namespace vesk::test
