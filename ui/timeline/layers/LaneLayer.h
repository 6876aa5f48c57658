#pragma once

#include "base/WorkerTeam.h"
#include "ui/timeline/layers/LanePainter.h"
#include "ui/timeline/layers/LayerPicture.h"

#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <vector>

namespace vesk
{

class TimelineContext;

/** The lane area of the timeline: each track's row (background, grid, clips, crossfade
    marks, with its automation and the time ranges over it) is kept as a picture and
    painted again only when its key changes; the area as a whole (rows, the grid below
    them, group rows, range selection, markers, loop, the recording in progress) is kept
    as one more picture, so that a frame in which only the playhead moved copies it; a frame
    that scrolled paints the area straight to the screen instead.

    An edit of a track's clips alone (a clip moved, trimmed, selected) paints again only
    the tiles where a clip changed, where it was and where it is, when the clips keep their
    order otherwise.

    A row picture at another scale than the view's (a zoom step away) is kept, up to
    keptScales per row, for as long as nothing else the row shows changes: a zoom back to
    that scale and phase takes it up again, with its tiles.

    A row picture holds tiles of absolute pixel columns (time / samples per pixel), each in
    the slot its number gives it in a ring a little wider than the lanes. A scroll by a
    whole number of pixels keeps the tiles still on screen and paints only those it brings
    in, and in others the bands where labels cling to the lane edges (clip titles, envelope
    buttons, the automation lane's name, cue labels). A tile is painted across its whole
    width, in a frame fixed to its number, so it comes out the same whichever view start
    painted it. The columns start
    at the view start rounded to 1/256 pixel; a scroll by any other distance, a zoom or an
    edit paints the whole row again.

    Rows whose tiles are painted in the same frame (a zoom to a new scale, a scroll) are
    painted side by side on the threads of a worker team, each row on one thread (an image
    tells its listeners of every paint into it, unguarded), each thread with painters of its own;
    what they read of the project and the view stays still meanwhile, as the message thread
    waits for them, and text goes through the painters' one text lock. The message thread
    draws each row in pieces as its tiles are done, reading only those tiles' pixels, which
    tells no listener. */
class LaneLayer
{
public:
    static constexpr int tileWidth = 64;
    static constexpr size_t keptScales = 3;
    /** Fewer tiles to paint in a frame than this are painted on the message thread alone. */
    static constexpr int minTilesShared = 16;
    /** Rows painted side by side are drawn in pieces of this many tiles as they are painted. */
    static constexpr size_t tilesPerPiece = 16;

    /** A row's picture: the ring of tiles and what it holds. */
    struct RowPicture
    {
        juce::uint64 key = 0;
        juce::uint64 contentKey = 0;           // the key without the scale
        juce::Image image;                     // the ring, and one spare column
        std::vector<juce::int64> slots;        // the tile in each slot, or none
        std::vector<juce::RectangleList<int>> stale;   // bands of each slot to paint again
        juce::int64 firstColumn = 0;           // absolute column at the lanes' left edge
        int phase = -1;                        // the columns' start in 1/256 pixel, -1 when none
        struct Place
        {
            juce::Range<juce::int64> columns;
            juce::Range<int> rows;     // of the picture
        };
        std::vector<Place> viewBound;          // what follows the lane edges
        int renders = 0;                       // how often the whole row was painted again
        juce::int64 columnsPainted = 0;
    };

    /** helpers: the threads beside the message thread that paint rows (-1: one fewer than
        the machine's cores). */
    explicit LaneLayer (TimelineContext& view, int helpers = -1);

    void paint (juce::Graphics& g);

    /** How often the area's picture was painted again, whole or only in some rows. */
    int renders() const noexcept { return picture.renders; }
    /** How often the area's picture was painted again whole. */
    int wholeRenders() const noexcept { return picture.renders - partialRenders; }
    /** The row pictures kept, by track id: only the rows on screen. */
    const std::map<int, RowPicture>& rows() const noexcept { return rowPictures; }
    /** Forgets every picture: what they show changed in a way no key tells. */
    void forget();

private:
    struct Row
    {
        int index = 0, id = 0;
        juce::Rectangle<int> shown;
        juce::uint64 key = 0, contentKey = 0;
    };

    /** A tile of a row to paint: whole (no bands) or only the bands; keepNext keeps the
        column right of it as it was. */
    struct TileJob
    {
        juce::int64 tile = 0;
        juce::RectangleList<int> bands;
        bool keepNext = true;
    };

    /** What one thread paints tiles with: painters of its own and the column kept aside. */
    struct TilePainter
    {
        explicit TilePainter (const TimelineContext& view) : painter (view) {}
        LanePainter painter;
        std::vector<juce::uint8> nextColumn;
    };

    /** The key of what lies over the rows and of what the rows read from outside the track;
        the rows' own keys are not in it. Track revisions are, unless each row's picture
        holds all its track shows (pictures with the overlays). */
    juce::uint64 overKey (bool rowsHoldTracks) const;
    /** The rows of the area's picture that are painted again in it: those whose key
        changed, when nothing else did and the rows lie where they lay; else none. */
    juce::RectangleList<int> changedRows (juce::uint64 overKey) const;
    /** A key of everything a row picture shows for track i (its row and, withOverlays, the
        track's automation overlay and the time ranges) but the scale, whose shown part starts
        at the view's y shownTop (the painter's rounding depends on where a picture is
        painted) and ends shownBottom pixels below the row's top. */
    juce::uint64 laneRowKey (int trackIndex, int shownTop, int shownBottom, bool withOverlays, bool withClips = true) const;
    /** The key of what row shows but the track's clips: laneRowKey with the track's own fields
        in place of its revision, at the view's scale. 0 for a track with take lanes, whose
        clips place each other. */
    juce::uint64 restKey (const Row& row, bool withOverlays) const;
    /** The columns (absolute, at the picture's scale and phase) where row's clips changed
        since picture was painted; false when anything else changed as well. */
    bool changedClips (const Row& row, bool withOverlays, const RowPicture& picture,
                       std::vector<juce::Range<juce::int64>>& columns) const;
    void paintRows (juce::Graphics& g, const std::vector<Row>& rows, bool pictures, bool withOverlays);
    /** Brings row's picture to the view's scale, phase and columns, all but the tiles to paint,
        which it returns. Message thread. */
    std::vector<TileJob> prepareRow (const Row& row, bool withOverlays);
    /** Paints the tiles of row's picture (bookkept by prepareRow). Any thread, one at a time
        for a picture. When given, pieceDone (next) follows every tilesPerPiece tiles but the
        last: the tiles before next, the next tile to paint, are done. */
    void paintTiles (RowPicture& picture, const Row& row, const std::vector<TileJob>& tiles, bool withOverlays,
                     TilePainter& with, const std::function<void (juce::int64)>& pieceDone) const;
    /** Draws row's picture, or only its tiles from fromTile up to toTile. */
    void drawRow (juce::Graphics& g, const Row& row, juce::int64 fromTile = std::numeric_limits<juce::int64>::min(),
                  juce::int64 toTile = std::numeric_limits<juce::int64>::max());
    /** Before a row's picture is painted whole for another scale or phase: keeps it when
        only those changed, and takes up instead a kept one that shows the row at the new
        ones; drops the kept ones when the row shows something else. */
    void swapScale (RowPicture& picture, const Row& row, int phase, juce::Rectangle<int> size);
    /** Paints tile number `tile` of row into its slot, or only bands (picture rows) of it;
        keepNext keeps the column right of it as it was. */
    void paintTile (RowPicture& picture, const Row& row, const TileJob& job, bool withOverlays, TilePainter& with) const;
    /** The frame in which tile number `tile` of a row picture is painted. */
    LaneFrame tileFrame (const RowPicture& picture, juce::int64 tile) const;

    TimelineContext& view;
    LanePainter painter;
    LayerPicture picture;
    juce::uint64 pictureOverKey = 0;       // what the area's picture shows besides its rows
    std::vector<Row> pictureRows;          // the rows it shows
    std::map<int, RowPicture> rowPictures;
    std::map<int, std::vector<RowPicture>> otherScales;   // by track id, oldest first
    /** What a row's pictures show, by track id: their key but the scale, the key without
        the clips, and the clips with whether each was selected. */
    struct PaintedClips
    {
        juce::uint64 contentKey = 0, restKey = 0;
        std::vector<Clip> clips;
        std::vector<bool> selected;
    };
    std::map<int, PaintedClips> paintedClips;
    juce::uint64 epoch = 0;
    std::vector<Row> rowsShown;
    WorkerTeam team;
    std::vector<std::unique_ptr<TilePainter>> tilePainters;   // one for each of the team's threads
    int partialRenders = 0;
    double lastViewStart = 0.0;            // the view start the last paint showed
};

} // namespace vesk
