#pragma once

#include <juce_core/juce_core.h>

namespace vesk
{

/** The limits of a real audio file: what a file outside them declares is damaged or
    made up, and no reader is given it. */
struct AudioFileLimits
{
    static constexpr int maxChannels = 64;
    static constexpr double minRate = 500.0, maxRate = 768000.0;   // Hz
};

/** What the header of a WAV (RIFF or RF64) or AIFF (AIFF or AIFC) file declares, read
    before JUCE's readers see the file.

    Those readers trust their header: a bit depth above 64 with a negative rate divides
    by zero, thousands of channels make a read loop that never advances, and a data size
    larger than the file gives hours of silence. Every chunk of the file is walked the way
    the readers walk it, and each format chunk is checked. Any thread. */
struct AudioFileHeader
{
    enum class Kind
    {
        other,      // neither WAV nor AIFF: the other readers decide
        accepted,   // a WAV or AIFF whose format lies within AudioFileLimits
        refused     // a WAV or AIFF declaring what no real file holds
    };

    Kind kind = Kind::other;

    /** For PCM or float data that JUCE decodes: the whole sample frames the bytes after
        the start of the data hold; -1 when not known. */
    juce::int64 maxFrames = -1;
};

/** Reads the header of file. A file that cannot be opened is Kind::other. */
AudioFileHeader readAudioFileHeader (const juce::File& file);

} // namespace vesk
