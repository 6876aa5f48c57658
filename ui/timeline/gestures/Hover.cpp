// What the pointer shows over the timeline while no button is pressed: the cursor, the
// border highlight and the blade guide.

#include "ui/timeline/gestures/Hover.h"

#include "ui/timeline/TimelineView.h"

namespace vesk
{

namespace
{
bool isClipKind (TimelineView::HitKind kind)
{
    return kind >= TimelineView::HitKind::clipBody && kind <= TimelineView::HitKind::fadeOutHandle;
}

const Clip* findClip (const Track& track, juce::int64 clipId)
{
    for (auto& clip : track.clips)
        if (clip.id == clipId)
            return &clip;
    return nullptr;
}
} // namespace

//==============================================================================
void Hover::move (const juce::MouseEvent& e)
{
    const auto p = e.getPosition();
    const auto hit = view.hitAt (p);
    const auto& tracks = view.project.session.tracks;
    const auto knownTrack = juce::isPositiveAndBelow (hit.trackIndex, (int) tracks.size());

    if (knownTrack && isClipKind (hit.kind) && hit.clipId != 0)
        if (auto* clip = findClip (tracks[(size_t) hit.trackIndex], hit.clipId))
        {
            if (view.envelopeButtonBounds (hit.trackIndex, *clip).contains (p.toFloat()))
            {
                view.setMouseCursor (juce::MouseCursor::PointingHandCursor);
                return;
            }
            if (view.gainHandleBounds (hit.trackIndex, *clip).contains (p.toFloat()))
            {
                view.setMouseCursor (juce::MouseCursor::UpDownResizeCursor);
                return;
            }
        }

    const auto border = hit.kind == TimelineView::HitKind::trackBorder ? hit.trackIndex : -1;
    if (border != view.hoverBorderTrack)
    {
        view.hoverBorderTrack = border;
        view.repaint();
    }

    const auto overClip = isClipKind (hit.kind) && hit.clipId != 0;
    const auto overLane = overClip || hit.kind == TimelineView::HitKind::emptyLane;

    TimelineView::BladeGuide guide;
    if (view.tool == Tool::blade && overLane && knownTrack)
    {
        view.buildSnapPoints (false);
        auto x = (float) p.x;
        juce::int64 snapped = 0;
        if (view.snapSample (view.sampleAtX ((double) p.x), snapped))
            x = view.sampleToX ((double) snapped);

        guide.visible = true;
        guide.x = juce::roundToInt (x);
        if (e.mods.isShiftDown())
        {
            guide.top = view.trackAreaTop();
            guide.height = view.getHeight() - TimelineView::scrollBarSize - guide.top;
        }
        else
        {
            guide.top = view.trackTop (hit.trackIndex);
            guide.height = view.trackHeight (hit.trackIndex);
        }
    }

    if (guide.x != view.bladeGuide.x || guide.top != view.bladeGuide.top || guide.visible != view.bladeGuide.visible
        || guide.height != view.bladeGuide.height)
    {
        const auto strip = [this] (const TimelineView::BladeGuide& b) {
            if (b.visible)
                view.repaint (b.x - 3, b.top - 1, 7, b.height + 2);
        };
        strip (view.bladeGuide);
        view.bladeGuide = guide;
        strip (view.bladeGuide);
    }

    if (view.tool == Tool::select)
    {
        const auto cue = view.cueHitAt (p, hit.kind == TimelineView::HitKind::emptyLane);
        if (cue.part == TimelineView::DragMode::cueIn || cue.part == TimelineView::DragMode::cueOut)
        {
            view.setMouseCursor (juce::MouseCursor::LeftRightResizeCursor);
            return;
        }
        if (cue.part == TimelineView::DragMode::cueMove)
        {
            view.setMouseCursor (juce::MouseCursor::DraggingHandCursor);
            return;
        }
    }

    auto cursor = juce::MouseCursor::NormalCursor;
    const auto clipEdge = hit.kind == TimelineView::HitKind::clipStart || hit.kind == TimelineView::HitKind::clipEnd;
    const auto fadeHandle = hit.kind == TimelineView::HitKind::fadeInHandle || hit.kind == TimelineView::HitKind::fadeOutHandle;

    if (hit.kind == TimelineView::HitKind::trackBorder || hit.kind == TimelineView::HitKind::trimKnob)
        cursor = juce::MouseCursor::UpDownResizeCursor;
    else if (hit.kind == TimelineView::HitKind::headerBody)
        cursor = juce::MouseCursor::DraggingHandCursor;
    else if (overLane && (view.tool == Tool::blade || view.tool == Tool::range || view.tool == Tool::comp || view.tool == Tool::timeWarp
                          || view.tool == Tool::scrub || view.tool == Tool::clipEnvelope))
        cursor = juce::MouseCursor::CrosshairCursor;
    else if (overClip && (view.tool == Tool::mute || view.tool == Tool::erase))
        cursor = juce::MouseCursor::PointingHandCursor;
    else if (overClip && (view.tool == Tool::slip || view.tool == Tool::stretch))
        cursor = juce::MouseCursor::LeftRightResizeCursor;
    else if (view.tool == Tool::hand && (overLane || hit.kind == TimelineView::HitKind::videoLane))
        cursor = juce::MouseCursor::PointingHandCursor;
    else if (view.tool == Tool::zoom && overLane)
        cursor = juce::MouseCursor::CrosshairCursor;
    else if (view.tool == Tool::automation && overLane)
    {
        int ti = 0, a = 0, b = 0, point = 0;
        cursor = view.automationSegmentAt (p, ti, a, b) && ! view.automationPointAt (p, ti, point)
                     ? juce::MouseCursor::UpDownResizeCursor
                     : juce::MouseCursor::CrosshairCursor;
    }
    else if (hit.kind == TimelineView::HitKind::videoLane || hit.kind == TimelineView::HitKind::clipBody)
        cursor = juce::MouseCursor::DraggingHandCursor;
    else if (clipEdge)
        cursor = juce::MouseCursor::LeftRightResizeCursor;
    else if (fadeHandle)
        cursor = juce::MouseCursor::UpDownLeftRightResizeCursor;

    view.setMouseCursor (cursor);
}

void Hover::exit()
{
    if (view.hoverBorderTrack != -1)
    {
        view.hoverBorderTrack = -1;
        view.repaint();
    }

    if (view.bladeGuide.visible)
    {
        view.repaint (view.bladeGuide.x - 3, view.bladeGuide.top - 1, 7, view.bladeGuide.height + 2);
        view.bladeGuide = {};
    }
}

} // namespace vesk
