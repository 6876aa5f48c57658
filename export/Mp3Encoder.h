#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace vesk
{

/** The command line that encodes wav into mp3 at kbps, from the first encoder found:
    "lame" in programFolder, else "ffmpeg" in programFolder or in its "ffmpeg" folder,
    else "ffmpeg" on the PATH. An empty programFolder stands for the folder of the
    running program. Empty when no encoder can be run. Any thread. */
juce::StringArray mp3EncoderCommand (const juce::File& wav, const juce::File& mp3, int kbps,
                                     const juce::File& programFolder = {});

/** Encodes a finished 16-bit WAV into an MP3 at kbps with the encoder of
    mp3EncoderCommand, run as a child process (never through a shell) whose output is
    read while it runs. The MP3 is written beside mp3 under a temporary name and moved
    over it only when the encoder succeeded, so a file already there survives a failure.

    keepGoing (may be empty) is asked every 50 ms while the encoder runs; false kills the
    encoder and ends with "Esportazione annullata.". Other errors: "Impossibile creare "
    + the MP3's path when its folder cannot be made, "Non trovo l'encoder MP3 (lame o
    ffmpeg)." and "Codifica MP3 non riuscita: " + the encoder's output cut to 300
    characters (also for an encoder that ends well but writes nothing). Blocks the
    calling thread, a job thread. */
bool encodeMp3 (const juce::File& wav, const juce::File& mp3, int kbps, juce::String& error,
                const std::function<bool()>& keepGoing = {}, const juce::File& programFolder = {});

} // namespace vesk
