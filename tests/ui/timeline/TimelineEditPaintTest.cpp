// What the timeline paints again after a zoom step and during a clip drag: a zoom step
// shows what a view painting for the first time shows at that scale, wherever its pictures
// came from; a drag asks to repaint only the rows it changed, and the window painting just
// those shows the clip where it is; a loop set from outside the view (the LOOP switch, the
// sample editor's audition and its end) shows at the timer's next tick; the end of content
// the scroll reaches follows the clips through moves, deletes and undo.

#include "support/Pixels.h"
#include "support/RepaintRequests.h"
#include "support/TimelineMouseFixture.h"
#include "support/ProjectTestAccess.h"

#include "ui/look/Theme.h"
#include "ui/timeline/layers/LaneLayer.h"

#include <functional>
#include <set>

using namespace vesk;
using namespace vesk::test;

namespace
{
struct TimelineEditPaint : TimelineMouseFixture
{
    std::shared_ptr<Asset> stereo = loadWav ("dialogo", 48000 * 6, 2, sine (330.0, 48000.0, 0.7f));

    juce::Rectangle<int> row (int i) const { return { 0, view->trackTop (i), view->getWidth(), view->trackHeight (i) }; }
    int rowRenders (int i) const { return view->laneLayer().rows().at (project->session().tracks[(size_t) i].id).renders; }
};
} // namespace

TEST_F (TimelineEditPaint, AZoomStepShowsWhatAFreshViewPaintsAtThatScale)
{
    TimelineView::TestSeam::samplesPerPixel (*view) = 400.0;
    TimelineView::TestSeam::viewStart (*view) = 48000.0 * 0.5;
    for (int i = 0; i < 4; ++i)
        for (int k = 0; k < 6; ++k)
        {
            auto& c = addClip (i, stereo, 48000 * (3 * k + i) / 2, 48000 + 12000 * k, 2400 * k);
            c.fadeIn = 6000;
            c.fadeOut = 9000;
        }
    track (1).clips[2].env = { { 0, 0.0f }, { 48000, -12.0f } };
    project->selector().setClipSelected (track (2).clips[1].id, true);
    track (3).live->autoMode.store (1);
    track (3).volAuto = { { 1, 0, 0.0f }, { 2, 96000, -12.0f }, { 3, 200000, 3.0f } };
    fieldsOf (*project).nextPointId = 4;
    project->commit();

    const auto anchor = (float) (headerWidth + 500);
    const auto zoom = [&] (double factor) { return [this, anchor, factor] { view->zoomBy (factor, anchor); }; };
    const auto savedLane = theme::colourTable.lane;

    // Each step ends in a scale some earlier step showed, or in a new one; at another view
    // start, after an edit, a theme change and a track height change.
    const std::vector<std::pair<const char*, std::function<void()>>> steps {
        { "in", zoom (1.25) },
        { "out, to the first scale", zoom (0.8) },
        { "in again", zoom (1.25) },
        { "further in, a new scale", zoom (1.5) },
        { "back out", zoom (1.0 / 1.5) },
        { "scrolled by a fraction of a pixel, then out", [&] { TimelineView::TestSeam::viewStart (*view) += 0.37 * view->getSamplesPerPixel(); zoom (0.8)(); } },
        { "scrolled by whole pixels, then in", [&] { TimelineView::TestSeam::viewStart (*view) += 57 * view->getSamplesPerPixel(); zoom (1.25)(); } },
        { "a clip moved, then out", [&] { track (0).clips[1].start += 4800; project->commit(); zoom (0.8)(); } },
        { "lane colour, then in", [&] { theme::colourTable.lane = juce::Colour (0xff283040u); zoom (1.25)(); } },
        { "track height, then out", [&] { track (2).live->view.height.store (140); zoom (0.8)(); } },
        { "waveform loaded, then in", [&] { track (1).clips[0].asset = loadWav ("altro", 48000 * 6, 1, sine (90.0, 48000.0, 0.3f)); project->commit(); zoom (1.25)(); } },
    };

    auto before = paintView (*view);
    for (auto& [name, step] : steps)
    {
        step();
        const auto after = paintView (*view);
        EXPECT_FALSE (samePixels (after, before)) << name << ": the step shows";
        EXPECT_TRUE (samePixels (after, paintFresh())) << name << ": nothing stale";
        before = after;
    }
    theme::colourTable.lane = savedLane;
}

TEST_F (TimelineEditPaint, ADragRepaintsOnlyTheRowsItChangedAndShowsTheClipWhereItIs)
{
    TimelineView::TestSeam::snapEnabled (*view) = false;
    for (int i = 0; i < 4; ++i)
        for (int k = 0; k < 4; ++k)
            clip (i, 1.0 + 3.0 * k, 2.0);
    project->commit();

    auto* requests = new RepaintRequests();   // the view owns it
    view->setCachedComponentImage (requests);
    view->setVisible (true);
    project->dispatchPendingMessages();
    auto window = paintView (*view);

    // The press selects the clip and its track: the whole view shows it. The revisions
    // count the selection at the next edit's end, here rather than at the first drag step.
    const auto grabbed = track (1).clips[1].id;
    const auto from = body (grabbed);
    press (from);
    project->commit();
    project->dispatchPendingMessages();
    window = paintView (*view);
    const auto rendersBefore = view->laneLayer().wholeRenders();
    const std::vector<int> renders { rowRenders (0), rowRenders (1), rowRenders (2), rowRenders (3) };

    // Each step: where the pointer goes and the rows it changes.
    const struct { const char* name; juce::Point<int> to; std::set<int> rows; } steps[] = {
        { "along the row", shifted (from, 60), { 1 } },
        { "further along", shifted (from, 75), { 1 } },
        { "down a row", shifted (from, 75, 96), { 1, 2 } },
        { "back left there", shifted (from, -30, 96), { 2 } },
    };
    for (auto& step : steps)
    {
        requests->areas.clear();
        requests->all = false;
        dragTo (step.to);
        project->dispatchPendingMessages();

        EXPECT_FALSE (requests->all) << step.name;
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ (requests->areas.intersects (row (i).withTrimmedRight (TimelineContext::scrollBarSize)), step.rows.count (i) > 0)
                << step.name << ", row " << i;

        // The window paints what the view asked for over what it showed.
        {
            juce::Graphics g (window);
            g.reduceClipRegion (requests->areas);
            view->paint (g);
        }
        EXPECT_TRUE (samePixels (window, paintFresh())) << step.name;
    }
    release (shifted (from, -30, 96));

    // Only where the clip was and is: no row picture and not the lane area's was painted whole.
    EXPECT_EQ (view->laneLayer().wholeRenders(), rendersBefore);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (rowRenders (i), renders[(size_t) i]) << "row " << i;
    view->setCachedComponentImage (nullptr);
}

TEST_F (TimelineEditPaint, ALoopSetOutsideTheViewShowsAtTheNextTick)
{
    clip (0, 1.0, 3.0);
    clip (1, 2.0, 2.0);
    project->commit();

    auto* requests = new RepaintRequests();   // the view owns it
    view->setCachedComponentImage (requests);
    view->setVisible (true);
    project->dispatchPendingMessages();
    view->timerCallback();
    auto window = paintView (*view);
    const auto ruler = juce::Rectangle<int> (0, 0, view->getWidth(), view->trackAreaTop());
    std::vector<juce::Image> rulers { window.getClippedImage (ruler).createCopy() };

    // Each step: the loop as the engine gets it from outside the view, and the earlier
    // step whose ruler it shows again (-1: one unlike the step before). Step 0 is the start.
    const struct { const char* name; double from, to; bool on; int sameAs; } steps[] = {
        { "an audition loops a clip's span", 1.0, 4.0, true, -1 },
        { "its end gives back no region", 0.0, 0.0, false, 0 },
        { "a region of the user's, LOOP off", 6.0, 7.0, false, -1 },
        { "an audition over it", 1.0, 4.0, true, 1 },
        { "its end gives the user's region back", 6.0, 7.0, false, 3 },
        { "LOOP switched on", 6.0, 7.0, true, -1 },
    };
    for (auto& step : steps)
    {
        requests->areas.clear();
        requests->all = false;
        engine.transport.setLoop ((juce::int64) (step.from * second), (juce::int64) (step.to * second), step.on);
        view->timerCallback();

        // The window paints what the view asked for over what it showed.
        {
            juce::Graphics g (window);
            if (! requests->all)
                g.reduceClipRegion (requests->areas);
            if (requests->all || ! requests->areas.isEmpty())
                view->paint (g);
        }
        EXPECT_TRUE (samePixels (window, paintFresh())) << step.name << ": nothing stale";
        rulers.push_back (window.getClippedImage (ruler).createCopy());
        if (step.sameAs >= 0)
            EXPECT_TRUE (samePixels (rulers.back(), rulers[(size_t) step.sameAs])) << step.name;
        else
            EXPECT_FALSE (samePixels (rulers.back(), rulers[rulers.size() - 2])) << step.name << ": the step shows";
    }
    view->setCachedComponentImage (nullptr);
}

TEST_F (TimelineEditPaint, TheEndOfContentFollowsMovesDeletesAndUndo)
{
    TimelineView::TestSeam::snapEnabled (*view) = false;
    clip (0, 1.0, 2.0);
    const auto last = clip (1, 2.0, 3.0);
    clip (2, 0.5, 1.0);
    project->commit();

    // Each case: what it does and where the content ends after it, in seconds.
    const std::vector<std::tuple<const char*, std::function<void()>, double>> cases {
        { "as made", [] {}, 5.0 },
        { "the last clip dragged left", [&] { gesture (body (last), { shifted (body (last), -100) }); }, 4.0 },
        { "the last clip dragged right", [&] { gesture (body (last), { shifted (body (last), 300) }); }, 7.0 },
        { "undo", [&] { project->undo(); }, 4.0 },
        { "the last clip deleted", [&] { project->clips().deleteClip (last); }, 3.0 },
        { "undo", [&] { project->undo(); }, 4.0 },
        { "redo", [&] { project->redo(); }, 3.0 },
    };
    for (auto& [name, action, seconds] : cases)
    {
        action();
        EXPECT_EQ (view->contentEnd(), (juce::int64) (seconds * second)) << name;
        EXPECT_EQ (view->contentEnd(), project->contentEndSample()) << name;
        EXPECT_EQ (view->timelineLength(), (double) (std::max (view->contentEnd(), (juce::int64) 240 * second) + 60 * second)) << name;
    }
}
