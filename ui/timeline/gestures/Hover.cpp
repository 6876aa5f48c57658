// What the pointer shows over the timeline while no button is pressed: the cursor, the
// border highlight and the blade guide.

#include "ui/timeline/gestures/Hover.h"

#include "ui/timeline/TimelineContext.h"

namespace vesk
{

namespace
{
// This depends on the order of HitKind: the clip kinds must stay together between clipBody and
// fadeOutHandle, and a kind inserted between them would count as a clip too.
bool isClipKind (TimelineContext::HitKind kind)
{
    return kind >= TimelineContext::HitKind::clipBody && kind <= TimelineContext::HitKind::fadeOutHandle;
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
    const auto& tracks = view.project.session().tracks;
    const auto knownTrack = juce::isPositiveAndBelow (hit.trackIndex, (int) tracks.size());

    // A clip id of 0 stands for no clip. The two small controls on a clip are tested before the
    // general cursor choice and end the function, so they win over the tool's cursor.
    if (knownTrack && isClipKind (hit.kind) && hit.clipId != 0)
        if (auto* clip = findClip (tracks[(size_t) hit.trackIndex], hit.clipId))
        {
            // The button comes before the gain handle, so it wins where the two overlap.
            if (view.envelopeButtonBounds (hit.trackIndex, *clip).contains (p.toFloat()))
            {
                view.showCursor (juce::MouseCursor::PointingHandCursor);
                return;
            }
            if (view.gainHandleBounds (hit.trackIndex, *clip).contains (p.toFloat()))
            {
                view.showCursor (juce::MouseCursor::UpDownResizeCursor);
                return;
            }
        }

    // -1 means that no border is highlighted. Comparing with the stored value avoids a repaint on
    // each pointer move.
    const auto border = hit.kind == TimelineContext::HitKind::trackBorder ? hit.trackIndex : -1;
    if (border != view.hoverBorderTrack)
    {
        view.hoverBorderTrack = border;
        view.requestRepaint();
    }

    const auto overClip = isClipKind (hit.kind) && hit.clipId != 0;
    const auto overLane = overClip || hit.kind == TimelineContext::HitKind::emptyLane;

    // The guide starts out hidden. With another tool or away from the lanes it stays so, and the
    // comparison below then removes the one on screen.
    TimelineContext::BladeGuide guide;
    if (view.tool == Tool::blade && overLane && knownTrack)
    {
        // The points must be built before snapSample is asked. If nothing snaps, x keeps the
        // pointer's position.
        view.buildSnapPoints (false);
        auto x = (float) p.x;
        juce::int64 snapped = 0;
        if (view.snapSample (view.sampleAtX ((double) p.x), snapped))
            x = view.sampleToX ((double) snapped);

        guide.visible = true;
        guide.x = juce::roundToInt (x);
        // With Shift the guide runs through the whole track area down to the scroll bar; otherwise
        // it covers just the track under the pointer.
        if (e.mods.isShiftDown())
        {
            guide.top = view.trackAreaTop();
            guide.height = view.viewHeight() - TimelineContext::scrollBarSize - guide.top;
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
        const auto strip = [this] (const TimelineContext::BladeGuide& b) {
            // Only a narrow strip is repainted: a guide at x 100 covers 97 to 103, with one extra
            // pixel above and below.
            if (b.visible)
                view.requestRepaint ({ b.x - 3, b.top - 1, 7, b.height + 2 });
        };
        // The old strip is requested before the guide is replaced, as its position would be lost
        // afterwards. The second call covers the new place.
        strip (view.bladeGuide);
        view.bladeGuide = guide;
        strip (view.bladeGuide);
    }

    // With the select tool, cue edges and bodies are tested ahead of the clip cursors below and
    // return at once, so a cue takes precedence where both are hit.
    if (view.tool == Tool::select)
    {
        const auto cue = view.cueHitAt (p, hit.kind == TimelineContext::HitKind::emptyLane);
        if (cue.part == TimelineContext::DragMode::cueIn || cue.part == TimelineContext::DragMode::cueOut)
        {
            view.showCursor (juce::MouseCursor::LeftRightResizeCursor);
            return;
        }
        if (cue.part == TimelineContext::DragMode::cueMove)
        {
            view.showCursor (juce::MouseCursor::DraggingHandCursor);
            return;
        }
    }

    // The first match in the chain below decides. Borders, trim knobs and headers come first and
    // look the same with every tool, then come the tool cursors, and the clip parts last. So a
    // clip's edge shows a crosshair with the blade but the left-right arrows with the select tool.
    auto cursor = juce::MouseCursor::NormalCursor;
    const auto clipEdge = hit.kind == TimelineContext::HitKind::clipStart || hit.kind == TimelineContext::HitKind::clipEnd;
    const auto fadeHandle = hit.kind == TimelineContext::HitKind::fadeInHandle || hit.kind == TimelineContext::HitKind::fadeOutHandle;

    if (hit.kind == TimelineContext::HitKind::trackBorder || hit.kind == TimelineContext::HitKind::trimKnob)
        cursor = juce::MouseCursor::UpDownResizeCursor;
    else if (hit.kind == TimelineContext::HitKind::headerBody)
        cursor = juce::MouseCursor::DraggingHandCursor;
    else if (overLane && (view.tool == Tool::blade || view.tool == Tool::range || view.tool == Tool::comp || view.tool == Tool::timeWarp
                          || view.tool == Tool::scrub || view.tool == Tool::clipEnvelope))
        cursor = juce::MouseCursor::CrosshairCursor;
    else if (overClip && (view.tool == Tool::mute || view.tool == Tool::erase))
        cursor = juce::MouseCursor::PointingHandCursor;
    else if (overClip && (view.tool == Tool::slip || view.tool == Tool::stretch))
        cursor = juce::MouseCursor::LeftRightResizeCursor;
    else if (view.tool == Tool::hand && (overLane || hit.kind == TimelineContext::HitKind::videoLane))
        cursor = juce::MouseCursor::PointingHandCursor;
    else if (view.tool == Tool::zoom && overLane)
        cursor = juce::MouseCursor::CrosshairCursor;
    else if (view.tool == Tool::automation && overLane)
    {
        // These only receive results the calls need to write; the cursor depends on the return
        // values alone. A line segment gives the up-down arrows, but a point on it gives the
        // crosshair.
        int ti = 0, a = 0, b = 0, point = 0;
        cursor = view.automationSegmentAt (p, ti, a, b) && ! view.automationPointAt (p, ti, point)
                     ? juce::MouseCursor::UpDownResizeCursor
                     : juce::MouseCursor::CrosshairCursor;
    }
    else if (hit.kind == TimelineContext::HitKind::videoLane || hit.kind == TimelineContext::HitKind::clipBody)
        cursor = juce::MouseCursor::DraggingHandCursor;
    else if (clipEdge)
        cursor = juce::MouseCursor::LeftRightResizeCursor;
    else if (fadeHandle)
        cursor = juce::MouseCursor::UpDownLeftRightResizeCursor;

    view.showCursor (cursor);
}

// Removes what move left on screen when the pointer is gone. Each part is repainted only if it was
// showing.
void Hover::exit()
{
    if (view.hoverBorderTrack != -1)
    {
        view.hoverBorderTrack = -1;
        view.requestRepaint();
    }

    if (view.bladeGuide.visible)
    {
        // The strip is requested before the reset, because its rectangle comes from the guide
        // about to be cleared.
        view.requestRepaint ({ view.bladeGuide.x - 3, view.bladeGuide.top - 1, 7, view.bladeGuide.height + 2 });
        view.bladeGuide = {};
    }
}

} // namespace vesk
