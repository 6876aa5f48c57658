#include "export/VideoExport.h"

#include "export/ExportEngine.h"
#include "export/TemporaryRender.h"
#include "model/TrackRole.h"

namespace vesk
{

bool exportVideoWithMix (Session& copy, double sampleRate, const juce::File& video, double videoOffset,
                         const juce::File& output, juce::int64 start, juce::int64 end, const video::BurnIn* burnIn,
                         const std::function<bool (double)>& progress, juce::String& message,
                         const juce::File& tempFolder)
{
    const TemporaryRender mix ("velmora_mix", tempFolder);
    if (! mix.claimed (message))
        return false;

    for (auto& track : copy.tracks)
        if (track.live->trackType.load() == roleGuide)
            track.live->mute.store (true);

    const bool whole = start >= end;
    const juce::int64 from = whole ? 0 : std::max<juce::int64> (start, 0);
    const juce::int64 length = whole ? sessionEnd (copy) + (juce::int64) (0.5 * sampleRate) : end - from;
    if (length <= 0)
    {
        message = TRANS ("L'intervallo da esportare e' vuoto.");
        return false;
    }

    const auto scaled = [&progress] (double start, double span) -> video::JobProgress {
        return [&progress, start, span] (double fraction) { return progress == nullptr || progress (start + span * fraction); };
    };

    juce::String error;
    if (! renderSessionToFile (copy, sampleRate, from, length, true, mix.getFile(), nullptr, scaled (0.0, 0.4), error))
    {
        message = error;
        return false;
    }

    const double rangeStart = whole ? 0.0 : (double) from / sampleRate;
    const double rangeEnd = whole ? -1.0 : (double) end / sampleRate;
    const bool ok = burnIn != nullptr
                        ? video::burnIn (video, mix.getFile(), output, videoOffset, *burnIn, scaled (0.4, 0.6), error,
                                         rangeStart, rangeEnd)
                        : video::exportWithMix (video, mix.getFile(), output, videoOffset, scaled (0.4, 0.6), error,
                                                rangeStart, rangeEnd);
    message = ok ? TRANS ("Video esportato in ") + output.getFullPathName() : error;
    return ok;
}

} // namespace vesk
