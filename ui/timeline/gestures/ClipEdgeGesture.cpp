/*
 * Changes one edge, fade or content offset of the pressed clip while the pointer moves. begin
 * records the clip as it was at the press, and each step works out a fresh ClipEdit from that
 * record and the pointer, limits it and commits it, so the trim and slip steps don't add up
 * rounding errors. The first step that finds the clip opens the undo step.
 */
#include "ui/timeline/gestures/ClipEdgeGesture.h"

#include <algorithm>
#include <cmath>

namespace vesk
{

namespace
{
constexpr juce::int64 shortestTrim = 64;
}

ClipEdgeGesture::ClipEdgeGesture (TimelineContext& v, Mode mode, juce::Point<int> down, juce::int64 clip)
    : TimelineGesture (v, mode, down, { 3, mode != Mode::slip }), clipId (clip)
{
}

bool ClipEdgeGesture::begin (const juce::MouseEvent&)
{
    if (mode() == Mode::slip)
    {
        // Slip needs just the pressed clip and doesn't snap, so it leaves the snap points alone.
        int index = -1;
        const auto* clip = project.findClip (clipId, &index);
        if (clip == nullptr)
            return false;
        clips = { { clip->id, clip->start, clip->offset, clip->length, clip->fadeIn, clip->fadeOut, index } };
        return true;
    }

    clips = captureClipOriginals (project, clipId);
    view.buildSnapPoints (true);
    return true;
}

void ClipEdgeGesture::step (const juce::MouseEvent& e, int)
{
    // The capture skips tracks that aren't editable, so a trim or fade on such a track finds
    // nothing here and does nothing.
    const auto grabbed = std::find_if (clips.begin(), clips.end(), [this] (const ClipOriginal& o) { return o.clipId == clipId; });
    if (grabbed == clips.end())
        return;

    const auto* clip = project.findClip (clipId);
    if (clip == nullptr)
        return;

    beginUndoStep();
    const auto x = e.getPosition().x;
    const auto delta = (juce::int64) std::llround ((x - downPos.x) * view.samplesPerPixel);
    const auto s0 = grabbed->start, o0 = grabbed->offset, e0 = grabbed->start + grabbed->length;
    ProjectClips::ClipEdit edit;

    switch (mode())
    {
        case Mode::slip:
        {
            // With a source of 1000 samples and a clip of 400, the offset may run from 0 to 600.
            // Dragging right lowers it, showing earlier content. Without an asset the room is 0.
            const auto room = std::max<juce::int64> (0, (clip->asset != nullptr ? clip->asset->getLength() : 0) - clip->length);
            edit.offset = juce::jlimit<juce::int64> (0, room, o0 - delta);
            break;
        }

        case Mode::trimStart:
        {
            // The earliest start is where the source's first sample lies: a start of 500 with
            // offset 200 gives 300. Moving the start to 450 then gives offset 150, so the content
            // stays where it was.
            const auto lower = std::max<juce::int64> (0, s0 - o0);
            auto n = snapped (s0 + delta);
            n = n >= lower ? std::min (e0 - shortestTrim, n) : lower;
            edit.start = n;
            edit.offset = n - (s0 - o0);
            edit.length = e0 - n;
            break;
        }

        case Mode::trimEnd:
        {
            auto n = std::max (snapped (e0 + delta), s0 + shortestTrim);
            // The source limit comes after the minimum length and so has the last word: start 500,
            // offset 200 and a source of 1000 samples end at 1300 at the latest.
            if (clip->asset != nullptr)
                n = std::min (n, s0 - o0 + clip->asset->getLength());
            edit.length = n - s0;
            break;
        }

        case Mode::fadeIn:
        {
            // The fade follows the pointer's position, not the distance dragged, and stops where
            // the other fade begins: 1000 samples with a fade-out of 300 allow 700.
            const auto m = view.sampleAtX (x) - clip->start;
            edit.fadeIn = m < 0 ? 0 : std::min (m, clip->length - clip->fadeOut);
            break;
        }

        case Mode::fadeOut:
        {
            const auto m = clip->start + clip->length - view.sampleAtX (x);
            edit.fadeOut = m < 0 ? 0 : std::min (m, clip->length - clip->fadeIn);
            break;
        }

        default:
            return;
    }

    // A trim keeps the fades the clip had at the grab, within its new length.
    if (mode() == Mode::trimStart || mode() == Mode::trimEnd)
    {
        // Because the fades come from the grab, a fade of 200 cut to 150 by a short trim grows
        // back to 200 when the same drag lengthens the clip again.
        const auto length = edit.length.value_or (clip->length);
        edit.fadeIn = std::min (grabbed->fadeIn, length);
        edit.fadeOut = std::min (grabbed->fadeOut, length);
    }
    project.clips().dragClipEdit (clipId, edit);
    project.commit();
}

} // namespace vesk
