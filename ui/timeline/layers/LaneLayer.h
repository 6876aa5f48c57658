#pragma once

#include "ui/timeline/layers/LanePainter.h"
#include "ui/timeline/layers/LayerPicture.h"

#include <map>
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

    A row picture holds tiles of absolute pixel columns (time / samples per pixel), each in
    the slot its number gives it in a ring a little wider than the lanes. A scroll by a
    whole number of pixels keeps the tiles still on screen and paints only those it brings
    in, and in others the bands where labels cling to the lane edges (clip titles, envelope
    buttons, the automation lane's name, cue labels). A tile is painted across its whole
    width, in a frame fixed to its number, so it comes out the same whichever view start
    painted it. The columns start
    at the view start rounded to 1/256 pixel; a scroll by any other distance, a zoom or an
    edit paints the whole row again. */
class LaneLayer
{
public:
    static constexpr int tileWidth = 64;

    /** A row's picture: the ring of tiles and what it holds. */
    struct RowPicture
    {
        juce::uint64 key = 0;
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

    explicit LaneLayer (TimelineContext& view) : view (view), painter (view) {}

    void paint (juce::Graphics& g);

    /** How often the area's picture was painted again. */
    int renders() const noexcept { return picture.renders; }
    /** The row pictures kept, by track id: only the rows on screen. */
    const std::map<int, RowPicture>& rows() const noexcept { return rowPictures; }
    /** Forgets every picture: what they show changed in a way no key tells. */
    void forget();

private:
    struct Row
    {
        int index = 0, id = 0;
        juce::Rectangle<int> shown;
        juce::uint64 key = 0;
    };

    /** The key of what lies over the rows and of what the rows read from outside the track. */
    juce::uint64 overKey() const;
    /** A key of everything a row picture shows for track i (its row and, withOverlays, the
        track's automation overlay and the time ranges), whose shown part starts at the
        view's y shownTop (the painter's rounding depends on where a picture is painted) and
        ends shownBottom pixels below the row's top. */
    juce::uint64 laneRowKey (int trackIndex, int shownTop, int shownBottom, bool withOverlays) const;
    void paintRows (juce::Graphics& g, const std::vector<Row>& rows, bool pictures, bool withOverlays);
    /** Brings row's picture up to date for the view and draws it. */
    void drawRow (juce::Graphics& g, const Row& row, bool withOverlays);
    /** Paints tile number `tile` of row into its slot, or only bands (picture rows) of it. */
    void paintTile (RowPicture& picture, const Row& row, juce::int64 tile, bool withOverlays,
                    const juce::RectangleList<int>& bands);
    /** The frame in which tile number `tile` of a row picture is painted. */
    LaneFrame tileFrame (const RowPicture& picture, juce::int64 tile) const;

    TimelineContext& view;
    LanePainter painter;
    LayerPicture picture;
    std::map<int, RowPicture> rowPictures;
    juce::uint64 epoch = 0;
    std::vector<Row> rowsShown;
    std::vector<juce::uint8> nextColumn;   // the column right of a tile being painted, kept aside
    double lastViewStart = 0.0;            // the view start the last paint showed
};

} // namespace vesk
