#include "ui/timeline/layers/RulerLayer.h"

#include "ui/timeline/TimelineView.h"

#include <algorithm>

namespace vesk
{

juce::uint64 RulerLayer::key (juce::Rectangle<int> strip) const
{
    const auto& project = view.project;
    auto& transport = view.engine.transport;

    LayerKey k;
    k.addTheme();
    k.add (strip);
    k.add (headerWidth);
    k.add (view.viewStart);
    k.add (view.samplesPerPixel);
    k.add (project.session.sampleRate);
    k.add (project.revisions().markers());
    k.add (project.revisions().cues());
    k.add (project.currentCue);
    k.add (project.exportIn);
    k.add (project.exportOut);
    k.add (transport.loopStart());
    k.add (transport.loopEnd());
    k.add (transport.isLooping());
    k.add (project.rulerTimecode);
    k.add (project.formatTimecode (3661.5));   // the time code's rate, start and separators

    // The corner's buttons
    const auto& tracks = project.session.tracks;
    k.add (project.anyMute());
    k.add (project.anySolo());
    k.add (std::any_of (tracks.begin(), tracks.end(), [] (const Track& t) { return t.hidden; }));

    if (const auto video = project.session.video)
    {
        k.add (video.get());
        k.add (video->offset.load());
        k.add (video->duration);
        k.add (video->fps);
        k.add (video->thumbnailInterval);
        k.add ((int) video->thumbnails.size());
        k.add (video->thumbnails.empty() ? nullptr : video->thumbnails.back().getPixelData());
    }
    return k.value;
}

void RulerLayer::paint (juce::Graphics& g)
{
    const juce::Rectangle<int> strip (0, 0, view.getWidth(), view.trackAreaTop());
    if (strip.isEmpty() || ! g.getClipBounds().intersects (strip))
        return;

    picture.drawAt (g, strip, key (strip), [&] (juce::Graphics& pg)
    {
        pg.fillAll (theme::colourTable.bg);
        if (view.project.session.video != nullptr)
            view.paintVideoLane (pg);
        view.paintRuler (pg);
        view.paintCorner (pg);
    });
}

} // namespace vesk
