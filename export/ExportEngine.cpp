#include "export/ExportEngine.h"

#include "engine/ProcessorLease.h"
#include "engine/OfflineRenderer.h"
#include "export/ExportWriter.h"

#include <juce_events/juce_events.h>

#include <algorithm>

namespace vesk
{

bool renderSessionToFile (const Session& session, double sampleRate, juce::int64 start, juce::int64 length,
                          const juce::File& file, const std::function<bool (double)>& progress, juce::String& error)
{
    const juce::ScopedNoDenormals noDenormals;

    // Declared before the copy so that it outlives it: the lease hands the last
    // references of the shared plug-ins back to the message thread.
    ProcessorLease lease;

    Session copy;
    session.cloneForRender (copy);

    auto writer = createExportWriter ("wav", file, sampleRate, 32, error, 2);
    if (writer == nullptr)
        return false;

    const auto cancelled = [&error]
    {
        error = TRANS ("Esportazione annullata.");
        return false;
    };

    if (! lease.take (copy, [&progress] { return ! progress || progress (0.0); }))
        return cancelled();

    OfflineRenderer renderer;   // the tracks of each block on every core
    juce::AudioBuffer<float> block (2, RenderState::maxPiece);
    const juce::int64 latency = copy.latencySamples();
    const juce::int64 total = length + latency;

    for (juce::int64 o = 0; o < total; o += RenderState::maxPiece)
    {
        const int n = (int) std::min<juce::int64> (RenderState::maxPiece, total - o);
        renderer.render (copy, start + o, block, 0, n);

        // The first `latency` samples of the pass come before the start: never written.
        const int skip = (int) std::clamp<juce::int64> (latency - o, 0, n);
        if (skip < n && ! writer->write (block, skip, n - skip))
            break;   // finish() names the file that could not be written

        if (progress && ! progress ((double) o / (double) total))
            return cancelled();
    }

    return writer->finish (error);
}

bool renderTrackToFile (const Session& session, int trackId, double sampleRate, juce::int64 length,
                        const juce::File& file, const std::function<bool (double)>& progress, juce::String& error)
{
    auto copy = std::make_shared<Session>();
    session.cloneForRender (*copy);

    // Strips of the copy that share the live plug-ins: their last references are dropped
    // on the message thread.
    std::vector<std::shared_ptr<TrackLive>> dropped;

    auto& tracks = copy->tracks;
    for (auto& t : tracks)
        if (t.id != trackId)
            dropped.push_back (t.live);
    tracks.erase (std::remove_if (tracks.begin(), tracks.end(), [trackId] (const Track& t) { return t.id != trackId; }),
                  tracks.end());

    bool written = false;
    if (tracks.empty())
    {
        error = TRANS ("La traccia non c'e' piu'.");
    }
    else
    {
        auto& track = tracks.front();
        track.frozen = nullptr;
        track.reference = false;

        auto& live = *track.live;
        live.volumeDb = 0.0f;
        live.pan = 0.0f;
        live.mute = false;
        live.solo = false;
        live.invert = false;
        live.autoMode = 0;
        live.limiter = false;
        live.outBus = 0;
        live.sendA = -80.0f;
        live.sendB = -80.0f;

        // The track goes straight out: the buses get nothing, so their plug-ins are left
        // to live playback.
        const auto withoutInserts = [&dropped] (std::shared_ptr<TrackLive>& strip)
        {
            auto plain = std::make_shared<TrackLive>();
            plain->copySettingsFrom (*strip);
            dropped.push_back (std::exchange (strip, plain));
        };
        withoutInserts (copy->master);
        for (auto& bus : copy->aux)
        {
            withoutInserts (bus);
            bus->volumeDb = -80.0f;
        }
        for (auto& bus : copy->groups)
            withoutInserts (bus);

        written = renderSessionToFile (*copy, sampleRate, 0, length, file, progress, error);
    }

    if (juce::MessageManager::getInstanceWithoutCreating() != nullptr)
        juce::MessageManager::callAsync ([keep = std::move (copy), dropped = std::move (dropped)] {});

    return written;
}

} // namespace vesk
