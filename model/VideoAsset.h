#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace vesk
{

/** The attached picture, shared by every copy of the session. Replaced whole when a
    new video is attached; only `offset` is ever changed in place. */
struct VideoAsset
{
    juce::File file;
    double duration = 0.0;
    double fps = 25.0;
    int width = 0;
    int height = 0;
    std::vector<juce::Image> thumbnails;
    double thumbnailInterval = 1.0;
    double offset = 0.0;
};

} // namespace vesk
