#pragma once

#include "ui/timeline/gestures/TimelineGesture.h"

namespace vesk
{

/** One clip as it was at the press. */
struct ClipOriginal
{
    juce::int64 clipId = 0, start = 0, offset = 0, length = 0, fadeIn = 0, fadeOut = 0;
    int trackIndex = 0;
};

/** The selected clips (and the one pressed) on editable tracks at the press. */
std::vector<ClipOriginal> captureClipOriginals (const Project& project, juce::int64 pressedClip);

/** Moves the pressed clip and the other selected ones in time and across tracks, with
    their automation: snapping on the grabbed clip's start, end and sync point, never
    before 0, every clip within the session's tracks. Clips of one track dragged below the
    last track show the new-track hint and land on a new track at the release; in the
    shuffle mode the release pushes later clips right. */
class ClipMoveGesture : public TimelineGesture
{
public:
    ClipMoveGesture (TimelineContext& view, juce::Point<int> downPosition, juce::int64 grabbedClip);

    bool begin (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

    const std::vector<ClipOriginal>& originals() const noexcept { return clips; }
    bool showsNewTrackHint() const noexcept { return newTrackHint; }

protected:
    void step (const juce::MouseEvent& e, int dist) override;
    void release (const juce::MouseEvent& e) override;
    void restore() override { newTrackHint = false; }

private:
    /** The dragged clips go to a new last track at their current starts, their automation
        with them, in the gesture's undo step. */
    void moveToNewTrack();

    juce::int64 grabbed;
    std::vector<ClipOriginal> clips;
    ProjectClips::AutoFollow autoFollow;
    bool newTrackHint = false;
};

} // namespace vesk
