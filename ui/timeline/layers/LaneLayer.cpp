#include "ui/timeline/layers/LaneLayer.h"

#include "ui/timeline/TimelineView.h"
#include "ui/timeline/gestures/TimelineGesture.h"
#include "ui/timeline/layers/HeaderLayer.h"
#include "ui/timeline/layers/HeaderPainter.h"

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
    HeaderLayer::addGroupRows (view, k);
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
    const auto withOverlays = painter.overlaysInRowPictures();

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

        const auto key = pictures ? laneRowKey (i, shown.getY(), shown.getBottom() - y, withOverlays) : 0;
        rowsShown.push_back ({ i, tracks[(size_t) i].id, shown, key });
    }

    picture.drawAt (g, lanes, overKey(), [&] (juce::Graphics& pg)
    {
        pg.fillAll (c.bg);
        paintRows (pg, rowsShown, pictures, withOverlays);
        painter.paintLanesContent (pg);
        HeaderPainter (view).paintGroupHeaders (pg);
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
            painter.paintLaneBackground (g, row.index);
        painter.paintTimeGrid (g, top, bottom);
        painter.paintClips (g, lanes.toFloat());
        return;
    }

    std::set<int> onScreen;
    for (auto& row : rows)
    {
        onScreen.insert (row.id);
        rowPictures[row.id].drawAt (g, row.shown, row.key, [&] (juce::Graphics& pg)
        {
            painter.paintLaneRow (pg, row.index, lanes.toFloat());
            if (withOverlays)
            {
                painter.paintAutomationOverlay (pg, row.index);
                painter.paintTimeRanges (pg);
            }
        });
    }

    for (auto it = rowPictures.begin(); it != rowPictures.end();)
        it = onScreen.count (it->first) > 0 ? std::next (it) : rowPictures.erase (it);

    juce::Graphics::ScopedSaveState outsideRows (g);
    for (auto& row : rows)
        g.excludeClipRegion (row.shown);
    painter.paintTimeGrid (g, top, bottom);
    if (withOverlays)
        painter.paintTimeRanges (g);
}

juce::uint64 LaneLayer::laneRowKey (int i, int shownTop, int shownBottom, bool withOverlays) const
{
    LayerKey k;
    k.addTheme();

    // View and geometry
    k.add (view.samplesPerPixel);
    k.add (view.viewStart);
    k.add (view.project.session.sampleRate);
    k.add (headerWidth);
    k.add (view.getWidth());
    k.add (shownTop);
    k.add (shownBottom);
    k.add (i % 2);
    k.add (view.trackHeight (i));
    k.add (view.laneHeight (i));

    const auto& track = view.project.session.tracks[(size_t) i];

    // Tool and gesture state the clips show
    k.add ((int) view.tool);
    const auto highlight = view.gesture != nullptr ? view.gesture->highlight() : TimelineGesture::Highlight();
    k.add (view.dragMode() == TimelineView::DragMode::stretch);
    k.add (view.stretch.clipId);
    k.add (view.stretch.pendingClipId);
    k.add (view.stretch.lengthAtDown);
    k.add (view.stretch.previewStart);
    k.add (view.stretch.previewLength);
    k.add (view.stretch.preview.getPixelData());
    k.add (highlight.gainClip);
    k.add (view.warpClipId);
    for (auto& anchor : view.warpAnchors)
    {
        k.add ((juce::int64) anchor.source);
        k.add ((juce::int64) anchor.target);
    }

    // The track's clips, lanes, automation, flags and selection, as the last edit left them
    k.add (view.project.revisions().track (track.id));

    // The automation overlay and the time ranges
    if (withOverlays)
    {
        k.add (view.trackAreaTop());
        k.add (view.trackTop ((int) view.project.session.tracks.size()));
        k.add (view.getHeight());
        k.add (view.engine.transport.loopStart());
        k.add (view.engine.transport.loopEnd());
        k.add (view.engine.transport.isLooping());
        k.add (view.project.exportIn);
        k.add (view.project.exportOut);
        k.add (view.project.currentCue);
        k.add (view.project.revisions().cues());
    }
    if (withOverlays && painter.showsAutomation (i))
    {
        const auto& live = *track.live;
        const auto lane = juce::jlimit (0, 3, live.view.autoParam.load());
        k.add (live.autoMode.load());
        k.add (lane);
        k.add (live.volumeDb.load());
        k.add (live.pan.load());
        k.add (live.sendA.load());
        k.add (live.sendB.load());
        k.add (highlight.pointTrackId == track.id ? highlight.pointId : -1);
    }
    return k.value;
}

} // namespace vesk
