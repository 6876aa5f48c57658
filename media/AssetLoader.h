#pragma once

#include "media/Asset.h"
#include "media/AssetCache.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <functional>
#include <memory>

namespace vesk
{

/** The one loader of audio files into assets. Decodes the whole file through `formats`
    (the audio of a video file, and any file those readers refuse, through ffmpeg first),
    keeps its first two channels, converts it to `sessionRate` through libsoxr (every
    sample keeping its time) when the rates differ by more than 0.5 Hz, as
    ceil(length x sessionRate / file rate) samples, and builds the overview.

    The decoded samples go, chunk by chunk, into the source's cache file in `cacheFolder`
    (see AssetCacheKey), or in the per-user cache folder when that folder cannot be
    written to, and the asset then maps it: memory stays bounded whatever the file's
    length. A cache file made from the source as it is now, at this rate, is taken as it
    stands (from either folder) and nothing is decoded; one that is short, damaged or
    stale is made anew, with a line in the log. When no cache file can be written (a full
    disk), or for an empty `cacheFolder`, the samples are held in memory instead.

    Only a regular file is opened; a WAV or AIFF header is checked before any reader sees
    it, and a file whose channels, bits or rate lie outside AudioFileLimits is refused like
    an unreadable one. A PCM file is no longer than its bytes hold, a FLAC or Ogg Vorbis
    file no longer than its frames or packets hold (never the length its header claims),
    and NaN or infinite samples load as 0.

    Returns the asset, or null with `error` set ("Formato non supportato o file vuoto: ",
    "File troppo lungo: " followed by the file's name). `progress` (may be empty) gets
    fractions 0..1; `keepGoing` (may be empty) is asked before each chunk, and false ends
    the load with null, `error` empty and nothing left in the cache. Blocks while it decodes: job threads call it, and so does the
    sample-rate change on the message thread; never the audio thread. It touches nothing
    but its arguments, the cache folder and, for ffmpeg's output, a private temporary
    folder. */
std::shared_ptr<Asset> loadAsset (juce::AudioFormatManager& formats, const juce::File& file, double sessionRate,
                                  juce::String& error, const std::function<void (float)>& progress,
                                  const juce::File& cacheFolder = userAssetCacheFolder(),
                                  const std::function<bool()>& keepGoing = {});

/** The length in samples at `sessionRate` that loadAsset would give the file, judged from
    its header and frames without decoding: 0 when loadAsset would refuse it, -1 when only
    decoding can tell (a video, or a file that only ffmpeg reads). Any thread but the
    audio thread. */
juce::int64 probeAssetLength (juce::AudioFormatManager& formats, const juce::File& file, double sessionRate);

/** The asset of samples a render has just written to `file` at `rate` (samples that
    loadAsset would read back from it): its first two channels go into the file's cache
    file in `cacheFolder` (or the per-user one, as loadAsset does) in chunks, with NaN and
    infinite samples as 0, and the asset maps it (or holds a copy in memory when no cache
    file can be written), with file and name set as the loader sets them. Null with the loader's error for a buffer without
    samples or channels. Job threads. */
std::shared_ptr<Asset> assetFromRender (const juce::AudioBuffer<float>& samples, const juce::File& file, double rate,
                                        const juce::File& cacheFolder, juce::String& error);

} // namespace vesk
