// What a press of a mouse button on the timeline does: the context menus, the header and
// clip controls, the edit tools and the gesture each press starts; and the double click.

#include "ui/timeline/TimelineView.h"

#include "model/StripControl.h"
#include "ui/timeline/gestures/AreaGesture.h"
#include "ui/timeline/gestures/ClipEdgeGesture.h"
#include "ui/timeline/gestures/ClipMoveGesture.h"
#include "ui/timeline/gestures/HandGesture.h"
#include "ui/timeline/gestures/MarkerCueGesture.h"
#include "ui/timeline/gestures/PointGesture.h"
#include "ui/timeline/gestures/ScrubGesture.h"
#include "ui/timeline/gestures/SelectionGesture.h"
#include "ui/timeline/gestures/StretchGesture.h"
#include "ui/timeline/gestures/TimeRangeGesture.h"
#include "ui/timeline/gestures/TrackGesture.h"
#include "ui/timeline/gestures/TrimKnobGesture.h"
#include "ui/timeline/gestures/VideoOffsetGesture.h"
#include "ui/timeline/gestures/WarpGesture.h"
#include "ui/timeline/menus/TimelineDialogs.h"
#include "ui/timeline/menus/TimelineMenus.h"

#include <algorithm>
#include <cmath>

namespace vesk
{

namespace
{
using Kind = TimelineView::HitKind;

// Relies on the order of the enum: the clip kinds must stay together, with clipBody first and
// fadeOutHandle last. A kind added between them counts as a clip hit everywhere below.
bool isClipKind (Kind kind)
{
    return kind >= Kind::clipBody && kind <= Kind::fadeOutHandle;
}

// Finds the clip again by its id in the row that was hit. The pointer leads into the session's own
// list and isn't owned, so don't keep it past an edit of the clips. Null means the hit is not on a
// clip, and callers use it as that test.
const Clip* clipOf (const Project& project, const TimelineView::Hit& h)
{
    const auto& tracks = project.session().tracks;
    if (! isClipKind (h.kind) || h.clipId == 0 || ! juce::isPositiveAndBelow (h.trackIndex, (int) tracks.size()))
        return nullptr;

    for (auto& clip : tracks[(size_t) h.trackIndex].clips)
        if (clip.id == h.clipId)
            return &clip;
    return nullptr;
}

// Stretch, time warp and envelope tools decline clips that fail this, so the press falls back to
// ordinary clip handling.
bool hasAudio (const Clip& clip)
{
    return clip.asset != nullptr && ! clip.asset->missing;
}
} // namespace

//==============================================================================
void TimelineView::selectClipAlone (juce::int64 clipId)
{
    project.selector().setSelectedClips ({ clipId });
}

void TimelineView::showTool (Tool newTool)
{
    // Drops the blade guide and cursor of the old tool, then reports the change last, when the new
    // tool is already in place.
    tool = newTool;
    bladeGuide = {};
    setMouseCursor (juce::MouseCursor::NormalCursor);
    if (actions.toolChanged)
        actions.toolChanged (tool);
}

//==============================================================================
void TimelineView::mouseDown (const juce::MouseEvent& e)
{
    grabKeyboardFocus();
    gesture.reset();   // a press without the release of the last one starts afresh

    const auto p = e.getPosition();
    // The hit is worked out once here and handed on. The order from here is context menu, group
    // header, handles on the clip, cues, the active tool, and finally dispatchPress for whatever
    // is left.
    const auto h = hitAt (p);
    const auto& tracks = project.session().tracks;

    // Must come before the modifier tests below, since on macOS a Ctrl-click also counts as a
    // popup click. No gesture is started on this path.
    if (e.mods.isPopupMenu())
    {
        auto& menus = *contextMenus;
        int pointTrack = -1, pointId = 0;
        // An automation point is tested before the menus: a right click on one removes it and
        // opens nothing.
        if (automationPointAt (p, pointTrack, pointId))
            project.automation().removeAutomationPoint (tracks[(size_t) pointTrack].id, pointId);
        else if (h.kind == HitKind::groupHeader)
            menus.show (menus.groupMenu (h.groupId));
        else if (p.x < headerWidth && p.y < rulerBottom)
            menus.show (menus.controlsMenu());
        else if (h.kind == HitKind::exportBar)
            menus.show (menus.exportBarMenu());
        else if (h.kind == HitKind::marker)
            menus.show (menus.markerMenu (h.markerId));
        else if (h.kind == HitKind::ruler)
            menus.show (menus.markerMenu (0));
        else if (isClipKind (h.kind) && h.clipId != 0)
        {
            // An unselected clip becomes the only selection before its menu opens. One that is
            // already selected leaves the selection as it is, so a choice of several clips
            // survives the right click.
            if (project.selection().clips.count (h.clipId) == 0)
            {
                selectClipAlone (h.clipId);
                project.sendChangeMessage();
            }
            menus.show (menus.clipMenu (h.clipId));
        }
        else
            menus.show (menus.trackMenu (h.trackIndex >= 0 ? h.trackId : -1));
        return;
    }

    // Handled ahead of the tools, so group headers work the same whichever tool is active.
    if (h.kind == HitKind::groupHeader)
    {
        if (h.part == 1 || h.part == 2)
        {
            const auto solo = h.part == 2;
            // Sets the opposite of what groupAllFlag reports for the group, so one press gives
            // every member the same state instead of flipping each track by itself.
            project.tracks().setGroupMuteSolo (h.groupId, solo, ! groupAllFlag (h.groupId, solo));
        }
        else if (auto* group = project.findGroup (h.groupId))
        {
            project.tracks().setGroupCollapsed (h.groupId, ! group->collapsed);
        }
        return;
    }

    // The gain handle and envelope button lie on top of the clip and are tested before the tools,
    // so they answer under any tool and with any modifier.
    if (const auto* clip = clipOf (project, h))
    {
        const auto pf = p.toFloat();
        if (gainHandleBounds (h.trackIndex, *clip).contains (pf))
        {
            // On a locked track the press is used up here. Without the return it would go on to
            // the tool or to clipPress.
            if (project.tracks().isTrackLocked (h.trackId))
                return;
            if (project.selection().clips.count (clip->id) == 0)
                selectClipAlone (clip->id);
            project.selector().setCurrentTrack (h.trackId);
            startGesture (std::make_unique<PointGesture> (*this, DragMode::clipGain, p, h.trackIndex, clip->id), e);
            project.sendChangeMessage();
            return;
        }

        if (envelopeButtonBounds (h.trackIndex, *clip).contains (pf))
        {
            if (project.tracks().isTrackLocked (h.trackId))
                return;
            // Must be read before selectClipAlone, after which it would be true in every case.
            const auto wasSelected = project.selection().clips.count (clip->id) > 0;
            // The button works as a toggle only for a clip that was already selected. With the
            // envelope tool active, pressing it on another clip keeps the tool and moves it to
            // that clip.
            const auto newTool = tool == Tool::clipEnvelope && wasSelected ? Tool::select : Tool::clipEnvelope;
            project.selector().setCurrentTrack (h.trackId);
            selectClipAlone (clip->id);
            envelopeClipId = clip->id;
            setTool (newTool);
            project.sendChangeMessage();
            return;
        }
    }

    // Command on macOS, Ctrl on other platforms.
    const auto ctrl = e.mods.isCommandDown();

    if (tool == Tool::select && ! ctrl)
    {
        // Cues go before clips and lanes, but only for the plain select tool. If the gesture does
        // not start, the press carries on to whatever lies underneath.
        const auto cue = cueHitAt (p, h.kind == HitKind::emptyLane);
        if (cue.part != DragMode::none
            && startGesture (std::make_unique<MarkerCueGesture> (*this, cue.part, p, cue.cueId), e))
            return;
    }

    if (ctrl)
    {
        // With the select tool, Ctrl over a clip or empty lane drags out a loop region. Elsewhere
        // it falls through, which is how a Ctrl press on a track header reaches the selection
        // toggle in dispatchPress.
        if (tool == Tool::select)
        {
            if (h.kind == HitKind::emptyLane || (isClipKind (h.kind) && h.clipId != 0))
            {
                startGesture (std::make_unique<TimeRangeGesture> (*this, DragMode::loopRegion, p), e);
                return;
            }
        }
        else if (toolMouseDown (e, h))
        {
            return;
        }
    }
    else if (tool != Tool::select && toolMouseDown (e, h))
    {
        return;
    }

    // Reached when no tool took the press. A tool that declines a clip, such as stretch on one
    // without audio, ends up here, and the clip is then selected, moved or trimmed as with the
    // select tool.
    dispatchPress (e, h);
}

void TimelineView::dispatchPress (const juce::MouseEvent& e, const Hit& h)
{
    const auto p = e.getPosition();
    auto& menus = *contextMenus;
    // Null when the hit belongs to no row. The kinds handled before the null test below must not
    // use it unchecked.
    auto* track = juce::isPositiveAndBelow (h.trackIndex, (int) project.session().tracks.size())
                      ? &project.session().tracks[(size_t) h.trackIndex]
                      : nullptr;

    // These kinds need no track, so they are settled before one is asked for.
    switch (h.kind)
    {
        case HitKind::exportBar:
            startGesture (std::make_unique<TimeRangeGesture> (*this, DragMode::exportRange, p), e);
            return;

        case HitKind::ruler:
            // Shift on the ruler draws the loop region, as a Ctrl drag over the lanes does. A
            // plain press moves the playhead.
            if (e.mods.isShiftDown())
                startGesture (std::make_unique<TimeRangeGesture> (*this, DragMode::loopRegion, p), e);
            else
                startGesture (std::make_unique<ScrubGesture> (*this, DragMode::locate, p), e);
            return;

        case HitKind::marker:
            startGesture (std::make_unique<MarkerCueGesture> (*this, DragMode::marker, p, h.markerId), e);
            return;

        case HitKind::videoLane:
            startGesture (std::make_unique<VideoOffsetGesture> (*this, p), e);
            return;

        default:
            break;
    }

    if (isClipKind (h.kind) && h.clipId != 0)
    {
        clipPress (e, h);
        return;
    }

    if (h.kind == HitKind::emptyLane)
    {
        startGesture (std::make_unique<AreaGesture> (*this, DragMode::marquee, p), e);
        // Below the last row there is no track, and the current one stays as it was.
        if (track != nullptr)
            project.selector().setCurrentTrack (track->id);
        project.sendChangeMessage();
        return;
    }

    // hitAt gives these three buttons no track index, so they must act before the return for a
    // missing track, which then ends the press.
    if (h.kind == HitKind::clearMutes)
        project.tracks().clearMutes();
    else if (h.kind == HitKind::clearSolos)
        project.tracks().clearSolos();
    else if (h.kind == HitKind::visibilityMenu)
        menus.show (menus.visibilityMenu());

    if (track == nullptr)
        return;

    auto& live = *track->live;
    switch (h.kind)
    {
        // Ctrl is tested first and so wins over Shift. Only a plain press can begin a reorder; the
        // other two just change the selection.
        case HitKind::headerBody:
            if (e.mods.isCommandDown())
                project.selector().toggleTrackSelection (track->id);
            else if (e.mods.isShiftDown())
                project.selector().selectTrackRange (track->id);
            else
            {
                project.selector().selectTrack (track->id);
                startGesture (std::make_unique<TrackGesture> (*this, DragMode::trackReorder, p, h.trackIndex), e);
            }
            project.sendChangeMessage();
            break;

        case HitKind::automationMode:
            // Steps through three modes and wraps round: 0, 1, 2, then 0 again. The automation
            // lane below does the same with four parameters.
            StripControl (project).set (track->id, stripRow ("autoMode"), (live.autoMode.load() + 1) % 3);
            break;

        case HitKind::automationLane:
            StripControl (project).set (track->id, stripRow ("autoParam"), (live.view.autoParam.load() + 1) % 4);
            break;

        case HitKind::trimKnob:
            project.selector().setCurrentTrack (track->id);
            startGesture (std::make_unique<TrimKnobGesture> (*this, p, track->id), e);
            project.sendChangeMessage();
            break;

        case HitKind::mute:
            StripControl (project).set (track->id, stripRow ("mute"), live.mute.load() ? 0.0 : 1.0);
            break;

        case HitKind::solo:
            StripControl (project).set (track->id, stripRow ("solo"), live.solo.load() ? 0.0 : 1.0);
            break;

        case HitKind::recordArm:
            engine.setArmed (live, ! live.armed.load());
            // The flag is read back after the call, so the input is opened only if the track is
            // now armed.
            if (live.armed.load())
                engine.ensureInputOpen();
            project.markModified();
            break;

        case HitKind::monitor:
            engine.setMonitored (live, ! live.monitor.load());
            // Turning the monitor on also arms the track and opens the input. Turning it off
            // leaves the arming alone.
            if (live.monitor.load())
            {
                engine.setArmed (live, true);
                engine.ensureInputOpen();
            }
            project.markModified();
            break;

        case HitKind::input:
            menus.show (menus.inputMenu (track->id));
            break;

        case HitKind::trackBorder:
            startGesture (std::make_unique<TrackGesture> (*this, DragMode::trackHeight, p, h.trackIndex), e);
            break;

        case HitKind::lock:
        {
            // If the pressed track is selected, all selected tracks take its new state rather than
            // each flipping its own. Press an unlocked track in a selection that is partly locked,
            // and all of them end up locked. An unselected track changes alone.
            const auto targets = project.selector().isTrackSelected (track->id) ? project.selector().selectedTrackIds() : std::vector<int> { track->id };
            project.tracks().setTracksLocked (targets, ! track->locked);
            break;
        }

        default:
            break;
    }
}

void TimelineView::clipPress (const juce::MouseEvent& e, const Hit& h)
{
    // Settles the selection first and starts the gesture after it, so the gesture finds the
    // pressed clip already selected. A plain press on a selected clip keeps the other selected
    // clips, so they stay together for a drag.
    project.selector().setCurrentTrack (h.trackId);
    const auto shift = e.mods.isShiftDown();

    if (project.selection().clips.count (h.clipId) == 0)
    {
        // Shift adds the clip to what is selected; without it the old selection goes first.
        if (! shift)
            project.selector().setSelectedClips ({});
        project.selector().setClipSelected (h.clipId, true);
    }
    else if (shift && h.kind == HitKind::clipBody)
    {
        project.selector().setClipSelected (h.clipId, false);
        project.sendChangeMessage();
        return;
    }

    // A clip on a locked track can be selected but not moved, trimmed or faded.
    if (! project.tracks().isTrackLocked (h.trackId))
    {
        const auto p = e.getPosition();
        if (h.kind == HitKind::clipBody)
            startGesture (std::make_unique<ClipMoveGesture> (*this, p, h.clipId), e);
        else
            startGesture (std::make_unique<ClipEdgeGesture> (*this,
                                                             h.kind == HitKind::clipStart      ? DragMode::trimStart
                                                             : h.kind == HitKind::clipEnd      ? DragMode::trimEnd
                                                             : h.kind == HitKind::fadeInHandle ? DragMode::fadeIn
                                                                                               : DragMode::fadeOut,
                                                             p, h.clipId),
                          e);
    }

    project.sendChangeMessage();
}

//==============================================================================
bool TimelineView::toolMouseDown (const juce::MouseEvent& e, const Hit& h)
{
    // True means the press is used up, even where nothing was changed; false hands it back for
    // dispatchPress. That is why locked tracks return true: false would let the press through to
    // the clip underneath.
    const auto p = e.getPosition();
    const auto* clip = clipOf (project, h);
    const auto overClip = clip != nullptr;
    const auto overLane = overClip || h.kind == HitKind::emptyLane;
    const auto onRow = juce::isPositiveAndBelow (h.trackIndex, (int) project.session().tracks.size());
    // The row is checked first, because a hit outside the rows has no track to ask about.
    const auto locked = onRow && project.tracks().isTrackLocked (h.trackId);
    const auto t = sampleAtX (p.x);

    switch (tool)
    {
        case Tool::blade:
            if (! overLane)
                return false;
        {
            // The list may date from an earlier gesture, so it is rebuilt. Selected clips are
            // included, as nothing is being moved here.
            buildSnapPoints (false);
            // Starts as the raw position, because snapSample leaves it alone when no point is
            // near.
            auto at = t;
            snapSample (t, at);
            // Shift cuts by time alone and so works over an empty lane as well. Without it, a
            // press on an empty lane is used up but cuts nothing.
            if (e.mods.isShiftDown())
                project.clips().splitAt (at, true);
            else if (overClip)
                project.clips().splitClip (clip->id, at);
            return true;
        }

        case Tool::slip:
            if (! overClip)
                return false;
            if (locked)
                return true;
            project.selector().setCurrentTrack (h.trackId);
            // Slip keeps a selection that already includes the clip, while stretch and warp below
            // narrow it to the one clip.
            if (project.selection().clips.count (clip->id) == 0)
                selectClipAlone (clip->id);
            startGesture (std::make_unique<ClipEdgeGesture> (*this, DragMode::slip, p, clip->id), e);
            project.sendChangeMessage();
            return true;

        case Tool::hand:
            // The video lane is accepted too; otherwise dispatchPress would begin a video offset
            // drag there.
            if (! overLane && h.kind != HitKind::videoLane)
                return false;
            startGesture (std::make_unique<HandGesture> (*this, p), e);
            return true;

        case Tool::zoom:
            if (! overLane)
                return false;
            startGesture (std::make_unique<AreaGesture> (*this, DragMode::zoomArea, p), e);
            return true;

        case Tool::automation:
        {
            // An empty lane below the last row has no track to hold automation, so the press is
            // declined and becomes a marquee.
            if (! overLane || ! onRow)
                return false;
            project.selector().setCurrentTrack (h.trackId);
            automationPress (e, h);
            return true;
        }

        case Tool::stretch:
        {
            if (! overClip || ! hasAudio (*clip))
                return false;
            if (locked)
                return true;
            project.selector().setCurrentTrack (h.trackId);
            selectClipAlone (clip->id);
            startGesture (std::make_unique<StretchGesture> (*this, p, h.trackIndex, clip->id), e);
            project.sendChangeMessage();
            return true;
        }

        case Tool::range:
        {
            if (! overLane)
                return false;
            startGesture (std::make_unique<SelectionGesture> (*this, DragMode::range, p), e);
            return true;
        }

        case Tool::mute:
            if (! overClip)
                return false;
            selectClipAlone (clip->id);
            project.clips().toggleClipMute (clip->id);
            return true;

        case Tool::erase:
            if (! overClip)
                return false;
            project.clips().deleteClip (clip->id);
            return true;

        case Tool::comp:
        {
            if (! overClip)
                return false;
            if (locked)
                return true;
            // The first press on a track without lanes only opens them. A comp gesture can start
            // from the next press on.
            if (! project.session().tracks[(size_t) h.trackIndex].lanes)
            {
                project.tracks().setTracksLanes ({ h.trackId }, true);
                updateScrollBars();
            }
            else
            {
                startGesture (std::make_unique<SelectionGesture> (*this, DragMode::comp, p, h.trackId, clip->id), e);
            }
            repaint();
            return true;
        }

        case Tool::timeWarp:
            if (! overClip || ! hasAudio (*clip))
                return false;
            if (! locked)
            {
                project.selector().setCurrentTrack (h.trackId);
                selectClipAlone (clip->id);
                startGesture (std::make_unique<WarpGesture> (*this, p, clip->id), e);
            }
            return true;

        case Tool::scrub:
            // Declined while recording, and the press is then handled as with the select tool.
            if (! overLane || engine.recording.isRecording())
                return false;
            startGesture (std::make_unique<ScrubGesture> (*this, DragMode::scrub, p), e);
            return true;

        case Tool::clipEnvelope:
            if (! overClip || ! hasAudio (*clip))
                return false;
            if (! locked)
            {
                project.selector().setCurrentTrack (h.trackId);
                selectClipAlone (clip->id);
                // Notes which clip the envelope tool works on, as the envelope button in mouseDown
                // does.
                envelopeClipId = clip->id;
                startGesture (std::make_unique<PointGesture> (*this, DragMode::envelopePoint, p, h.trackIndex, clip->id), e);
            }
            return true;

        // mouseDown never sends the select tool here. The case only completes the switch.
        case Tool::select:
            break;
    }
    return false;
}

void TimelineView::automationPress (const juce::MouseEvent& e, const Hit& h)
{
    const auto p = e.getPosition();
    int pointTrack = -1, pointId = 0, pointB = 0;
    // An existing point wins over the segment next to it. Alt skips the segment test, so a press
    // on the line itself reaches the last case.
    if (automationPointAt (p, pointTrack, pointId))
        startGesture (std::make_unique<PointGesture> (*this, DragMode::automationPoint, p, pointTrack, 0, pointId), e);
    else if (! e.mods.isAltDown() && automationSegmentAt (p, pointTrack, pointId, pointB))
        startGesture (std::make_unique<PointGesture> (*this, DragMode::automationSegment, p, pointTrack, 0, pointId, pointB), e);
    else
        startGesture (std::make_unique<PointGesture> (*this, DragMode::automationPoint, p, h.trackIndex), e);
}

//==============================================================================
void TimelineView::applyWarp()
{
    // Id 0 means that no warp is in progress, so calling this at any time does no harm to the
    // clip.
    if (warpClipId == 0)
        return;

    // Both are copied because cancelWarp clears them. Ending the warp before the callback also
    // means that code called from it finds no warp still open.
    const auto clipId = warpClipId;
    const auto anchors = warpAnchors;
    cancelWarp();

    // If every anchor still has its target at its source, nothing is sent. One anchor moved from
    // 1000 to 1200 is enough to pass on the whole list.
    const auto moved = std::any_of (anchors.begin(), anchors.end(),
                                    [] (const warp::Anchor& a) { return a.target != a.source; });
    if (moved && actions.warpClip)
        actions.warpClip (clipId, anchors);
}

void TimelineView::cancelWarp()
{
    if (warpClipId == 0)
        return;

    // The id, the anchors and the selected index belong together and are reset as one. An index of
    // -1 means no anchor is selected.
    warpClipId = 0;
    warpAnchors.clear();
    warpSelected = -1;
    repaint();
}

//==============================================================================
void TimelineView::mouseDoubleClick (const juce::MouseEvent& e)
{
    // Both presses have already been through mouseDown when this runs, so whatever a single press
    // does to the selection or a button has already happened.
    const auto p = e.getPosition();
    const auto h = hitAt (p);
    auto* track = juce::isPositiveAndBelow (h.trackIndex, (int) project.session().tracks.size())
                      ? &project.session().tracks[(size_t) h.trackIndex]
                      : nullptr;

    // Tested before the kinds below, because the handle lies on a clip and the double click would
    // otherwise open the sample editor. On a locked track it does nothing, but is still used up.
    if (const auto* clip = clipOf (project, h); clip != nullptr && gainHandleBounds (h.trackIndex, *clip).contains (p.toFloat()))
    {
        if (! project.tracks().isTrackLocked (h.trackId))
            project.clipGain().setClipGain (clip->id, 0.0f);
        return;
    }

    if (h.kind == HitKind::marker)
        dialogBoxes->renameMarker (h.markerId);
    else if (h.kind == HitKind::groupHeader)
        dialogBoxes->renameGroup (h.groupId);
    else if (h.kind == HitKind::trackBorder && track != nullptr)
    {
        StripControl (project).set (track->id, stripRow ("height"), defaultTrackHeight);
        // A changed row height changes the total height that the scroll bars cover.
        updateScrollBars();
    }
    else if (h.kind == HitKind::trimKnob && track != nullptr)
    {
        StripControl (project).set (track->id, stripRow ("trim"), 0.0);
    }
    else if (h.kind == HitKind::headerBody && track != nullptr && p.x > 30)
        dialogBoxes->renameTrack (track->id);
    else if (h.kind == HitKind::exportBar)
    {
        // -1 stands for no export range, and buildSnapPoints then leaves it out.
        project.selector().setExportRange (-1, -1);
        project.markModified();
        project.sendChangeMessage();
    }
    else if (h.kind == HitKind::ruler)
    {
        // An empty loop that is also switched off. As its start is not before its end,
        // buildSnapPoints adds no points for it.
        engine.transport.setLoop (0, 0, false);
        if (actions.togglesChanged)
            actions.togglesChanged();
    }
    else if (h.kind == HitKind::videoLane && project.session().video != nullptr)
    {
        project.files().setVideoOffset (0.0);
        if (actions.videoOffsetChanged)
            actions.videoOffsetChanged();
    }
    else if (h.kind == HitKind::emptyLane && h.trackIndex < 0)
    {
        if (actions.importAudio)
            actions.importAudio();
        return;
    }
    else if (isClipKind (h.kind) && h.clipId != 0 && tool == Tool::select)
    {
        if (actions.openSampleEditor)
            actions.openSampleEditor (h.clipId);
        return;
    }

    repaint();
}

//==============================================================================
void TimelineView::showDemoState (int which)
{
    // Clears what an earlier state may have left, so the states can be called in any order. A
    // value other than 1 to 3 does only this.
    cancelWarp();
    envelopeClipId = 0;
    project.selector().clearRange();

    const auto rate = project.session().sampleRate;
    // Turns seconds into the nearest whole sample: at a rate of 48000, 6.0 becomes 288000.
    const auto seconds = [rate] (double s) { return (juce::int64) std::llround (s * rate); };

    if (which == 1)
    {
        showTool (Tool::range);
        project.selector().setRange (seconds (6.0), seconds (15.0), 1, 2);
    }
    else if (which == 2 || which == 3)
    {
        const Clip* found = nullptr;
        for (auto& track : project.session().tracks)
        {
            // Takes the first clip in track order that has an asset and belongs to no cue. The
            // break leaves only the inner loop, hence the second test after it.
            for (auto& clip : track.clips)
                if (clip.cueId == 0 && clip.asset != nullptr)
                {
                    found = &clip;
                    break;
                }
            if (found != nullptr)
                break;
        }

        if (found != nullptr && which == 2)
        {
            showTool (Tool::timeWarp);
            // Set after the tool is shown, in the same fields that applyWarp and cancelWarp use.
            warpClipId = found->id;
            warpAnchors = { { seconds (20.0), seconds (22.0) }, { seconds (50.0), seconds (48.5) } };
        }
        else if (found != nullptr)
        {
            // Copied up front, since found points into the session and the calls below edit its
            // clips.
            const auto clipId = found->id, start = found->start, length = found->length;
            showTool (Tool::clipEnvelope);
            selectClipAlone (clipId);
            envelopeClipId = clipId;
            project.clipGain().addEnvelopePoint (clipId, start + length / 3, -18.0f);
            // Multiplies before dividing, so whole-number rounding costs less than one sample. For
            // a clip at 0 with length 90000 the points fall at 30000 and 60000.
            project.clipGain().addEnvelopePoint (clipId, start + length * 2 / 3, 0.0f);
        }
    }

    repaint();
}

} // namespace vesk
