#pragma once

#include "ui/timeline/layers/LanePainter.h"
#include "ui/timeline/layers/LayerPicture.h"

#include <map>

namespace vesk
{

class TimelineView;

/** The lane area of the timeline: each track's row (background, grid, clips, crossfade
    marks, with its automation and the time ranges over it) is kept as a picture and
    painted again only when its key changes; the area as a whole (rows, the grid below
    them, group rows, range selection, markers, loop, the recording in progress) is kept
    as one more picture, so that a frame in which only the playhead moved copies it. */
class LaneLayer
{
public:
    explicit LaneLayer (TimelineView& view) : view (view), painter (view) {}

    void paint (juce::Graphics& g);

    /** How often the area's picture was painted again. */
    int renders() const noexcept { return picture.renders; }
    /** The row pictures kept, by track id: only the rows on screen. */
    const std::map<int, LayerPicture>& rows() const noexcept { return rowPictures; }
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

    TimelineView& view;
    LanePainter painter;
    LayerPicture picture;
    std::map<int, LayerPicture> rowPictures;
    juce::uint64 epoch = 0;
    std::vector<Row> rowsShown;
};

} // namespace vesk
