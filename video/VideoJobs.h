#pragma once

#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <vector>

namespace vesk::video
{

/** Writes the video's first audio stream into `output` as a 32-bit float WAV with ffmpeg
    (time limit 600 s). On failure returns false and sets `error` to
    "Non riesco a estrarre l'audio dal video: " and ffmpeg's first line of output.
    Blocks the calling thread (a job thread). */
bool extractAudio (const juce::File& video, const juce::File& output, juce::String& error);

/** One picture every `interval` seconds, the first half an interval in, `height` pixels
    high, made by a single ffmpeg run. Always returns `count` images in time order: a
    picture ffmpeg did not write repeats the one before it (a null image at the start).
    `progress` (may be empty) gets 0..1; the run stops early when `stop` (may be empty)
    answers true, and after 10 minutes. Blocks the calling thread (a job thread). */
std::vector<juce::Image> makeThumbnails (const juce::File& video, double interval, int count, int height,
                                         std::function<void (float)> progress, std::function<bool()> stop);

} // namespace vesk::video
