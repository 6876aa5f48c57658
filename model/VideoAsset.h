#pragma once

#include <juce_graphics/juce_graphics.h>

#include <atomic>
#include <vector>

namespace vesk
{

/** The attached picture, shared by every copy of the session. Replaced whole when a
    new video is attached; only `offset` is ever changed in place, by the message thread
    while the audio thread reads it (the engine's end of session), hence an atomic. */
struct VideoAsset
{
    juce::File file;
    double duration = 0.0;
    double fps = 25.0;
    int width = 0;
    int height = 0;
    std::vector<juce::Image> thumbnails;
    double thumbnailInterval = 1.0;
    std::atomic<double> offset { 0.0 };

    VideoAsset() = default;
    VideoAsset (const VideoAsset& other) { *this = other; }
    VideoAsset& operator= (const VideoAsset& other)
    {
        file = other.file;
        duration = other.duration;
        fps = other.fps;
        width = other.width;
        height = other.height;
        thumbnails = other.thumbnails;
        thumbnailInterval = other.thumbnailInterval;
        offset = other.offset.load();
        return *this;
    }
};

} // namespace vesk
