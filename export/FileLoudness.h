#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

namespace vesk
{

/** The integrated loudness in LUFS of an audio file read whole through formats (chunks of
    4096 samples fed to a fresh loudness meter, a mono file on both sides); -100 when no
    reader opens it, peakOut then left as it was. When peakOut is given it receives the
    file's sample peak in dBFS, -120 for silence or below. Any thread but the audio thread. */
float measureFileLoudness (juce::AudioFormatManager& formats, const juce::File& file, float* peakOut = nullptr);

} // namespace vesk
