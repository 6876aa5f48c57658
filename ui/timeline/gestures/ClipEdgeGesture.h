#pragma once

#include "ui/timeline/gestures/ClipMoveGesture.h"

namespace vesk
{

/** Trims, fades and slips one clip: its start (keeping the content in place, never before
    the source's first sample), its end (never past the source's last), both at least 64
    samples apart, fade lengths within the clip, or the content under a fixed clip (Slip
    tool). Trims cut the fades to the new length. */
class ClipEdgeGesture : public TimelineGesture
{
public:
    /** mode is trimStart, trimEnd, fadeIn, fadeOut or slip. */
    ClipEdgeGesture (TimelineContext& view, Mode mode, juce::Point<int> downPosition, juce::int64 clipId);

    bool begin (const juce::MouseEvent& e) override;

    const std::vector<ClipOriginal>& originals() const noexcept { return clips; }

protected:
    void step (const juce::MouseEvent& e, int dist) override;

private:
    juce::int64 clipId;
    std::vector<ClipOriginal> clips;   // the selection's, as the move takes them; the pressed clip is edited
};

} // namespace vesk
