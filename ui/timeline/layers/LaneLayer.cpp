#include "ui/timeline/layers/LaneLayer.h"

#include "ui/timeline/TimelineView.h"

#include <set>

namespace vesk
{

void LaneLayer::forget()
{
    rowPictures.clear();
    ++epoch;
}

juce::uint64 LaneLayer::overKey() const
{
    const auto& project = view.project;
    const auto& tracks = project.session.tracks;
    auto& transport = view.engine.transport;

    LayerKey k;
    k.addTheme();
    k.add (epoch);
    k.add (view.laneArea());
    k.add (view.getHeight());
    k.add (view.viewStart);
    k.add (view.samplesPerPixel);
    k.add (view.scrollY);
    k.add (project.session.sampleRate);
    k.add (transport.loopStart());
    k.add (transport.loopEnd());
    k.add (transport.isLooping());
    k.add (project.exportIn);
    k.add (project.exportOut);
    k.add (project.rangeStart);
    k.add (project.rangeEnd);
    k.add (project.rangeFirstTrack);
    k.add (project.rangeLastTrack);
    k.add (project.currentCue);
    k.add (project.revisions().markers());
    k.add (project.revisions().cues());

    // The recording in progress grows with the playhead: painted again on every frame.
    if (view.engine.recording.isRecording())
        k.add (juce::Time::getHighResolutionTicks());

    for (int i = 0; i < (int) tracks.size(); ++i)
    {
        const auto& track = tracks[(size_t) i];
        const auto& live = *track.live;
        k.add (track.id);
        k.add (project.revisions().track (track.id));
        k.add (view.trackHeight (i));
        k.add (track.clips.empty());
        k.add (live.autoMode.load());
        k.add (live.view.autoParam.load());
        k.add (live.volumeDb.load());
        k.add (live.pan.load());
        k.add (live.sendA.load());
        k.add (live.sendB.load());
    }
    view.addGroupRows (k);
    for (auto& row : rowsShown)
    {
        k.add (row.id);
        k.add (row.shown);
        k.add (row.key);
    }
    return k.value;
}

void LaneLayer::paint (juce::Graphics& g)
{
    const auto& c = theme::colourTable;
    const auto& tracks = view.project.session.tracks;
    const auto lanes = view.laneArea();
    if (lanes.isEmpty() || ! g.getClipBounds().intersects (lanes))
        return;

    const auto top = lanes.getY(), bottom = lanes.getBottom();
    const auto pictures = c.lane.isOpaque() && c.laneAlt.isOpaque();
    const auto withOverlays = view.overlaysInRowPictures();

    rowsShown.clear();
    for (int i = 0; i < (int) tracks.size(); ++i)
    {
        const auto h = view.trackHeight (i);
        const auto y = view.trackTop (i);
        if (h <= 0 || y + h <= top || y >= bottom)
            continue;

        const auto shown = juce::Rectangle<int> (headerWidth, y, lanes.getWidth(), h).getIntersection (lanes);
        if (shown.isEmpty())
            continue;

        const auto key = pictures ? view.laneRowKey (i, shown.getY(), shown.getBottom() - y, withOverlays) : 0;
        rowsShown.push_back ({ i, tracks[(size_t) i].id, shown, key });
    }

    picture.drawAt (g, lanes, overKey(), [&] (juce::Graphics& pg)
    {
        pg.fillAll (c.bg);
        paintRows (pg, rowsShown, pictures, withOverlays);
        view.paintLanesContent (pg);
        view.paintGroupHeaders (pg);
    });
}

void LaneLayer::paintRows (juce::Graphics& g, const std::vector<Row>& rows, bool pictures, bool withOverlays)
{
    const auto lanes = view.laneArea();
    const auto top = (float) lanes.getY(), bottom = (float) lanes.getBottom();

    // A picture can stand for the row only where the row covers what lay below it.
    if (! pictures)
    {
        rowPictures.clear();
        for (auto& row : rows)
            view.paintLaneBackground (g, row.index);
        view.paintTimeGrid (g, top, bottom);
        view.paintClips (g, lanes.toFloat());
        return;
    }

    std::set<int> onScreen;
    for (auto& row : rows)
    {
        onScreen.insert (row.id);
        rowPictures[row.id].drawAt (g, row.shown, row.key, [&] (juce::Graphics& pg)
        {
            view.paintLaneRow (pg, row.index, lanes.toFloat());
            if (withOverlays)
            {
                view.paintAutomationOverlay (pg, row.index);
                view.paintTimeRanges (pg);
            }
        });
    }

    for (auto it = rowPictures.begin(); it != rowPictures.end();)
        it = onScreen.count (it->first) > 0 ? std::next (it) : rowPictures.erase (it);

    juce::Graphics::ScopedSaveState outsideRows (g);
    for (auto& row : rows)
        g.excludeClipRegion (row.shown);
    view.paintTimeGrid (g, top, bottom);
    if (withOverlays)
        view.paintTimeRanges (g);
}

} // namespace vesk
