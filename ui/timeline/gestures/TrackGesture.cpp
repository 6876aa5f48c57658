/*
 * Resizes rows live while the border is dragged, or, for a reorder, only follows the row under the
 * pointer and leaves the session alone until release() moves the track. begin() saves the heights
 * that step() measures from and restore() writes back; step() pushes no undo step, so a cancel
 * relies on those saved values.
 */
#include "ui/timeline/gestures/TrackGesture.h"

#include "model/StripControl.h"
#include "ui/look/Theme.h"

namespace vesk
{

TrackGesture::TrackGesture (TimelineContext& v, Mode mode, juce::Point<int> down, int trackIndex)
    : TimelineGesture (v, mode, down, {}), from (trackIndex), to (trackIndex)
{
}

bool TrackGesture::begin (const juce::MouseEvent&)
{
    if (! juce::isPositiveAndBelow (from, (int) project.session().tracks.size()))
        return false;

    heightAtDown = view.trackHeight (from);
    // All heights are kept because Shift can be pressed at any point of the drag; in a reorder the
    // list stays empty, so restore() sets none.
    if (mode() == Mode::trackHeight)
        for (auto& track : project.session().tracks)
            heightsAtDown.push_back (track.live->view.height.load());
    return true;
}

void TrackGesture::step (const juce::MouseEvent& e, int)
{
    const auto p = e.getPosition();
    const auto count = (int) project.session().tracks.size();

    if (mode() == Mode::trackReorder)
    {
        // max() keeps the upper bound at 0 for an empty list, where count - 1 is -1.
        const auto target = juce::jlimit (0, std::max (0, count - 1), view.trackIndexAt (p.y));
        if (target != to)
        {
            to = target;
            view.requestRepaint();
        }
        return;
    }

    if (! juce::isPositiveAndBelow (from, count))
        return;
    // Measured from the press, not the last event: 100 px at the press and 30 px down give 130.
    const auto h = juce::jlimit (48, 400, heightAtDown + p.y - downPos.y);
    // The release marks the session modified.
    StripControl strips (project);
    const auto& height = stripRow ("height");
    if (e.mods.isShiftDown())
        for (auto& track : project.session().tracks)
            strips.set (*track.live, track.id, height, h, StripControl::Marking::leaveUnmarked);
    else
    {
        auto& track = project.session().tracks[(size_t) from];
        strips.set (*track.live, track.id, height, h, StripControl::Marking::leaveUnmarked);
    }
    view.updateScrollBars();
    view.requestRepaint();
}

void TrackGesture::release (const juce::MouseEvent&)
{
    if (mode() == Mode::trackHeight)
        project.markModified();
    else if (from != to)
        project.tracks().moveTrack (from, to);
}

void TrackGesture::restore()
{
    to = from;
    auto& tracks = project.session().tracks;
    StripControl strips (project);
    for (size_t i = 0; i < heightsAtDown.size() && i < tracks.size(); ++i)
        strips.set (*tracks[i].live, tracks[i].id, stripRow ("height"), heightsAtDown[i], StripControl::Marking::leaveUnmarked);
    view.updateScrollBars();
}

TimelineGesture::Highlight TrackGesture::highlight() const
{
    Highlight h;
    if (mode() == Mode::trackHeight)
        h.borderTrack = from;
    return h;
}

void TrackGesture::paint (juce::Graphics& g)
{
    if (mode() != Mode::trackReorder || from == to || to < 0)
        return;

    // The 3 px line straddles the row edge: for a row of 60 px at 100, y is 99 moving up and 159
    // moving down.
    auto y = view.trackTop (to) - 1;
    if (from < to)
        y += view.trackHeight (to);
    g.setColour (theme::colourTable.blue);
    g.fillRect (0, y, view.viewWidth() - TimelineContext::scrollBarSize, 3);
}

} // namespace vesk
