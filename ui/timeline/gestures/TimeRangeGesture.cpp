/*
 * Sets the transport's loop or the project's export range while the pointer moves. The press saves
 * the old range for restore and fixes the anchor; for an export range it also picks a handle,
 * which decides what the steps move. Loop edges follow the pointer unsnapped, export edges snap.
 */
#include "ui/timeline/gestures/TimeRangeGesture.h"

#include <cmath>

namespace vesk
{

TimeRangeGesture::TimeRangeGesture (TimelineContext& v, Mode mode, juce::Point<int> down)
    : TimelineGesture (v, mode, down, { 0, true })
{
}

bool TimeRangeGesture::begin (const juce::MouseEvent&)
{
    const auto at = sampleAt (downPos.x);

    if (mode() == Mode::loopRegion)
    {
        anchor = at;
        startAtPress = engine.transport.loopStart();
        endAtPress = engine.transport.loopEnd();
        loopingAtPress = engine.transport.isLooping();
        return true;
    }

    view.buildSnapPoints (false);
    const auto in = project.settings().exportIn, out = project.settings().exportOut;
    startAtPress = in;
    endAtPress = out;
    // A start of -1 stands for no range, so there is no handle to grab and the drag draws a new
    // one.
    if (in >= 0 && in < out)
    {
        const auto x = (float) downPos.x;
        const auto xIn = view.sampleToX ((double) in), xOut = view.sampleToX ((double) out);
        // The in edge is tested first and wins where both edges lie within 7 px.
        if (std::abs (x - xIn) <= 7.0f)
            handle = inEdge;
        else if (std::abs (x - xOut) <= 7.0f)
            handle = outEdge;
        else if (x > xIn && x < xOut)
        {
            handle = wholeRange;
            grabOffset = at - in;
        }
    }
    anchor = snapped (at);
    return true;
}

void TimeRangeGesture::loopChanged()
{
    if (view.actions.togglesChanged)
        view.actions.togglesChanged();
    view.requestRepaint();
}

void TimeRangeGesture::step (const juce::MouseEvent& e, int)
{
    const auto t = sampleAt (e.getPosition().x);

    if (mode() == Mode::loopRegion)
    {
        const auto from = std::min (t, anchor), to = std::max (t, anchor);
        // While the pointer is on the anchor the range is empty, and looping is off.
        engine.transport.setLoop (from, to, from < to);
        loopChanged();
        return;
    }

    auto in = project.settings().exportIn, out = project.settings().exportOut;
    switch (handle)
    {
        case newRange:
            in = std::min (snapped (t), anchor);
            out = std::max (snapped (t), anchor);
            break;
        // An edge stops one sample short of the other, so the two cannot cross.
        case inEdge:
            in = std::min (snapped (t), out - 1);
            break;
        case outEdge:
            out = std::max (snapped (t), in + 1);
            break;
        case wholeRange:
        {
            // With a range of 1000 to 5000 grabbed at 1300, the offset is 300; a pointer at 2300
            // gives 2000 to 6000 if nothing snaps.
            const auto n = snapped (std::max<juce::int64> (0, t - grabOffset));
            // Needs the old in, so it comes before in is replaced.
            out += n - in;
            in = n;
            break;
        }
    }
    project.selector().setExportRange (in, out);
    view.requestRepaint();
}

void TimeRangeGesture::release (const juce::MouseEvent&)
{
    if (mode() != Mode::exportRange)
        return;

    // A range under 4 px is taken as a click and cleared.
    if (project.settings().exportOut - project.settings().exportIn < (juce::int64) (view.samplesPerPixel * 4.0))
        project.selector().setExportRange (-1, -1);
    project.markModified();
}

void TimeRangeGesture::restore()
{
    if (mode() == Mode::loopRegion)
    {
        engine.transport.setLoop (startAtPress, endAtPress, loopingAtPress);
        loopChanged();
        return;
    }

    project.selector().setExportRange (startAtPress, endAtPress);
}

} // namespace vesk
