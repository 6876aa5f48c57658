// What the timeline finds under a point, the cue strip's edges and bodies, snapping, and the
// hover feedback (blade guide, border, cursors) driven by synthetic mouse events.

#include "support/MessageLoop.h"
#include "support/TimelineFixture.h"
#include "support/ProjectTestAccess.h"

using namespace vesk;
using Kind = TimelineView::HitKind;

namespace
{
// Shared ground for every test below: a view at 480 samples per pixel whose lanes begin at x 264,
// so a time sits at x = 264 + samples / 480. Sample 48000 gives x 364. The literal pixel positions
// in the tests all rest on this scale and on the row height set in the constructor.
struct TimelineHit : test::TimelineFixture
{
    TimelineHit()
    {
        // With the view's timer stopped, the state a test reads comes from its own calls and not
        // from a tick in between. The rows then get one fixed height, because offsets such as 44 +
        // 96 are written out as numbers.
        view->stopTimer();
        for (auto& t : project->session().tracks)
            t.live->view.height = 96;
    }

    Kind kindAt (int x, int y) const { return view->hitAt ({ x, y }).kind; }

    /** The centre of a clip's rectangle. */
    juce::Point<int> centreOf (int i, const Clip& clip) const
    {
        return view->clipBounds (i, clip).getCentre().roundToInt();
    }

    // Builds a plain move: the pointer and the mouse-down position are the same point, the click
    // count is 0 and the drag flag is false. The view is both the event's component and its
    // originator, so p is in the view's own coordinates.
    juce::MouseEvent moveEvent (juce::Point<int> p, juce::ModifierKeys mods = {}) const
    {
        auto source = juce::Desktop::getInstance().getMainMouseSource();
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (source, p.toFloat(), mods, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, view.get(), view.get(), now,
                                 p.toFloat(), now, 0, false);
    }
};
} // namespace

TEST_F (TimelineHit, BordersCornerRulerAndMarkers)
{
    // Asserted first because the border rows are counted from it: the first track ends at y 140.
    ASSERT_EQ (view->trackTop (0), 44);
    const auto bottom = 44 + 96;
    // The border reaches 3 px to each side of y 140, so 137 and 143 hit while 136 and 144 miss.
    // Both x values are tried because the border must answer in the header column (100) as well as
    // over the lanes (700).
    const struct { int dy; bool border; } borders[] = { { -3, true }, { 3, true }, { 0, true }, { -4, false }, { 4, false } };
    for (auto& c : borders)
        for (auto x : { 100, 700 })
        {
            const auto hit = view->hitAt ({ x, bottom + c.dy });
            EXPECT_EQ (hit.kind == Kind::trackBorder, c.border) << "dy " << c.dy << " x " << x;
            if (c.border)
                EXPECT_EQ (hit.trackId, track (0).id);
        }

    // The corner buttons are placed back from the header's right edge at 264. x 174 and x 204 are
    // two of them, and x 190 is the gap between. At y 5 the same column gives nothing, while right
    // of the header that height belongs to the export bar and y 20 to the ruler.
    const struct { int x, y; Kind kind; } top[] = {
        { 264 - 90, 20, Kind::clearMutes }, { 264 - 60, 20, Kind::clearSolos }, { 264 - 30, 20, Kind::visibilityMenu },
        { 264 - 74, 20, Kind::none },       { 264 - 90, 5, Kind::none },        { 500, 5, Kind::exportBar },
        { 500, 20, Kind::ruler },           { 1430, 400, Kind::none },          { 100, 890, Kind::none },
    };
    for (auto& c : top)
        EXPECT_EQ (kindAt (c.x, c.y), c.kind) << c.x << ", " << c.y;

    Marker marker;
    marker.id = 7;
    marker.pos = 48000;   // x 364
    fieldsOf (*project).session.markers.push_back (marker);
    // The marker stands at x 364 and is hit up to 7 px away: 371 finds it, 372 falls through to
    // the ruler.
    EXPECT_EQ (kindAt (371, 30), Kind::marker);
    EXPECT_EQ (view->hitAt ({ 371, 30 }).markerId, 7);
    EXPECT_EQ (kindAt (372, 30), Kind::ruler);
    EXPECT_EQ (kindAt (364, 20), Kind::ruler) << "above y 26 markers are not hit";

    // Below the last row: nothing in the header column, an empty lane at the right
    const auto below = view->trackTop (3) + 96 + 20;
    // An empty lane still carries no track. Its index is -1, so code that handles this kind must
    // not use the index to look up a track.
    EXPECT_EQ (kindAt (100, below), Kind::none);
    const auto lane = view->hitAt ({ 700, below });
    EXPECT_EQ (lane.kind, Kind::emptyLane);
    EXPECT_EQ (lane.trackIndex, -1);
}

TEST_F (TimelineHit, HeaderControlsFollowTheMask)
{
    const auto row = view->trackTop (1) + 23;   // rows of 96: the button band starts 23 px down
    const struct { juce::Rectangle<int> r; Kind kind; } controls[] = {
        { view->lockButtonBounds (1), Kind::lock },         { view->armButtonBounds (1), Kind::recordArm },
        { view->muteButtonBounds (1), Kind::mute },         { view->soloButtonBounds (1), Kind::solo },
        { view->trimKnobBounds (1), Kind::trimKnob },       { view->monitorButtonBounds (1), Kind::monitor },
        { view->inputButtonBounds (1), Kind::input },       { view->autoModeButtonBounds (1), Kind::automationMode },
        { view->autoLaneButtonBounds (1), Kind::automationLane },
    };
    // Ties the 23 px offset to the view's own layout, so a moved button band shows up here and not
    // as a puzzling hit failure.
    ASSERT_EQ (view->muteButtonBounds (1).getY(), row);

    for (auto& c : controls)
    {
        // The points come from the rectangles the view reports, so this checks that hitAt agrees
        // with the bounds methods instead of with fixed pixels.
        const auto p = c.r.getCentre();
        EXPECT_EQ (kindAt (p.x, p.y), c.kind) << c.r.toString();
        EXPECT_EQ (view->hitAt (p).trackIndex, 1);
    }
    EXPECT_EQ (kindAt (20, view->trackTop (1) + 40), Kind::headerBody);

    // With no bit set in the mask, the same nine points must fall through to the header body. A
    // switched-off control leaves no dead spot behind.
    TimelineView::TestSeam::headerControls (*view) = 0;
    for (auto& c : controls)
    {
        const auto p = c.r.getCentre();
        EXPECT_EQ (kindAt (p.x, p.y), Kind::headerBody) << c.r.toString();
    }

    // Low rows keep the buttons of the top row only
    TimelineView::TestSeam::headerControls (*view) = 255;
    // The mask has to be on again before the height cases, or the header body results would prove
    // nothing. A height of 60 lies between the two limits: it is at least 52, so the trim knob
    // answers, but under 66, so the monitor button does not.
    track (1).live->view.height = 60;
    EXPECT_EQ (kindAt (264 - 26, view->trackTop (1) + 30), Kind::trimKnob);
    EXPECT_EQ (kindAt (150, view->trackTop (1) + 45), Kind::headerBody) << "no monitor button below 66 px";
    // At 48 the point that just found the trim knob gives the header body, while the mute button,
    // 12 px down in the top row, still answers.
    track (1).live->view.height = 48;
    EXPECT_EQ (kindAt (264 - 26, view->trackTop (1) + 30), Kind::headerBody) << "no trim knob below 52 px";
    EXPECT_EQ (kindAt (264 - 110, view->trackTop (1) + 12), Kind::mute);
}

TEST_F (TimelineHit, GroupHeaderButtons)
{
    const auto group = project->tracks().addGroup ("Dialoghi");
    project->tracks().groupTracks ({ track (1).id }, group);
    ASSERT_EQ (view->groupHeaderHeight (1), 24);

    // trackTop gives the top of the row beneath the group header, so 12 px above it is the middle
    // of the 24 px band.
    const auto y = view->trackTop (1) - 12;
    // part tells the two buttons apart: x 214 gives 1 and x 244 gives 2. The gap at 226 and the
    // lane side at 700 give 0, yet both are still the group header.
    const struct { int x, part; } cases[] = { { 264 - 50, 1 }, { 264 - 20, 2 }, { 264 - 38, 0 }, { 700, 0 } };
    for (auto& c : cases)
    {
        const auto hit = view->hitAt ({ c.x, y });
        EXPECT_EQ (hit.kind, Kind::groupHeader) << c.x;
        EXPECT_EQ (hit.part, c.part) << c.x;
        EXPECT_EQ (hit.groupId, group);
        // The hit also names the track right below the header, so a caller gets the group and a
        // row from one result.
        EXPECT_EQ (hit.trackIndex, 1);
        EXPECT_EQ (hit.trackId, track (1).id);
    }
}

TEST_F (TimelineHit, ClipsEdgesAndFadeHandles)
{
    // Two overlapping clips: the later one in session order is on top
    const auto firstId = addClip (0, nullptr, 48000, 96000).id;
    const auto secondId = addClip (0, nullptr, 96000, 96000).id;
    // These are the second clip's bounds, from x 464. The first clip runs from 48000 to 144000,
    // that is to x 564, so 30 px in (x 494) lies inside both. Sample 60000 (x 389) lies in the
    // first clip only.
    const auto overlap = view->clipBounds (0, track (0).clips[1]);
    const auto p = juce::Point<int> ((int) overlap.getX() + 30, (int) overlap.getCentreY());
    EXPECT_EQ (view->hitAt (p).clipId, secondId);
    EXPECT_EQ (view->hitAt (p).kind, Kind::clipBody);
    EXPECT_EQ (view->hitAt ({ (int) view->sampleToX (60000.0), p.y }).clipId, firstId);

    // Clips on track 1 at x 464 of the given width, fades of 10 px
    const struct { int width; bool selected; int dx; Kind kind; } cases[] = {
        { 100, true, 10, Kind::fadeInHandle },   { 100, true, 90, Kind::fadeOutHandle },
        { 100, false, 10, Kind::clipBody },      { 100, false, 2, Kind::clipStart },
        { 100, false, -3, Kind::clipStart },     { 100, false, 97, Kind::clipEnd },
        { 100, false, 103, Kind::clipEnd },      { 100, false, 104, Kind::emptyLane },
        { 30, true, 10, Kind::clipBody },        { 31, true, 10, Kind::fadeInHandle },
        { 20, false, 2, Kind::clipBody },        { 21, false, 2, Kind::clipStart },
    };
    for (auto& c : cases)
    {
        // Each case starts from an empty track and an empty selection. A clip left from the case
        // before would lie at the same x and could answer in place of the new one.
        track (1).clips.clear();
        project->selector().setSelectedClips ({});
        auto& clip = addClip (1, nullptr, 480 * 200, 480 * c.width);
        // 4800 samples are 10 px, which puts the fade-in handle at dx 10 and the fade-out handle
        // at width - 10, so 90 on the widest clip.
        clip.fadeIn = clip.fadeOut = 480 * 10;
        if (c.selected)
            project->selector().setClipSelected (clip.id, true);
        const auto r = view->clipBounds (1, clip);
        ASSERT_FLOAT_EQ (r.getX(), 464.0f);
        const auto hit = view->hitAt ({ 464 + c.dx, (int) r.getY() + 24 });
        EXPECT_EQ (hit.kind, c.kind) << "width " << c.width << " selected " << c.selected << " dx " << c.dx;
    }
}

TEST_F (TimelineHit, CueEdgesBeatBodiesAndOnlyEdgesBelowTheStrip)
{
    AdrCue a, b;
    // The ids start at 1 because a miss is reported as cue 0.
    a.id = 1;
    a.in = 0;
    a.out = 480 * 400;   // x 264 .. 664
    b.id = 2;
    b.in = 480 * 200;    // x 464, inside a's body
    b.out = 480 * 300;
    fieldsOf (*project).session.adrCues = { a, b };

    const auto strip = view->trackAreaTop() + 5;
    const auto below = view->trackAreaTop() + 40;
    // An edge wins over any body: x 467 is 3 px from b's start at 464 and deep inside a, yet b
    // answers. Where only bodies overlap, as at 500, the first cue in the list is taken. Below the
    // strip a cue is found only by its edge, and only when the caller says the point is on an
    // empty lane.
    const struct { int x, y; bool emptyLane; int cue; TimelineView::DragMode part; } cases[] = {
        { 467, strip, false, 2, TimelineView::DragMode::cueIn },
        { 400, strip, false, 1, TimelineView::DragMode::cueMove },
        { 500, strip, false, 1, TimelineView::DragMode::cueMove },   // overlapping bodies: the first cue
        { 566, strip, false, 2, TimelineView::DragMode::cueOut },
        { 661, strip, false, 1, TimelineView::DragMode::cueOut },
        { 467, below, true, 2, TimelineView::DragMode::cueIn },
        { 400, below, true, 0, TimelineView::DragMode::none },
        { 467, below, false, 0, TimelineView::DragMode::none },
        { 200, strip, false, 0, TimelineView::DragMode::none },
    };
    for (auto& c : cases)
    {
        const auto hit = view->cueHitAt ({ c.x, c.y }, c.emptyLane);
        EXPECT_EQ (hit.cueId, c.cue) << c.x << ", " << c.y;
        EXPECT_EQ (hit.part, c.part) << c.x << ", " << c.y;
    }
}

TEST_F (TimelineHit, SnapTakesTheNearerPointAndTheLaterOnATie)
{
    const juce::int64 pos = 480 * 1000;
    // The reach is 10 px turned into samples and cut to a whole number. At 480 samples per pixel
    // that is 4800, so a distance of 4800 snaps and 4801 does not. At 0.05 it is 0.5, cut to 0,
    // and only an exact match snaps.
    const struct { double spp; std::vector<juce::int64> points; bool snaps; juce::int64 to; } cases[] = {
        { 480.0, { pos - 4800, pos + 4800 }, true, pos + 4800 },
        { 480.0, { pos - 4320, pos + 4800 }, true, pos - 4320 },
        { 480.0, { pos - 4801, pos + 4801 }, false, 0 },
        { 480.0, { pos - 4800 }, true, pos - 4800 },
        { 0.05, { pos - 1, pos + 1 }, false, 0 },
        { 0.05, { pos }, true, pos },
        { 0.15, { pos + 1 }, true, pos + 1 },   // 1.5 samples truncate to 1
        { 0.15, { pos + 2 }, false, 0 },
    };
    for (auto& c : cases)
    {
        TimelineView::TestSeam::samplesPerPixel (*view) = c.spp;
        // The points are written straight into the view, in ascending order like the list
        // buildSnapPoints makes, so the search is tested apart from the gathering.
        TimelineView::TestSeam::snapPoints (*view) = c.points;
        juce::int64 snapped = -1;
        EXPECT_EQ (view->snapSample (pos, snapped), c.snaps) << c.spp << " " << c.points.front();
        if (c.snaps)
            EXPECT_EQ (snapped, c.to);
    }

    TimelineView::TestSeam::snapEnabled (*view) = false;
    // The point lies exactly on pos, so only the switch can be the reason for the refusal. The
    // empty list is then tried with snapping on again, so that it is the only reason.
    TimelineView::TestSeam::snapPoints (*view) = { pos };
    juce::int64 snapped = -1;
    EXPECT_FALSE (view->snapSample (pos, snapped));
    TimelineView::TestSeam::snapEnabled (*view) = true;
    TimelineView::TestSeam::snapPoints (*view).clear();
    EXPECT_FALSE (view->snapSample (pos, snapped));
}

TEST_F (TimelineHit, SnapPointsGatherEveryTimeThatMatters)
{
    // The play position and the pending locate differ on purpose. While the locate at 2000 is
    // pending it stands for the playhead and 1000 is absent from the list.
    AudioEngine::TestSeam::setPlayPosition (engine, 1000);
    engine.transport.locate (2000);
    engine.transport.setLoop (3000, 4000, engine.transport.isLooping());
    project->selector().setExportRange (5000, project->settings().exportOut);
    // setExportRange takes both ends, so the second call hands back the in point just stored to
    // keep it at 5000.
    project->selector().setExportRange (project->settings().exportIn, 6000);
    AdrCue cue;
    cue.id = 1;
    cue.in = 7000;
    cue.out = 8000;
    fieldsOf (*project).session.adrCues = { cue };
    addClip (2, nullptr, 9000, 1000);
    // addClip takes a start and a length, so this clip runs from 500 to 9000 and ends where the
    // clip on track 2 begins.
    const auto selected = addClip (0, nullptr, 500, 8500).id;
    // Hiding the track does not remove its clips from snapping: 11000 and 12000 are expected in
    // each list below.
    track (3).hidden = true;
    addClip (3, nullptr, 11000, 1000);
    project->selector().setSelectedClips ({ selected });

    view->buildSnapPoints (false);
    // The list is sorted but keeps duplicates: 9000 appears twice, as the selected clip's end and
    // as the other clip's start.
    EXPECT_EQ (TimelineView::TestSeam::snapPoints (*view),
               (std::vector<juce::int64> { 0, 500, 2000, 3000, 4000, 5000, 6000, 7000, 8000, 9000, 9000, 10000, 11000, 12000 }));

    // Passing true leaves out the selected clips, so 500 and one of the two 9000 entries go. The
    // other 9000 stays because the clip on track 2 is not selected.
    view->buildSnapPoints (true);
    EXPECT_EQ (TimelineView::TestSeam::snapPoints (*view),
               (std::vector<juce::int64> { 0, 2000, 3000, 4000, 5000, 6000, 7000, 8000, 9000, 10000, 11000, 12000 }));

    // An empty loop and an export range without an out are left out
    engine.transport.setLoop (engine.transport.loopStart(), 3000, engine.transport.isLooping());
    // The export in and out are now both 5000, and the loop both starts and ends at 3000. A range
    // without length adds neither of its ends.
    project->selector().setExportRange (project->settings().exportIn, 5000);
    // With no locate pending, the play position takes its place: 1000 enters the list and 2000
    // leaves it.
    AudioEngine::TestSeam::clearLocate (engine);
    view->buildSnapPoints (true);
    EXPECT_EQ (TimelineView::TestSeam::snapPoints (*view), (std::vector<juce::int64> { 0, 1000, 7000, 8000, 9000, 10000, 11000, 12000 }));
}

TEST_F (TimelineHit, BladeGuideFollowsTheSnappedTimeAndRepaintsTwoStrips)
{
    view->setSize (1440, 600);
    // The clip region of every paint: the peer paints a list of rectangles, so a point
    // between two strips is left out although it lies inside the region's bounds.
    struct StripProbe : test::PaintProbe
    {
        juce::Rectangle<int> between;
        bool touchedBetween = false;
        void paint (juce::Graphics& g) override
        {
            PaintProbe::paint (g);
            // The flag stays set once any paint has touched the gap, so a later narrow paint
            // cannot hide an earlier wide one.
            touchedBetween = touchedBetween || g.clipRegionIntersects (between);
        }
    } probe;
    // The pointer away from the window, so that no real mouse move reaches the view
    juce::Desktop::getInstance().setMousePosition ({ 1279, 799 });
    ASSERT_TRUE (showWithProbe (probe));

    addClip (1, nullptr, 480 * 300, 480 * 100);   // starts at x 564
    view->setTool (Tool::blade);
    const auto rowY = view->trackTop (1) + 50;

    view->mouseMove (moveEvent ({ 570, rowY }));   // 6 px from the clip's start: snaps there
    EXPECT_TRUE (TimelineView::TestSeam::bladeGuide (*view).visible);
    EXPECT_EQ (TimelineView::TestSeam::bladeGuide (*view).x, 564);
    EXPECT_EQ (TimelineView::TestSeam::bladeGuide (*view).top, view->trackTop (1));
    EXPECT_EQ (TimelineView::TestSeam::bladeGuide (*view).height, 96);

    // Earlier repaints must be finished before the move that is measured, since their rectangles
    // would otherwise count against the two strips.
    ASSERT_TRUE (settle (probe)) << "the clip's and the first guide's repaints are over";
    // The gap runs from x 570 to 795, just inside the strips that end at 568 and begin at 797. It
    // is set only now, so the full paints before this point are not held against it.
    probe.between = { 570, view->trackTop (1), 225, 96 };
    view->mouseMove (moveEvent ({ 800, rowY }));   // nothing near: the pointer's own x
    EXPECT_EQ (TimelineView::TestSeam::bladeGuide (*view).x, 800);
    // Waits for the first paint with a generous limit, then for a short fixed time, because the
    // old and the new strip may arrive in separate paints.
    test::runMessageLoopUntil ([&] { return ! probe.seen.empty(); }, 10000);
    test::runMessageLoopFor (150);   // the rest of the move's repaints, which must stay in the strips
    ASSERT_FALSE (probe.seen.empty());
    // Each strip is the guide's x with 3 px on either side, and the 96 px row with 1 px above and
    // below. getUnion gives one rectangle spanning both, from 561 to 804, so the containment check
    // alone would accept a repaint of everything between. touchedBetween closes that gap.
    const auto strips = juce::Rectangle<int> (561, view->trackTop (1) - 1, 7, 98)
                            .getUnion ({ 797, view->trackTop (1) - 1, 7, 98 });
    for (auto& r : probe.seen)
        EXPECT_TRUE (strips.contains (r)) << r.toString();
    EXPECT_FALSE (probe.touchedBetween) << "only the two strips are repainted";

    // Shift: the whole track area
    view->mouseMove (moveEvent ({ 800, rowY }, juce::ModifierKeys::shiftModifier));
    // Without Shift the guide covers one row. With it, the guide runs from the top of the track
    // area to 12 px above the view's bottom edge.
    EXPECT_EQ (TimelineView::TestSeam::bladeGuide (*view).top, view->trackAreaTop());
    EXPECT_EQ (TimelineView::TestSeam::bladeGuide (*view).height, 600 - 12 - view->trackAreaTop());

    // Over the header: hidden; leaving the view clears it too
    view->mouseMove (moveEvent ({ 100, rowY }));
    EXPECT_FALSE (TimelineView::TestSeam::bladeGuide (*view).visible);
    // Brings the guide back first, so that mouseExit has something to clear.
    view->mouseMove (moveEvent ({ 800, rowY }));
    view->mouseExit (moveEvent ({ 800, rowY }));
    EXPECT_FALSE (TimelineView::TestSeam::bladeGuide (*view).visible);
    // The probe is local to this test while the view belongs to the fixture, so the view leaves
    // the desktop before the probe is destroyed.
    view->removeFromDesktop();
}

TEST_F (TimelineHit, HoverCursorsAndBorderHighlight)
{
    addClip (1, nullptr, 480 * 300, 480 * 100);   // x 564 .. 664
    const auto rowY = view->trackTop (1) + 50;
    const auto borderY = view->trackTop (1) + 96;
    using C = juce::MouseCursor::StandardCursorType;

    // The cursor follows from the tool and the hit together. x 610 is the clip's body, 566 is 2 px
    // from its start and so an edge, and 900 is an empty lane. The mute tool shows its hand only
    // over a clip, whereas the blade keeps its crosshair over the empty lane.
    const struct { Tool tool; int x, y; C cursor; } cases[] = {
        { Tool::select, 700, borderY, C::UpDownResizeCursor },
        { Tool::select, 100, rowY + 20, C::DraggingHandCursor },
        { Tool::select, 610, rowY, C::DraggingHandCursor },
        { Tool::select, 566, rowY, C::LeftRightResizeCursor },
        { Tool::select, 900, rowY, C::NormalCursor },
        { Tool::blade, 900, rowY, C::CrosshairCursor },
        { Tool::mute, 610, rowY, C::PointingHandCursor },
        { Tool::mute, 900, rowY, C::NormalCursor },
        { Tool::slip, 610, rowY, C::LeftRightResizeCursor },
        { Tool::hand, 900, rowY, C::PointingHandCursor },
        { Tool::zoom, 900, rowY, C::CrosshairCursor },
        { Tool::automation, 900, rowY, C::CrosshairCursor },
    };
    for (auto& c : cases)
    {
        view->setTool (c.tool);
        // The tool is set before the move, so the cursor read next belongs to this pairing of tool
        // and point.
        view->mouseMove (moveEvent ({ c.x, c.y }));
        EXPECT_EQ (view->getMouseCursor(), juce::MouseCursor (c.cursor)) << (int) c.tool << " at " << c.x << ", " << c.y;
    }

    view->setTool (Tool::select);
    view->mouseMove (moveEvent ({ 700, borderY }));
    // The highlight holds the index of the track whose lower border is under the pointer, and -1
    // when there is none.
    EXPECT_EQ (TimelineView::TestSeam::hoverBorderTrack (*view), 1);
    view->mouseMove (moveEvent ({ 700, rowY }));
    EXPECT_EQ (TimelineView::TestSeam::hoverBorderTrack (*view), -1);
    // Hovers the border again so that the reset seen afterwards comes from mouseExit and not from
    // the move before.
    view->mouseMove (moveEvent ({ 700, borderY }));
    view->mouseExit (moveEvent ({ 700, borderY }));
    EXPECT_EQ (TimelineView::TestSeam::hoverBorderTrack (*view), -1);
}
