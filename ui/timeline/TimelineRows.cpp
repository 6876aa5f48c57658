// The lane rows and track headers of the timeline: each track's row (background, time grid,
// clips, crossfade marks) and header are painted once into pictures and drawn from them until
// something they show changes, so that a repaint of an unchanged view costs a copy per row.

#include "ui/timeline/TimelineView.h"

#include "ui/timeline/gestures/TimelineGesture.h"

#include "model/Automation.h"
#include "ui/look/Theme.h"
#include "ui/timeline/layers/LayerPicture.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>

namespace vesk
{

namespace
{
// Laid over a locked row at 4.5% opacity, as cyan is over a frozen one, so the lane shade still
// shows through.
const juce::Colour amber { 0xffffc94du };
const juce::Colour cyan { 0xff4ad0ffu };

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

    // Frozen is tested first, so a track that is both frozen and locked gets only the cyan tint.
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

    // This wash goes on top of the tint, so a selected row still shows that it is frozen or
    // locked.
    if (project.isTrackSelected (track.id))
    {
        g.setColour (juce::Colours::white.withAlpha (0.022f));
        g.fillRect (row);
    }

    // With the track's lanes off the row counts as one lane and gets no separators. Otherwise a
    // line starts each lane after the first: y 100, a lane height of 40 and three lanes give lines
    // at 140 and 180.
    const auto laneCount = track.lanes ? laneLayout (i).laneCount : 1;
    if (laneCount > 1)
    {
        g.setColour (c.border.withAlpha (0.7f));
        for (int k = 1; k < laneCount; ++k)
            g.fillRect (juce::Rectangle<float> (wh, (float) (y + k * laneHeight (i)), width, 1.0f));
    }

    // The border lies on the row's own last pixel line, inside its height: y 100 and height 80 put
    // it at 179.
    g.setColour (c.border);
    g.fillRect (juce::Rectangle<float> (wh, (float) (y + h - 1), width, 1.0f));
}

void TimelineView::paintTimeGrid (juce::Graphics& g, float top, float bottom)
{
    const auto rate = project.session.sampleRate;
    const auto step = rulerStep();
    const auto endTime = (double) sampleAtX ((float) laneRight()) / rate;
    g.setColour (theme::colourTable.grid.withAlpha (0.5f));
    // Times are in seconds here and become samples only for sampleToX. Rounding down starts the
    // grid on a multiple of the step at or before the left edge: a viewStart of 480000 at 48000 Hz
    // is 10 s, and a step of 4 s starts at 8 s.
    for (auto t = std::floor (viewStart / rate / step) * step; t <= endTime; t += step)
        g.fillRect (juce::Rectangle<float> (sampleToX ((double) std::llround (t * rate)), top, 1.0f, bottom - top));
}

void TimelineView::paintLaneRow (juce::Graphics& g, int i, juce::Rectangle<float> lanes)
{
    // The order is the stacking order: the background fills the whole row, so it must come first,
    // and the crossfade marks come last to stay visible over the clips.
    const auto top = trackTop (i);
    paintLaneBackground (g, i);
    paintTimeGrid (g, (float) top, (float) (top + trackHeight (i)));
    paintRowClips (g, i, lanes);
    paintCrossfadeMarks (g, i);
}

juce::uint64 TimelineView::headerKey (int i, int shownTop, int shownBottom, bool meterLevels) const
{
    // Whatever the header draws has to go into this key. A value left out could change while the
    // kept picture went on being shown.
    LayerKey k;
    k.addTheme();

    k.add (headerWidth);
    k.add ((int) headerControls);
    k.add (shownTop);
    k.add (shownBottom);
    k.add (i);
    k.add (trackHeight (i));
    // Between gestures there is no object to ask, so a default highlight stands in for it.
    const auto highlight = gesture != nullptr ? gesture->highlight() : TimelineGesture::Highlight();
    // Hovering a border and dragging it give the same value, so going from one to the other on the
    // same track does not change the key.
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
    // The image goes in through its shared pixel object, so putting another image on the track
    // changes the key.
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

    // A track without a meter entry counts as the default state, -100 dB on all three values.
    // holdTicks stays out, so counting the hold down does not by itself change the key.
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

void TimelineView::addGroupRows (LayerKey& k) const
{
    // Mixes into the caller's key the position, group, mute and solo of every track, grouped or
    // not, so a mute anywhere changes the result.
    const auto& tracks = project.session.tracks;
    for (int i = 0; i < (int) tracks.size(); ++i)
    {
        k.add (groupHeaderHeight (i));
        k.add (trackTop (i));
        k.add (tracks[(size_t) i].group);
        k.add (tracks[(size_t) i].live->mute.load());
        k.add (tracks[(size_t) i].live->solo.load());
    }
    for (auto& group : project.session.trackGroups)
    {
        k.add (group.id);
        k.add (group.name);
        k.add (group.collapsed);
    }
}

bool TimelineView::overlaysInRowPictures() const
{
    const auto& c = theme::colourTable;
    const auto& tracks = project.session.tracks;
    // One clip on any track turns this on for the whole view; a session without clips gives false.
    return c.lane.isOpaque() && c.laneAlt.isOpaque()
        && std::any_of (tracks.begin(), tracks.end(), [] (const Track& t) { return ! t.clips.empty(); });
}

juce::uint64 TimelineView::laneRowKey (int i, int shownTop, int shownBottom, bool withOverlays) const
{
    LayerKey k;
    k.addTheme();

    // View and geometry
    k.add (samplesPerPixel);
    k.add (viewStart);
    k.add (project.session.sampleRate);
    k.add (headerWidth);
    k.add (getWidth());
    k.add (shownTop);
    k.add (shownBottom);
    // Only odd or even matters, since it picks the lane shade: rows 2 and 4 get the same one.
    k.add (i % 2);
    k.add (trackHeight (i));
    k.add (laneHeight (i));

    const auto& track = project.session.tracks[(size_t) i];

    // Tool and gesture state the clips show
    k.add ((int) tool);
    const auto highlight = gesture != nullptr ? gesture->highlight() : TimelineGesture::Highlight();
    k.add (dragMode() == DragMode::stretch);
    // The stretch and warp state belongs to the view, not to this track, so a moving stretch edge
    // or anchor changes the key of every row.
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

    // The track's clips, lanes, automation, flags and selection, as the last edit left them
    k.add (project.revisions().track (track.id));

    // The automation overlay and the time ranges
    if (withOverlays)
    {
        k.add (trackAreaTop());
        // The index just past the last track gives the bottom edge of the rows.
        k.add (trackTop ((int) project.session.tracks.size()));
        k.add (getHeight());
        k.add (engine.transport.loopStart());
        k.add (engine.transport.loopEnd());
        k.add (engine.transport.isLooping());
        k.add (project.exportIn);
        k.add (project.exportOut);
        k.add (project.currentCue);
        k.add (project.revisions().cues());
    }
    // With the automation hidden these values stay out, so moving a fader leaves the row's key
    // alone.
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
        // A highlighted point on another track counts as -1, so only the row that owns the point
        // changes.
        k.add (highlight.pointTrackId == track.id ? highlight.pointId : -1);
    }
    return k.value;
}

} // namespace vesk
