#pragma once

#include <juce_core/juce_core.h>

namespace vesk
{

/** Where the music of an MP3 file lies in its decoded stream. An encoder puts silence
    before the first sample (its own delay) and after the last (padding up to a whole
    frame); LAME and ffmpeg write both counts into the info tag of the first frame. A
    decoder adds 529 samples of its own at the start. */
struct Mp3Gapless
{
    juce::int64 skip = 0;     // decoded samples to drop at the start
    juce::int64 length = -1;  // samples of music after them; -1 when the tag does not say
};

/** Reads the gapless counts of an MPEG layer III file: the first frame after any ID3v2
    tags, its Xing or Info header and the LAME-style tag behind it. False when the file
    has no such tag (nothing is known, nothing should be trimmed). Any thread. */
bool readMp3Gapless (const juce::File& file, Mp3Gapless& result);

/** The same, from the file's first bytes (tests and the file reader above). */
bool parseMp3Gapless (const juce::uint8* data, size_t size, Mp3Gapless& result);

} // namespace vesk
