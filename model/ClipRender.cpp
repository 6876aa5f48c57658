#include "model/ClipRender.h"

#include "base/ChildFile.h"
#include "media/AssetLoader.h"
#include "media/MediaPaths.h"

#include <algorithm>
#include <mutex>

namespace vesk
{

juce::File createRenderFile (const juce::File& folder, const juce::String& prefix, int firstNumber)
{
    // Choosing and creating under one lock: two renders of the same asset at once would
    // otherwise both see prefix.wav free.
    static std::mutex choosing;
    const std::lock_guard<std::mutex> lock (choosing);

    if (! folder.createDirectory())
        return {};

    juce::File file;
    if (firstNumber <= 1)
    {
        file = nonexistentChildFile (folder, prefix, ".wav", false);
    }
    else
    {
        const juce::String joint = juce::CharacterFunctions::isDigit (prefix.getLastCharacter()) ? "_" : "";
        for (auto number = firstNumber; file == juce::File() || file.exists(); ++number)
            file = childFile (folder, prefix + joint + juce::String (number) + ".wav");
    }
    return file.create() ? file : juce::File();
}

RenderName numberedRenderName (const juce::String& name, const juce::String& suffix)
{
    // "<base><suffix>" or "<base><suffix><digits>": the suffix stays once, the number goes on.
    const auto digits = name.length() - name.trimCharactersAtEnd ("0123456789").length();
    const auto stem = name.dropLastCharacters (digits);
    if (suffix.isEmpty() || ! stem.endsWith (suffix) || stem.length() == suffix.length())
        return { legalFileName (name + suffix), 1 };

    const auto number = digits > 0 ? name.getLastCharacters (digits).getLargeIntValue() : 1;
    return { legalFileName (stem), (int) juce::jlimit<juce::int64> (2, 1000000, number + 1) };
}

juce::String cannotWriteRender (const juce::File& file, const juce::File& folder, const juce::String& prefix)
{
    const auto path = file == juce::File() ? childFile (folder, prefix + ".wav") : file;
    return TRANS ("Impossibile scrivere ") + path.getFullPathName();
}

juce::AudioBuffer<float> clipAudio (const Asset& asset, int offset, int length)
{
    const auto& source = asset.buffer;
    juce::AudioBuffer<float> audio (std::max (1, source.getNumChannels()), length);
    audio.clear();

    const auto from = std::max (0, offset), to = std::min (source.getNumSamples(), offset + length);
    if (! source.hasBeenCleared() && to > from)
        for (int ch = 0; ch < source.getNumChannels(); ++ch)
            audio.copyFrom (ch, from - offset, source, ch, from, to - from);

    return audio;
}

namespace
{
// Writes audio over the empty file as a 32-bit float WAV. A buffered write that a full
// disk cuts short can still report success, so the file's size on disk is compared with
// the length written.
bool writeFloatWav (const juce::AudioBuffer<float>& audio, const juce::File& file, double sampleRate)
{
    if (! file.existsAsFile())
        return false;

    auto stream = std::make_unique<juce::FileOutputStream> (file, 32768);
    if (! stream->openedOk() || ! stream->setPosition (0) || ! stream->truncate().wasOk())
        return false;

    auto* const out = stream.get();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (out, sampleRate, (unsigned int) audio.getNumChannels(), 32, {}, 0));
    if (writer == nullptr)
        return false;
    stream.release();   // owned by the writer now

    if (! writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples()) || ! writer->flush())
        return false;
    const auto length = out->getPosition();
    writer.reset();   // writes the header and closes the file
    return file.getSize() == length;
}
} // namespace

std::shared_ptr<Asset> writeRender (const juce::AudioBuffer<float>& audio, const juce::File& folder,
                                    const juce::String& prefix, double sampleRate, const juce::File& cacheFolder,
                                    juce::String& error, int firstNumber)
{
    const auto file = createRenderFile (folder, prefix, firstNumber);

    // The file was made for this render: what did not become an asset goes, so that the
    // next attempt takes the same name.
    if (! writeFloatWav (audio, file, sampleRate))
    {
        error = cannotWriteRender (file, folder, prefix);
        if (file != juce::File())
            file.deleteFile();
        return nullptr;
    }

    auto asset = assetFromRender (audio, file, sampleRate, cacheFolder, error);
    if (asset == nullptr)
        file.deleteFile();
    return asset;
}

} // namespace vesk
