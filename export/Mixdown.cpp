/*
 * Renders a session into a temporary-file writer through the shared render pass, then puts the
 * file in place and words the result for the user.
 */
#include "export/Mixdown.h"

#include "export/ExportWriter.h"
#include "export/RenderPass.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cmath>

namespace vesk
{

namespace
{
juce::int64 lastClipEnd (const Session& session)
{
    // Starting from 0 gives 0 for a session without clips.
    juce::int64 end = 0;
    for (auto& track : session.tracks)
        for (auto& clip : track.clips)
            end = std::max (end, clip.end());
    return end;
}

juce::String peakReport (const juce::File& destination, float peak)
{
    const double peakDb = peak > 0.0f ? std::max (-120.0, 20.0 * std::log10 ((double) peak)) : -120.0;

    auto report = TRANS ("Esportato in ") + destination.getFullPathName() + "\n" + TRANS ("Picco: ")
                  + juce::String (peakDb, 1) + " dBFS";
    // A peak of exactly 1.0 reads 0.0 dBFS and gets no warning.
    if (peak > 1.0f)
        report << TRANS (" (attenzione: sopra 0 dBFS, abbassa i fader o il master)");
    return report;
}
} // namespace

bool renderMixdown (const Session& session, double sampleRate, const juce::File& destination,
                    const std::function<bool (double)>& progress, juce::String& message, juce::int64 rangeStart,
                    juce::int64 rangeEnd, int threads)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    auto* format = formats.findFormatForFileExtension (destination.getFileExtension());
    if (format == nullptr)
    {
        message = TRANS ("Formato di esportazione non supportato.");
        return false;
    }

    // Opened before the render, so that a bad path or format fails before any audio is computed.
    auto writer = createWriterInFormat (*format, destination, sampleRate, 24, 2, message);
    if (writer == nullptr)
        return false;

    juce::int64 from = 0, length = 0;
    if (rangeStart < rangeEnd)
    {
        // A range of -100 to 1000 gives from 0 and length 1000; one that ends before 0 gives
        // length 0.
        from = std::max<juce::int64> (rangeStart, 0);
        length = std::max<juce::int64> (rangeEnd - from, 0);
    }
    else
    {
        // At 48000 Hz a last clip ending at 480000 gives 504000 samples.
        length = lastClipEnd (session) + (juce::int64) (0.5 * sampleRate);
    }

    float peak = 0.0f;
    // finish runs only after a complete pass; on the early return the writer's destructor deletes
    // the temporary file.
    if (! renderPass (session, sampleRate, from, length, true, *writer, peak, nullptr, progress, message, threads)
        || ! writer->finish (message))
        return false;

    message = peakReport (destination, peak);
    return true;
}

} // namespace vesk
