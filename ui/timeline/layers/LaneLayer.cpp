#include "ui/timeline/layers/LaneLayer.h"

#include "ui/timeline/TimelineContext.h"
#include "ui/timeline/gestures/TimelineGesture.h"
#include "ui/timeline/layers/HeaderLayer.h"
#include "ui/timeline/layers/HeaderPainter.h"

#include "model/Automation.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <set>

namespace vesk
{

namespace
{
constexpr int subPixels = 256;   // the row pictures' columns start at the view start to 1/256 px

juce::int64 floorDiv (juce::int64 a, juce::int64 b)
{
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

constexpr int clipReach = 12;   // how far a clip's shadow, ring, handles and glyphs reach past its block

// Every field of a clip its block shows; lane and the crossfades are derived from them.
static_assert (sizeof (Clip) == 168, "a new field of Clip must be compared in samePaintedClip");

bool samePaintedClip (const Clip& a, const Clip& b)
{
    return a.id == b.id && a.start == b.start && a.offset == b.offset && a.length == b.length
        && a.asset == b.asset && std::memcmp (&a.gainDb, &b.gainDb, sizeof (float)) == 0 && a.fadeIn == b.fadeIn
        && a.fadeOut == b.fadeOut && a.cueId == b.cueId && a.takeNo == b.takeNo && a.muted == b.muted
        && a.invert == b.invert && a.xShape == b.xShape && a.sync == b.sync && a.rating == b.rating
        && a.rejected == b.rejected && a.name == b.name
        && std::equal (a.env.begin(), a.env.end(), b.env.begin(), b.env.end(), [] (const EnvPoint& x, const EnvPoint& y)
                       { return x.time == y.time && std::memcmp (&x.value, &y.value, sizeof (float)) == 0; });
}
} // namespace

LaneLayer::LaneLayer (TimelineContext& v, int helpers) : view (v), painter (v), team (helpers)
{
    for (int n = 0; n < team.size(); ++n)
        tilePainters.push_back (std::make_unique<TilePainter> (v));
}

void LaneLayer::forget()
{
    rowPictures.clear();
    otherScales.clear();
    paintedClips.clear();
    ++epoch;
}

juce::uint64 LaneLayer::overKey (bool rowsHoldTracks) const
{
    const auto& project = view.project;
    const auto& tracks = project.session().tracks;
    auto& transport = view.engine.transport;

    LayerKey k;
    k.addTheme();
    k.add (epoch);
    k.add (view.laneArea());
    k.add (view.viewHeight());
    k.add (view.viewStart);
    k.add (view.samplesPerPixel);
    k.add (view.scrollY);
    k.add (project.session().sampleRate);
    k.add (transport.loopStart());
    k.add (transport.loopEnd());
    k.add (transport.isLooping());
    k.add (project.settings().exportIn);
    k.add (project.settings().exportOut);
    k.add (project.selection().rangeStart);
    k.add (project.selection().rangeEnd);
    k.add (project.selection().rangeFirstTrack);
    k.add (project.selection().rangeLastTrack);
    k.add (project.selection().currentCue);
    k.add (project.revisions().markers());
    k.add (project.revisions().cues());

    // The recording in progress grows with the playhead: painted again on every frame.
    if (view.engine.recording.isRecording())
        k.add (juce::Time::getHighResolutionTicks());

    for (int i = 0; i < (int) tracks.size(); ++i)
    {
        const auto& track = tracks[(size_t) i];
        k.add (track.id);
        if (! rowsHoldTracks)
            k.add (project.revisions().track (track.id));
        k.add (project.revisions().strip (track.id));
        k.add (view.trackHeight (i));
        k.add (track.clips.empty());
    }
    HeaderLayer::addGroupRows (view, k);
    return k.value;
}

juce::RectangleList<int> LaneLayer::changedRows (juce::uint64 over) const
{
    juce::RectangleList<int> changed;
    if (! picture.image.isValid() || over != pictureOverKey || rowsShown.size() != pictureRows.size())
        return {};

    for (size_t n = 0; n < rowsShown.size(); ++n)
    {
        const auto& row = rowsShown[n];
        const auto& was = pictureRows[n];
        if (row.id != was.id || row.shown != was.shown)
            return {};
        if (row.key != was.key)
            changed.add (row.shown);
    }
    return changed;
}

void LaneLayer::paint (juce::Graphics& g)
{
    const auto& c = theme::colourTable;
    const auto& tracks = view.project.session().tracks;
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

        const auto contentKey = pictures ? laneRowKey (i, shown.getY(), shown.getBottom() - y, withOverlays) : 0;
        LayerKey key;
        key.add (contentKey);
        key.add (view.samplesPerPixel);
        rowsShown.push_back ({ i, tracks[(size_t) i].id, shown, pictures ? key.value : 0, contentKey });
    }

    const auto paintArea = [&] (juce::Graphics& pg)
    {
        {
            // Row pictures are opaque: the background shows only between them.
            const juce::Graphics::ScopedSaveState betweenRows (pg);
            for (auto& row : rowsShown)
                if (pictures)
                    pg.excludeClipRegion (row.shown);
            pg.fillAll (c.bg);
        }
        paintRows (pg, rowsShown, pictures, withOverlays);
        painter.paintLanesContent (pg);
        HeaderPainter (view).paintGroupHeaders (pg);
    };

    const auto over = overKey (pictures && withOverlays);
    LayerKey k;
    k.add (over);
    for (auto& row : rowsShown)
    {
        k.add (row.id);
        k.add (row.shown);
        k.add (row.key);
    }
    const auto key = k.value;

    // A frame that scrolled paints the area straight onto the screen, the rows copied from
    // their tiles: the area's picture would be copied once more only to be painted again on
    // the next scroll step. The first frame that keeps the view start paints it again.
    const auto scrolled = view.viewStart != lastViewStart;
    lastViewStart = view.viewStart;
    if (scrolled && picture.image.isValid() && key != picture.key)
    {
        const juce::Graphics::ScopedSaveState state (g);
        if (g.reduceClipRegion (lanes))
            paintArea (g);
        return;
    }

    // An edit in a few rows paints only those rows of the picture again.
    if (key != picture.key)
    {
        const auto changed = changedRows (over);
        if (! changed.isEmpty() && picture.paintWithin (lanes, changed, key, paintArea))
            ++partialRenders;
    }
    picture.drawAt (g, lanes, key, paintArea);
    pictureOverKey = over;
    pictureRows = rowsShown;
}

void LaneLayer::paintRows (juce::Graphics& g, const std::vector<Row>& rows, bool pictures, bool withOverlays)
{
    const auto lanes = view.laneArea();
    const auto top = (float) lanes.getY(), bottom = (float) lanes.getBottom();

    const auto frame = painter.viewFrame();

    // A picture can stand for the row only where the row covers what lay below it.
    if (! pictures)
    {
        rowPictures.clear();
        otherScales.clear();
        for (auto& row : rows)
            painter.paintLaneBackground (g, row.index, frame);
        painter.paintTimeGrid (g, top, bottom, frame);
        painter.paintClips (g, frame);
        return;
    }

    std::set<int> onScreen;
    std::vector<std::pair<RowPicture*, std::vector<TileJob>>> work;
    int tiles = 0;
    for (auto& row : rows)
    {
        onScreen.insert (row.id);
        work.emplace_back (&rowPictures[row.id], prepareRow (row, withOverlays));
        tiles += (int) work.back().second.size();
    }

    // Enough tiles are painted side by side, a row on one thread at a time: an image tells
    // its listeners of every paint into it, unguarded.
    std::vector<size_t> painted;
    for (size_t n = 0; n < rows.size(); ++n)
        if (! work[n].second.empty())
            painted.push_back (n);
    if (tiles >= minTilesShared)
    {
        // Take-lane layouts are made before anyone reads them.
        for (auto n : painted)
            view.laneLayout (rows[n].index);

        // Rows without tiles to paint are drawn first. The others are drawn in pieces while
        // they are painted: the tiles before ready[job] are done and drawn up to drawn[job].
        // The tile being painted still writes the next one's first column (its spare), so
        // ready stops at the next tile to paint.
        for (size_t n = 0; n < rows.size(); ++n)
            if (work[n].second.empty())
                drawRow (g, rows[n]);
        std::vector<std::atomic<juce::int64>> ready (painted.size());
        std::vector<juce::int64> drawn (painted.size(), std::numeric_limits<juce::int64>::min());
        for (size_t job = 0; job < painted.size(); ++job)
            ready[job].store (work[painted[job]].second.front().tile, std::memory_order_relaxed);

        const auto paint = [&] (int job, int worker)
        {
            const auto n = painted[(size_t) job];
            paintTiles (*work[n].first, rows[n], work[n].second, withOverlays, *tilePainters[(size_t) worker],
                        [&] (juce::int64 nextTile)
                        {
                            ready[(size_t) job].store (nextTile, std::memory_order_release);
                            team.handOn (job);
                        });
            ready[(size_t) job].store (std::numeric_limits<juce::int64>::max(), std::memory_order_release);
        };
        team.run ((int) painted.size(), paint, [&] (int job)
        {
            const auto to = ready[(size_t) job].load (std::memory_order_acquire);
            drawRow (g, rows[painted[(size_t) job]], drawn[(size_t) job], to);
            drawn[(size_t) job] = to;
        });
    }
    else
    {
        for (auto n : painted)
            paintTiles (*work[n].first, rows[n], work[n].second, withOverlays, *tilePainters.front(), {});
        for (auto& row : rows)
            drawRow (g, row);
    }
    for (auto it = rowPictures.begin(); it != rowPictures.end();)
        it = onScreen.count (it->first) > 0 ? std::next (it) : rowPictures.erase (it);
    for (auto it = otherScales.begin(); it != otherScales.end();)
        it = onScreen.count (it->first) > 0 ? std::next (it) : otherScales.erase (it);
    for (auto it = paintedClips.begin(); it != paintedClips.end();)
        it = onScreen.count (it->first) > 0 ? std::next (it) : paintedClips.erase (it);

    juce::Graphics::ScopedSaveState outsideRows (g);
    for (auto& row : rows)
        g.excludeClipRegion (row.shown);
    painter.paintTimeGrid (g, top, bottom, frame);
    if (withOverlays)
        painter.paintTimeRanges (g, frame);
}

LaneFrame LaneLayer::tileFrame (const RowPicture& picture, juce::int64 tile) const
{
    const auto slots = (juce::int64) picture.slots.size();
    const auto slotLeft = (double) ((tile - floorDiv (tile, slots) * slots) * tileWidth);
    const auto lanes = view.laneArea().toFloat();

    LaneFrame frame;
    frame.samplesPerPixel = view.samplesPerPixel;
    frame.sampleOrigin = ((double) (tile * tileWidth) + picture.phase / (double) subPixels) * view.samplesPerPixel;
    frame.pixelOrigin = slotLeft;
    frame.extent = { (float) slotLeft, lanes.getY(), (float) tileWidth + 1.0f, lanes.getHeight() };
    frame.laneLeft = (float) (slotLeft + (double) (picture.firstColumn - tile * tileWidth));
    frame.laneRight = frame.laneLeft + lanes.getWidth();
    return frame;
}

void LaneLayer::paintTile (RowPicture& picture, const Row& row, const TileJob& job, bool withOverlays,
                           TilePainter& with) const
{
    const auto tile = job.tile;
    const auto& bands = job.bands;
    const auto keepNext = job.keepNext;
    auto& nextColumn = with.nextColumn;
    const auto slots = (juce::int64) picture.slots.size();
    const auto slot = tile - floorDiv (tile, slots) * slots;
    const auto left = (int) slot * tileWidth, right = left + tileWidth;
    const auto height = picture.image.getHeight();
    const auto frame = tileFrame (picture, tile);

    // A shape reaching past the clip region is filled to 1/256 px short of its edge: the
    // region takes in the next column, kept aside and put back (unless the next tile is
    // painted whole right after), so tiles meet seamlessly.
    // Above and below, the region cuts shapes exactly: bands come out as the whole tile.
    const auto whole = bands.isEmpty();
    juce::RectangleList<int> region;
    for (auto band : bands)
        region.add (band.withX (left).withWidth (tileWidth + 1).translated (0, row.shown.getY()));
    if (whole)
        region.add ({ left, row.shown.getY(), tileWidth + 1, height });

    const auto copyColumn = [&] (bool keep)
    {
        const juce::Image::BitmapData pixels (picture.image, right, 0, 1, height,
                                              keep ? juce::Image::BitmapData::readOnly : juce::Image::BitmapData::writeOnly);
        const auto size = (size_t) pixels.pixelStride;
        nextColumn.resize (size * (size_t) height);

        // A pixel at a time at a size the compiler knows: a library call for three bytes
        // costs far more than the copy, and a row painted whole does it for every tile.
        const auto copy = [size] (juce::uint8* to, const juce::uint8* from)
        {
            if (size == 3)
                std::memcpy (to, from, 3);
            else if (size == 4)
                std::memcpy (to, from, 4);
            else
                std::memcpy (to, from, size);
        };
        for (int y = 0; y < height; ++y)
            if (keep)
                copy (nextColumn.data() + size * (size_t) y, pixels.getLinePointer (y));
            else
                copy (pixels.getLinePointer (y), nextColumn.data() + size * (size_t) y);
    };

    if (keepNext)
        copyColumn (true);
    {
        // Each rectangle of the region is painted by itself, its clip region one rectangle:
        // waveforms go straight into the pixels, the same in bands as in a whole tile.
        const juce::Image::BitmapData pixels (picture.image, juce::Image::BitmapData::readWrite);
        auto painted = frame;
        painted.pixels = &pixels;
        painted.pixelsOrigin = { 0, row.shown.getY() };
        for (auto area : region)
        {
            juce::Graphics pg (picture.image);
            pg.setOrigin ({ 0, -row.shown.getY() });
            pg.reduceClipRegion (area);
            with.painter.paintLaneRow (pg, row.index, painted);
            if (withOverlays)
            {
                with.painter.paintAutomationOverlay (pg, row.index, frame);
                with.painter.paintTimeRanges (pg, painted);
            }
        }
    }
    if (keepNext)
        copyColumn (false);
}

std::vector<LaneLayer::TileJob> LaneLayer::prepareRow (const Row& row, bool withOverlays)
{
    auto& picture = rowPictures[row.id];
    const auto width = row.shown.getWidth();
    const auto origin = (juce::int64) std::llround (view.viewStart / view.samplesPerPixel * subPixels);
    const auto first = floorDiv (origin, subPixels);
    const auto phase = (int) (origin - first * subPixels);
    const auto firstTile = floorDiv (first, tileWidth), endTile = floorDiv (first + width - 1, tileWidth) + 1;

    const auto slots = (size_t) (width / tileWidth + 2);
    const auto size = juce::Rectangle<int> ((int) slots * tileWidth + 1, row.shown.getHeight());
    std::vector<juce::Range<juce::int64>> changedColumns;
    const bool onlyClips = row.key != picture.key && picture.image.getBounds() == size && phase == picture.phase
                           && changedClips (row, withOverlays, picture, changedColumns);
    if (! onlyClips && picture.image.isValid() && (row.key != picture.key || phase != picture.phase))
        swapScale (picture, row, phase, size);
    const bool whole = ! onlyClips && (row.key != picture.key || picture.image.getBounds() != size || phase != picture.phase);
    const bool moved = first != picture.firstColumn;
    if (picture.image.getBounds() != size)
        picture.image = juce::Image (juce::Image::RGB, size.getWidth(), size.getHeight(), false);
    if (whole)
    {
        picture.slots.assign (slots, std::numeric_limits<juce::int64>::min());
        picture.stale.assign (slots, {});
        ++picture.renders;
    }

    const auto slotOf = [&] (juce::int64 tile) { return tile - floorDiv (tile, (juce::int64) slots) * (juce::int64) slots; };
    if (onlyClips)
    {
        // The tiles where a clip changed are painted again whole; the other scales kept show
        // the clips as they were.
        for (auto columns : changedColumns)
            for (auto tile = floorDiv (columns.getStart(), tileWidth); tile <= floorDiv (columns.getEnd() - 1, tileWidth); ++tile)
                if (picture.slots[(size_t) slotOf (tile)] == tile)
                    picture.slots[(size_t) slotOf (tile)] = std::numeric_limits<juce::int64>::min();
        otherScales.erase (row.id);
    }

    picture.key = row.key;
    picture.contentKey = row.contentKey;
    picture.phase = phase;
    picture.firstColumn = first;

    auto& painted = paintedClips[row.id];
    if (painted.contentKey != row.contentKey)
    {
        const auto& track = view.project.session().tracks[(size_t) row.index];
        painted.contentKey = row.contentKey;
        painted.restKey = restKey (row, withOverlays);
        painted.clips = track.clips;
        painted.selected.clear();
        for (auto& clip : track.clips)
            painted.selected.push_back (view.project.selection().clips.count (clip.id) > 0);
    }

    if (whole || moved || onlyClips)
    {
        // What clings to the lane edges moved with them: its bands are painted again where
        // it was and where it is.
        auto stale = std::move (picture.viewBound);
        const auto frame = tileFrame (picture, firstTile);
        const auto base = first - (juce::int64) frame.laneLeft;
        picture.viewBound.clear();
        for (auto place : painter.viewBoundPlaces (row.index, frame, withOverlays, (float) tileWidth + 2.0f))
        {
            const auto rows = juce::Range<int> ((int) std::floor (place.getY()) - row.shown.getY() - 1,
                                                (int) std::ceil (place.getBottom()) - row.shown.getY() + 1)
                                  .getIntersectionWith ({ 0, row.shown.getHeight() });
            if (! rows.isEmpty())
                picture.viewBound.push_back ({ { base + (juce::int64) std::floor (place.getX()) - 1,
                                                 base + (juce::int64) std::ceil (place.getRight()) + 1 }, rows });
        }
        stale.insert (stale.end(), picture.viewBound.begin(), picture.viewBound.end());
        for (auto& place : stale)
            for (auto tile = floorDiv (place.columns.getStart(), tileWidth); tile <= floorDiv (place.columns.getEnd() - 1, tileWidth); ++tile)
            {
                const auto slot = (size_t) (tile - floorDiv (tile, (juce::int64) slots) * (juce::int64) slots);
                if (picture.slots[slot] == tile)
                    picture.stale[slot].add ({ 0, place.rows.getStart(), 1, place.rows.getLength() });
            }
    }

    // A tile's spare column is the next slot's first, which the next tile painted whole
    // covers: reading and putting it back costs a cache miss a pixel row.
    std::vector<TileJob> tiles;
    for (auto tile = firstTile; tile < endTile; ++tile)
    {
        const auto slot = (size_t) slotOf (tile);
        const auto nextPaintedWhole = tile + 1 < endTile && slot + 1 < slots && picture.slots[slot + 1] != tile + 1;
        if (picture.slots[slot] != tile)
            tiles.push_back ({ tile, {}, ! nextPaintedWhole });
        else if (! picture.stale[slot].isEmpty())
            tiles.push_back ({ tile, picture.stale[slot], true });
    }

    // What the picture will hold once they are painted.
    for (auto& job : tiles)
    {
        const auto slot = (size_t) slotOf (job.tile);
        picture.slots[slot] = job.tile;
        picture.stale[slot].clear();
        if (job.bands.isEmpty())
            picture.columnsPainted += tileWidth;
    }
    return tiles;
}

void LaneLayer::paintTiles (RowPicture& picture, const Row& row, const std::vector<TileJob>& tiles, bool withOverlays,
                            TilePainter& with, const std::function<void (juce::int64)>& pieceDone) const
{
    for (size_t k = 0; k < tiles.size(); ++k)
    {
        paintTile (picture, row, tiles[k], withOverlays, with);
        if (pieceDone && (k + 1) % tilesPerPiece == 0 && k + 1 < tiles.size())
            pieceDone (tiles[k + 1].tile);
    }
}

void LaneLayer::drawRow (juce::Graphics& g, const Row& row, juce::int64 fromTile, juce::int64 toTile)
{
    const auto& picture = rowPictures.at (row.id);
    const auto width = row.shown.getWidth();
    const auto first = picture.firstColumn;
    const auto slots = (juce::int64) picture.slots.size();
    const auto firstTile = std::max (fromTile, floorDiv (first, tileWidth));
    const auto endTile = std::min (toTile, floorDiv (first + width - 1, tileWidth) + 1);
    const auto slotOf = [&] (juce::int64 tile) { return tile - floorDiv (tile, slots) * slots; };

    // Consecutive tiles lie in consecutive slots but where the ring wraps: one or two copies.
    for (auto tile = firstTile; tile < endTile;)
    {
        const auto slot = slotOf (tile);
        const auto run = std::min (endTile - tile, slots - slot);
        const auto x = row.shown.getX() + (int) (tile * tileWidth - first);
        const juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (row.shown.getIntersection ({ x, row.shown.getY(), (int) run * tileWidth, row.shown.getHeight() }));
        g.drawImageAt (picture.image, x - (int) slot * tileWidth, row.shown.getY());
        tile += run;
    }
}

juce::uint64 LaneLayer::restKey (const Row& row, bool withOverlays) const
{
    const auto i = row.index;
    const auto& track = view.project.session().tracks[(size_t) i];
    if (track.lanes)
        return 0;

    const auto y = view.trackTop (i);
    LayerKey k;
    k.add (laneRowKey (i, row.shown.getY(), row.shown.getBottom() - y, withOverlays, false));
    k.add (view.samplesPerPixel);
    return k.value;
}

bool LaneLayer::changedClips (const Row& row, bool withOverlays, const RowPicture& picture,
                              std::vector<juce::Range<juce::int64>>& columns) const
{
    const auto found = paintedClips.find (row.id);
    if (found == paintedClips.end() || found->second.contentKey != picture.contentKey)
        return false;

    // The picture was painted at this scale, and nothing but the clips changed since.
    LayerKey atThisScale;
    atThisScale.add (picture.contentKey);
    atThisScale.add (view.samplesPerPixel);
    const auto& before = found->second;
    if (atThisScale.value != picture.key || before.restKey == 0 || restKey (row, withOverlays) != before.restKey)
        return false;

    const auto& clips = view.project.session().tracks[(size_t) row.index].clips;
    const auto& selection = view.project.selection().clips;
    const auto spp = view.samplesPerPixel;
    const auto shift = picture.phase / (double) subPixels;
    const auto place = [&] (const Clip& c)
    {
        return juce::Range<juce::int64> ((juce::int64) std::floor ((double) c.start / spp - shift) - clipReach,
                                         (juce::int64) std::ceil ((double) c.end() / spp - shift) + clipReach + 1);
    };

    std::map<juce::int64, size_t> was;
    for (size_t n = 0; n < before.clips.size(); ++n)
        was[before.clips[n].id] = n;

    // Clips that did not change keep their order among themselves: where they overlap they
    // still cover each other as they did.
    std::vector<size_t> kept;
    std::vector<bool> seen (before.clips.size(), false);
    for (auto& clip : clips)
    {
        const auto old = was.find (clip.id);
        if (old == was.end())
        {
            columns.push_back (place (clip));
            continue;
        }
        seen[old->second] = true;
        const auto& then = before.clips[old->second];
        if (samePaintedClip (then, clip) && before.selected[old->second] == (selection.count (clip.id) > 0))
        {
            kept.push_back (old->second);
            continue;
        }
        columns.push_back (place (then));
        columns.push_back (place (clip));
    }
    for (size_t n = 0; n < before.clips.size(); ++n)
        if (! seen[n])
            columns.push_back (place (before.clips[n]));

    return std::is_sorted (kept.begin(), kept.end()) && columns.size() <= 32;
}

void LaneLayer::swapScale (RowPicture& picture, const Row& row, int phase, juce::Rectangle<int> size)
{
    auto& kept = otherScales[row.id];
    if (picture.contentKey != row.contentKey)
    {
        kept.clear();
        return;
    }

    const auto renders = picture.renders;
    const auto columnsPainted = picture.columnsPainted;
    const auto found = std::find_if (kept.begin(), kept.end(), [&] (const RowPicture& p)
    {
        return p.key == row.key && p.phase == phase && p.image.getBounds() == size;
    });

    // Without one, the oldest kept gives its image to be painted again (its pages are
    // already in memory).
    RowPicture taken;
    if (found != kept.end())
    {
        taken = std::move (*found);
        kept.erase (found);
    }
    else if (kept.size() >= keptScales)
    {
        taken.image = std::move (kept.front().image);
        kept.erase (kept.begin());
    }
    kept.push_back (std::move (picture));

    picture = std::move (taken);
    picture.renders = renders;
    picture.columnsPainted = columnsPainted;
}

juce::uint64 LaneLayer::laneRowKey (int i, int shownTop, int shownBottom, bool withOverlays, bool withClips) const
{
    LayerKey k;
    k.addTheme();

    // View and geometry (not the view start: a row picture follows it by itself; the scale
    // is added by the caller)
    k.add (view.project.session().sampleRate);
    k.add (headerWidth);
    k.add (view.viewWidth());
    k.add (shownTop);
    k.add (shownBottom);
    k.add (i % 2);
    k.add (view.trackHeight (i));
    k.add (view.laneHeight (i));

    const auto& track = view.project.session().tracks[(size_t) i];

    // Tool and gesture state the clips show
    k.add ((int) view.tool);
    const auto highlight = view.currentGesture() != nullptr ? view.currentGesture()->highlight() : TimelineGesture::Highlight();
    k.add (view.dragMode() == TimelineContext::DragMode::stretch);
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

    // The track's clips, lanes, automation, flags and selection, as the last edit left them;
    // or what of it the row shows besides the clips
    if (withClips)
    {
        k.add (view.project.revisions().track (track.id));
    }
    else
    {
        k.add (track.colour);
        k.add (track.lanes);
        k.add (track.soloLane);
        k.add (track.frozen != nullptr);
        k.add (track.locked);
        k.add (view.project.selector().isTrackSelected (track.id));
        if (withOverlays && painter.showsAutomation (i))
            for (auto& point : automationLane (track, juce::jlimit (0, 3, track.live->view.autoParam.load())))
            {
                k.add (point.id);
                k.add ((juce::int64) point.time);
                k.add (point.value);
            }
    }

    // The automation overlay and the time ranges
    if (withOverlays)
    {
        k.add (view.trackAreaTop());
        k.add (view.trackTop ((int) view.project.session().tracks.size()));
        k.add (view.viewHeight());
        k.add (view.engine.transport.loopStart());
        k.add (view.engine.transport.loopEnd());
        k.add (view.engine.transport.isLooping());
        k.add (view.project.settings().exportIn);
        k.add (view.project.settings().exportOut);
        k.add (view.project.selection().currentCue);
        k.add (view.project.revisions().cues());
    }
    if (withOverlays && painter.showsAutomation (i))
    {
        k.add (view.project.revisions().strip (track.id));
        k.add (highlight.pointTrackId == track.id ? highlight.pointId : -1);
    }
    return k.value;
}

} // namespace vesk
