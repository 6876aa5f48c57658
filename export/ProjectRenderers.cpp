/*
 * Implements the TrackRenderer interface by forwarding to the export's and the playback's free
 * functions.
 */
#include "export/ProjectRenderers.h"

#include "engine/ClipPlayback.h"
#include "export/ExportEngine.h"

namespace vesk
{

namespace
{
struct ExportTrackRenderer final : TrackRenderer
{
    bool renderTrack (const Session& session, int trackId, double sampleRate, juce::int64 length, const juce::File& file,
                      const std::function<bool (double)>& progress, juce::String& error) override
    {
        return renderTrackToFile (session, trackId, sampleRate, length, file, progress, error);
    }

    void mixClips (const std::vector<Clip>& clips, juce::int64 start, juce::AudioBuffer<float>& audio) override
    {
        // The qualified name picks the free function; unqualified, the call would find this method
        // instead.
        vesk::mixClips (clips, start, audio);
    }
};
} // namespace

TrackRenderer& projectRenderer()
{
    // One instance serves all callers and is built on the first call.
    static ExportTrackRenderer renderer;
    return renderer;
}

} // namespace vesk
