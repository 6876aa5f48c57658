#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace vesk
{

/** Moves `from` onto `to`, replacing it in one step; true when it worked. */
using FileReplacer = std::function<bool (const juce::File& from, const juce::File& to)>;

/** Converts a finished WAV recording to targetRate (bits per sample as given) in place:
    the converted audio is written beside it as "<name>_conv.wav", checked, and only then
    moved onto the recording's name, so the original stays whole when anything fails.
    True when there was nothing to do (no target, or the rates differ by less than 0.5 Hz)
    or the conversion is in place; false when the file cannot be read or the converted
    one cannot be written or moved. `replace` is the final move (the file system's atomic
    rename when empty). Message thread or a job thread. */
bool convertRecordingRate (const juce::File& file, double targetRate, int bitDepth, const FileReplacer& replace = {});

} // namespace vesk
