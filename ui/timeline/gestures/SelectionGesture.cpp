/*
 * Drags out a time range between a snapped anchor and the snapped pointer, in either direction. In
 * range mode each step writes straight to the project's selection, so the earlier range is kept
 * for restore. In comp mode the range stays in this object, where paint draws it, and the project
 * changes at the release.
 */
#include "ui/timeline/gestures/SelectionGesture.h"

#include "ui/look/Theme.h"

namespace vesk
{

SelectionGesture::SelectionGesture (TimelineContext& v, Mode mode, juce::Point<int> down, int track, juce::int64 takeClip)
    : TimelineGesture (v, mode, down, {}), trackId (track), take (takeClip)
{
}

void SelectionGesture::setProjectRange (const Range& r)
{
    project.selector().setRange (r.start, r.end, r.firstTrack, r.lastTrack);
}

bool SelectionGesture::begin (const juce::MouseEvent&)
{
    view.buildSnapPoints (false);
    anchor = snapped (sampleAt (downPos.x));

    if (mode() == Mode::comp)
    {
        compStart = compEnd = anchor;
        return true;
    }

    const auto count = (int) project.session().tracks.size();
    // A press above or below the rows counts as the nearest row; with no tracks the outer max
    // gives 0.
    anchorRow = std::max (0, std::min (count - 1, view.trackIndexAt (downPos.y)));
    // Has to be saved before the next call replaces the range with an empty one at the anchor.
    atPress = { project.selection().rangeStart, project.selection().rangeEnd, project.selection().rangeFirstTrack, project.selection().rangeLastTrack };
    setProjectRange ({ anchor, anchor, anchorRow, anchorRow });
    view.requestRepaint();
    return true;
}

void SelectionGesture::step (const juce::MouseEvent& e, int)
{
    const auto p = e.getPosition();
    const auto d = snapped (sampleAt (p.x));

    if (mode() == Mode::comp)
    {
        compStart = std::min (d, anchor);
        compEnd = std::max (d, anchor);
    }
    else
    {
        const auto count = (int) project.session().tracks.size();
        const auto row = juce::jlimit (0, std::max (0, count - 1), view.trackIndexAt (p.y));
        setProjectRange ({ std::min (d, anchor), std::max (d, anchor), std::min (row, anchorRow), std::max (row, anchorRow) });
    }
    view.requestRepaint();
}

void SelectionGesture::release (const juce::MouseEvent&)
{
    // Four pixels in samples: at 100 samples a pixel, 400.
    const auto shortest = view.samplesPerPixel * 4.0;

    if (mode() == Mode::comp)
    {
        // A track id of 0 means no track was pressed, and nothing is copied.
        if (trackId != 0 && compEnd - compStart >= shortest)
            project.timeEdits().compRange (trackId, take, compStart, compEnd);
        return;
    }

    if (project.selection().rangeEnd - project.selection().rangeStart < shortest)
        project.selector().clearRange();
}

void SelectionGesture::restore()
{
    // An empty range makes paint() draw nothing.
    if (mode() == Mode::comp)
        compStart = compEnd = anchor;
    else
        setProjectRange (atPress);
}

void SelectionGesture::paint (juce::Graphics& g)
{
    if (mode() != Mode::comp || compStart >= compEnd)
        return;

    const auto i = project.trackIndex (trackId);
    if (i < 0)
        return;

    juce::Graphics::ScopedSaveState state (g);
    // Keeps a range that runs past the visible lanes from being drawn outside them; the saved
    // state undoes the clip afterwards.
    g.reduceClipRegion (view.laneArea());
    const auto& c = theme::colourTable;
    const auto x1 = view.sampleToX ((double) compStart);
    const juce::Rectangle<float> r (x1, (float) view.trackTop (i), view.sampleToX ((double) compEnd) - x1, (float) view.trackHeight (i));
    g.setColour (c.green.withAlpha (0.25f));
    g.fillRect (r);
    g.setColour (c.green);
    g.drawRect (r, 1.5f);
}

} // namespace vesk
