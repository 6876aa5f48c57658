#pragma once

#include <array>

namespace vesk
{

/** One row of the time-code format table. */
struct TimecodeFormat
{
    const char* label;
    double fps;        // real frame rate
    int nominal;       // frames in one time-code second
    bool dropFrame;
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

} // namespace vesk
