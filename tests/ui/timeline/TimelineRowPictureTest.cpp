// The lane rows (with their automation and the time ranges over them) and the track headers
// are drawn from pictures kept between paints: after each kind of edit the view that painted
// before shows exactly what a view painting for the first time shows.

#include "support/Pixels.h"
#include "support/TimelineFixture.h"
#include "support/ProjectTestAccess.h"

#include "ui/look/Theme.h"
#include "ui/timeline/layers/LaneLayer.h"
#include "ui/timeline/layers/RulerLayer.h"

using namespace vesk;

namespace
{
// Paints a view that has painted before, then compares its pixels with those of a reference,
// mostly a fresh view on the same project. The tests write to the session, the transport or the
// view's own state, commit where the session changed, and paint again. The constructor sets a
// small scene, and fillAcrossScreens adds one wide enough to scroll through. Beside the pixels,
// the counters and row map of the lane and ruler layers show how much was painted and which rows
// still hold a picture.
struct TimelineRowPictures : test::TimelineFixture
{
    std::shared_ptr<Asset> stereo = loadWav ("dialogo", 48000 * 6, 2, test::sine (330.0, 48000.0, 0.7f));

    TimelineRowPictures()
    {
        // At 400 samples per pixel the first clip, 192000 samples long, is 480 px wide.
        TimelineView::TestSeam::samplesPerPixel (*view) = 400.0;
        // Fade and envelope are written through this reference before the next clip goes onto the
        // same track, so nothing relies on it staying valid after that.
        auto& first = addClip (0, stereo, 48000, 48000 * 4);
        first.fadeOut = 12000;
        // Envelope times count samples of the source and values are dB, linear between points:
        // half way, at 48000, the level is -6 dB.
        first.env = { { 0, 0.0f }, { 96000, -12.0f } };
        // Starts at 192000 while the first clip ends at 48000 + 192000 = 240000, so the two
        // overlap by 48000 samples, 120 px at this zoom.
        addClip (0, stereo, 48000 * 4, 48000 * 2, 24000);
        addClip (1, stereo, 24000, 48000 * 5);
        project->selector().setClipSelected (track (1).clips[0].id, true);
    }

    /** Four tracks more, with what lies across many screens: a long selected clip with fades,
        an envelope and a sync point; overlapping clips (crossfade marks); an offline clip; an
        automation lane; cues, one with a label clinging to the lane edge; the loop and the
        export range. */
    void fillAcrossScreens()
    {
        // Tracks 2, 3 and 4 are filled below. Track 5 gets no clip here, and the scroll test
        // counts on that when it measures the cost of one plain row.
        for (int t = 0; t < 4; ++t)
            project->tracks().createTrack();

        const auto longer = loadWav ("lungo", 48000 * 24, 2, test::sine (210.0, 48000.0, 0.8f));
        // Begins at 384000, after the fixture's clip on this track has ended at 264000. It reads
        // the source from 4800 to 1060800, inside the 1152000 samples loaded, and is 2640 px wide
        // at 400 samples per pixel.
        auto& along = addClip (1, longer, 48000 * 8, 48000 * 22, 4800);
        along.fadeIn = along.fadeOut = 48000 * 2;
        along.sync = 48000 * 5;
        // The first point lies at the clip's offset of 4800 and the last at 979800, still inside
        // the clip. The values run 0, -7, -14, -21, -28, -5 and so on, so neighbouring stretches
        // differ in level.
        for (int p = 0; p < 40; ++p)
            along.env.push_back ({ 4800 + (juce::int64) p * 25000, (float) ((p * 7) % 30) * -1.0f });
        project->selector().setClipSelected (along.id, true);
        // A new clip every 43200 samples, each 48000 long, so each one overlaps the next by 4800
        // samples, 12 px at 400 samples per pixel.
        for (int c = 0; c < 30; ++c)
            addClip (2, stereo, 48000 * 8 + (juce::int64) c * 43200, 48000, 1000).fadeIn = 9000;

        // Built by hand instead of with loadWav: it has a name, a path and a channel count but is
        // given no samples, and the missing flag is set directly.
        auto offline = std::make_shared<Asset>();
        offline->name = "perso";
        offline->file = juce::File ("/nonexistent/perso.wav");
        offline->missing = true;
        offline->channels = 2;
        addClip (3, offline, 48000 * 9, 48000 * 20);

        track (4).live->autoMode.store (1);
        // Points are added in order of time, 14000 samples or 35 px apart at 400 samples per
        // pixel. Their values fall from 0 to -35 dB in steps of 5 and start again after eight
        // points.
        for (int p = 0; p < 200; ++p)
            track (4).volAuto.push_back ({ p + 1, (juce::int64) p * 14000, (float) ((p * 5) % 40) * -1.0f });

        // The first cue runs from 432000 to 1248000. The others last 30000 samples each and start
        // 40000 apart, so cues 1 to 20, counted from 0, begin while the long one is still running.
        for (int k = 0; k < 30; ++k)
        {
            AdrCue cue;
            cue.id = k + 1;
            cue.number = k + 1;
            cue.character = k == 0 ? "Personaggio con un nome lungo" : "Marco";
            cue.in = k == 0 ? 48000 * 9 : 48000 * 9 + (juce::int64) k * 40000;
            cue.out = k == 0 ? 48000 * 26 : cue.in + 30000;
            fieldsOf (*project).session.adrCues.push_back (cue);
        }
        engine.transport.setLoop (48000 * 10, 48000 * 12, true);
        project->selector().setExportRange (48000 * 11, 48000 * 27);
        project->commit();
    }
};
} // namespace

// The edits pile up: each works on the state left by the one before, and the same view paints
// after each, so a picture kept too long at any step shows against the fresh view.
TEST_F (TimelineRowPictures, EveryEditShowsAsAFreshViewPaintsIt)
{
    // With the timer stopped, no timer callback can change the view between two paints that are to
    // be compared.
    view->stopTimer();
    // Looks the clip up anew at each use, so no edit holds a reference from an earlier step.
    auto clip = [this] (int t, int k) -> Clip& { return track (t).clips[(size_t) k]; };

    // Edits made the way gestures make them: on the session, each step ended by a commit
    // (which raises the revisions), without a change message.
    const std::vector<std::pair<const char*, std::function<void()>>> edits {
        { "gain", [&] { clip (0, 0).gainDb = 6.0f; } },
        { "fade in", [&] { clip (0, 0).fadeIn = 48000; } },
        { "trim start", [&] { auto& c = clip (0, 1); c.start += 24000; c.offset += 24000; c.length -= 24000; } },
        { "trim end", [&] { clip (1, 0).length -= 48000; } },
        { "envelope point", [&] { clip (0, 0).env.push_back ({ 150000, 6.0f }); } },
        { "mute", [&] { clip (1, 0).muted = true; } },
        { "selection", [&] { project->selector().setClipSelected (clip (0, 1).id, true); } },
        { "clip name", [&] { clip (0, 0).name = "Battuta 12"; } },
        { "other audio", [&] { clip (0, 1).asset = loadWav ("altro", 48000 * 6, 1, test::sine (90.0, 48000.0, 0.3f)); } },
        { "track colour", [&] { track (1).colour = juce::Colour (0xff40a060u); } },
        { "track locked", [&] { track (0).locked = true; } },
        { "track height", [&] { track (0).live->view.height.store (150); } },
        { "envelope tool", [&] { TimelineView::TestSeam::tool (*view) = Tool::clipEnvelope; } },
        { "zoom", [&] { TimelineView::TestSeam::samplesPerPixel (*view) = 250.0; } },
        { "scroll by a fraction of a pixel", [&] { TimelineView::TestSeam::viewStart (*view) += 100.3; } },
        { "lane colour", [&] { theme::colourTable.lane = juce::Colour (0xff283040u); } },
    };

    // The colour table is shared by the whole program, so the lane colour has to be put back for
    // the tests that run later. The checks in the loop are EXPECT, which carries on after a
    // failure, so the line that restores it is still reached.
    const auto savedLane = theme::colourTable.lane;
    auto before = paintView (*view);
    for (auto& [name, edit] : edits)
    {
        edit();
        project->commit();
        const auto after = paintView (*view);
        // Without this check an edit that draws nothing would pass the next one for no reason, as
        // an old picture would match the fresh view as well.
        EXPECT_FALSE (test::samePixels (after, before)) << name << ": the edit shows";
        EXPECT_TRUE (test::samePixels (after, paintFresh())) << name << ": nothing stale";
        // The next edit is measured against this state, not against the first paint.
        before = after;
    }
    theme::colourTable.lane = savedLane;
}

TEST_F (TimelineRowPictures, RowsOnScreenOnlyAndAPartialRepaintMatchesTheWhole)
{
    view->stopTimer();
    // Enough tracks that some rows must lie below the view, which the count of kept pictures
    // relies on.
    for (int t = 0; t < 12; ++t)
        project->tracks().createTrack();
    addClip (14, stereo, 0, 48000 * 3);

    const auto whole = paintView (*view);
    // The row map holds an entry for each row that keeps a picture, so its size tells how many
    // rows are kept.
    const auto shown = (int) view->laneLayer().rows().size();
    EXPECT_GT (shown, 0);
    EXPECT_LT (shown, (int) project->session().tracks.size()) << "rows below the view keep no picture";

    // Scrolled to the bottom, and back: a column painted alone equals the same column of a
    // whole paint.
    TimelineView::TestSeam::scrollY (*view) = 100000;
    // The offset was written directly, far past the end, so it has to be brought into range before
    // the view paints.
    view->clampScroll();
    paintView (*view);
    // Once scrolled off the screen, the first row has lost its picture. The narrow paint below
    // therefore starts without one and has to make what it shows.
    EXPECT_EQ (view->laneLayer().rows().count (track (0).id), 0u);
    TimelineView::TestSeam::scrollY (*view) = 0;

    juce::Image column (juce::Image::ARGB, view->getWidth(), view->getHeight(), true);
    {
        juce::Graphics g (column);
        // Only x from 600 to 619 may be painted, as when the system asks for a narrow strip again.
        g.reduceClipRegion (600, 0, 20, view->getHeight());
        view->paint (g);
    }
    // Only the strip is compared, because the rest of the column image stays transparent.
    EXPECT_TRUE (test::samePixels (column.getClippedImage ({ 600, 0, 20, view->getHeight() }),
                                   whole.getClippedImage ({ 600, 0, 20, view->getHeight() })));
}

TEST_F (TimelineRowPictures, HeadersOverlaysAndTimeRangesShowEveryChange)
{
    view->stopTimer();
    // Turned on before the first paint, so that the steps that add a point, change the parameter
    // and switch automation off each have something to change.
    track (1).live->autoMode.store (1);
    track (1).volAuto = { { 1, 0, 0.0f }, { 2, 96000, -12.0f } };
    AdrCue cue;
    cue.id = 1;
    cue.number = 7;
    cue.character = "Marco";
    cue.in = 24000;
    cue.out = 120000;
    fieldsOf (*project).session.adrCues.push_back (cue);

    // Steps are split so that each changes one thing. The loop step hands on the present looping
    // state and so moves only the range, leaving the switch to the step after it. The export range
    // is set in two calls, each reading the other end from the settings so as to keep it.
    const std::vector<std::pair<const char*, std::function<void()>>> edits {
        { "mute", [&] { track (0).live->mute.store (true); } },
        { "solo", [&] { track (1).live->solo.store (true); } },
        { "arm", [&] { track (0).live->armed.store (true); } },
        { "trim", [&] { track (1).live->trim.store (6.0f); } },
        { "name", [&] { track (0).name = "Voce Marco"; } },
        { "track selected", [&] { project->selector().selectTrack (track (1).id); } },
        { "border hover", [&] { TimelineView::TestSeam::hoverBorderTrack (*view) = 0; } },
        { "header controls", [&] { TimelineView::TestSeam::headerControls (*view) = 0; } },
        { "panel colour", [&] { theme::colourTable.panel = juce::Colour (0xff30343cu); } },
        { "meter levels", [&] { TimelineView::TestSeam::meters (*view)[track (0).id] = { -6.0f, -12.0f, -3.0f, 0 }; } },
        { "automation point", [&] { track (1).volAuto.push_back ({ 3, 200000, 6.0f }); } },
        { "automation lane", [&] { track (1).live->view.autoParam.store (1); } },
        { "automation off", [&] { track (1).live->autoMode.store (0); } },
        { "loop", [&] { engine.transport.setLoop (48000, 144000, engine.transport.isLooping()); } },
        { "loop on", [&] { engine.transport.setLooping (true); } },
        { "export range", [&] { project->selector().setExportRange (96000, project->settings().exportOut); project->selector().setExportRange (project->settings().exportIn, 192000); } },
        { "cue status", [&] { fieldsOf (*project).session.adrCues[0].status = CueStatus::Approved; } },
        { "current cue", [&] { project->selector().setCurrentCue (1); } },
    };

    const auto savedPanel = theme::colourTable.panel;
    auto before = paintView (*view);
    for (auto& [name, edit] : edits)
    {
        // The header controls step, two steps earlier, left this value at 0. It is 255 from here
        // on, for the meter step and those after it.
        if (std::string (name) == "meter levels")
            TimelineView::TestSeam::headerControls (*view) = 255;
        edit();
        project->commit();
        const auto after = paintView (*view);
        EXPECT_FALSE (test::samePixels (after, before)) << name << ": the edit shows";
        EXPECT_TRUE (test::samePixels (after, paintFresh())) << name << ": nothing stale";
        before = after;
    }
    theme::colourTable.panel = savedPanel;
}

// Meter levels change between paints without any commit, so a repaint of the header alone has to
// find the new levels by itself, whether the meter is drawn over the picture or is part of it.
TEST_F (TimelineRowPictures, AHeaderRepaintAfterAMeterStepMatchesTheWholePaintAtEveryHeight)
{
    view->stopTimer();
    // 68 px: the lower button row overlaps the meter, whose levels then live in the picture.
    for (const auto height : { 60, 68, 80, 120 })
    {
        track (0).live->view.height.store (height);
        TimelineView::TestSeam::meters (*view)[track (0).id] = { -30.0f, -40.0f, -20.0f, 0 };
        // Leaves the view with pictures made while the levels were low; the levels set next must
        // replace them on screen.
        paintView (*view);

        TimelineView::TestSeam::meters (*view)[track (0).id] = { -3.0f, -9.0f, -1.0f, 0 };
        // The header of the first track only: the full header width and the height of its row,
        // without the lanes.
        const juce::Rectangle<int> strip (0, view->trackTop (0), headerWidth, view->trackHeight (0));
        juce::Image part (juce::Image::ARGB, view->getWidth(), view->getHeight(), true);
        {
            juce::Graphics g (part);
            g.reduceClipRegion (strip);
            view->paint (g);
        }
        const auto whole = paintFresh();
        EXPECT_TRUE (test::samePixels (part.getClippedImage (strip), whole.getClippedImage (strip))) << "height " << height;
    }
}

// Compares pixels to show that the scroll is right, and counters to show that it is cheap. Track 5
// stands for the cost, since it has no clips of its own.
TEST_F (TimelineRowPictures, AScrolledViewPaintsWhatAFreshViewPaintsThereAndOnlyTheColumnsBroughtIn)
{
    view->stopTimer();
    fillAcrossScreens();

    // Refers to the layer's live map, not to a copy, so the counters read through it are the
    // current ones after each paint.
    const auto& empty = view->laneLayer().rows();
    const auto emptyRow = track (5).id;
    const auto width = view->laneWidth();

    // Whole pixels (left and right, small, large, beyond the lanes' width) from view starts
    // that are not whole pixels, at a zoom that reads samples and two that read overviews.
    const struct { double spp; Tool tool; } zooms[] = { { 400.0, Tool::select }, { 37.5, Tool::clipEnvelope }, { 1234.5, Tool::select } };
    // Negative moves go back in time. The two entries made from the width leave one column of the
    // old picture in view, or none at all.
    const int moves[] = { 1, 3, 164, -7, -321, width - 1, -2 * width, 50, -1 };
    for (auto& zoom : zooms)
    {
        TimelineView::TestSeam::samplesPerPixel (*view) = zoom.spp;
        TimelineView::TestSeam::tool (*view) = zoom.tool;
        // 480137 samples are 1200.34 px at 400 samples per pixel, so the view begins part way into
        // a pixel. Moves by whole pixels keep that fraction.
        TimelineView::TestSeam::viewStart (*view) = 48000.0 * 10 + 137.0;
        // Makes the pictures for the new zoom and tool first, so that the counters below measure
        // the scroll alone.
        paintView (*view);

        for (const auto move : moves)
        {
            const auto rendersBefore = empty.at (emptyRow).renders;
            const auto columnsBefore = empty.at (emptyRow).columnsPainted;
            const auto rulerBefore = view->rulerLayer().renders();
            TimelineView::TestSeam::viewStart (*view) += move * zoom.spp;

            // The scroll paints the lane area straight to the screen and the part of the
            // ruler over the lanes; the next frame paints the lane area's picture.
            const auto scrolled = paintView (*view);
            const auto fresh = paintFresh();
            // Has to be read before the second paint of this view, as it asks for exactly one
            // ruler render for the scroll.
            EXPECT_EQ (view->rulerLayer().renders(), rulerBefore + 1) << zoom.spp << " spp, " << move << " px";
            EXPECT_TRUE (test::samePixels (paintView (*view), fresh)) << zoom.spp << " spp, " << move << " px: the frame after";
            // Counted here by hand so that a failure can name the first differing pixel; the
            // counter goes up only for pixels that differ.
            int differing = 0;
            juce::Point<int> firstDifference;
            for (int y = 0; y < fresh.getHeight(); ++y)
                for (int x = 0; x < fresh.getWidth(); ++x)
                    if (scrolled.getPixelAt (x, y) != fresh.getPixelAt (x, y) && differing++ == 0)
                        firstDifference = { x, y };
            EXPECT_EQ (differing, 0) << zoom.spp << " spp, " << move << " px: first at " << firstDifference.toString();

            // Whole tiles that hold the columns brought in, and no more.
            const auto& row = empty.at (emptyRow);
            // Renders count whole paintings of the row, so a scroll by whole pixels must leave
            // this unchanged.
            EXPECT_EQ (row.renders, rendersBefore) << zoom.spp << " spp, " << move << " px";
            // The columns brought in can begin and end inside a tile, which costs up to one more
            // tile at each end. For a move of -321 the limit is 321 columns plus two tiles; for
            // twice the width it is one width plus two tiles.
            EXPECT_LE (row.columnsPainted - columnsBefore, std::min (std::abs (move), width) + 2 * LaneLayer::tileWidth)
                << zoom.spp << " spp, " << move << " px";
        }
    }

    // A scroll by a fraction of a pixel paints the rows whole.
    const auto rendersBefore = empty.at (emptyRow).renders;
    // Half a pixel at the zoom the loop ended with, 617.25 samples. Columns already painted cannot
    // be moved by half a pixel and still be right.
    TimelineView::TestSeam::viewStart (*view) += 0.5 * 1234.5;
    EXPECT_TRUE (test::samePixels (paintView (*view), paintFresh()));
    EXPECT_EQ (empty.at (emptyRow).renders, rendersBefore + 1);
}

// Both views share one project and engine, so they can differ only in their own state and in how
// the rows are divided among threads.
TEST_F (TimelineRowPictures, RowsPaintedOnSeveralThreadsShowWhatOneThreadPaints)
{
    // Three threads beside the message thread, whatever the machine has, against a view that
    // paints alone; the same steps on both, every frame compared.
    view->stopTimer();
    fillAcrossScreens();
    // Two clips that overlap from 480000 to 576000, on a track with lanes switched on.
    track (5).lanes = true;
    addClip (5, stereo, 48000 * 9, 48000 * 3);
    addClip (5, stereo, 48000 * 10, 48000 * 3).name = "Seconda ripresa";
    project->commit();
    TimelineView::TestSeam::rowHelpers (*view, 3);

    TimelineView alone (*project, engine);
    alone.stopTimer();
    alone.setSize (view->getWidth(), view->getHeight());
    TimelineView::TestSeam::rowHelpers (alone, 0);
    for (auto* v : { view.get(), &alone })
    {
        TimelineView::TestSeam::samplesPerPixel (*v) = 400.0;
        TimelineView::TestSeam::viewStart (*v) = 48000.0 * 8 + 137.0;
    }

    // A third of the way across the lanes. Both views zoom around the same point, so their starts
    // should stay equal.
    const auto anchor = (float) (headerWidth + view->laneWidth() / 3);
    const std::vector<std::pair<const char*, std::function<void (TimelineView&)>>> steps {
        { "first paint", [] (TimelineView&) {} },
        { "zoom in", [&] (TimelineView& v) { v.zoomBy (1.25, anchor); } },
        { "zoom out to a new scale", [&] (TimelineView& v) { v.zoomBy (1.0 / 1.37, anchor); } },
        { "zoom out to overviews", [&] (TimelineView& v) { v.zoomBy (1.0 / 6.0, anchor); } },
        { "scroll by many tiles", [] (TimelineView& v) { TimelineView::TestSeam::viewStart (v) += 700.0 * TimelineView::TestSeam::samplesPerPixel (v); } },
        { "scroll by a few pixels", [] (TimelineView& v) { TimelineView::TestSeam::viewStart (v) -= 9.0 * TimelineView::TestSeam::samplesPerPixel (v); } },
        { "zoom in to samples", [&] (TimelineView& v) { v.zoomBy (30.0, anchor); } },
        { "envelope tool", [] (TimelineView& v) { TimelineView::TestSeam::tool (v) = Tool::clipEnvelope; } },
        { "zoom back", [&] (TimelineView& v) { v.zoomBy (1.0 / 30.0, anchor); } },
    };
    for (auto& [name, step] : steps)
    {
        step (*view);
        step (alone);
        // Stops the test if the views have drifted apart, since comparing pixels of two different
        // places or scales would say nothing.
        ASSERT_EQ (TimelineView::TestSeam::viewStart (*view), TimelineView::TestSeam::viewStart (alone)) << name;
        ASSERT_EQ (TimelineView::TestSeam::samplesPerPixel (*view), TimelineView::TestSeam::samplesPerPixel (alone)) << name;
        // Painted once and compared twice: with the view that paints alone, and with a fresh one
        // that has no earlier steps behind it.
        const auto shared = paintView (*view);
        EXPECT_TRUE (test::samePixels (shared, paintView (alone))) << name;
        EXPECT_TRUE (test::samePixels (shared, paintFresh())) << name << ": nothing stale";
    }
    // More rows than the four threads, so there is enough work to share out.
    EXPECT_GT (view->laneLayer().rows().size(), 4u);
}
