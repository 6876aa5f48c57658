#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace vesk
{

/** A stored timeline zoom: samples per pixel and track height. */
struct ViewPreset
{
    juce::String name;
    double spp = 0.0;
    int h = 0;
};

/** A stored set of hidden flags, one per track index. */
struct VisConfig
{
    juce::String name;
    std::vector<bool> hidden;
};

} // namespace vesk
