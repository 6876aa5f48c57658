#pragma once

#include "ui/timeline/TimelineContext.h"

namespace vesk
{

/** One press, drag and release on the timeline. The view makes a gesture from what the
    press lies on, keeps at most one, hands it every drag event and the release, and lets
    it paint its feedback over everything but the playhead.

    The base keeps what every gesture shares: the distance the pointer travels before the
    gesture acts, the auto-scroll at the lane edges, and the one undo step, pushed the
    first time the gesture changes the session. cancel() puts back what the gesture
    changed: the undo step when it pushed one, then the family's own state.

    Message thread only. */
class TimelineGesture
{
public:
    using Mode = TimelineContext::DragMode;

    /** What the rows show of a gesture in progress. */
    struct Highlight
    {
        int borderTrack = -1;         // a track whose bottom border is dragged
        juce::int64 gainClip = 0;     // the clip whose gain handle is dragged
        int pointTrackId = 0, pointId = 0;   // the automation point dragged
    };

    virtual ~TimelineGesture() = default;

    /** The kind of drag, as hit tests and tests name it. */
    Mode mode() const noexcept { return kind; }

    /** Sets up what the press needs; false when the press leaves nothing to drag. */
    virtual bool begin (const juce::MouseEvent& e) = 0;

    /** Auto-scrolls where the family asks for it, then steps once the pointer has passed
        the family's threshold. */
    void drag (const juce::MouseEvent& e);

    /** The family's release work. */
    void end (const juce::MouseEvent& e) { release (e); }

    /** Puts back what the gesture changed. */
    void cancel();

    /** Feedback over the lanes and headers, in view coordinates. */
    virtual void paint (juce::Graphics&) {}

    virtual Highlight highlight() const { return {}; }

    /** True once the pointer has passed the threshold (or the press itself made the edit). */
    bool hasMoved() const noexcept { return moved; }

protected:
    struct Options
    {
        int threshold = 0;          // whole pixels from the press before the first step
        bool autoScroll = false;    // scroll when the pointer nears the lanes' left or right edge
    };

    TimelineGesture (TimelineContext& view, Mode mode, juce::Point<int> downPosition, Options options);

    /** One drag event once the threshold is passed; dist is the whole-pixel distance. */
    virtual void step (const juce::MouseEvent& e, int dist) = 0;
    virtual void release (const juce::MouseEvent&) {}
    /** The family's own state back as it was at the press (the session's edits are put
        back by the base). */
    virtual void restore() {}

    /** Whether the pointer must have moved before step is called; a family that decides
        this itself (a vertical-only threshold) returns false. */
    virtual bool passedThreshold (const juce::MouseEvent&, int dist) const { return dist >= options.threshold; }

    /** Pushes the gesture's one undo step on its first call; true for that call. */
    bool beginUndoStep();

    /** The press already made the gesture's undo step (a point it added): no threshold,
        no second step, and cancel undoes it. */
    void pressMadeUndoStep();

    /** The pointer counts as moved without pushing an undo step (view-only gestures). */
    void markMoved() noexcept { moved = true; }

    /** The snapped position of pos, pos itself when nothing is near. */
    juce::int64 snapped (juce::int64 pos) const;
    /** The session sample under x, never before 0. */
    juce::int64 sampleAt (int x) const;

    TimelineContext& view;
    Project& project;
    AudioEngine& engine;
    const juce::Point<int> downPos;

private:
    Mode kind;
    Options options;
    bool moved = false, undoPushed = false;
};

} // namespace vesk
