/*
 * Edits the anchor list held by the view, not the clip: begin() picks, adds or removes an anchor,
 * step() moves the target of the one named by warpSelected, and restore() takes back an added
 * anchor or the old target. The list is kept in source order, since step() reads the neighbours by
 * index.
 */
#include "ui/timeline/gestures/WarpGesture.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vesk
{

WarpGesture::WarpGesture (TimelineContext& v, juce::Point<int> down, juce::int64 clip)
    : TimelineGesture (v, Mode::warpPoint, down, {}), clipId (clip)
{
}

bool WarpGesture::begin (const juce::MouseEvent& e)
{
    const auto* clip = project.findClip (clipId);
    if (clip == nullptr)
        return false;

    auto& anchors = view.warpAnchors;
    auto& selected = view.warpSelected;
    // Anchors are offsets from a clip's start, so those of another clip are dropped.
    if (view.warpClipId != clipId)
    {
        view.warpClipId = clipId;
        anchors.clear();
    }

    view.buildSnapPoints (true);
    selected = -1;
    for (int i = 0; i < (int) anchors.size(); ++i)
        if (std::abs (view.sampleToX ((double) (clip->start + anchors[(size_t) i].target)) - (float) downPos.x) < 6.0f)
            selected = i;

    if (selected < 0)
    {
        const auto a = view.sampleAtX (downPos.x) - clip->start;
        const auto margin = (juce::int64) (project.session().sampleRate * 0.06);
        if (a <= margin || a >= clip->length - margin)
        {
            view.requestRepaint();
            return false;
        }
        anchors.push_back ({ a, a });
        std::stable_sort (anchors.begin(), anchors.end(),
                          [] (const warp::Anchor& x, const warp::Anchor& y) { return x.source < y.source; });
        // Sorting moves the new anchor, so its index is looked up again by source.
        for (int i = 0; i < (int) anchors.size(); ++i)
            if (anchors[(size_t) i].source == a)
                selected = i;
        added = true;
    }
    else if (e.mods.isAltDown())
    {
        anchors.erase (anchors.begin() + selected);
        selected = -1;
        view.requestRepaint();
        return false;
    }

    targetAtPress = anchors[(size_t) selected].target;
    project.sendChangeMessage();
    return true;
}

void WarpGesture::step (const juce::MouseEvent& e, int)
{
    auto& anchors = view.warpAnchors;
    const auto* clip = project.findClip (view.warpClipId);
    if (clip == nullptr || ! juce::isPositiveAndBelow (view.warpSelected, (int) anchors.size()))
        return;

    const auto margin = (juce::int64) (project.session().sampleRate * 0.06);
    const auto i = (size_t) view.warpSelected;
    const auto f = snapped (view.sampleAtX (e.getPosition().x)) - clip->start;
    const auto lower = (i > 0 ? anchors[i - 1].target : 0) + margin;
    const auto upper = i + 1 < anchors.size() ? anchors[i + 1].target - margin : std::numeric_limits<juce::int64>::max();
    // Neighbours closer than two margins would cross the bounds: at 48000 Hz the margin is 2880,
    // so targets at 10000 and 14000 give 12880 and 11120, and max() pins the anchor at 12880. The
    // last anchor has no upper limit.
    anchors[i].target = juce::jlimit (lower, std::max (lower, upper), f);
    view.requestRepaint();
}

void WarpGesture::release (const juce::MouseEvent&)
{
    view.warpSelected = -1;
    view.requestRepaint();
}

void WarpGesture::restore()
{
    auto& anchors = view.warpAnchors;
    const auto i = view.warpSelected;
    // release() sets the selection to -1, so nothing is put back after it.
    if (view.warpClipId == clipId && juce::isPositiveAndBelow (i, (int) anchors.size()))
    {
        if (added)
            anchors.erase (anchors.begin() + i);
        else
            anchors[(size_t) i].target = targetAtPress;
    }
    view.warpSelected = -1;
}

} // namespace vesk
