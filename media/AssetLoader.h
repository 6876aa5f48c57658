#pragma once

#include "media/Asset.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <functional>
#include <memory>

namespace vesk
{

/** The one loader of audio files into assets. Decodes the whole file through `formats`
    (the audio of a video file, and any file those readers refuse, through ffmpeg first),
    keeps its first two channels, resamples it to `sessionRate` when the rates differ by
    more than 0.5 Hz and builds the overview.

    Only a regular file is opened; a WAV or AIFF header is checked before any reader sees
    it, and a file whose channels, bits or rate lie outside AudioFileLimits is refused like
    an unreadable one. A PCM file is no longer than its bytes hold, and NaN or infinite
    samples load as 0.

    Returns the asset, or null with `error` set ("Formato non supportato o file vuoto: ",
    "File troppo lungo: " followed by the file's name). `progress` (may be empty) gets
    fractions 0..1. Blocks while it decodes: job threads call it, and so does the
    sample-rate change on the message thread; never the audio thread. It touches nothing
    but its arguments and, for ffmpeg's output, a private temporary folder. */
std::shared_ptr<Asset> loadAsset (juce::AudioFormatManager& formats, const juce::File& file, double sessionRate,
                                  juce::String& error, const std::function<void (float)>& progress);

} // namespace vesk
