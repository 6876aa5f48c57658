#pragma once

#include <juce_core/juce_core.h>

#include <array>

namespace vesk
{

/** One row of the time-code format table. */
struct TimecodeFormat
{
    const char* label;
    double fps;        // real frame rate: turns seconds into frames and back
    int nominal;       // frames in one time-code second
    bool dropFrame;    // drop-frame numbering, ';' before the frames
};

/** The eight time-code formats, indexed 0 to 7; index 2 (25 fps) is the default. */
inline constexpr std::array<TimecodeFormat, 8> timecodeFormats { {
    { "23,976 fps", 24000.0 / 1001.0, 24, false },
    { "24 fps", 24.0, 24, false },
    { "25 fps", 25.0, 25, false },
    { "29,97 fps (non drop)", 30000.0 / 1001.0, 30, false },
    { "29,97 fps (drop frame)", 30000.0 / 1001.0, 30, true },
    { "30 fps", 30.0, 30, false },
    { "50 fps", 50.0, 50, false },
    { "60 fps", 60.0, 60, false },
} };

constexpr int defaultTimecodeFormat = 2;

/** Frame count as "hh:mm:ss:ff" (";" before the frames for drop-frame); negative counts
    print as zero, hours do not wrap. */
juce::String formatTimecode (juce::int64 frames, const TimecodeFormat& format);

/** Seconds as time code: frames = floor(max(seconds, 0) * fps + 0.0001). */
juce::String secondsToTimecode (double seconds, const TimecodeFormat& format);

/** Reads "hh:mm:ss:ff" (';', '.' and ',' read as ':') into a frame count; on failure
    returns false and leaves frames unchanged. */
bool parseTimecode (const juce::String& text, const TimecodeFormat& format, juce::int64& frames);

/** Index of the non-drop-frame row whose rate lies nearest to a measured rate. */
int timecodeFormatForFps (double fps);

} // namespace vesk
