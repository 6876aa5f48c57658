/*
 * Draws the header column through two levels of cached pictures and steps the meter levels shown
 * in it. paint() lists the visible rows with a key for each, then draws the column picture under a
 * key made from that list; when that picture has to be painted again, paintRows goes through the
 * pictures of the single tracks. updateMeters() changes the levels that the keys read and requests
 * a repaint of the strip that moved. The row list is shared state and has to be filled before
 * columnKey or paintRows runs.
 */
#include "ui/timeline/layers/HeaderLayer.h"

#include "ui/timeline/TimelineContext.h"
#include "ui/timeline/gestures/TimelineGesture.h"
#include "ui/timeline/layers/HeaderPainter.h"

#include <cmath>
#include <set>

namespace vesk
{

namespace
{
// Level 1.0 gives 0 dB and 0.5 about -6 dB. Zero and negative levels skip log10, which has no
// finite value there, and get the same -100 floor as very small ones.
float toDb (float level)
{
    return level > 0.0f ? std::max (-100.0f, 20.0f * std::log10 (level)) : -100.0f;
}
} // namespace

// The meter levels are added for each shown row even when row.key leaves them out, because the
// column picture contains the bars either way. A moving meter then repaints the column while the
// track's own picture can stay.
juce::uint64 HeaderLayer::columnKey (juce::Rectangle<int> column, bool pictures) const
{
    LayerKey k;
    k.addTheme();
    k.add (column);
    k.add (pictures);
    k.add ((int) view.headerControls);
    for (auto& row : rowsShown)
    {
        k.add (row.id);
        k.add (row.shown);
        k.add (row.key);

        const auto found = meters.find (row.id);
        // A track that updateMeters has not reached yet counts as a default MeterState; the lookup
        // must not add an entry, since this method is const.
        const auto state = found != meters.end() ? found->second : MeterState {};
        k.add (state.left);
        k.add (state.right);
        k.add (state.peakHold);
    }

    addGroupRows (view, k);
    return k.value;
}

juce::Rectangle<int> HeaderLayer::area() const
{
    const auto lanes = view.laneArea();
    return { 0, lanes.getY(), headerWidth, lanes.getHeight() };
}

void HeaderLayer::paint (juce::Graphics& g)
{
    const auto& c = theme::colourTable;
    const auto& tracks = view.project.session().tracks;
    const auto column = area();
    if (column.isEmpty() || ! g.getClipBounds().intersects (column))
        return;

    // The header's gradient covers the whole picture only when its colours are opaque.
    const auto pictures = c.panelHi.isOpaque() && c.panelTop.isOpaque() && c.panel.isOpaque();
    const auto meterShown = (view.headerControls & TimelineContext::meterBit) != 0;

    rowsShown.clear();
    for (int i = 0; i < (int) tracks.size(); ++i)
    {
        const auto h = view.trackHeight (i);
        const auto y = view.trackTop (i);
        // A row is cut to the visible part: a track at y = 40 with height 100, in a column that
        // starts at 60, is shown from 60 to 140.
        const auto shown = juce::Rectangle<int> (0, y, headerWidth, std::max (h, 0)).getIntersection (column);
        if (h <= 0 || shown.isEmpty())
            continue;

        // The meter's levels go over the picture, unless the lower row of small buttons,
        // painted after the meter, overlaps its frame (rows 66 to 70 px tall).
        const auto meter = view.meterBounds (i);
        // This repeats the frame of paintHeaderMeter: 2 * 5 + 3 = 13 px for meters at least 20 px
        // tall, otherwise 2 * 3.5 + 3 = 10 px. Both places have to change together.
        const auto frame = juce::Rectangle<int> (meter.getX() - 1, meter.getY() - 1, meter.getWidth() + 2,
                                                 meter.getHeight() >= 20 ? 13 : 10);
        const auto levelsInPicture = meterShown && h >= 66
                                     && frame.intersects (juce::Rectangle<int> (0, view.smallButtonRow (i) - 1, headerWidth, 20));
        const auto key = pictures ? headerKey (i, shown.getY(), shown.getBottom() - y, levelsInPicture) : 0;
        rowsShown.push_back ({ i, tracks[(size_t) i].id, shown, key, levelsInPicture });
    }

    picture.drawAt (g, column, columnKey (column, pictures), [&] (juce::Graphics& pg)
    {
        // The fill reaches the places that no row covers, such as the space below the last track.
        pg.fillAll (c.bg);
        paintRows (pg, pictures);
        juce::Graphics::ScopedSaveState state (pg);
        // paintGroupHeaders draws across the lanes too, so this clip keeps only the part over the
        // column.
        pg.reduceClipRegion (column);
        HeaderPainter (view).paintGroupHeaders (pg);
    });
}

void HeaderLayer::paintRows (juce::Graphics& g, bool pictures)
{
    const auto meterShown = (view.headerControls & TimelineContext::meterBit) != 0;
    // Collects the ids drawn in this pass, so that the last loop can drop the pictures of tracks
    // that scrolled away or were removed. Without pictures the set stays empty and the whole cache
    // is freed.
    std::set<int> onScreen;

    for (auto& row : rowsShown)
    {
        juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (row.shown);

        if (! pictures)
        {
            HeaderPainter (view).paintTrackHeader (g, row.index);
            continue;
        }

        onScreen.insert (row.id);
        headerPictures[row.id].drawAt (g, row.shown, row.key, [&] (juce::Graphics& pg) { HeaderPainter (view).paintTrackHeader (pg, row.index, row.levelsInPicture); });
        if (meterShown && ! row.levelsInPicture)
            HeaderPainter (view).paintHeaderMeter (g, row.index, false, true);
    }

    for (auto it = headerPictures.begin(); it != headerPictures.end();)
        it = onScreen.count (it->first) > 0 ? std::next (it) : headerPictures.erase (it);
}

// A value that paintTrackHeader starts to show has to be added here as well, otherwise a change to
// it leaves the old picture on screen.
juce::uint64 HeaderLayer::headerKey (int i, int shownTop, int shownBottom, bool meterLevels) const
{
    LayerKey k;
    k.addTheme();

    k.add (headerWidth);
    k.add ((int) view.headerControls);
    k.add (shownTop);
    k.add (shownBottom);
    k.add (i);
    k.add (view.trackHeight (i));
    const auto highlight = view.currentGesture() != nullptr ? view.currentGesture()->highlight() : TimelineGesture::Highlight();
    k.add (view.hoverBorderTrack == i || highlight.borderTrack == i);
    k.add (view.engine.defaultInput());

    const auto& track = view.project.session().tracks[(size_t) i];
    const auto& live = *track.live;
    k.add (view.project.selector().isTrackSelected (track.id));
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

// Goes over all tracks, not just the visible ones, because a group row shows the count and state
// of members that may be scrolled away.
void HeaderLayer::addGroupRows (const TimelineContext& view, LayerKey& k)
{
    const auto& tracks = view.project.session().tracks;
    for (int i = 0; i < (int) tracks.size(); ++i)
    {
        k.add (view.groupHeaderHeight (i));
        k.add (view.trackTop (i));
        k.add (tracks[(size_t) i].group);
        k.add (tracks[(size_t) i].live->mute.load());
        k.add (tracks[(size_t) i].live->solo.load());
    }
    for (auto& group : view.project.session().trackGroups)
    {
        k.add (group.id);
        k.add (group.name);
        k.add (group.collapsed);
    }
}

//==============================================================================
juce::Rectangle<int> HeaderLayer::meterStripBounds (int i) const
{
    const auto top = view.trackTop (i);
    const auto h = view.trackHeight (i);
    const auto width = std::max (headerWidth - 96, 0);

    if (h >= 96)
        return { 40, top + 68, width, 24 };
    if (h >= 76)
        return { 40, top + (h < 88 ? 58 : 72), width, 12 };
    return { 40, h < 66 ? top + 34 : top + h - 18, width, 12 };
}

void HeaderLayer::updateMeters()
{
    const auto& tracks = view.project.session().tracks;

    for (int i = 0; i < (int) tracks.size(); ++i)
    {
        const auto& track = tracks[(size_t) i];
        auto& m = meters[track.id];   // a new entry starts at -100 with the counter at 0
        const auto before = m;

        const auto newLeft = toDb (StripMeters::take (track.live->meters.peakL));
        const auto newRight = toDb (StripMeters::take (track.live->meters.peakR));
        // Bars rise at once and fall by at most 2 dB a call: from -10, a new peak of -30 gives -12
        // and a new peak of -5 gives -5. The floor of toDb also stops the fall at -100.
        m.left = std::max (m.left - 2.0f, newLeft);
        m.right = std::max (m.right - 2.0f, newRight);

        const auto p = std::max (newLeft, newRight);
        // An equal peak does not restart the counter. Once it has passed 45 it is not reset, so
        // the hold keeps falling on each call until a higher peak arrives.
        if (m.peakHold < p)
        {
            m.peakHold = p;
            m.holdTicks = 0;
        }
        else if (++m.holdTicks > 45)
        {
            m.peakHold = std::max (m.peakHold - 1.0f, -100.0f);
        }

        // A normal fall of 1 or 2 dB passes this limit, while a silent track resting at -100
        // requests nothing.
        if (std::abs (m.left - before.left) > 0.2f || std::abs (m.right - before.right) > 0.2f
            || std::abs (m.peakHold - before.peakHold) > 0.2f)
            view.requestRepaint (meterStripBounds (i));
    }

    // Entries of removed tracks are tolerated up to eight; beyond that the whole map is emptied,
    // and the next call fills it again for the current tracks.
    if (meters.size() > tracks.size() + 8)
        meters.clear();
}

} // namespace vesk
