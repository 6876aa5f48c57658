// One clip dragged over many steps: each step rebuilds the lanes from the drag's snapshot
// and publishes, as the timeline does while the mouse moves.

#include "model/Project.h"

#include <benchmark/benchmark.h>

using namespace vesk;

namespace
{
void dragStep (benchmark::State& state)
{
    juce::AudioFormatManager formats;
    Project p (formats, 48000.0);
    std::shared_ptr<const Session> published;
    p.onSessionPublished = [&] (std::shared_ptr<const Session> s) { published = std::move (s); };
    p.newSession (false);

    auto asset = std::make_shared<Asset>();
    asset->missing = true;
    asset->length = 48000LL * 3600;

    for (int t = 0; t < 64; ++t)
    {
        p.createTrack();
        auto& track = p.session.tracks.back();
        for (int c = 0; c < 500; ++c)
        {
            Clip clip;
            clip.id = p.nextClipId++;
            clip.asset = asset;
            clip.start = (juce::int64) c * 96000;
            clip.length = 48000;
            track.clips.push_back (clip);
        }
        for (auto* lane : { &track.volAuto, &track.panAuto, &track.sendAAuto, &track.sendBAuto })
            for (int i = 0; i < 1000; ++i)
                lane->push_back ({ p.nextPointId++, (juce::int64) i * 48000, (float) (i % 20) * -1.0f });
    }

    const auto snapshot = p.captureAutoFollow();
    auto& clip = p.session.tracks[10].clips[100];
    const auto from = clip.start;
    int step = 0;

    for (auto _ : state)
    {
        const auto to = from + (juce::int64) (step++ % 1000) * 480;
        clip.start = to;
        p.moveAutomationWithClips (snapshot, { { clip.id, 10, from, from + clip.length, 10, to } });
        p.commit();
    }
}
} // namespace

BENCHMARK (dragStep)->Unit (benchmark::kMillisecond)->Iterations (1000);
