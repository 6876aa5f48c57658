// The timeline's view state and geometry: time and x, zoom and reveal, rows, group
// headers, take lanes, automation values and y, ruler helpers, scroll bars, the playhead
// timer and the reaction to project changes.

#include "support/TimelineFixture.h"
#include "support/ProjectTestAccess.h"

#include "model/Automation.h"

#include <cmath>
#include <functional>

using namespace vesk;

namespace
{
// Puts the view in a known state, calls one geometry or scroll method and compares the result with
// numbers worked out by hand. The sums start from a view of 1440 x 900 px with a 264 px header, 12
// px scroll bars, 480 samples per pixel at 48 kHz and four rows of 96 px. State is set through the
// view's TestSeam, through fieldsOf() for the session, or through the project's own editors where
// their effect matters. Steps inside a test build on what the earlier ones left, so their order
// counts. viewChanges separates the moves that announce themselves from scrolling and playhead
// paging, which do not.
struct TimelineGeometry : test::TimelineFixture
{
    int viewChanges = 0;

    TimelineGeometry()
    {
        setAction (&TimelineView::Actions::viewChanged, [this] { ++viewChanges; });
    }
};
} // namespace

TEST_F (TimelineGeometry, TimeAndXAtTheStandardHeader)
{
    // 1440 px less the header and the vertical bar leaves 1164 px of lanes, the width behind the
    // sums in the tests below.
    ASSERT_EQ (view->laneWidth(), 1440 - 264 - 12);
    // One second is 48000 / 480 = 100 px, added to the 264 px header.
    EXPECT_FLOAT_EQ (view->sampleToX (48000.0), 364.0f);
    EXPECT_EQ (view->sampleAtX (364.0), 48000);

    // A factor above 1 divides the samples per pixel, 480 / 2 = 240, and the time under the anchor
    // stays put: sample 48000 is at x = 364 before and after, which takes the view start to 24000.
    view->zoomBy (2.0, 364.0f);
    EXPECT_DOUBLE_EQ (TimelineView::TestSeam::samplesPerPixel (*view), 240.0);
    EXPECT_NEAR (view->sampleToX (48000.0), 364.0f, 1e-3f);
    EXPECT_EQ (viewChanges, 1);

    // The view reads the header width anew at each call: 320 + 100 = 420. The zoom above changed
    // scale and start, so both are put back first.
    headerWidth = 320;
    TimelineView::TestSeam::samplesPerPixel (*view) = 480.0;
    TimelineView::TestSeam::viewStart (*view) = 0.0;
    EXPECT_FLOAT_EQ (view->sampleToX (48000.0), 420.0f);
}

TEST_F (TimelineGeometry, ZoomStopsAtItsLimitsAndCentresThePlayhead)
{
    // A larger factor means fewer samples per pixel, so the huge factor ends at the minimum and
    // the tiny one at the maximum.
    view->zoomBy (1e9, 364.0f);
    EXPECT_DOUBLE_EQ (TimelineView::TestSeam::samplesPerPixel (*view), TimelineView::minSamplesPerPixel);
    view->zoomBy (1e-9, 364.0f);
    EXPECT_DOUBLE_EQ (TimelineView::TestSeam::samplesPerPixel (*view), TimelineView::maxSamplesPerPixel);

    TimelineView::TestSeam::samplesPerPixel (*view) = 480.0;
    addClip (0, nullptr, 0, 48000 * 600);   // room to scroll
    AudioEngine::TestSeam::setPlayPosition (engine, 48000 * 200);
    // A negative anchor means no pointer position: the zoom centres the playhead instead, at 264 +
    // 1164 / 2 = 846 px.
    view->zoomBy (4.0, -1.0f);
    EXPECT_DOUBLE_EQ (TimelineView::TestSeam::samplesPerPixel (*view), 120.0);
    EXPECT_NEAR (view->sampleToX (48000.0 * 200), 264.0f + view->laneWidth() / 2.0f, 1e-2f);

    // A pending locate is the playhead
    engine.transport.locate (48000 * 100);
    view->setSamplesPerPixel (60.0);
    EXPECT_DOUBLE_EQ (TimelineView::TestSeam::samplesPerPixel (*view), 60.0);
    // The play position is still at 200 s; the view centres the 100 s just asked for.
    EXPECT_NEAR (view->sampleToX (48000.0 * 100), 264.0f + view->laneWidth() / 2.0f, 1e-2f);

    const auto before = viewChanges;
    // A factor of 0 would divide the scale by zero. The call is ignored, without a callback.
    view->zoomBy (0.0, 300.0f);
    EXPECT_DOUBLE_EQ (TimelineView::TestSeam::samplesPerPixel (*view), 60.0);
    EXPECT_EQ (viewChanges, before);
}

TEST_F (TimelineGeometry, RevealRangeScrollsAndOnlyWidens)
{
    // Already visible with half a margin on both sides: nothing changes, no callback
    view->revealRange (48000, 96000);
    EXPECT_DOUBLE_EQ (TimelineView::TestSeam::viewStart (*view), 0.0);
    EXPECT_DOUBLE_EQ (TimelineView::TestSeam::samplesPerPixel (*view), 480.0);
    EXPECT_EQ (viewChanges, 0);

    // Off screen but short: scrolls to start - margin, keeps the zoom
    addClip (0, nullptr, 0, 48000 * 3000);
    view->revealRange (48000 * 100, 48000 * 101);
    EXPECT_DOUBLE_EQ (TimelineView::TestSeam::samplesPerPixel (*view), 480.0);
    // The margin is 20 px here, 9600 samples, because 8 % of a one second range would be just
    // 3840. The view starts at 4800000 - 9600 = 4790400.
    EXPECT_DOUBLE_EQ (TimelineView::TestSeam::viewStart (*view), 48000.0 * 100 - 20 * 480.0);
    EXPECT_EQ (viewChanges, 1);

    // Longer than the lane: zooms out so that range + two margins fit
    view->revealRange (48000 * 1000, 48000 * 1100);
    const auto length = 48000.0 * 100;
    // For a long range the 8 % outweighs the 20 px: 384000 samples on each side of 4800000, so
    // 5568000 samples over 1164 px give about 4783.5 samples per pixel.
    const auto margin = 0.08 * length;
    EXPECT_NEAR (TimelineView::TestSeam::samplesPerPixel (*view), (length + 2 * margin) / view->laneWidth(), 1e-6);
    EXPECT_DOUBLE_EQ (TimelineView::TestSeam::viewStart (*view), 48000.0 * 1000 - margin);
    EXPECT_EQ (viewChanges, 2);

    // A short range never zooms in
    const auto spp = TimelineView::TestSeam::samplesPerPixel (*view);
    // Ten samples would fit at a far closer scale, yet the wide one from the previous step stays.
    view->revealRange (48000 * 10, 48000 * 10 + 10);
    EXPECT_DOUBLE_EQ (TimelineView::TestSeam::samplesPerPixel (*view), spp);
}

TEST_F (TimelineGeometry, TimelineLengthAndZoomToFit)
{
    // With no content the length is the 240 s minimum plus 60 s of room after it.
    EXPECT_DOUBLE_EQ (view->timelineLength(), 300.0 * 48000);
    addClip (1, nullptr, 48000 * 500, 48000 * 100);
    // The clip ends at 500 + 100 = 600 s, past the minimum, and the same 60 s are added.
    EXPECT_DOUBLE_EQ (view->timelineLength(), 660.0 * 48000);

    // A start other than 0 makes it visible that fitting also scrolls back to the beginning.
    TimelineView::TestSeam::viewStart (*view) = 1000.0;
    view->zoomToFit();
    EXPECT_DOUBLE_EQ (TimelineView::TestSeam::viewStart (*view), 0.0);
    // Fitting uses the content's 600 s plus 5 %, not the 660 s of the timeline length: 30240000
    // samples over 1164 px, about 25979 samples per pixel.
    EXPECT_NEAR (TimelineView::TestSeam::samplesPerPixel (*view), 600.0 * 48000 * 1.05 / view->laneWidth(), 1e-6);
    EXPECT_EQ (viewChanges, 1);

    // An empty session fits 5 s; a video past the clips fits the video
    track (1).clips.clear();
    view->zoomToFit();
    EXPECT_NEAR (TimelineView::TestSeam::samplesPerPixel (*view), 5.0 * 48000 * 1.05 / view->laneWidth(), 1e-6);

    auto video = std::make_shared<VideoAsset>();
    // The video's end is its offset plus its duration, 2 + 20 = 22 s, which outweighs the 5 s of
    // an empty session.
    video->duration = 20.0;
    video->offset = 2.0;
    fieldsOf (*project).session.video = video;
    view->zoomToFit();
    EXPECT_NEAR (TimelineView::TestSeam::samplesPerPixel (*view), 22.0 * 48000 * 1.05 / view->laneWidth(), 1e-6);
}

TEST_F (TimelineGeometry, ScrollReachesCuesMarkersExportRangeAndLoop)
{
    // A clip in the first minute and, one kind at a time, something at ten hours: the
    // scroll range ends 60 s after it and the bar scrolls the view there.
    constexpr juce::int64 sec = 48000, far = 36000 * sec;
    // This clip ends inside the 240 s minimum, so by itself it leaves the length at 300 s and the
    // far item alone decides the rest.
    addClip (1, nullptr, 0, 30 * sec);

    // The functions run inside the loop, not when the table is built, so one kind at a time is in
    // the session. end is where that kind stops: a cue counts up to its out time, a marker up to
    // its position.
    struct Case
    {
        const char* name;
        std::function<void()> add, remove;
        juce::int64 end;
    };
    auto& transport = engine.transport;
    // The loop counts although it is set with looping off.
    const Case cases[] = {
        { "cue", [&] { AdrCue cue; cue.in = far; cue.out = far + 3 * sec; project->cues().addCue (cue); },
          [&] { fieldsOf (*project).session.adrCues.clear(); }, far + 3 * sec },
        { "marker", [&] { project->markers().addMarker (far, "M"); }, [&] { fieldsOf (*project).session.markers.clear(); }, far },
        { "cycle", [&] { project->markers().addCycle (far - sec, far + 5 * sec, "C"); }, [&] { fieldsOf (*project).session.markers.clear(); }, far + 5 * sec },
        { "export range", [&] { project->selector().setExportRange (far, far + 7 * sec); }, [&] { project->selector().setExportRange (-1, -1); }, far + 7 * sec },
        { "loop", [&] { transport.setLoop (far, far + 9 * sec, false); }, [&] { transport.setLoop (0, 0, false); }, far + 9 * sec },
    };

    for (const auto& c : cases)
    {
        // Also proves that the previous case's remove() took its item away.
        EXPECT_DOUBLE_EQ (view->timelineLength(), 300.0 * sec) << c.name << ": clips alone";
        c.add();
        EXPECT_DOUBLE_EQ (view->timelineLength(), (double) (c.end + 60 * sec)) << c.name;

        // The bar must learn the new length first: a JUCE scroll bar holds its range inside its
        // limits, and the old ones would stop the move far short of ten hours.
        view->updateScrollBars();
        auto& bar = TimelineView::TestSeam::hScroll (*view);
        EXPECT_DOUBLE_EQ (bar.getMaximumRangeLimit(), (double) (c.end + 60 * sec)) << c.name;
        // The synchronous notification reaches the view before the call returns, so the view start
        // can be read on the next line.
        bar.setCurrentRangeStart ((double) (far - sec), juce::sendNotificationSync);
        EXPECT_DOUBLE_EQ (TimelineView::TestSeam::viewStart (*view), (double) (far - sec)) << c.name << ": not pulled back";
        // The view starts one second before the item, which puts it 100 px into the lanes, at x =
        // 364.
        EXPECT_GT (view->sampleToX ((double) far), (float) headerWidth) << c.name;
        EXPECT_LT (view->sampleToX ((double) far), (float) view->laneRight()) << c.name;

        c.remove();
        // Back to the start, or the next case would begin ten hours in.
        TimelineView::TestSeam::viewStart (*view) = 0.0;
    }
}

TEST_F (TimelineGeometry, RulerStepsAndLabels)
{
    // The step is the smallest one at least 90 px wide. At 480 samples per pixel one second is 100
    // px.
    EXPECT_DOUBLE_EQ (view->rulerStep(), 1.0);
    TimelineView::TestSeam::samplesPerPixel (*view) = 4800.0;
    // A second is now 10 px, so it takes 10 s to reach 100 px.
    EXPECT_DOUBLE_EQ (view->rulerStep(), 10.0);
    TimelineView::TestSeam::samplesPerPixel (*view) = 0.05;
    // A millisecond is 48 samples, 960 px at this scale; there is no finer step to go to.
    EXPECT_DOUBLE_EQ (view->rulerStep(), 0.001);
    TimelineView::TestSeam::samplesPerPixel (*view) = 400000.0;
    // 90 px are 36000000 samples, or 750 s, so the step that covers them is 1800 s, 216 px wide.
    EXPECT_DOUBLE_EQ (view->rulerStep(), 1800.0);
    fieldsOf (*project).session.sampleRate = 8000.0;   // no step is 90 px wide
    // At 8 kHz an hour is 28800000 samples, 72 px and so still too narrow; the largest step is
    // used all the same.
    EXPECT_DOUBLE_EQ (view->rulerStep(), 3600.0);

    // The step decides the decimals: one at 0.5, two at 0.05, three at 0.002, none from 1 s up.
    // Hours appear once the time reaches 3600 s. Rounding comes before the split into minutes, so
    // 59.9999999 at a step of 1 gives 1:00 and not 0:60, and a negative time keeps its sign in
    // front of the minutes.
    struct Case { double seconds, step; const char* text; };
    const Case cases[] = {
        { 75.5, 0.5, "1:15.5" },
        { 3725.0, 5.0, "1:02:05" },
        { -0.25, 0.05, "-0:00.25" },
        { 75.0, 5.0, "1:15" },
        { 5.0, 1.0, "0:05" },
        { 1.234, 0.002, "0:01.234" },
        { 3600.0 + 61.5, 0.1, "1:01:01.5" },
        { 59.9999999, 1.0, "1:00" },
        { 0.0, 10.0, "0:00" },
    };
    for (auto& c : cases)
        EXPECT_EQ (TimelineView::formatRulerTime (c.seconds, c.step), juce::String (c.text)) << c.seconds << " at " << c.step;
}

TEST_F (TimelineGeometry, RowsGroupHeadersAndHiddenTracks)
{
    const auto top = view->trackAreaTop();
    ASSERT_EQ (top, 44);
    EXPECT_EQ (view->trackHeight (0), 96);
    EXPECT_EQ (view->trackTop (2), top + 2 * 96);

    track (1).hidden = true;
    EXPECT_EQ (view->trackHeight (1), 0);
    // A hidden track takes no room, so the third row moves up to where the second was.
    EXPECT_EQ (view->trackTop (2), top + 96);
    track (1).hidden = false;

    // Heights are limited to 48..400
    track (3).live->view.height = 20;
    EXPECT_EQ (view->trackHeight (3), 48);
    track (3).live->view.height = 1000;
    EXPECT_EQ (view->trackHeight (3), 400);
    // A take lane stops at 140 px even where the row itself may be 400.
    EXPECT_EQ (view->laneHeight (3), 140);
    track (3).live->view.height = 96;

    // Three tracks in a collapsed group: the first keeps its 24-px header, the rows vanish
    const auto group = project->tracks().addGroup ("Dialoghi");
    project->tracks().groupTracks ({ track (0).id, track (1).id, track (2).id }, group);
    // Written straight into the group, with no change message: the heights below must come from
    // the group's current state.
    writableGroup (*project, group)->collapsed = true;
    EXPECT_EQ (view->groupHeaderHeight (0), 24);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (view->trackHeight (i), 0) << "track " << i;
    EXPECT_EQ (view->groupHeaderHeight (1), 0);
    EXPECT_EQ (view->groupHeaderHeight (2), 0);
    EXPECT_EQ (view->trackTop (3), top + 24);
    // The 24 px header, the one row outside the group and 40 px of space below the rows.
    EXPECT_EQ (view->contentHeight(), 24 + 96 + 40);

    // Expanded; a hidden first track passes the header to the next one
    writableGroup (*project, group)->collapsed = false;
    EXPECT_EQ (view->trackTop (0), top + 24);
    track (0).hidden = true;
    EXPECT_EQ (view->groupHeaderHeight (0), 0);
    // The header belongs to the first track of the group that is not hidden, so a group keeps one
    // as long as a member shows.
    EXPECT_EQ (view->groupHeaderHeight (1), 24);

    // Outside the tracks
    EXPECT_EQ (view->trackHeight (-1), 96);
    // Indices before the first or past the last track get the default row height and no header
    // instead of reading outside the list.
    EXPECT_EQ (view->trackHeight (4), 96);
    EXPECT_EQ (view->laneHeight (9), 96);
    EXPECT_EQ (view->groupHeaderHeight (4), 0);
}

TEST_F (TimelineGeometry, TrackIndexAtFollowsRowsAndScroll)
{
    const auto top = view->trackAreaTop();
    // Above the rows the index is -1, below them the track count, 4. A row owns its first pixel
    // and not the one after its last: top + 95 is still row 0, top + 96 is row 1.
    struct Case { int y, index; };
    const Case cases[] = { { top - 1, -1 }, { top, 0 }, { top + 95, 0 }, { top + 96, 1 }, { top + 4 * 96 - 1, 3 },
                           { top + 4 * 96, 4 }, { 5000, 4 } };
    for (auto& c : cases)
        EXPECT_EQ (view->trackIndexAt (c.y), c.index) << "y " << c.y;

    TimelineView::TestSeam::scrollY (*view) = 100;
    EXPECT_EQ (view->trackIndexAt (top), 1);
    EXPECT_EQ (view->trackTop (1), top - 4);
    TimelineView::TestSeam::scrollY (*view) = 0;

    // With no tracks the average height falls back to 96 rather than dividing by zero, and the
    // index below the rows is the count, 0.
    fieldsOf (*project).session.tracks.clear();
    EXPECT_EQ (view->averageTrackHeight(), 96);
    EXPECT_EQ (view->trackIndexAt (top), 0);
    EXPECT_EQ (view->trackIndexAt (800), 0);
}

TEST_F (TimelineGeometry, TakeLanesStackOverlapsAndShareAtTheEdge)
{
    track (0).lanes = true;
    const auto aId = addClip (0, nullptr, 0, 48000).id;
    const auto bId = addClip (0, nullptr, 10000, 48000).id;
    const auto cId = addClip (0, nullptr, 20000, 48000).id;

    // From sample 20000 to 48000 all three clips sound together, so each needs a lane of its own,
    // and the row grows to 3 x 96 = 288 px.
    EXPECT_EQ (view->laneLayout (0).laneCount, 3);
    EXPECT_EQ (view->trackHeight (0), 288);
    EXPECT_EQ (view->clipLane (0, aId), 0);
    EXPECT_EQ (view->clipLane (0, bId), 1);
    EXPECT_EQ (view->clipLane (0, cId), 2);

    const auto top = (float) view->trackTop (0);
    const auto r = view->clipBounds (0, track (0).clips[2]);
    // Lane 2 begins 192 px down the row; the clip keeps 4 px free above and below, which leaves 88
    // of the lane's 96 px.
    EXPECT_FLOAT_EQ (r.getY(), top + 2 * 96 + 4);
    EXPECT_FLOAT_EQ (r.getHeight(), 96 - 8);
    EXPECT_FLOAT_EQ (r.getX(), view->sampleToX (20000.0));
    EXPECT_FLOAT_EQ (r.getWidth(), 48000.0f / 480.0f);

    // A clip starting where a lane's last clip ends goes into that lane; the cache sees
    // every change of the clips
    const auto dId = addClip (0, nullptr, 48000, 1000).id;
    // A clip's end is exclusive: a covers 0 to 47999, so d at 48000 does not overlap it and no
    // fourth lane appears.
    EXPECT_EQ (view->clipLane (0, dId), 0);
    EXPECT_EQ (view->laneLayout (0).laneCount, 3);

    // Moved to 200000 and 300000, b and c overlap nothing, and one lane holds all four clips.
    track (0).clips[1].start = 200000;
    track (0).clips[2].start = 300000;
    EXPECT_EQ (view->laneLayout (0).laneCount, 1);
    EXPECT_EQ (view->trackHeight (0), 96);

    // Without the lanes flag: one lane, clips over the whole row
    track (0).lanes = false;
    EXPECT_TRUE (view->laneLayout (0).lanes.empty());
    EXPECT_FLOAT_EQ (view->clipBounds (0, track (0).clips[0]).getHeight(), 96 - 8);

    // A taller live height makes lanes at most 140 px
    track (0).lanes = true;
    // b overlaps a again, giving two lanes. The height of 200 is cut to 140 for each, so the row
    // is 280 px high.
    track (0).clips[1].start = 10000;
    track (0).live->view.height = 200;
    EXPECT_EQ (view->laneHeight (0), 140);
    EXPECT_EQ (view->trackHeight (0), 280);
}

TEST_F (TimelineGeometry, AutomationValuesAndY)
{
    const auto top = (float) view->trackTop (1);
    const auto h = (float) view->trackHeight (1);
    // The values span the row less 8 px at the top and at the bottom. Volume runs from 12 dB down
    // to -80, pan from 1 to -1, and the sends stop at 0 dB at the top.
    EXPECT_FLOAT_EQ (view->automationValueToY (1, laneVolume, 12.0f), top + 8);
    EXPECT_FLOAT_EQ (view->automationValueToY (1, laneVolume, -80.0f), top + h - 8);
    EXPECT_FLOAT_EQ (view->automationValueToY (1, lanePan, 1.0f), top + 8);
    EXPECT_FLOAT_EQ (view->automationValueToY (1, lanePan, -1.0f), top + h - 8);
    EXPECT_FLOAT_EQ (view->automationValueToY (1, laneSendA, -80.0f), top + h - 8);
    EXPECT_FLOAT_EQ (view->automationValueToY (1, laneSendB, 0.0f), top + 8);

    const auto band = h - 16;
    // Close to the bottom the value drops to exactly -80 dB, so the pointer need not hit the last
    // pixel. At 0.98 of the band it is still a value in between.
    EXPECT_FLOAT_EQ (view->automationYToValue (1, laneVolume, top + 8 + band * 0.99f), -80.0f);
    EXPECT_FLOAT_EQ (view->automationYToValue (1, laneSendA, top + 8 + band * 0.99f), -80.0f);
    EXPECT_LT (view->automationYToValue (1, laneVolume, top + 8 + band * 0.98f), -50.0f);
    EXPECT_GT (view->automationYToValue (1, laneVolume, top + 8 + band * 0.98f), -80.0f);
    // Pan snaps to the centre: 0.51 and 0.49 of the band would be -0.02 and 0.02 and both give 0,
    // while 0.53 gives 1 - 2 x 0.53 = -0.06 unchanged.
    EXPECT_FLOAT_EQ (view->automationYToValue (1, lanePan, top + 8 + band * 0.51f), 0.0f);
    EXPECT_FLOAT_EQ (view->automationYToValue (1, lanePan, top + 8 + band * 0.49f), 0.0f);
    EXPECT_NEAR (view->automationYToValue (1, lanePan, top + 8 + band * 0.53f), -0.06f, 1e-4f);
    // A pointer 50 px above the row is held at the top value.
    EXPECT_FLOAT_EQ (view->automationYToValue (1, laneVolume, top - 50), 12.0f);

    // Converting to y and back must return the value, or a point would shift when picked up and
    // put down. The values stay clear of the snap at the bottom.
    for (auto db : { -40.0f, -20.0f, 0.0f, 6.0f })
        EXPECT_NEAR (view->automationYToValue (1, laneVolume, view->automationValueToY (1, laneVolume, db)), db, 0.01f)
            << db << " dB";
    for (auto db : { -50.0f, -12.0f, 0.0f })
        EXPECT_NEAR (view->automationYToValue (1, laneSendA, view->automationValueToY (1, laneSendA, db)), db, 0.01f)
            << db << " dB";

    // A band of no height divides by 1
    fieldsOf (*project).session.tracks[1].hidden = true;
    EXPECT_TRUE (std::isfinite (view->automationYToValue (1, laneVolume, top)));
}

TEST_F (TimelineGeometry, AutomationPointsAndSegmentsUnderThePointer)
{
    const auto id = track (1).id;
    project->automation().addAutomationPoint (id, 48000, 0.0f);
    project->automation().addAutomationPoint (id, 96000, -20.0f);
    const auto& lane = automationLane (track (1), laneVolume);
    ASSERT_EQ (lane.size(), 2u);

    const auto px = (int) view->sampleToX (48000.0);
    const auto py = (int) view->automationValueToY (1, laneVolume, 0.0f);
    // The index starts at -1 and the id at 0 so that the checks show the call filled them in.
    int trackIndex = -1, pointId = 0, a = 0, b = 0;
    // A point is caught 7 px away on both axes at once and no longer at 10 px sideways.
    EXPECT_TRUE (view->automationPointAt ({ px + 7, py - 7 }, trackIndex, pointId));
    EXPECT_EQ (trackIndex, 1);
    EXPECT_EQ (pointId, lane[0].id);
    EXPECT_FALSE (view->automationPointAt ({ px + 10, py }, trackIndex, pointId));

    // The middle is taken between the pixel positions of the two points, because the segment is a
    // straight line on screen whatever the scale of the values.
    const auto midX = (view->sampleToX (48000.0) + view->sampleToX (96000.0)) / 2.0f;
    const auto midY = (view->automationValueToY (1, laneVolume, 0.0f) + view->automationValueToY (1, laneVolume, -20.0f)) / 2.0f;
    EXPECT_TRUE (view->automationSegmentAt ({ (int) midX, (int) midY + 5 }, trackIndex, a, b));
    EXPECT_EQ (a, lane[0].id);
    EXPECT_EQ (b, lane[1].id);
    // 5 px below the line still counts, 9 px does not.
    EXPECT_FALSE (view->automationSegmentAt ({ (int) midX, (int) midY + 9 }, trackIndex, a, b));
    // Left of the first point there is no segment, though the curve has a value there.
    EXPECT_FALSE (view->automationSegmentAt ({ px - 20, py }, trackIndex, a, b));

    // Only the lane the track shows counts
    track (1).live->view.autoParam = lanePan;
    EXPECT_FALSE (view->automationPointAt ({ px, py }, trackIndex, pointId));
    // y = 10 is in the ruler, above all the rows.
    EXPECT_FALSE (view->automationPointAt ({ px, 10 }, trackIndex, pointId));
}

TEST_F (TimelineGeometry, HeaderControlRectangles)
{
    // The rectangles are relative to the top of the row. Lock, solo and trim keep their distance
    // from the header's right edge: lock starts at width - 176, so 88, 56 and 144 for 264, 232 and
    // 320 px. The lower controls stay at the left and narrow in the 232 px header. In the rows of
    // 80 px and less the buttons move up from y = 23 to 9, and the meter is 20 px high at 96 px
    // and 8 in the lower rows.
    struct Case
    {
        int width, height;
        juce::Rectangle<int> lock, solo, trim, autoMode, autoLane, monitor, input, meter;
    };
    const Case cases[] = {
        { 264, 96, { 88, 23, 26, 20 }, { 172, 23, 26, 20 }, { 218, 4, 40, 64 }, { 42, 50, 40, 18 }, { 86, 50, 44, 18 },
          { 134, 50, 22, 18 }, { 160, 50, 46, 18 }, { 42, 70, 164, 20 } },
        { 232, 80, { 56, 9, 26, 20 }, { 140, 9, 26, 20 }, { 186, 4, 40, 64 }, { 42, 36, 35, 18 }, { 80, 36, 37, 18 },
          { 120, 36, 20, 18 }, { 143, 36, 38, 18 }, { 42, 60, 132, 8 } },
        { 320, 90, { 144, 23, 26, 20 }, { 228, 23, 26, 20 }, { 274, 4, 40, 64 }, { 42, 50, 40, 18 }, { 86, 50, 44, 18 },
          { 134, 50, 22, 18 }, { 160, 50, 46, 18 }, { 42, 74, 220, 8 } },
        { 264, 70, { 88, 9, 26, 20 }, { 172, 9, 26, 20 }, { 218, 4, 40, 64 }, { 42, 36, 40, 18 }, { 86, 36, 44, 18 },
          { 134, 36, 22, 18 }, { 160, 36, 46, 18 }, { 42, 54, 164, 8 } },
        { 264, 60, { 88, 9, 26, 20 }, { 172, 9, 26, 20 }, { 218, 4, 40, 64 }, { 42, 36, 40, 18 }, { 86, 36, 44, 18 },
          { 134, 36, 22, 18 }, { 160, 36, 46, 18 }, { 42, 36, 164, 8 } },
    };

    for (auto& c : cases)
    {
        headerWidth = c.width;
        track (1).live->view.height = c.height;
        const auto top = view->trackTop (1);
        // Row 1 starts at 44 + 96 = 140 in each case, since its own height does not move its top.
        const auto at = [top] (juce::Rectangle<int> r) { return r.translated (0, top); };
        const auto name = juce::String (c.width) + " px header, row " + juce::String (c.height);
        EXPECT_EQ (view->lockButtonBounds (1), at (c.lock)) << name;
        // Arm and mute have no column in the table: they follow lock at steps of 28 px.
        EXPECT_EQ (view->armButtonBounds (1), at (c.lock.translated (28, 0))) << name;
        EXPECT_EQ (view->muteButtonBounds (1), at (c.lock.translated (56, 0))) << name;
        EXPECT_EQ (view->soloButtonBounds (1), at (c.solo)) << name;
        EXPECT_EQ (view->trimKnobBounds (1), at (c.trim)) << name;
        EXPECT_EQ (view->autoModeButtonBounds (1), at (c.autoMode)) << name;
        EXPECT_EQ (view->autoLaneButtonBounds (1), at (c.autoLane)) << name;
        EXPECT_EQ (view->monitorButtonBounds (1), at (c.monitor)) << name;
        EXPECT_EQ (view->inputButtonBounds (1), at (c.input)) << name;
        EXPECT_EQ (view->meterBounds (1), at (c.meter)) << name;
    }
}

TEST_F (TimelineGeometry, ClipControlsNeedAnAudibleWideTallClip)
{
    auto asset = loadWav ("corto", 48000, 1, test::sine (440.0, 48000.0));
    ASSERT_NE (asset, nullptr);
    // The reference is used to the end of the test, so no other clip may be added to this track
    // meanwhile. The clip is 100 px wide and 88 high.
    auto& clip = addClip (0, asset, 48000, 48000);

    const auto r = view->clipBounds (0, clip);
    const auto button = view->envelopeButtonBounds (0, clip);
    EXPECT_EQ (button, juce::Rectangle<float> (r.getX() + 7, r.getBottom() - 22, 20, 15));
    // The gain handle is placed from the envelope button, 5 px to its right, so it moves and
    // vanishes with it.
    EXPECT_EQ (view->gainHandleBounds (0, clip), juce::Rectangle<float> (button.getRight() + 5, button.getY() - 0.5f, 16, 16));

    // Starting left of the lanes, the button stays at the lane area's left edge
    TimelineView::TestSeam::viewStart (*view) = 48000 + 480 * 30;
    // The clip now starts 30 px left of the lanes; its button is measured from x = 264 and stays
    // in reach.
    EXPECT_FLOAT_EQ (view->envelopeButtonBounds (0, clip).getX(), 264 + 7);
    TimelineView::TestSeam::viewStart (*view) = 0;

    // The envelope tool keeps the controls, the blade removes them so that a cut can be made
    // anywhere on the clip.
    view->setTool (Tool::clipEnvelope);
    EXPECT_FALSE (view->envelopeButtonBounds (0, clip).isEmpty());
    view->setTool (Tool::blade);
    EXPECT_TRUE (view->envelopeButtonBounds (0, clip).isEmpty());
    EXPECT_TRUE (view->gainHandleBounds (0, clip).isEmpty());
    view->setTool (Tool::select);

    // The lengths and heights tried here are just too small, and each is set back before the next
    // so that one cause at a time hides the button.
    clip.length = 69 * 480;   // 69 px wide
    EXPECT_TRUE (view->envelopeButtonBounds (0, clip).isEmpty());
    clip.length = 48000;
    // The clip is 8 px lower than its row, so 53 px leave 45.
    track (0).live->view.height = 53;   // 45 px high
    EXPECT_TRUE (view->envelopeButtonBounds (0, clip).isEmpty());
    track (0).live->view.height = 96;

    // The flag goes on a copy, leaving the loaded asset as it was.
    auto gone = std::make_shared<Asset> (*asset);
    gone->missing = true;
    clip.asset = gone;
    EXPECT_TRUE (view->envelopeButtonBounds (0, clip).isEmpty());
    clip.asset = nullptr;
    EXPECT_TRUE (view->envelopeButtonBounds (0, clip).isEmpty());
}

TEST_F (TimelineGeometry, ScrollBarsFollowTheViewAndMoveIt)
{
    addClip (0, nullptr, 0, 48000 * 1000);
    TimelineView::TestSeam::viewStart (*view) = 48000.0 * 10;
    view->updateScrollBars();

    // The horizontal bar lies under the lanes at 900 - 12 = 888; the vertical one starts below the
    // ruler and stops above it, 844 px high.
    EXPECT_EQ (TimelineView::TestSeam::hScroll (*view).getBounds(), juce::Rectangle<int> (264, 888, view->laneWidth(), 12));
    EXPECT_EQ (TimelineView::TestSeam::vScroll (*view).getBounds(), juce::Rectangle<int> (1428, 44, 12, 900 - 12 - 44));
    // The clip's 1000 s plus the 60 s after the content.
    EXPECT_DOUBLE_EQ (TimelineView::TestSeam::hScroll (*view).getMaximumRangeLimit(), 1060.0 * 48000);
    EXPECT_DOUBLE_EQ (TimelineView::TestSeam::hScroll (*view).getCurrentRangeStart(), 48000.0 * 10);
    EXPECT_DOUBLE_EQ (TimelineView::TestSeam::hScroll (*view).getCurrentRangeSize(), view->laneWidth() * 480.0);
    // Four rows and the space below them need 4 x 96 + 40 = 424 px, less than the 844 visible, so
    // the range is the visible height and there is nothing to scroll.
    EXPECT_DOUBLE_EQ (TimelineView::TestSeam::vScroll (*view).getMaximumRangeLimit(), 844.0);
    EXPECT_TRUE (TimelineView::TestSeam::hScroll (*view).isVisible());
    EXPECT_FALSE (TimelineView::TestSeam::hScroll (*view).autoHides());

    // The bar moves the view without the view-changed callback
    TimelineView::TestSeam::hScroll (*view).setCurrentRangeStart (48000.0 * 20, juce::sendNotificationSync);
    EXPECT_DOUBLE_EQ (TimelineView::TestSeam::viewStart (*view), 48000.0 * 20);
    EXPECT_EQ (viewChanges, 0);

    // by whole pixels (480 samples here), so that the lanes' pictures follow it; to the start exactly
    TimelineView::TestSeam::hScroll (*view).setCurrentRangeStart (48000.0 * 20 + 1000.0, juce::sendNotificationSync);
    // 1000 samples are a little over 2 px, and the view moves by 2 x 480 = 960.
    EXPECT_DOUBLE_EQ (TimelineView::TestSeam::viewStart (*view), 48000.0 * 20 + 960.0);
    TimelineView::TestSeam::hScroll (*view).setCurrentRangeStart (100.0, juce::sendNotificationSync);
    TimelineView::TestSeam::hScroll (*view).setCurrentRangeStart (0.0, juce::sendNotificationSync);
    EXPECT_DOUBLE_EQ (TimelineView::TestSeam::viewStart (*view), 0.0);
    TimelineView::TestSeam::hScroll (*view).setCurrentRangeStart (48000.0 * 20, juce::sendNotificationSync);

    // Scrolling is held inside the content
    TimelineView::TestSeam::viewStart (*view) = -5.0;
    TimelineView::TestSeam::scrollY (*view) = 5000;
    view->clampScroll();
    EXPECT_DOUBLE_EQ (TimelineView::TestSeam::viewStart (*view), 0.0);
    // The content is lower than the area, so 0 is the one scroll position allowed.
    EXPECT_EQ (TimelineView::TestSeam::scrollY (*view), 0);
    TimelineView::TestSeam::viewStart (*view) = 1e12;
    view->clampScroll();
    // The last position shows the end of the 1060 s at the right edge of the lanes: 50880000 -
    // 558720 samples.
    EXPECT_DOUBLE_EQ (TimelineView::TestSeam::viewStart (*view), 1060.0 * 48000 - view->laneWidth() * 480.0);

    for (int i = 0; i < 12; ++i)
        project->tracks().addTrack();
    // The new rows give the vertical bar a range; it has to be passed on before the bar can move
    // to 300.
    view->updateScrollBars();
    TimelineView::TestSeam::vScroll (*view).setCurrentRangeStart (300.0, juce::sendNotificationSync);
    EXPECT_EQ (TimelineView::TestSeam::scrollY (*view), 300);
    TimelineView::TestSeam::scrollY (*view) = 100000;
    view->clampScroll();
    EXPECT_EQ (TimelineView::TestSeam::scrollY (*view), view->contentHeight() - 844);
}

TEST_F (TimelineGeometry, PlayheadFollowPagesWithoutViewChange)
{
    addClip (0, nullptr, 0, 48000 * 1000);
    const auto laneRight = 264.0 + view->laneWidth();

    // Inside the lanes: the view stays
    AudioEngine::TestSeam::setPlayPosition (engine, view->sampleAtX (laneRight - 40));
    view->timerCallback();
    EXPECT_DOUBLE_EQ (TimelineView::TestSeam::viewStart (*view), 0.0);
    // Each tick stores the position and the x it had, from which the next tick can tell what
    // moved.
    EXPECT_EQ (TimelineView::TestSeam::lastPlayhead (*view), engine.transport.playPosition());
    EXPECT_NEAR (TimelineView::TestSeam::lastPlayheadX (*view), laneRight - 40, 0.01);

    // Past laneRight - 30: pages so that the playhead lands at a tenth of the lane width
    const auto position = view->sampleAtX (laneRight - 29);
    AudioEngine::TestSeam::setPlayPosition (engine, position);
    view->timerCallback();
    // The playhead is at x = 1399, sample 1135 x 480 = 544800. A tenth of the lanes is 55872
    // samples, so the view starts at 488928.
    EXPECT_DOUBLE_EQ (TimelineView::TestSeam::viewStart (*view), (double) position - view->laneWidth() * 480.0 * 0.1);
    EXPECT_NEAR (view->sampleToX ((double) position), 264.0 + view->laneWidth() * 0.1, 1e-3);
    // On a page the stored x is a place off the view, not the playhead's new one.
    EXPECT_FLOAT_EQ (TimelineView::TestSeam::lastPlayheadX (*view), -100.0f);
    EXPECT_EQ (viewChanges, 0);

    // Left of the lanes (a locate back): pages too, not below 0
    engine.transport.locate (1000);
    view->timerCallback();
    // A tenth of the lanes before sample 1000 would be negative, so the page stops at 0.
    EXPECT_DOUBLE_EQ (TimelineView::TestSeam::viewStart (*view), 0.0);
    EXPECT_EQ (TimelineView::TestSeam::lastPlayhead (*view), 1000);

    // Not while a gesture runs, nor with follow off
    AudioEngine::TestSeam::clearLocate (engine);
    AudioEngine::TestSeam::setPlayPosition (engine, 48000 * 500);
    // Pressing the trim knob starts a gesture without touching the clips or the view start.
    view->mouseDown (event (view->trimKnobBounds (0).getCentre(), juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier)));
    ASSERT_EQ (view->dragMode(), TimelineView::DragMode::trimKnob);
    view->timerCallback();
    EXPECT_DOUBLE_EQ (TimelineView::TestSeam::viewStart (*view), 0.0);
    // The gesture must be over before the last check, or it would hold the view still by itself
    // and the follow switch would prove nothing.
    view->cancelGesture();
    TimelineView::TestSeam::followPlayhead (*view) = false;
    AudioEngine::TestSeam::setPlayPosition (engine, 48000 * 501);
    view->timerCallback();
    EXPECT_DOUBLE_EQ (TimelineView::TestSeam::viewStart (*view), 0.0);
}

TEST_F (TimelineGeometry, TrackHeightsToolsAndHeaderControls)
{
    view->setAllTrackHeights (30);
    for (auto& t : fieldsOf (*project).session.tracks)
        EXPECT_EQ (t.live->view.height.load(), 48);
    EXPECT_TRUE (project->isModified());
    view->setAllTrackHeights (999);
    EXPECT_EQ (track (2).live->view.height.load(), 400);

    // Set so that fitting has a scroll position to reset.
    TimelineView::TestSeam::scrollY (*view) = 50;
    view->fitTrackHeights();   // 844 px over 4 tracks: 211, at most 160
    EXPECT_EQ (TimelineView::TestSeam::scrollY (*view), 0);
    EXPECT_EQ (track (0).live->view.height.load(), 160);
    for (int i = 0; i < 8; ++i)
        project->tracks().addTrack();
    view->fitTrackHeights();   // 844 / 12 = 70
    EXPECT_EQ (track (11).live->view.height.load(), 70);
    EXPECT_EQ (view->averageTrackHeight(), 70);

    std::vector<Tool> announced;
    setAction (&TimelineView::Actions::toolChanged, [&] (Tool t) { announced.push_back (t); });
    view->setTool (Tool::timeWarp);
    // Marks left by a warp in progress. Choosing the tool already active must keep them, and
    // choosing another must clear them along with the blade's guide line.
    TimelineView::TestSeam::warpClipId (*view) = 7;
    TimelineView::TestSeam::warpAnchors (*view) = { { 100, 200 } };
    TimelineView::TestSeam::warpSelected (*view) = 0;
    TimelineView::TestSeam::bladeGuide (*view).visible = true;
    view->setTool (Tool::timeWarp);
    EXPECT_EQ (TimelineView::TestSeam::warpClipId (*view), 7);
    view->setTool (Tool::blade);
    EXPECT_EQ (TimelineView::TestSeam::warpClipId (*view), 0);
    EXPECT_TRUE (TimelineView::TestSeam::warpAnchors (*view).empty());
    EXPECT_EQ (TimelineView::TestSeam::warpSelected (*view), -1);
    EXPECT_FALSE (TimelineView::TestSeam::bladeGuide (*view).visible);
    // Three calls, two announcements: the repeated one is silent.
    EXPECT_EQ (announced, (std::vector<Tool> { Tool::timeWarp, Tool::blade }));

    int controlsChanged = 0;
    setAction (&TimelineView::Actions::trackControlsChanged, [&] { ++controlsChanged; });
    // Just the low eight bits are kept, so 0x1f3 becomes 0xf3.
    view->setHeaderControls (0x1f3);
    EXPECT_EQ (TimelineView::TestSeam::headerControls (*view), 0xf3);
    EXPECT_EQ (controlsChanged, 1);
}

TEST_F (TimelineGeometry, LaneLayoutsGoWithTheirTracks)
{
    const auto kept = track (0).id;
    track (0).lanes = true;
    addClip (0, nullptr, 0, 48000);

    std::vector<int> added;
    for (int n = 0; n < 100; ++n)
    {
        // The session list may move its tracks when it grows, so the reference taken below is
        // fetched anew in each round.
        const auto id = project->tracks().addTrack();
        added.push_back (id);
        auto& t = fieldsOf (*project).session.tracks.back();
        ASSERT_EQ (t.id, id);
        t.lanes = true;
        addClip ((int) project->session().tracks.size() - 1, nullptr, 0, 48000);
        addClip ((int) project->session().tracks.size() - 1, nullptr, 1000, 48000);
    }
    // A layout is worked out and stored when asked for, so each track is asked once. The three
    // tracks without the lanes flag store none, hence 1 + 100 entries for 104 tracks.
    for (int i = 0; i < (int) project->session().tracks.size(); ++i)
        view->laneLayout (i);
    EXPECT_EQ (TimelineView::TestSeam::laneLayouts (*view).size(), 101u);

    for (auto id : added)
        project->tracks().removeTrack (id);
    // The view drops the layouts of removed tracks when it hears of a change; sent synchronously,
    // that has happened before the next line.
    project->sendSynchronousChangeMessage();

    auto& layouts = TimelineView::TestSeam::laneLayouts (*view);
    EXPECT_EQ (layouts.size(), 1u);
    EXPECT_EQ (layouts.count (kept), 1u);
    EXPECT_EQ (view->laneLayout (0).laneCount, 1);
}

TEST_F (TimelineGeometry, ProjectChangesEndAFinishedStretchPreview)
{
    // The state a released stretch leaves while its result is being made: a preview image standing
    // for the clip until the job is done.
    TimelineView::TestSeam::stretch (*view).clipId = 5;
    TimelineView::TestSeam::stretch (*view).pendingClipId = 5;
    TimelineView::TestSeam::stretch (*view).preview = juce::Image (juce::Image::ARGB, 10, 10, true);

    fieldsOf (*project).pendingJobs = 1;
    // With a job still pending the change may be about something else, so the preview stays; at 0
    // jobs it goes.
    view->changeListenerCallback (project.get());
    EXPECT_EQ (TimelineView::TestSeam::stretch (*view).pendingClipId, 5);
    EXPECT_TRUE (TimelineView::TestSeam::stretch (*view).preview.isValid());

    fieldsOf (*project).pendingJobs = 0;
    view->changeListenerCallback (project.get());
    EXPECT_EQ (TimelineView::TestSeam::stretch (*view).clipId, 0);
    EXPECT_EQ (TimelineView::TestSeam::stretch (*view).pendingClipId, 0);
    EXPECT_FALSE (TimelineView::TestSeam::stretch (*view).preview.isValid());

    // A change message clamps the scroll to what is left
    TimelineView::TestSeam::viewStart (*view) = 1e12;
    project->sendSynchronousChangeMessage();
    // The empty session's 300 s less the lanes' 558720 samples: 13841280.
    EXPECT_DOUBLE_EQ (TimelineView::TestSeam::viewStart (*view), 300.0 * 48000 - view->laneWidth() * 480.0);
}

TEST_F (TimelineGeometry, ConstructionState)
{
    EXPECT_DOUBLE_EQ (TimelineView::TestSeam::samplesPerPixel (*view), 480.0);
    EXPECT_EQ (TimelineView::TestSeam::tool (*view), Tool::select);
    EXPECT_TRUE (TimelineView::TestSeam::snapEnabled (*view));
    EXPECT_TRUE (TimelineView::TestSeam::followPlayhead (*view));
    // All eight header controls on.
    EXPECT_EQ (TimelineView::TestSeam::headerControls (*view), 255);
    // No gesture, hovered border or playhead yet; -1 stands for none where 0 would be a real track
    // or sample.
    EXPECT_EQ (view->activeGesture(), nullptr);
    EXPECT_EQ (TimelineView::TestSeam::hoverBorderTrack (*view), -1);
    EXPECT_EQ (TimelineView::TestSeam::lastPlayhead (*view), -1);
    EXPECT_TRUE (view->isTimerRunning());
    // 33 ms are about 30 ticks a second.
    EXPECT_EQ (view->getTimerInterval(), 33);
    EXPECT_TRUE (view->getWantsKeyboardFocus());
    EXPECT_EQ (TimelineView::TestSeam::hScroll (*view).getParentComponent(), view.get());
    EXPECT_EQ (TimelineView::TestSeam::vScroll (*view).getParentComponent(), view.get());

    // A video lane moves the tracks down by 66 px
    fieldsOf (*project).session.video = std::make_shared<VideoAsset>();
    // 44 + 66 = 110; the rows lose the same 66 px, since the view itself does not grow.
    EXPECT_EQ (view->trackAreaTop(), 110);
    EXPECT_EQ (view->trackTop (0), 110);
    EXPECT_EQ (view->trackAreaHeight(), 900 - 12 - 110);
}

TEST (TimelineClipFacts, SyncPointAndSeparatedDialogue)
{
    // The sync point is counted in the source's samples, like the offset, and must lie from offset
    // up to but not including offset + length: with 100 and 50, 149 is inside and 150 is not. -1
    // is outside even for an offset of 0.
    struct SyncCase { juce::int64 offset, length, sync; bool inside; };
    const SyncCase syncCases[] = { { 100, 50, 100, true }, { 100, 50, 149, true }, { 100, 50, 150, false },
                                   { 100, 50, 99, false }, { 0, 50, -1, false } };
    for (auto& c : syncCases)
    {
        Clip clip;
        clip.offset = c.offset;
        clip.length = c.length;
        clip.sync = c.sync;
        EXPECT_EQ (clip.syncPointInside(), c.inside) << "sync " << c.sync;
    }

    // What counts is the end of the file name, _dialoghi.wav in either case. Another extension, a
    // missing underscore or something after .wav makes it an ordinary clip.
    struct NameCase { const char* file; bool separated; };
    const NameCase names[] = { { "/tmp/scena_dialoghi.wav", true }, { "/tmp/SCENA_DIALOGHI.WAV", true },
                               { "/tmp/scena_dialoghi.aif", false }, { "/tmp/dialoghi.wav", false },
                               { "/tmp/scena_dialoghi.wav.bak", false } };
    for (auto& c : names)
    {
        Clip clip;
        clip.asset = std::make_shared<Asset>();
        clip.asset->file = juce::File (c.file);
        EXPECT_EQ (isSeparatedDialogue (clip), c.separated) << c.file;
    }
    // A clip without an asset has no file name to look at and gives false.
    EXPECT_FALSE (isSeparatedDialogue (Clip {}));
}
