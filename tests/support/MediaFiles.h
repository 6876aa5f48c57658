#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <functional>

namespace vesk::test
{

/** Sample value of channel ch at sample index i. */
using Signal = std::function<float (int ch, juce::int64 i)>;

/** A sine of the given frequency and level at rate, the same on every channel. */
Signal sine (double frequency, double rate, float level = 0.5f);

/** Writes an audio file with JUCE's writer for its extension (.wav, .aif/.aiff, .flac, .ogg);
    bits is ignored for Ogg. Fails the current test and returns false when it cannot. */
bool writeAudioFile (const juce::File& file, double rate, int channels, juce::int64 samples, const Signal& signal,
                     int bits = 32);

/** Runs a program (looked up on the PATH) with an argument list and waits up to two
    minutes; true when it exits with 0. Its output goes to `output` when given. */
bool runProgram (const juce::StringArray& args, juce::String* output = nullptr);

/** A video made by ffmpeg: testsrc picture (320x240, 25 fps) and, when audioChannels > 0,
    a 440 Hz sine at 48 kHz with that many channels. */
bool makeTestVideo (const juce::File& file, double seconds, int audioChannels);

/** A film made by ffmpeg as a camera or an editor writes one: H.264 picture (a small
    testsrc, 25 fps) and AAC sound, a 440 Hz sine at audioRate with audioChannels, both
    `seconds` long. */
bool makeH264AacFilm (const juce::File& file, double seconds, double audioRate, int audioChannels);

/** The length in samples at `rate` of a file's first audio stream as ffprobe reads its
    duration (the stream's own, not what its frames decode to); -1 when ffprobe gives none. */
juce::int64 audioStreamSamples (const juce::File& file, double rate);

/** A silent H.264 video by ffmpeg (320x240, 25 fps): two seconds of each colour in turn
    (ffmpeg's colour names), so that the picture cuts at 2 s, 4 s, ... */
bool makeColourVideo (const juce::File& file, const juce::StringArray& colours);

/** A fresh folder for this test's files, inside the process's private HOME. */
juce::File scratchFolder();

/** The names of the files and folders in folder, hidden ones included, sorted. */
juce::StringArray namesIn (const juce::File& folder);

/** Points TMPDIR at a fresh folder of its own and returns it, so that a test can see
    every temporary file the code leaves behind. Call before starting any thread. */
juce::File usePrivateTempFolder();

} // namespace vesk::test
