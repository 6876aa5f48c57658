/*
 * Moves one marker or cue, which is looked up again by id at each step, so no pointer is held from
 * one step to the next. The press checks that the item exists and keeps a cue's edges; each step
 * writes the new position into the model and commits it. A marker or a single edge takes the
 * snapped pointer position, while a whole cue shifts by the distance from the press.
 */
#include "ui/timeline/gestures/MarkerCueGesture.h"

#include <algorithm>
#include <cmath>

namespace vesk
{

MarkerCueGesture::MarkerCueGesture (TimelineContext& v, Mode mode, juce::Point<int> down, int markerOrCue)
    : TimelineGesture (v, mode, down, { 3, false }), id (markerOrCue)
{
}

bool MarkerCueGesture::begin (const juce::MouseEvent&)
{
    if (mode() == Mode::marker)
    {
        const auto* marker = project.markers().findMarker (id);
        if (marker == nullptr)
            return false;
        engine.transport.locate (std::max<juce::int64> (0, marker->pos));
        return true;
    }

    const auto* cue = project.cues().findCue (id);
    if (cue == nullptr)
        return false;

    // The body drag starts from these values at each step, so rounding and snapping do not add up.
    inAtPress = cue->in;
    outAtPress = cue->out;
    if (project.selection().currentCue != cue->id)
    {
        project.selector().setCurrentCue (cue->id);
        project.sendChangeMessage();
    }
    if (! engine.recording.isRecording())
        engine.transport.locate (std::max<juce::int64> (0, inAtPress));
    return true;
}

void MarkerCueGesture::step (const juce::MouseEvent& e, int)
{
    const auto isMarker = mode() == Mode::marker;
    if (isMarker ? project.markers().findMarker (id) == nullptr : project.cues().findCue (id) == nullptr)
        return;

    if (beginUndoStep())
    {
        view.buildSnapPoints (false);
        auto& points = view.snapPoints;
        if (isMarker)
        {
            for (auto& other : project.session().markers)
                if (other.id != id)
                    points.push_back (other.pos);
            std::sort (points.begin(), points.end());
        }
        else
        {
            // The cue's own edges at the press leave the snap points, or it would stick to where
            // it started.
            points.erase (std::remove_if (points.begin(), points.end(),
                                          [this] (juce::int64 s) { return s == inAtPress || s == outAtPress; }),
                          points.end());
        }
    }

    const auto at = snapped (sampleAt (e.getPosition().x));
    if (isMarker)
        stepMarker (at);
    else
        stepCue (e, at);
    project.commit();
}

void MarkerCueGesture::stepMarker (juce::int64 at)
{
    project.markers().findMarker (id)->pos = at;
}

void MarkerCueGesture::stepCue (const juce::MouseEvent& e, juce::int64 at)
{
    auto& cue = *project.cues().findCue (id);
    // At 48000 samples a second this is 4800 samples.
    const auto minimum = (juce::int64) (project.session().sampleRate * 0.1);

    if (mode() == Mode::cueIn)
    {
        cue.in = std::min (at, cue.out - minimum);
        return;
    }
    if (mode() == Mode::cueOut)
    {
        cue.out = std::max (at, cue.in + minimum);
        return;
    }

    const auto in0 = inAtPress, out0 = outAtPress;
    // The limit keeps the in edge at 0 or later: with in0 at 1000, a drag of -2000 samples becomes
    // -1000.
    auto d = std::max ((juce::int64) std::llround ((e.getPosition().x - downPos.x) * view.samplesPerPixel), -in0);
    auto snappedIn = in0 + d, snappedOut = out0 + d;
    const auto inSnaps = view.snapSample (in0 + d, snappedIn);
    const auto outSnaps = view.snapSample (out0 + d, snappedOut);
    const auto inCorrection = snappedIn - (in0 + d), outCorrection = snappedOut - (out0 + d);

    // One correction moves both edges, so the length holds. With +30 for the in edge and -10 for
    // the out edge, d drops by 10; on a tie the in edge wins.
    if (outSnaps && (! inSnaps || std::abs (outCorrection) < std::abs (inCorrection)))
        d += outCorrection;
    else if (inSnaps)
        d += inCorrection;

    // The correction may have pulled the in edge below 0 again.
    d = std::max (d, -in0);
    cue.in = in0 + d;
    cue.out = out0 + d;
}

void MarkerCueGesture::release (const juce::MouseEvent&)
{
    if (! hasMoved())
        return;

    if (mode() == Mode::marker)
        project.markers().sortMarkers();
    else
        project.cues().sortCues();
    project.commit();
}

} // namespace vesk
