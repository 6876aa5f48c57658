#pragma once

#include "ui/timeline/gestures/TimelineGesture.h"

#include <set>

namespace vesk
{

/** A rubber band over the lanes: the marquee selects the clips it touches (added to the
    selection held at the press with Shift), and a click without a drag locates there; the
    Zoom tool's band fills the lanes with the time it covered, and a click zooms in by 2
    (out with Alt) around the pointer. */
class AreaGesture : public TimelineGesture
{
public:
    /** mode is marquee or zoomArea. */
    AreaGesture (TimelineContext& view, Mode mode, juce::Point<int> downPosition);

    bool begin (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

    juce::Rectangle<int> band() const noexcept { return rubberBand; }

protected:
    void step (const juce::MouseEvent& e, int dist) override;
    void release (const juce::MouseEvent& e) override;
    void restore() override;

private:
    /** The band between the press and p, cut to the lane area. */
    juce::Rectangle<int> bandTo (juce::Point<int> p) const;

    juce::Rectangle<int> rubberBand;
    std::set<juce::int64> base, atPress;
};

} // namespace vesk
