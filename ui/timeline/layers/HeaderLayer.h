#pragma once

#include "ui/timeline/TimelineTypes.h"
#include "ui/timeline/layers/LayerPicture.h"

#include <map>

namespace vesk
{

class TimelineContext;

/** The header column of the timeline: each track's header is kept as a picture, painted
    again when its key changes, with the meter's levels over it; the column as a whole
    (headers, meters, the header part of the group rows) is one more picture, painted again
    when a header or a meter changed. It keeps the meters' levels, which the view's timer
    steps from the audio thread's peaks; the header painter draws what it shows. */
class HeaderLayer
{
public:
    using MeterState = timeline::MeterState;

    explicit HeaderLayer (TimelineContext& view) : view (view) {}

    /** Covers area() with an opaque picture. */
    void paint (juce::Graphics& g);
    /** The header column beside the lanes. */
    juce::Rectangle<int> area() const;

    /** How often the column's picture was painted again. */
    int renders() const noexcept { return picture.renders; }

    /** The timer's meter step: takes each track's peaks since the last tick, lets the bars
        fall 2 dB a tick and the hold 1 dB a tick after 45 ticks, and repaints a header's
        meter strip only when something moved by more than 0.2 dB. */
    void updateMeters();
    /** The meters' levels by track id. */
    std::map<int, MeterState>& meterStates() noexcept { return meters; }
    const std::map<int, MeterState>& meterStates() const noexcept { return meters; }

    /** Adds what the group rows show (their places, names, folding, the members' mute and
        solo) to a layer's key. */
    static void addGroupRows (const TimelineContext& view, LayerKey& k);

private:
    struct Row
    {
        int index = 0, id = 0;
        juce::Rectangle<int> shown;
        juce::uint64 key = 0;
        bool levelsInPicture = false;
    };

    /** The header area whose meter updateMeters repaints. */
    juce::Rectangle<int> meterStripBounds (int trackIndex) const;
    juce::uint64 columnKey (juce::Rectangle<int> column, bool pictures) const;
    /** A key of everything a track's header shows for track i, the meter's levels only when
        they are painted into the picture. */
    juce::uint64 headerKey (int trackIndex, int shownTop, int shownBottom, bool meterLevels) const;
    void paintRows (juce::Graphics& g, bool pictures);

    TimelineContext& view;
    LayerPicture picture;
    std::map<int, LayerPicture> headerPictures;
    std::vector<Row> rowsShown;
    std::map<int, MeterState> meters;
};

} // namespace vesk
