// The lane rows and track headers of the timeline: each track's row (background, time grid,
// clips, crossfade marks) and header are painted once into pictures and drawn from them until
// something they show changes, so that a repaint of an unchanged view costs a copy per row.

#include "ui/timeline/TimelineView.h"

#include "ui/timeline/gestures/TimelineGesture.h"

#include "model/Automation.h"
#include "ui/look/Theme.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>

namespace vesk
{

namespace
{
const juce::Colour amber { 0xffffc94du };
const juce::Colour cyan { 0xff4ad0ffu };

/** A 64-bit key built from the values fed to it, in order. */
struct KeyBuilder
{
    juce::uint64 value = 0x9e3779b97f4a7c15ull;

    void add (juce::uint64 v)
    {
        auto x = value ^ (v + 0x9e3779b97f4a7c15ull + (value << 6) + (value >> 2));
        x ^= x >> 30;
        x *= 0xbf58476d1ce4e5b9ull;
        x ^= x >> 27;
        x *= 0x94d049bb133111ebull;
        x ^= x >> 31;
        value = x;
    }

    void add (juce::int64 v) { add ((juce::uint64) v); }
    void add (int v)         { add ((juce::uint64) (juce::int64) v); }
    void add (bool v)        { add ((juce::uint64) (v ? 1 : 0)); }
    void add (const void* p) { add ((juce::uint64) reinterpret_cast<std::uintptr_t> (p)); }
    void add (const juce::String& s) { add ((juce::uint64) s.hashCode64()); }
    void add (juce::Colour c) { add ((juce::uint64) c.getARGB()); }

    void add (double v)
    {
        juce::uint64 bits = 0;
        std::memcpy (&bits, &v, sizeof (bits));
        add (bits);
    }

    void add (float v) { add ((double) v); }

    /** The colour table and the translations, which everything painted shows. */
    void addTheme()
    {
        const auto& c = theme::colourTable;
        for (int n = 0; n < theme::ColourTable::numEntries; ++n)
            add (c[n]);
        add (juce::LocalisedStrings::getCurrentMappings());
    }
};
} // namespace

//==============================================================================
void TimelineView::paintLaneBackground (juce::Graphics& g, int i)
{
    const auto& c = theme::colourTable;
    const auto& track = project.session.tracks[(size_t) i];
    const auto wh = (float) headerWidth;
    const auto width = (float) laneWidth();
    const auto y = trackTop (i);
    const auto h = trackHeight (i);

    const juce::Rectangle<float> row (wh, (float) y, width, (float) h);
    g.setColour (i % 2 == 0 ? c.lane : c.laneAlt);
    g.fillRect (row);

    if (track.frozen != nullptr)
    {
        g.setColour (cyan.withAlpha (0.045f));
        g.fillRect (row);
    }
    else if (track.locked)
    {
        g.setColour (amber.withAlpha (0.045f));
        g.fillRect (row);
    }

    if (project.isTrackSelected (track.id))
    {
        g.setColour (juce::Colours::white.withAlpha (0.022f));
        g.fillRect (row);
    }

    const auto laneCount = track.lanes ? laneLayout (i).laneCount : 1;
    if (laneCount > 1)
    {
        g.setColour (c.border.withAlpha (0.7f));
        for (int k = 1; k < laneCount; ++k)
            g.fillRect (juce::Rectangle<float> (wh, (float) (y + k * laneHeight (i)), width, 1.0f));
    }

    g.setColour (c.border);
    g.fillRect (juce::Rectangle<float> (wh, (float) (y + h - 1), width, 1.0f));
}

void TimelineView::paintTimeGrid (juce::Graphics& g, float top, float bottom)
{
    const auto rate = project.session.sampleRate;
    const auto step = rulerStep();
    const auto endTime = (double) sampleAtX ((float) laneRight()) / rate;
    g.setColour (theme::colourTable.grid.withAlpha (0.5f));
    for (auto t = std::floor (viewStart / rate / step) * step; t <= endTime; t += step)
        g.fillRect (juce::Rectangle<float> (sampleToX ((double) std::llround (t * rate)), top, 1.0f, bottom - top));
}

void TimelineView::paintLaneRow (juce::Graphics& g, int i, juce::Rectangle<float> lanes)
{
    const auto top = trackTop (i);
    paintLaneBackground (g, i);
    paintTimeGrid (g, (float) top, (float) (top + trackHeight (i)));
    paintRowClips (g, i, lanes);
    paintCrossfadeMarks (g, i);
}

void TimelineView::paintLaneRows (juce::Graphics& g, juce::Rectangle<int> lanes)
{
    const auto& c = theme::colourTable;
    const auto& tracks = project.session.tracks;
    const auto top = (float) trackAreaTop();
    const auto bottom = (float) (getHeight() - scrollBarSize);

    // A picture can stand for the row only where the row covers what lay below it.
    if (! c.lane.isOpaque() || ! c.laneAlt.isOpaque())
    {
        rowPictures.clear();
        for (int i = 0; i < (int) tracks.size(); ++i)
        {
            const auto h = trackHeight (i);
            const auto y = trackTop (i);
            if (h > 0 && (float) (y + h) > top && (float) y < bottom)
                paintLaneBackground (g, i);
        }
        paintTimeGrid (g, top, bottom);
        paintClips (g, lanes.toFloat());
        return;
    }

    const auto region = g.getClipBounds();
    const auto withOverlays = overlaysInRowPictures();
    juce::RectangleList<int> rows;
    std::set<int> onScreen;

    for (int i = 0; i < (int) tracks.size(); ++i)
    {
        const auto h = trackHeight (i);
        const auto y = trackTop (i);
        if (h <= 0 || (float) (y + h) <= top || (float) y >= bottom)
            continue;

        const auto shown = juce::Rectangle<int> (headerWidth, y, lanes.getWidth(), h).getIntersection (lanes);
        if (shown.isEmpty())
            continue;

        const auto id = tracks[(size_t) i].id;
        rows.addWithoutMerging (shown);
        onScreen.insert (id);
        if (! region.intersects (shown))
            continue;

        // The row's background covers the whole picture.
        const auto key = laneRowKey (i, shown.getY(), shown.getBottom() - y, withOverlays);
        rowPictures[id].drawAt (g, shown, key, [&] (juce::Graphics& pg)
        {
            paintLaneRow (pg, i, lanes.toFloat());
            if (withOverlays)
            {
                paintAutomationOverlay (pg, i);
                paintTimeRanges (pg);
            }
        });
    }

    for (auto it = rowPictures.begin(); it != rowPictures.end();)
        it = onScreen.count (it->first) > 0 ? std::next (it) : rowPictures.erase (it);

    juce::Graphics::ScopedSaveState outsideRows (g);
    for (auto& row : rows)
        g.excludeClipRegion (row);
    paintTimeGrid (g, top, bottom);
    if (withOverlays)
        paintTimeRanges (g);
}

juce::uint64 TimelineView::headerKey (int i, int shownTop, int shownBottom, bool meterLevels) const
{
    KeyBuilder k;
    k.addTheme();

    k.add (headerWidth);
    k.add ((int) headerControls);
    k.add (shownTop);
    k.add (shownBottom);
    k.add (i);
    k.add (trackHeight (i));
    const auto highlight = gesture != nullptr ? gesture->highlight() : TimelineGesture::Highlight();
    k.add (hoverBorderTrack == i || highlight.borderTrack == i);
    k.add (engine.defaultInput());

    const auto& track = project.session.tracks[(size_t) i];
    const auto& live = *track.live;
    k.add (project.isTrackSelected (track.id));
    k.add (track.colour);
    k.add (track.name);
    k.add (track.reference);
    k.add ((int) track.versions.size());
    k.add (track.activeVersion);
    for (auto& version : track.versions)
        k.add (version.name);
    k.add (track.image.getPixelData());
    k.add (track.icon);
    k.add (track.frozen != nullptr);
    k.add (track.locked);
    k.add (live.trackType.load());
    k.add (live.armed.load());
    k.add (live.mute.load());
    k.add (live.solo.load());
    k.add (live.trim.load());
    k.add (live.autoMode.load());
    k.add (live.view.autoParam.load());
    k.add (live.inputMode.load());
    k.add (live.monitor.load());

    if (meterLevels)
    {
        const auto found = meters.find (track.id);
        const auto state = found != meters.end() ? found->second : MeterState {};
        k.add (state.left);
        k.add (state.right);
        k.add (state.peakHold);
    }
    return k.value;
}

bool TimelineView::overlaysInRowPictures() const
{
    const auto& c = theme::colourTable;
    const auto& tracks = project.session.tracks;
    return c.lane.isOpaque() && c.laneAlt.isOpaque()
        && std::any_of (tracks.begin(), tracks.end(), [] (const Track& t) { return ! t.clips.empty(); });
}

juce::uint64 TimelineView::laneRowKey (int i, int shownTop, int shownBottom, bool withOverlays) const
{
    KeyBuilder k;
    k.addTheme();

    // View and geometry
    k.add (samplesPerPixel);
    k.add (viewStart);
    k.add (project.session.sampleRate);
    k.add (headerWidth);
    k.add (getWidth());
    k.add (shownTop);
    k.add (shownBottom);
    k.add (i % 2);
    k.add (trackHeight (i));
    k.add (laneHeight (i));

    // The track
    const auto& track = project.session.tracks[(size_t) i];
    k.add (track.colour);
    k.add (track.frozen != nullptr);
    k.add (track.locked);
    k.add (project.isTrackSelected (track.id));
    k.add (track.lanes);
    k.add (track.soloLane);
    if (track.lanes)
    {
        const auto& layout = laneLayout (i);
        k.add (layout.laneCount);
        for (auto& [clipId, lane] : layout.lanes)
        {
            k.add (clipId);
            k.add (lane);
        }
    }

    // Tool and gesture state the clips show
    k.add ((int) tool);
    const auto highlight = gesture != nullptr ? gesture->highlight() : TimelineGesture::Highlight();
    k.add (dragMode() == DragMode::stretch);
    k.add (stretch.clipId);
    k.add (stretch.pendingClipId);
    k.add (stretch.lengthAtDown);
    k.add (stretch.previewStart);
    k.add (stretch.previewLength);
    k.add (stretch.preview.getPixelData());
    k.add (highlight.gainClip);
    k.add (warpClipId);
    for (auto& anchor : warpAnchors)
    {
        k.add ((juce::int64) anchor.source);
        k.add ((juce::int64) anchor.target);
    }

    // The clips that can reach the lanes: a clip further away paints nothing here.
    const auto left = (float) headerWidth - 16.0f, right = (float) laneRight() + 16.0f;
    for (auto& clip : track.clips)
    {
        const auto x = sampleToX ((double) clip.start);
        if ((x + (float) (clip.length / samplesPerPixel) < left || x > right) && clip.id != stretch.clipId)
            continue;

        k.add (clip.id);
        k.add (clip.start);
        k.add (clip.offset);
        k.add (clip.length);
        k.add (clip.gainDb);
        k.add (clip.fadeIn);
        k.add (clip.fadeOut);
        k.add (clip.cueId);
        k.add (clip.takeNo);
        k.add (clip.muted);
        k.add (clip.name);
        k.add (clip.sync);
        k.add (project.selectedClips.count (clip.id) > 0);
        k.add ((int) clip.env.size());
        for (auto& point : clip.env)
        {
            k.add (point.time);
            k.add (point.value);
        }

        k.add (clip.asset.get());
        if (const auto* asset = clip.asset.get())
        {
            const auto& buffer = asset->buffer;
            k.add (asset->missing);
            k.add (asset->channels);
            k.add (asset->name);
            k.add (asset->file.getFullPathName());
            k.add (buffer.getNumChannels());
            k.add (buffer.getNumSamples());
            k.add (buffer.getNumChannels() > 0 ? (const void*) buffer.getReadPointer (0) : nullptr);
            k.add ((int) asset->overview.size());
            for (auto& level : asset->overview)
            {
                k.add (level.samplesPerBin);
                k.add ((int) level.minL.size());
                k.add ((int) level.minR.size());
            }
        }
    }

    // The automation overlay and the time ranges
    if (withOverlays)
    {
        k.add (trackAreaTop());
        k.add (trackTop ((int) project.session.tracks.size()));
        k.add (getHeight());
        k.add (engine.transport.loopStart());
        k.add (engine.transport.loopEnd());
        k.add (engine.transport.isLooping());
        k.add (project.exportIn);
        k.add (project.exportOut);
        k.add (project.currentCue);
        for (auto& cue : project.session.adrCues)
        {
            k.add (cue.id);
            k.add (cue.in);
            k.add (cue.out);
            k.add (cue.status);
            k.add (cue.number);
            k.add (cue.character);
        }
    }
    if (withOverlays && showsAutomation (i))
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
        for (auto& point : automationLane (track, lane))
        {
            k.add (point.id);
            k.add (point.time);
            k.add (point.value);
        }
    }
    return k.value;
}

} // namespace vesk
