#pragma once

#include "ui/timeline/gestures/TimelineGesture.h"

namespace vesk
{

/** Points and levels dragged vertically or freely: a clip's gain handle (the selected
    clips' gains with it, 0.2 dB a pixel or 0.04 with Shift, within -40..+18 dB, from 2 px),
    a point of a clip's gain envelope (picked within 7 px or added at the press; Alt removes
    it), an automation point of the shown lane (picked within 8 px or added at the press) and
    an automation segment, whose two ends follow the pointer's height from 2 px. A point
    added by the press shares the press's undo step. */
class PointGesture : public TimelineGesture
{
public:
    struct GainStart
    {
        juce::int64 clipId = 0;
        float gainAtDown = 0.0f;
    };

    /** mode is clipGain or envelopePoint (clip and its row), automationPoint (pointId 0 adds
        one) or automationSegment (pointId and pointB its ends) on row trackIndex. */
    PointGesture (TimelineContext& view, Mode mode, juce::Point<int> downPosition, int trackIndex, juce::int64 clipId = 0,
                  int pointId = 0, int pointB = 0);

    bool begin (const juce::MouseEvent& e) override;
    Highlight highlight() const override;

    const std::vector<GainStart>& gainStarts() const noexcept { return gains; }
    /** The envelope point's index, or the automation point's id (0 once released). */
    int point() const noexcept { return pointA; }

protected:
    bool passedThreshold (const juce::MouseEvent& e, int dist) const override;
    void step (const juce::MouseEvent& e, int dist) override;
    void release (const juce::MouseEvent& e) override;

private:
    bool beginEnvelope (const juce::MouseEvent& e);
    bool beginAutomation();
    void stepEnvelope (juce::Point<int> p);
    void stepSegment (juce::Point<int> p);

    int trackIndex, trackId = 0;
    juce::int64 clipId;
    int pointA, pointB;
    std::vector<GainStart> gains;
    juce::int64 timeA = 0, timeB = 0;
    float valueA = 0.0f, valueB = 0.0f;
};

} // namespace vesk
