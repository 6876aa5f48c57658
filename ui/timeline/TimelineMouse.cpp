// What a press of a mouse button on the timeline does: the context menus, the header and
// clip controls, the edit tools and the gesture each press starts; and the double click.

#include "ui/timeline/TimelineView.h"

#include "model/Automation.h"

#include <algorithm>
#include <cmath>

namespace vesk
{

namespace
{
using Kind = TimelineView::HitKind;

bool isClipKind (Kind kind)
{
    return kind >= Kind::clipBody && kind <= Kind::fadeOutHandle;
}

const Clip* clipOf (const Project& project, const TimelineView::Hit& h)
{
    const auto& tracks = project.session.tracks;
    if (! isClipKind (h.kind) || h.clipId == 0 || ! juce::isPositiveAndBelow (h.trackIndex, (int) tracks.size()))
        return nullptr;

    for (auto& clip : tracks[(size_t) h.trackIndex].clips)
        if (clip.id == h.clipId)
            return &clip;
    return nullptr;
}

bool hasAudio (const Clip& clip)
{
    return clip.asset != nullptr && ! clip.asset->missing;
}

constexpr float envelopeTopDb = 12.0f;
constexpr float envelopeSpanDb = 72.0f;
constexpr float envelopeCurve = 0.55f;
} // namespace

//==============================================================================
void TimelineView::selectClipAlone (juce::int64 clipId)
{
    project.setSelectedClips ({ clipId });
}

void TimelineView::showTool (Tool newTool)
{
    tool = newTool;
    bladeGuide = {};
    setMouseCursor (juce::MouseCursor::NormalCursor);
    if (onToolChanged)
        onToolChanged (tool);
}

//==============================================================================
void TimelineView::mouseDown (const juce::MouseEvent& e)
{
    grabKeyboardFocus();
    dragMode = DragMode::none;
    dragStarted = false;
    rubberBand = {};
    mouseDownPos = e.getPosition();

    const auto p = mouseDownPos;
    const auto h = hitAt (p);
    const auto& tracks = project.session.tracks;

    if (e.mods.isPopupMenu())
    {
        int pointTrack = -1, pointId = 0;
        if (automationPointAt (p, pointTrack, pointId))
            project.removeAutomationPoint (tracks[(size_t) pointTrack].id, pointId);
        else if (h.kind == HitKind::groupHeader)
            showGroupMenu (h.groupId);
        else if (p.x < headerWidth && p.y < rulerBottom)
            showControlsMenu();
        else if (h.kind == HitKind::exportBar)
            showExportBarMenu();
        else if (h.kind == HitKind::marker)
            showMarkerMenu (h.markerId);
        else if (h.kind == HitKind::ruler)
            showMarkerMenu (0);
        else if (isClipKind (h.kind) && h.clipId != 0)
        {
            if (project.selectedClips.count (h.clipId) == 0)
            {
                selectClipAlone (h.clipId);
                project.sendChangeMessage();
            }
            showClipMenu (h.clipId);
        }
        else
            showTrackMenu (h.trackIndex >= 0 ? h.trackId : -1);
        return;
    }

    if (h.kind == HitKind::groupHeader)
    {
        if (h.part == 1 || h.part == 2)
        {
            const auto solo = h.part == 2;
            project.setGroupMuteSolo (h.groupId, solo, ! groupAllFlag (h.groupId, solo));
        }
        else if (auto* group = project.findGroup (h.groupId))
        {
            project.setGroupCollapsed (h.groupId, ! group->collapsed);
        }
        return;
    }

    if (const auto* clip = clipOf (project, h))
    {
        const auto pf = p.toFloat();
        if (gainHandleBounds (h.trackIndex, *clip).contains (pf))
        {
            if (project.isTrackLocked (h.trackId))
                return;
            if (project.selectedClips.count (clip->id) == 0)
                selectClipAlone (clip->id);
            project.setCurrentTrack (h.trackId);
            dragClipId = clip->id;
            gainDrag = { { clip->id, clip->gainDb } };
            for (auto id : project.selectedClips)
                if (id != clip->id)
                    if (const auto* other = project.findClip (id))
                        gainDrag.push_back ({ id, other->gainDb });
            dragMode = DragMode::clipGain;
            project.sendChangeMessage();
            return;
        }

        if (envelopeButtonBounds (h.trackIndex, *clip).contains (pf))
        {
            if (project.isTrackLocked (h.trackId))
                return;
            const auto wasSelected = project.selectedClips.count (clip->id) > 0;
            const auto newTool = tool == Tool::clipEnvelope && wasSelected ? Tool::select : Tool::clipEnvelope;
            project.setCurrentTrack (h.trackId);
            selectClipAlone (clip->id);
            envelopeClipId = dragClipId = clip->id;
            setTool (newTool);
            project.sendChangeMessage();
            return;
        }
    }

    const auto ctrl = e.mods.isCommandDown();

    if (tool == Tool::select && ! ctrl)
    {
        const auto cue = cueHitAt (p, h.kind == HitKind::emptyLane);
        if (cue.part != DragMode::none)
            if (const auto* found = project.findCue (cue.cueId))
            {
                dragMode = cue.part;
                cueDrag = { found->id, found->in, found->out };
                if (project.currentCue != found->id)
                {
                    project.setCurrentCue (found->id);
                    project.sendChangeMessage();
                }
                if (! engine.recording.isRecording())
                    engine.transport.locate (std::max<juce::int64> (0, found->in));
                return;
            }
    }

    if (ctrl)
    {
        if (tool == Tool::select)
        {
            if (h.kind == HitKind::emptyLane || (isClipKind (h.kind) && h.clipId != 0))
            {
                dragMode = DragMode::loopRegion;
                loopAnchor = std::max<juce::int64> (0, sampleAtX (p.x));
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

    dispatchPress (e, h);
}

void TimelineView::dispatchPress (const juce::MouseEvent& e, const Hit& h)
{
    const auto p = mouseDownPos;
    auto* track = juce::isPositiveAndBelow (h.trackIndex, (int) project.session.tracks.size())
                      ? &project.session.tracks[(size_t) h.trackIndex]
                      : nullptr;

    switch (h.kind)
    {
        case HitKind::exportBar:
        {
            buildSnapPoints (false);
            const auto at = std::max<juce::int64> (0, sampleAtX (p.x));
            exportDrag = {};
            const auto in = project.exportIn, out = project.exportOut;
            if (in >= 0 && in < out)
            {
                const auto xIn = sampleToX ((double) in), xOut = sampleToX ((double) out);
                if (std::abs ((float) p.x - xIn) <= 7.0f)
                    exportDrag.handle = 1;
                else if (std::abs ((float) p.x - xOut) <= 7.0f)
                    exportDrag.handle = 2;
                else if ((float) p.x > xIn && (float) p.x < xOut)
                {
                    exportDrag.handle = 3;
                    exportDrag.grabOffset = at - in;
                }
            }
            exportDrag.anchor = at;
            snapSample (at, exportDrag.anchor);
            dragMode = DragMode::exportRange;
            return;
        }

        case HitKind::ruler:
            if (e.mods.isShiftDown())
            {
                dragMode = DragMode::loopRegion;
                loopAnchor = std::max<juce::int64> (0, sampleAtX (p.x));
            }
            else
            {
                dragMode = DragMode::locate;
                engine.transport.locate (std::max<juce::int64> (0, sampleAtX (p.x)));
            }
            return;

        case HitKind::marker:
            if (const auto* marker = project.findMarker (h.markerId))
            {
                dragMode = DragMode::marker;
                dragMarkerId = marker->id;
                engine.transport.locate (std::max<juce::int64> (0, marker->pos));
            }
            return;

        case HitKind::videoLane:
            dragMode = DragMode::videoOffset;
            videoOffsetStart = project.session.video != nullptr ? project.session.video->offset.load() : 0.0;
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
        dragMode = DragMode::marquee;
        if (e.mods.isShiftDown())
            marqueeBase = project.selectedClips;
        else
        {
            marqueeBase.clear();
            project.setSelectedClips ({});
        }
        if (track != nullptr)
            project.setCurrentTrack (track->id);
        project.sendChangeMessage();
        return;
    }

    if (h.kind == HitKind::clearMutes)
        project.clearMutes();
    else if (h.kind == HitKind::clearSolos)
        project.clearSolos();
    else if (h.kind == HitKind::visibilityMenu)
        showVisibilityMenu();

    if (track == nullptr)
        return;

    auto& live = *track->live;
    switch (h.kind)
    {
        case HitKind::headerBody:
            if (e.mods.isCommandDown())
                project.toggleTrackSelection (track->id);
            else if (e.mods.isShiftDown())
                project.selectTrackRange (track->id);
            else
            {
                project.selectTrack (track->id);
                dragMode = DragMode::trackReorder;
                reorderFrom = reorderTo = h.trackIndex;
            }
            project.sendChangeMessage();
            break;

        case HitKind::automationMode:
            live.autoMode.store ((live.autoMode.load() + 1) % 3);
            project.markModified();
            break;

        case HitKind::automationLane:
            live.view.autoParam.store ((live.view.autoParam.load() + 1) % 4);
            project.markModified();
            break;

        case HitKind::trimKnob:
            project.setCurrentTrack (track->id);
            trimDrag = { track->id, live.trim.load(), p.y };
            dragMode = DragMode::trimKnob;
            project.sendChangeMessage();
            break;

        case HitKind::mute:
            live.mute.store (! live.mute.load());
            project.markModified();
            break;

        case HitKind::solo:
            live.solo.store (! live.solo.load());
            project.markModified();
            break;

        case HitKind::recordArm:
            live.armed.store (! live.armed.load());
            if (live.armed.load())
                engine.ensureInputOpen();
            project.markModified();
            break;

        case HitKind::monitor:
            live.monitor.store (! live.monitor.load());
            if (live.monitor.load())
            {
                live.armed.store (true);
                engine.ensureInputOpen();
            }
            project.markModified();
            break;

        case HitKind::input:
            showInputMenu (track->id);
            break;

        case HitKind::trackBorder:
            dragMode = DragMode::trackHeight;
            heightDrag = { h.trackIndex, trackHeight (h.trackIndex) };
            break;

        case HitKind::lock:
        {
            const auto targets = project.isTrackSelected (track->id) ? project.selectedTrackIds() : std::vector<int> { track->id };
            project.setTracksLocked (targets, ! track->locked);
            break;
        }

        default:
            break;
    }
}

void TimelineView::clipPress (const juce::MouseEvent& e, const Hit& h)
{
    project.setCurrentTrack (h.trackId);
    const auto shift = e.mods.isShiftDown();

    if (project.selectedClips.count (h.clipId) == 0)
    {
        if (! shift)
            project.setSelectedClips ({});
        project.setClipSelected (h.clipId, true);
    }
    else if (shift && h.kind == HitKind::clipBody)
    {
        project.setClipSelected (h.clipId, false);
        project.sendChangeMessage();
        return;
    }

    dragClipId = h.clipId;

    if (! project.isTrackLocked (h.trackId))
    {
        dragOriginals.clear();
        const auto& tracks = project.session.tracks;
        for (int i = 0; i < (int) tracks.size(); ++i)
        {
            if (! tracks[(size_t) i].isEditable())
                continue;
            for (auto& clip : tracks[(size_t) i].clips)
                if (clip.id == h.clipId || project.selectedClips.count (clip.id) > 0)
                    dragOriginals.push_back ({ clip.id, clip.start, clip.offset, clip.length, clip.fadeIn, clip.fadeOut, i });
        }

        autoFollow = project.captureAutoFollow();
        buildSnapPoints (true);
        dragMode = h.kind == HitKind::clipStart       ? DragMode::trimStart
                   : h.kind == HitKind::clipEnd       ? DragMode::trimEnd
                   : h.kind == HitKind::fadeInHandle  ? DragMode::fadeIn
                   : h.kind == HitKind::fadeOutHandle ? DragMode::fadeOut
                                                      : DragMode::moveClips;
    }

    project.sendChangeMessage();
}

//==============================================================================
bool TimelineView::toolMouseDown (const juce::MouseEvent& e, const Hit& h)
{
    const auto p = e.getPosition();
    const auto* clip = clipOf (project, h);
    const auto overClip = clip != nullptr;
    const auto overLane = overClip || h.kind == HitKind::emptyLane;
    const auto onRow = juce::isPositiveAndBelow (h.trackIndex, (int) project.session.tracks.size());
    const auto locked = onRow && project.isTrackLocked (h.trackId);
    const auto t = sampleAtX (p.x);

    switch (tool)
    {
        case Tool::blade:
            if (! overLane)
                return false;
            buildSnapPoints (false);
            if (e.mods.isShiftDown())
                project.splitAt (snapped (t), true);
            else if (overClip)
                project.splitClip (clip->id, snapped (t));
            return true;

        case Tool::slip:
            if (! overClip)
                return false;
            if (locked)
                return true;
            project.setCurrentTrack (h.trackId);
            if (project.selectedClips.count (clip->id) == 0)
                selectClipAlone (clip->id);
            dragClipId = clip->id;
            dragOriginals = { { clip->id, clip->start, clip->offset, clip->length, clip->fadeIn, clip->fadeOut, h.trackIndex } };
            dragMode = DragMode::slip;
            project.sendChangeMessage();
            return true;

        case Tool::hand:
            if (! overLane && h.kind != HitKind::videoLane)
                return false;
            dragMode = DragMode::hand;
            handStart = { viewStart, scrollY };
            setMouseCursor (juce::MouseCursor::DraggingHandCursor);
            return true;

        case Tool::zoom:
            if (! overLane)
                return false;
            dragMode = DragMode::zoomArea;
            return true;

        case Tool::automation:
        {
            if (! overLane || ! onRow)
                return false;
            project.setCurrentTrack (h.trackId);
            int pointTrack = -1, pointId = 0, pointB = 0;
            if (automationPointAt (p, pointTrack, pointId))
            {
                dragPoint = { project.session.tracks[(size_t) pointTrack].id, pointId };
            }
            else if (! e.mods.isAltDown() && automationSegmentAt (p, pointTrack, pointId, pointB))
            {
                const auto& track = project.session.tracks[(size_t) pointTrack];
                const auto& lane = automationLane (track, track.live->view.autoParam.load());
                const auto find = [&lane] (int id) {
                    return std::find_if (lane.begin(), lane.end(), [id] (const AutoPoint& a) { return a.id == id; });
                };
                const auto a = find (pointId), b = find (pointB);
                if (a == lane.end() || b == lane.end())
                    return true;
                segmentDrag = { track.id, pointId, pointB, p.y, a->time, b->time, a->value, b->value };
                dragStarted = false;
                dragMode = DragMode::automationSegment;
                return true;
            }
            else
            {
                buildSnapPoints (false);
                const auto time = snapped (std::max<juce::int64> (0, t));
                const auto shownLane = project.session.tracks[(size_t) h.trackIndex].live->view.autoParam.load();
                const auto value = automationYToValue (h.trackIndex, shownLane, (float) p.y);
                dragPoint = { h.trackId, project.addAutomationPoint (h.trackId, time, value) };
                dragStarted = true;
            }
            buildSnapPoints (false);
            dragMode = DragMode::automationPoint;
            return true;
        }

        case Tool::stretch:
        {
            if (! overClip || ! hasAudio (*clip))
                return false;
            if (locked)
                return true;
            project.setCurrentTrack (h.trackId);
            selectClipAlone (clip->id);
            dragClipId = clip->id;
            const auto r = clipBounds (h.trackIndex, *clip);
            stretch.clipId = clip->id;
            stretch.pendingClipId = 0;
            stretch.startAtDown = stretch.previewStart = clip->start;
            stretch.lengthAtDown = stretch.previewLength = clip->length;
            stretch.leftEdge = (float) p.x < r.getCentreX();
            buildSnapPoints (true);
            stretch.preview = makeStretchPreview (project.session.tracks[(size_t) h.trackIndex], h.trackIndex, *clip);
            dragMode = DragMode::stretch;
            project.sendChangeMessage();
            return true;
        }

        case Tool::range:
        {
            if (! overLane)
                return false;
            buildSnapPoints (false);
            const auto m = snapped (std::max<juce::int64> (0, t));
            const auto count = (int) project.session.tracks.size();
            const auto row = std::max (0, std::min (count - 1, trackIndexAt (p.y)));
            rangeAnchor = { m, row };
            project.setRange (m, m, row, row);
            dragMode = DragMode::range;
            repaint();
            return true;
        }

        case Tool::mute:
            if (! overClip)
                return false;
            selectClipAlone (clip->id);
            project.toggleClipMute (clip->id);
            return true;

        case Tool::erase:
            if (! overClip)
                return false;
            project.deleteClip (clip->id);
            return true;

        case Tool::comp:
        {
            if (! overClip)
                return false;
            if (locked)
                return true;
            if (! project.session.tracks[(size_t) h.trackIndex].lanes)
            {
                project.setTracksLanes ({ h.trackId }, true);
                updateScrollBars();
            }
            else
            {
                buildSnapPoints (false);
                const auto v = snapped (std::max<juce::int64> (0, t));
                comp = { h.trackId, clip->id, v, v, v };
                dragMode = DragMode::comp;
            }
            repaint();
            return true;
        }

        case Tool::timeWarp:
            if (! overClip || ! hasAudio (*clip))
                return false;
            return locked || warpPress (e, h, *clip);

        case Tool::scrub:
            if (! overLane || engine.recording.isRecording())
                return false;
            dragMode = DragMode::scrub;
            engine.transport.locate (std::max<juce::int64> (0, t));
            engine.transport.playFor ((int) (project.session.sampleRate * 0.09));
            return true;

        case Tool::clipEnvelope:
            if (! overClip || ! hasAudio (*clip))
                return false;
            return locked || envelopePress (e, h, *clip);

        case Tool::select:
            break;
    }
    return false;
}

bool TimelineView::warpPress (const juce::MouseEvent& e, const Hit& h, const Clip& clip)
{
    const auto p = e.getPosition();
    const auto clipId = clip.id, clipStart = clip.start, clipLength = clip.length;

    project.setCurrentTrack (h.trackId);
    selectClipAlone (clipId);
    dragClipId = clipId;
    if (warpClipId != clipId)
    {
        warpClipId = clipId;
        warpAnchors.clear();
    }

    buildSnapPoints (true);
    warpSelected = -1;
    for (int i = 0; i < (int) warpAnchors.size(); ++i)
        if (std::abs (sampleToX ((double) (clipStart + warpAnchors[(size_t) i].target)) - (float) p.x) < 6.0f)
            warpSelected = i;

    if (warpSelected < 0)
    {
        const auto a = sampleAtX (p.x) - clipStart;
        const auto margin = (juce::int64) (project.session.sampleRate * 0.06);
        if (a <= margin || a >= clipLength - margin)
        {
            repaint();
            return true;
        }
        warpAnchors.push_back ({ a, a });
        std::stable_sort (warpAnchors.begin(), warpAnchors.end(),
                          [] (const warp::Anchor& x, const warp::Anchor& y) { return x.source < y.source; });
        for (int i = 0; i < (int) warpAnchors.size(); ++i)
            if (warpAnchors[(size_t) i].source == a)
                warpSelected = i;
    }
    else if (e.mods.isAltDown())
    {
        warpAnchors.erase (warpAnchors.begin() + warpSelected);
        warpSelected = -1;
        repaint();
        return true;
    }

    dragMode = DragMode::warpPoint;
    project.sendChangeMessage();
    return true;
}

bool TimelineView::envelopePress (const juce::MouseEvent& e, const Hit& h, const Clip& clip)
{
    const auto p = e.getPosition().toFloat();
    const auto clipId = clip.id;

    project.setCurrentTrack (h.trackId);
    selectClipAlone (clipId);
    envelopeClipId = dragClipId = clipId;

    const auto r = clipBounds (h.trackIndex, clip);
    const auto top = r.getY() + 18.0f;
    const auto span = std::max (0.0f, std::max (0.0f, r.getHeight() - 18.0f) - 6.0f);

    envelopePoint = -1;
    for (int i = 0; i < (int) clip.env.size(); ++i)
    {
        const auto& point = clip.env[(size_t) i];
        const auto x = sampleToX ((double) (point.time + clip.start - clip.offset));
        const auto u = std::pow (juce::jlimit (0.0f, 1.0f, (envelopeTopDb - point.value) / envelopeSpanDb), envelopeCurve);
        const auto y = top + 3.0f + u * span;
        if (std::abs (x - p.x) < 7.0f && std::abs (y - p.y) < 7.0f)
            envelopePoint = i;
    }

    if (envelopePoint < 0)
    {
        const auto u = juce::jlimit (0.0f, 1.0f, (p.y - (top + 3.0f)) / std::max (span, 1.0f));
        const auto db = envelopeTopDb - envelopeSpanDb * std::pow (u, 1.0f / envelopeCurve);
        envelopePoint = project.addEnvelopePoint (clipId, sampleAtX (p.x), db);
        dragStarted = true;
    }
    else if (e.mods.isAltDown())
    {
        project.removeEnvelopePoint (clipId, envelopePoint);
        envelopePoint = -1;
        return true;
    }

    dragMode = DragMode::envelopePoint;
    return true;
}

juce::Image TimelineView::makeStretchPreview (const Track& track, int trackIndex, const Clip& clip)
{
    const auto r = clipBounds (trackIndex, clip);
    const auto width = juce::jlimit (16, 16000, (int) std::ceil (r.getWidth()));
    const auto height = std::max (8, (int) r.getHeight() - 24);

    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::translation (-r.getX(), 0.0f)
                        .scaled ((float) width / std::max (r.getWidth(), 1.0f), 1.0f));
    g.setColour (track.colour.brighter (0.8f).withAlpha (0.92f));
    const juce::Rectangle<float> area (r.getX(), 0.0f, r.getWidth(), (float) height);
    drawClipWaveform (g, clip, area, area);
    return image;
}

//==============================================================================
void TimelineView::applyWarp()
{
    if (warpClipId == 0)
        return;

    const auto clipId = warpClipId;
    const auto anchors = warpAnchors;
    cancelWarp();

    const auto moved = std::any_of (anchors.begin(), anchors.end(),
                                    [] (const warp::Anchor& a) { return a.target != a.source; });
    if (moved && onWarpClip)
        onWarpClip (clipId, anchors);
}

void TimelineView::cancelWarp()
{
    if (warpClipId == 0)
        return;

    warpClipId = 0;
    warpAnchors.clear();
    warpSelected = -1;
    repaint();
}

//==============================================================================
void TimelineView::mouseDoubleClick (const juce::MouseEvent& e)
{
    const auto p = e.getPosition();
    const auto h = hitAt (p);
    auto* track = juce::isPositiveAndBelow (h.trackIndex, (int) project.session.tracks.size())
                      ? &project.session.tracks[(size_t) h.trackIndex]
                      : nullptr;

    if (const auto* clip = clipOf (project, h); clip != nullptr && gainHandleBounds (h.trackIndex, *clip).contains (p.toFloat()))
    {
        if (! project.isTrackLocked (h.trackId))
            project.setClipGain (clip->id, 0.0f);
        return;
    }

    if (h.kind == HitKind::marker)
        renameMarkerDialog (h.markerId);
    else if (h.kind == HitKind::groupHeader)
        renameGroupDialog (h.groupId);
    else if (h.kind == HitKind::trackBorder && track != nullptr)
    {
        track->live->view.height.store (defaultTrackHeight);
        project.markModified();
        updateScrollBars();
    }
    else if (h.kind == HitKind::trimKnob && track != nullptr)
    {
        track->live->trim.store (0.0f);
        project.markModified();
    }
    else if (h.kind == HitKind::headerBody && track != nullptr && p.x > 30)
        renameTrackDialog (track->id);
    else if (h.kind == HitKind::exportBar)
    {
        project.setExportRange (-1, -1);
        project.markModified();
        project.sendChangeMessage();
    }
    else if (h.kind == HitKind::ruler)
    {
        engine.transport.setLoop (0, 0, false);
        if (onTogglesChanged)
            onTogglesChanged();
    }
    else if (h.kind == HitKind::videoLane && project.session.video != nullptr)
    {
        project.setVideoOffset (0.0);
        if (onVideoOffsetChanged)
            onVideoOffsetChanged();
    }
    else if (h.kind == HitKind::emptyLane && h.trackIndex < 0)
    {
        if (onImportAudio)
            onImportAudio();
        return;
    }
    else if (isClipKind (h.kind) && h.clipId != 0 && tool == Tool::select)
    {
        if (onOpenSampleEditor)
            onOpenSampleEditor (h.clipId);
        return;
    }

    repaint();
}

//==============================================================================
void TimelineView::showDemoState (int which)
{
    cancelWarp();
    envelopeClipId = 0;
    envelopePoint = -1;
    project.clearRange();

    const auto rate = project.session.sampleRate;
    const auto seconds = [rate] (double s) { return (juce::int64) std::llround (s * rate); };

    if (which == 1)
    {
        showTool (Tool::range);
        project.setRange (seconds (6.0), seconds (15.0), 1, 2);
    }
    else if (which == 2 || which == 3)
    {
        const Clip* found = nullptr;
        for (auto& track : project.session.tracks)
        {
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
            warpClipId = found->id;
            warpAnchors = { { seconds (20.0), seconds (22.0) }, { seconds (50.0), seconds (48.5) } };
        }
        else if (found != nullptr)
        {
            const auto clipId = found->id, start = found->start, length = found->length;
            showTool (Tool::clipEnvelope);
            selectClipAlone (clipId);
            envelopeClipId = clipId;
            project.addEnvelopePoint (clipId, start + length / 3, -18.0f);
            project.addEnvelopePoint (clipId, start + length * 2 / 3, 0.0f);
        }
    }

    repaint();
}

} // namespace vesk
