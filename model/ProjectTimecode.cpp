/*
 * Converts between session seconds and timecode text in the project's format. The start offset
 * tcStart is added when formatting and taken off again when parsing.
 */
#include "model/Project.h"

#include <cmath>

namespace vesk
{

juce::String Project::formatTimecode (double seconds) const
{
    const auto& format = timecodeFormat();
    // Times before zero show as frame 0. The small addition absorbs rounding error: 6.99999 frames
    // counts as 7, where a plain floor would give 6.
    const auto frames = (juce::int64) std::floor (std::max (seconds + context.settings.tcStart, 0.0) * format.fps + 0.0001);
    return vesk::formatTimecode (frames, format);
}

bool Project::parseTimecode (const juce::String& text, double& seconds) const
{
    const auto& format = timecodeFormat();
    juce::int64 frames = 0;
    // On text that cannot be parsed, the caller's seconds stay untouched.
    if (! vesk::parseTimecode (text, format, frames))
        return false;

    seconds = (double) frames / format.fps - context.settings.tcStart;
    return true;
}

} // namespace vesk
