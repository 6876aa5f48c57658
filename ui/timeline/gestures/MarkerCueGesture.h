#pragma once

#include "ui/timeline/gestures/TimelineGesture.h"

namespace vesk
{

/** A marker on the ruler, or a cue's in edge, out edge or body: the press locates there
    (and makes the cue current), the drag moves it snapped (to the other markers too, for
    a marker), a cue keeping 0.1 s between its edges, and the release sorts the list
    again. One undo step once the pointer moved 3 px. */
class MarkerCueGesture : public TimelineGesture
{
public:
    /** mode is marker (id a marker's) or cueIn, cueOut, cueMove (id a cue's). */
    MarkerCueGesture (TimelineContext& view, Mode mode, juce::Point<int> downPosition, int id);

    bool begin (const juce::MouseEvent& e) override;

protected:
    void step (const juce::MouseEvent& e, int dist) override;
    void release (const juce::MouseEvent& e) override;

private:
    void stepMarker (juce::int64 at);
    void stepCue (const juce::MouseEvent& e, juce::int64 at);

    int id;
    juce::int64 inAtPress = 0, outAtPress = 0;
};

} // namespace vesk
