#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

namespace vesk
{

/** Opens a WAV file whose header was never finalised (a recording cut short by a crash):
    its RIFF size stops short of the end of the file while the data chunk was the last one
    it announced. The reader then sees every whole sample frame on disk after the data
    chunk's start. Returns null for any other file, which the normal readers handle. */
std::unique_ptr<juce::AudioFormatReader> openUnfinishedWav (const juce::File& file);

} // namespace vesk
