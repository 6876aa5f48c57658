#pragma once

#include "media/Asset.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

namespace vesk
{

/** The file a render named prefix goes to in folder (created when missing): prefix.wav,
    else prefix2.wav, prefix3.wav... (prefix_2.wav when prefix ends in a digit); with a
    firstNumber above 1 the numbers start there (prefix<firstNumber>.wav first). The file
    is created empty before the call returns, so renders running at the same time never
    pick the same name; an existing file is never reused. Returns a non-existent file
    when the folder or the file cannot be created. Any thread. */
juce::File createRenderFile (const juce::File& folder, const juce::String& prefix, int firstNumber = 1);

/** The legal prefix and first number of a render of the asset named name, for suffixes
    that must not pile up: name + suffix, but a name that already ends in suffix, alone or
    followed by a number n, keeps it once and goes on from the next number ("voce" gives
    voce_ed, "voce_ed" voce_ed2, "voce_ed2" voce_ed3). */
struct RenderName
{
    juce::String prefix;
    int firstNumber = 1;
};
RenderName numberedRenderName (const juce::String& name, const juce::String& suffix);

/** The text for a render file that cannot be written: "Impossibile scrivere " and the
    file's full path (the name it would have had when none could be chosen). */
juce::String cannotWriteRender (const juce::File& file, const juce::File& folder, const juce::String& prefix);

/** A clip's audio: length samples of the asset from offset, with the asset's channels
    (at least one); silence where the range lies outside the file or the buffer is
    marked clear. Any thread but the audio thread. */
juce::AudioBuffer<float> clipAudio (const Asset& asset, int offset, int length);

/** The part of its file a clip plays, as a render launched now reads it. */
struct ClipSource
{
    std::shared_ptr<Asset> asset;
    int offset = 0;
    int length = 0;

    /** The clip's audio (clipAudio). */
    juce::AudioBuffer<float> audio() const { return clipAudio (*asset, offset, length); }
};

/** Writes audio into a new file of folder named after prefix and firstNumber (see
    createRenderFile) as a 32-bit float WAV at sampleRate, and makes the asset of it as
    loadAsset would read it back, its samples in the file's cache file in cacheFolder
    (assetFromRender). Returns the asset, or null with error set ("Impossibile scrivere "
    + the path, or the loader's text). Job threads. */
std::shared_ptr<Asset> writeRender (const juce::AudioBuffer<float>& audio, const juce::File& folder,
                                    const juce::String& prefix, double sampleRate, const juce::File& cacheFolder,
                                    juce::String& error, int firstNumber = 1);

} // namespace vesk
