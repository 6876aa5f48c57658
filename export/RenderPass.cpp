#include "export/RenderPass.h"

#include "dsp/LoudnessMeter.h"
#include "engine/MasterStrip.h"
#include "engine/OfflineRenderer.h"
#include "engine/RenderGraph.h"
#include "engine/RenderState.h"

#include <algorithm>
#include <memory>

namespace vesk
{

bool renderPass (const Session& session, double sampleRate, juce::int64 start, juce::int64 length, bool throughMaster,
                 ExportWriter& writer, float& peak, Loudness::Meter* meter,
                 const std::function<bool (double)>& progress, juce::String& error, int threads)
{
    const juce::ScopedNoDenormals noDenormals;

    Session copy;
    session.cloneForRender (copy);

    // The pass's own processors: instances of the inserts with the copy's state.
    const auto graph = RenderGraph::offline (copy, sampleRate, error, [&progress] { return ! progress || progress (0.0); });
    if (graph == nullptr)
        return false;

    OfflineRenderer renderer (threads);
    auto master = std::make_unique<MasterStripState>();
    master->limiter.prepare (sampleRate);
    peak = 0.0f;

    const juce::int64 latency = graph->latencySamples() + (throughMaster ? graph->masterLatency (sampleRate, false) : 0);
    const juce::int64 total = std::max<juce::int64> (length, 0) + latency;

    // Runs beside the strips of the next pieces (see OfflineRenderer).
    bool cancelled = false;
    renderer.render (*graph, start, total, [&] (juce::AudioBuffer<float>& block, int n, juce::int64 o)
    {
        if (throughMaster)
            renderMasterStrip (*master, graph->master(), block, n);

        // The first `latency` samples of the pass come before the start: never written.
        const int skip = (int) std::clamp<juce::int64> (latency - o, 0, n);
        if (skip < n)
        {
            for (int ch = 0; ch < 2; ++ch)
                peak = std::max (peak, block.getMagnitude (ch, skip, n - skip));
            if (meter != nullptr)
                meter->process (block.getReadPointer (0, skip), block.getReadPointer (1, skip), n - skip);

            if (! writer.write (block, skip, n - skip))
                return false;   // finish() names the file that could not be written
        }

        cancelled = progress && ! progress ((double) o / (double) total);
        return ! cancelled;
    });

    if (cancelled)
    {
        error = TRANS ("Esportazione annullata.");
        return false;
    }
    return true;
}

} // namespace vesk
