/*
 * Draws a band from the press to the pointer and turns it into either a clip selection or a zoom,
 * depending on the mode. begin stores the selection that the later steps build on, step recomputes
 * the band and, for the marquee, the selection, and release tells a drag from a click. The marquee
 * is already applied when the button comes up, while the zoom changes the view only in release.
 */
#include "ui/timeline/gestures/AreaGesture.h"

#include "ui/look/Theme.h"

namespace vesk
{

AreaGesture::AreaGesture (TimelineContext& v, Mode mode, juce::Point<int> down)
    : TimelineGesture (v, mode, down, { 3, mode == Mode::marquee })
{
}

bool AreaGesture::begin (const juce::MouseEvent& e)
{
    if (mode() != Mode::marquee)
        return true;

    // atPress is what restore puts back; base is what each step starts from, and it stays empty
    // without Shift.
    atPress = project.selection().clips;
    if (e.mods.isShiftDown())
        base = project.selection().clips;
    else
        project.selector().setSelectedClips ({});
    return true;
}

juce::Rectangle<int> AreaGesture::bandTo (juce::Point<int> p) const
{
    // The corners are sorted so that a drag up or to the left also gives a rectangle with a
    // positive size.
    return juce::Rectangle<int>::leftTopRightBottom (std::min (p.x, downPos.x), std::min (p.y, downPos.y),
                                                     std::max (p.x, downPos.x), std::max (p.y, downPos.y))
        .getIntersection (view.laneArea());
}

void AreaGesture::step (const juce::MouseEvent& e, int)
{
    markMoved();
    rubberBand = bandTo (e.getPosition());

    if (mode() == Mode::marquee)
    {
        // Starting again from base at each step lets a clip drop out when the band shrinks away
        // from it.
        auto selection = base;
        if (! rubberBand.isEmpty())
            for (int i = 0; i < (int) project.session().tracks.size(); ++i)
                for (auto& clip : project.session().tracks[(size_t) i].clips)
                {
                    const auto r = view.clipBounds (i, clip).toNearestInt();
                    if (! r.isEmpty() && r.intersects (rubberBand))
                        selection.insert (clip.id);
                }
        project.selector().setSelectedClips (std::move (selection));
    }
    view.requestRepaint();
}

void AreaGesture::release (const juce::MouseEvent& e)
{
    const auto p = e.getPosition();

    if (mode() == Mode::marquee)
    {
        if (hasMoved() || e.mods.isPopupMenu())
            return;

        const auto t = sampleAt (p.x);
        engine.transport.locate (t);
        // The out point is exclusive: a cue from 100 to 200 holds 100 but not 200. If cues
        // overlap, the first in the list wins.
        for (auto& cue : project.session().adrCues)
            if (cue.in <= t && t < cue.out)
            {
                project.selector().setCurrentCue (cue.id);
                break;
            }
        return;
    }

    // A band of 7 pixels or less counts as a click, which avoids an extreme zoom from a tiny drag.
    if (hasMoved() && rubberBand.getWidth() > 7)
    {
        const auto lane = view.laneWidth();
        const auto widthInSamples = rubberBand.getWidth() * view.samplesPerPixel;
        // viewStart must move before samplesPerPixel changes, because the band was drawn at the
        // old scale. At 10 samples per pixel, a band 100 pixels wide starting 50 pixels into the
        // lanes moves the view by 500 samples; with lanes 1000 pixels wide the new scale is 1.
        view.viewStart += (rubberBand.getX() - headerWidth) * view.samplesPerPixel;
        view.samplesPerPixel = juce::jlimit (TimelineContext::minSamplesPerPixel, TimelineContext::maxSamplesPerPixel,
                                             widthInSamples / (lane < 51 ? 50 : lane));
        view.updateScrollBars();
        if (view.actions.viewChanged)
            view.actions.viewChanged();
    }
    else
    {
        view.zoomBy (e.mods.isAltDown() ? 0.5 : 2.0, (float) p.x);
    }
}

void AreaGesture::restore()
{
    rubberBand = {};
    if (mode() == Mode::marquee)
    {
        project.selector().setSelectedClips (atPress);
        project.sendChangeMessage();
    }
}

void AreaGesture::paint (juce::Graphics& g)
{
    if (rubberBand.getWidth() <= 0 || rubberBand.getHeight() <= 0)
        return;

    const auto& c = theme::colourTable;
    g.setColour (c.blue.withAlpha (0.15f));
    g.fillRect (rubberBand);
    g.setColour (c.blue.withAlpha (0.85f));
    g.drawRect (rubberBand, 1);
}

} // namespace vesk
