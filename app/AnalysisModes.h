#pragma once

#include "processing/stems/ClipSeparation.h"

#include <juce_core/juce_core.h>

#include <ostream>

/** The console analyses of one audio file: the speech level, the voices and the stems. */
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

/** The stem separation of the audio file named by the first argument into "dialoghi.wav",
    "musica.wav" and "effetti.wav" in the folder named by the second (its first two
    channels, as 48 kHz 24-bit WAV, the file read a batch of chunks at a time), with the
    options of separationOptions. Downloads the
    engine first when this build can and it is missing. Prints the progress and a closing
    line "fatto in <s> s (audio <s> s)" or "errore: <text> in ..."; 0 on success. Prints
    "uso: --separate entrata.wav cartella [alta]" and returns 1 with fewer than two
    arguments, "non riesco a leggere <file>" and 1 when the file cannot be read as audio,
    and "errore: " with the reason and 1 when the engine cannot be had or loaded. */
int separateStems (const juce::StringArray& arguments, std::ostream& out);

/** The separation's options from the console words: high quality when one is "alta"; the
    expander's threshold (dB, -50 unless given) from "soglia=<number>" and the masks'
    sharpness (3 unless given) from "nitidezza=<number>", the last such word winning and
    anything that is not a number reading as 0. One thread. */
vesk::stems::ClipOptions separationOptions (const juce::StringArray& arguments);

} // namespace commandLine
