#pragma once

#include <juce_core/juce_core.h>

#include <ostream>

/** The console analyses of one audio file: the speech level and the voices. */
namespace commandLine
{

/** The speech-level analysis of the audio file named by the first argument (channel 0 as
    left, the last channel as right): a line a 100 ms block with its loudness, voicing,
    speech or pause and levelling gain, then the median speech loudness and its spread
    before and after levelling. Prints "uso: --level audio.wav" and returns 1 with no
    argument or a file that cannot be read; else 0. */
int analyseLevel (const juce::StringArray& arguments, std::ostream& out);

/** The voice split of the audio file named by the first argument (all its channels
    mixed): a line a segment with its times, voice and pitch, "  (incerta)" when uncertain.
    Prints "uso: --gender audio.wav" and returns 1 with no argument or a file that cannot
    be read; else 0. */
int analyseGender (const juce::StringArray& arguments, std::ostream& out);

} // namespace commandLine
