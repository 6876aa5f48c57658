/*
 * Exports a session, or a range of it, to a 24-bit stereo audio file. The work is done on a clone:
 * its graph is rendered piece by piece, each piece goes through the master strip and is appended
 * to a temporary file. That file replaces the destination only once the writer has closed it, so a
 * cancel or an earlier error leaves the destination untouched. The message carries the reason for
 * a failure, or the peak report.
 */
#include "engine/Mixdown.h"

#include "engine/MasterStrip.h"
#include "engine/OfflineRenderer.h"
#include "engine/RenderGraph.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cmath>

namespace vesk
{

namespace
{
// Gives 0 for a session without clips, whose full export is then only the tail added in
// renderMixdown.
juce::int64 lastClipEnd (const Session& session)
{
    juce::int64 end = 0;
    for (auto& track : session.tracks)
        for (auto& clip : track.clips)
            end = std::max (end, clip.end());
    return end;
}

juce::String peakReport (const juce::File& destination, float peak)
{
    // Silence has no logarithm, so it reads as the floor of -120 dB; a peak of 0.5 reads as -6.0.
    const double peakDb = peak > 0.0f ? std::max (-120.0, 20.0 * std::log10 ((double) peak)) : -120.0;

    auto report = TRANS ("Esportato in ") + destination.getFullPathName() + "\n" + TRANS ("Picco: ")
                  + juce::String (peakDb, 1) + " dBFS";
    if (peak > 1.0f)
        report << TRANS (" (attenzione: sopra 0 dBFS, abbassa i fader o il master)");
    return report;
}
} // namespace

bool renderMixdown (const Session& session, double sampleRate, const juce::File& destination,
                    const std::function<bool (double)>& progress, juce::String& message, juce::int64 rangeStart,
                    juce::int64 rangeEnd, int threads)
{
    // Set before any rendering, since the renderer's workers copy the floating-point mode of this
    // thread.
    const juce::ScopedNoDenormals noDenormals;

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    auto* format = formats.findFormatForFileExtension (destination.getFileExtension());
    if (format == nullptr)
    {
        message = TRANS ("Formato di esportazione non supportato.");
        return false;
    }

    Session clone;
    session.cloneForRender (clone);

    // Declared before the stream and the writer, so on every early return they close the file
    // before this deletes it.
    juce::TemporaryFile temporary (destination);
    auto stream = std::make_unique<juce::FileOutputStream> (temporary.getFile(), 32768);
    if (! stream->openedOk())
    {
        message = TRANS ("Impossibile creare ") + destination.getFullPathName();
        return false;
    }

    std::unique_ptr<juce::AudioFormatWriter> writer (
        format->createWriterFor (stream.get(), sampleRate, 2, 24, {}, 0));
    if (writer == nullptr)
    {
        message = TRANS ("Impossibile creare il writer audio.");
        return false;
    }
    stream.release(); // the writer owns it now

    // The render's own processors: instances of the inserts with their present state.
    juce::String graphError;
    // Building the graph can be cancelled too: progress is asked at 0.0, and an empty progress
    // means carry on.
    const auto graph = RenderGraph::offline (clone, sampleRate, graphError, [&] { return ! progress || progress (0.0); });
    if (graph == nullptr)
    {
        writer.reset();
        message = graphError;
        return false;
    }

    bool cancelled = false, writeFailed = false;
    float peak = 0.0f;

    {
        OfflineRenderer renderer (threads);
        MasterStripState masterState;
        masterState.limiter.prepare (sampleRate);
        juce::AudioBuffer<float> block (2, RenderState::maxPiece);

        const juce::int64 trim = graph->latencySamples() + graph->masterLatency (sampleRate, false);

        juce::int64 from = 0, length = 0;
        // A range from -100 to 500 renders from 0 for 500 samples. An empty or reversed range
        // means the whole session, with half a second after the last clip for tails.
        if (rangeStart < rangeEnd)
        {
            from = std::max<juce::int64> (rangeStart, 0);
            length = std::max<juce::int64> (rangeEnd - from, 0);
        }
        else
        {
            length = lastClipEnd (clone) + (juce::int64) (0.5 * sampleRate);
        }

        // The latency is rendered on top of the length, so dropping it at the front still leaves
        // length samples in the file.
        const juce::int64 total = length + trim;

        for (juce::int64 k = 0; k < total; k += RenderState::maxPiece)
        {
            const int n = (int) std::min<juce::int64> (RenderState::maxPiece, total - k);
            renderer.render (*graph, from + k, block, 0, n);
            renderMasterStrip (masterState, graph->master(), block, n);

            // The first `trim` samples are the latency of the chain: never written.
            const int skip = (int) std::clamp<juce::int64> (trim - k, 0, n);
            // With a trim of 700 and pieces of 512, the first piece is dropped whole and the
            // second is written from its sample 188. The peak covers written samples only.
            if (skip < n)
            {
                for (int ch = 0; ch < 2; ++ch)
                    peak = std::max (peak, block.getMagnitude (ch, skip, n - skip));

                if (! writer->writeFromAudioSampleBuffer (block, skip, n - skip))
                {
                    writeFailed = true;
                    break;
                }
            }

            if (progress && ! progress ((double) k / (double) total))
            {
                cancelled = true;
                break;
            }
        }
    }

    // Must come before the temporary file is moved into place, or the target could lack its last
    // data.
    writer.reset(); // completes and closes the file

    if (cancelled)
    {
        message = TRANS ("Esportazione annullata.");
        return false;
    }

    if (writeFailed || ! temporary.overwriteTargetFileWithTemporary())
    {
        message = TRANS ("Impossibile scrivere ") + destination.getFullPathName();
        return false;
    }

    message = peakReport (destination, peak);
    return true;
}

} // namespace vesk
