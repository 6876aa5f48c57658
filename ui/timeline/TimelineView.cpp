/*
 * Turns zooming, scrolling, timer ticks and project changes into new view state and the repaints
 * it needs. Zoom and scroll operations set samplesPerPixel, viewStart or scrollY, then have them
 * clamped before the repaint, mostly through updateScrollBars, which also sets both bars. Painting
 * is handed to four layers that read this shared state, with the overlay last. The 30 Hz timer
 * moves the meters, the playhead and the loop bands, while a project message goes through
 * changeListenerCallback, which repaints either the changed rows or the whole view.
 */
#include "ui/timeline/TimelineView.h"

#include "model/StripControl.h"
#include "ui/timeline/gestures/Hover.h"
#include "ui/timeline/gestures/TimelineGesture.h"
#include "ui/timeline/layers/ClipPainter.h"
#include "ui/timeline/layers/HeaderLayer.h"
#include "ui/timeline/layers/LaneLayer.h"
#include "ui/timeline/layers/OverlayLayer.h"
#include "ui/timeline/layers/RulerLayer.h"
#include "ui/timeline/menus/TimelineDialogs.h"
#include "ui/timeline/menus/TimelineMenus.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace vesk
{

//==============================================================================
TimelineView::TimelineView (Project& p, AudioEngine& e)
    : TimelineContext (p, e),
      lanes (std::make_unique<LaneLayer> (*this)),
      headers (std::make_unique<HeaderLayer> (*this)),
      ruler (std::make_unique<RulerLayer> (*this)),
      overlay (std::make_unique<OverlayLayer> (*this)),
      dialogBoxes (std::make_unique<TimelineDialogs> (*this)),
      contextMenus (std::make_unique<TimelineMenus> (*this)),
      hover (std::make_unique<Hover> (*this)),
      changedRows (p.revisions().latest())
{
    setWantsKeyboardFocus (true);

    for (auto* bar : { &hScroll, &vScroll })
    {
        // The bars stay in place even when everything fits, so the layout does not depend on the
        // content.
        bar->setAutoHide (false);
        bar->addListener (this);
        addAndMakeVisible (*bar);
    }

    // Registration and the timer come last because both callbacks use the layers built above.
    project.addChangeListener (this);
    startTimerHz (30);
}

TimelineView::~TimelineView()
{
    project.removeChangeListener (this);
}

//==============================================================================
void TimelineView::zoomBy (double factor, float anchorX)
{
    // Written as a negated comparison so that NaN is turned away along with zero and negative
    // factors.
    if (! (factor > 0.0) || ! std::isfinite (factor))
        return;

    const auto oldSpp = samplesPerPixel;
    const auto newSpp = juce::jlimit (minSamplesPerPixel, maxSamplesPerPixel, oldSpp / factor);
    const auto left = (double) headerWidth;

    // Keeps the sample under anchorX where it is. With a 200 px header, anchorX 300, 100 samples
    // per pixel and viewStart 0, that sample is 10000; a factor of 2 gives 50 samples per pixel
    // and a viewStart of 5000.
    if (anchorX >= 0.0f)
    {
        const auto anchorSample = (anchorX - left) * oldSpp + viewStart;
        viewStart = anchorSample - (anchorX - left) * newSpp;
    }
    else
    {
        // A negative anchorX means no anchor: the playhead goes to the middle of the lanes. The
        // result may lie before 0 until updateScrollBars clamps it.
        viewStart = (double) playhead() - (laneWidth() / 2.0) * newSpp;
    }

    // Must be set before updateScrollBars, whose clamping and bar ranges use the new zoom.
    samplesPerPixel = newSpp;
    updateScrollBars();
    repaint();

    if (actions.viewChanged)
        actions.viewChanged();
}

void TimelineView::setSamplesPerPixel (double spp)
{
    // Turns the wanted zoom into a factor for zoomBy: from 100 to 25 samples per pixel is 100 / 25
    // = 4. The -1 centres the playhead.
    zoomBy (samplesPerPixel / juce::jlimit (minSamplesPerPixel, maxSamplesPerPixel, spp), -1.0f);
}

void TimelineView::revealRange (juce::int64 start, juce::int64 end)
{
    start = std::max<juce::int64> (0, start);
    // An empty or reversed range becomes one sample long, so the length below is at least 1.
    end = std::max (end, start + 1);

    const auto length = (double) (end - start);
    const auto fitWidth = (double) std::max (laneWidth(), 100);
    // The margin is 20 pixels or 8% of the range, whichever is larger.
    const auto margin = std::max (20.0 * samplesPerPixel, 0.08 * length);
    const auto span = samplesPerPixel * fitWidth;

    // Half the margin on each side is enough to leave the view where it is. At 100 samples per
    // pixel and 1000 px, the range 10000 to 20000 has a margin of 2000, so a viewStart up to 9000
    // stays, and viewChanged is not called.
    if (viewStart <= (double) start - margin / 2.0 && viewStart + span >= (double) end + margin / 2.0)
    {
        repaint();
        return;
    }

    // The zoom changes only when the range with its full margins does not fit.
    if (span < length + 2.0 * margin)
        samplesPerPixel = juce::jlimit (minSamplesPerPixel, maxSamplesPerPixel, (length + 2.0 * margin) / fitWidth);

    viewStart = std::max (0.0, (double) start - margin);
    updateScrollBars();
    repaint();

    if (actions.viewChanged)
        actions.viewChanged();
}

void TimelineView::zoomToFit()
{
    const auto rate = project.session().sampleRate;
    // At least five seconds are shown, so an empty session still gets a usable zoom.
    auto end = std::max ((double) project.contentEndSample(), 5.0 * rate);

    // A video that starts before zero counts from zero. An offset of 2 s and a duration of 60 s at
    // 48000 Hz end at sample 2976000.
    if (auto video = project.session().video)
        end = std::max (end, (std::max (0.0, video->offset.load()) + video->duration) * rate);

    // Leaves 5% free after the end. Only the lower zoom limit applies here, so a long session can
    // go further out than zoomBy allows.
    samplesPerPixel = std::max (minSamplesPerPixel, end * 1.05 / std::max (laneWidth(), 100));
    viewStart = 0.0;
    updateScrollBars();
    repaint();

    if (actions.viewChanged)
        actions.viewChanged();
}

void TimelineView::setAllTrackHeights (int px)
{
    const auto height = juce::jlimit (48, 400, px);
    StripControl strips (project);
    for (auto& track : project.session().tracks)
        strips.set (*track.live, track.id, stripRow ("height"), height, StripControl::Marking::leaveUnmarked);

    // The loop sets each height with leaveUnmarked; the project is marked once for all of them.
    project.markModified();
    updateScrollBars();
    repaint();
}

void TimelineView::fitTrackHeights()
{
    scrollY = 0;
    const auto count = std::max (1, (int) project.session().tracks.size());
    // Counting at least one track avoids dividing by zero. An area of 600 px gives 5 tracks 120 px
    // each; 20 tracks would get 30, which setAllTrackHeights raises to 48, so they still need
    // scrolling.
    setAllTrackHeights (std::min (160, std::max (0, trackAreaHeight()) / count));
}

int TimelineView::averageTrackHeight() const
{
    const auto count = (int) project.session().tracks.size();
    return count == 0 ? defaultTrackHeight : tracksHeight (count) / count;
}

void TimelineView::setTool (Tool newTool)
{
    if (newTool == tool)
        return;

    // Leaving Time Warp this way drops the anchors without handing them to warpClip.
    if (tool == Tool::timeWarp)
    {
        warpClipId = 0;
        warpAnchors.clear();
        warpSelected = -1;
    }

    tool = newTool;
    // The guide belongs to the tool being left and would otherwise stay on screen.
    bladeGuide = {};
    setMouseCursor (juce::MouseCursor::NormalCursor);

    // Called after the state is set, so a listener that reads the view finds the new tool.
    if (actions.toolChanged)
        actions.toolChanged (tool);

    repaint();
}

void TimelineView::setHeaderControls (int mask)
{
    // Keeps the eight HeaderBit flags and drops higher bits: 300 becomes 44, which is meter, solo
    // and mute.
    headerControls = (juce::uint8) (mask & 255);
    repaint();

    if (actions.trackControlsChanged)
        actions.trackControlsChanged();
}

//==============================================================================
void TimelineView::clampScroll()
{
    // The last allowed start puts the timeline's end at the right edge: length 1000000, 800 px and
    // 500 samples per pixel give 600000. When everything fits, the inner max makes it 0.
    if (viewStart < 0.0)
        viewStart = 0.0;
    else
        viewStart = std::min (viewStart, std::max (0.0, timelineLength() - laneWidth() * samplesPerPixel));

    if (scrollY < 0)
        scrollY = 0;
    else
        scrollY = std::min (scrollY, std::max (0, contentHeight() - trackAreaHeight()));
}

void TimelineView::updateScrollBars()
{
    // Clamping comes first so that the bars show the position the view will use.
    clampScroll();

    const auto areaHeight = trackAreaHeight();
    hScroll.setBounds (headerWidth, getHeight() - scrollBarSize, laneWidth(), scrollBarSize);
    hScroll.setRangeLimits (0.0, timelineLength(), juce::dontSendNotification);
    // Without dontSendNotification the bar would report this change back to scrollBarMoved.
    hScroll.setCurrentRange (viewStart, laneWidth() * samplesPerPixel, juce::dontSendNotification);

    vScroll.setBounds (getWidth() - scrollBarSize, trackAreaTop(), scrollBarSize, areaHeight);
    vScroll.setRangeLimits (0.0, (double) std::max (contentHeight(), areaHeight), juce::dontSendNotification);
    vScroll.setCurrentRange ((double) scrollY, (double) areaHeight, juce::dontSendNotification);
}

void TimelineView::resized()
{
    updateScrollBars();
}

void TimelineView::scrollBarMoved (juce::ScrollBar* bar, double newRangeStart)
{
    // The bar moves the view by whole pixels, which the row pictures follow without
    // painting again what stays on screen.
    if (bar == &hScroll)
        viewStart = newRangeStart <= 0.0 ? 0.0 : viewStart + std::round ((newRangeStart - viewStart) / samplesPerPixel) * samplesPerPixel;
    else if (bar == &vScroll)
        scrollY = (int) newRangeStart;

    // Rounding to whole pixels can carry viewStart up to half a pixel past the end. At 100 samples
    // per pixel, going from 1000 to 1260 is 2.6 pixels and lands on 1300.
    clampScroll();
    repaint();
}

//==============================================================================
void TimelineView::TestSeam::rowHelpers (TimelineView& v, int helpers)
{
    // The new layer replaces the old one together with its pictures, so the rows are painted
    // afresh.
    v.lanes = std::make_unique<LaneLayer> (v, helpers);
}

void TimelineView::paint (juce::Graphics& g)
{
    {
        // The layers cover their areas with opaque pictures: the ground shows only elsewhere.
        const juce::Graphics::ScopedSaveState aroundLayers (g);
        g.excludeClipRegion (laneArea());
        g.excludeClipRegion (headers->area());
        g.excludeClipRegion (ruler->area());
        g.fillAll (theme::colourTable.bg);
    }
    lanes->paint (g);
    headers->paint (g);
    ruler->paint (g);
    overlay->paint (g);
}

void TimelineView::paintOverChildren (juce::Graphics& g)
{
    focusRing.paint (g, *this);
}

void TimelineView::focusGained (FocusChangeType cause)
{
    focusRing.gained (*this, cause);
}

void TimelineView::focusLost (FocusChangeType)
{
    focusRing.lost (*this);
}

void TimelineView::paintClipWaveform (juce::Graphics& g, const Clip& clip, juce::Rectangle<float> area)
{
    ClipPainter (*this).drawClipWaveform (g, clip, area, area);
}

const std::map<int, TimelineView::MeterState>& TimelineView::meterStates() const noexcept
{
    return headers->meterStates();
}

void TimelineView::mouseMove (const juce::MouseEvent& e) { hover->move (e); }
void TimelineView::mouseExit (const juce::MouseEvent&) { hover->exit(); }

//==============================================================================
void TimelineView::updateMeters()
{
    headers->updateMeters();
}

//==============================================================================
void TimelineView::timerCallback()
{
    // Meters, recording and loop are handled before the playhead test, because they can change
    // while the playhead stands still.
    updateMeters();

    if (engine.recording.isRecording())
        repaint (laneArea());
    followLoop();

    const auto position = playhead();
    if (position == lastPlayhead)
        return;

    lastPlayhead = position;
    const auto x = sampleToX ((double) position);
    const auto left = (float) headerWidth;

    // Following pauses during a gesture so that the view does not move under the mouse. It acts
    // once the playhead is within 30 px of the right edge or left of the lanes.
    if (followPlayhead && gesture == nullptr && (x > left + (float) laneWidth() - 30.0f || x < left))
    {
        // Puts the playhead a tenth of the way into the lanes, 100 px for a width of 1000, or
        // nearer the left edge close to the session's start.
        viewStart = std::max (0.0, (double) position - laneWidth() * samplesPerPixel * 0.1);
        updateScrollBars();
        repaint();
        // The whole view is repainted, so no old column needs erasing; -100 keeps the next tick's
        // old column off screen.
        lastPlayheadX = -100.0f;
        return;
    }

    const auto column = [this] (float centre)
    {
        return juce::Rectangle<float> (centre - 10.0f, 0.0f, 20.0f, (float) getHeight()).getSmallestIntegerContainer();
    };

    // The old column is repainted to erase the line there, the new one to draw it.
    repaint (column (lastPlayheadX));
    repaint (column (x));
    lastPlayheadX = x;
}

void TimelineView::followLoop()
{
    // The LOOP switch and the sample editor's audition set the engine's loop without an
    // edit of the project: its bands in the ruler and the lanes are painted again here.
    const auto& transport = engine.transport;
    const LoopShown now { transport.loopStart(), transport.loopEnd(), transport.isLooping() };
    if (now.start == loopShown.start && now.end == loopShown.end && now.on == loopShown.on)
        return;
    loopShown = now;
    repaint();
}

void TimelineView::forgetGoneTracks()
{
    if (laneLayouts.empty())
        return;

    std::set<int> present;
    for (auto& track : project.session().tracks)
        present.insert (track.id);
    // erase returns the next valid iterator, so entries can be removed while walking the map.
    for (auto it = laneLayouts.begin(); it != laneLayouts.end();)
        it = present.count (it->first) > 0 ? std::next (it) : laneLayouts.erase (it);
}

void TimelineView::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // A message without a new revision comes from a selection, a job or a load, which
    // the revisions do not count: every row is painted again.
    const auto counted = changedRows.takeRevision (project.revisions().latest());
    // An uncounted change may leave the row keys as they were, so the kept pictures must be
    // dropped by hand.
    if (! counted)
        lanes->forget();
    forgetGoneTracks();

    auto whole = ! counted;
    // The preview stays until the project has no pending jobs at all, not just this clip's render.
    // Clearing it forces a full repaint.
    if (stretch.pendingClipId != 0 && project.getPendingJobs() == 0)
    {
        stretch.clipId = 0;
        stretch.pendingClipId = 0;
        stretch.preview = {};
        whole = true;
    }

    // Settles the scroll position before the view is passed to rowsToRepaint.
    updateScrollBars();

    // An edit that changed only some tracks' rows (a clip dragged or trimmed)
    // repaints those rows; anything else it moved or showed repaints the view.
    const auto rows = changedRows.rowsToRepaint (*this, whole);
    // An empty list means the change is not limited to certain rows, not that there is nothing to
    // paint.
    if (rows.isEmpty())
    {
        repaint();
        return;
    }
    for (auto row : rows)
        repaint (row);
}

} // namespace vesk
