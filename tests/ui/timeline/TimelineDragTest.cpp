// Drags and releases on the timeline as mouse events from the desktop's mouse source, on a
// real project with WAV clips: thresholds and undo steps, the limits each gesture keeps,
// the new-track hint and shuffle, warp anchors, envelope points and clip gain; the wheel
// and the pinch.

#include "support/TimelineMouseFixture.h"

#include <cmath>

using namespace vesk;
using namespace vesk::test;
using Mode = TimelineView::DragMode;

namespace
{
struct TimelineDrag : TimelineMouseFixture
{
    size_t undoDepth() const { return project->undoStack.size(); }

    juce::MouseEvent at (juce::Point<int> p, juce::ModifierKeys mods = juce::ModifierKeys()) const { return event (p, mods); }

    void wheel (juce::Point<int> p, float dx, float dy, juce::ModifierKeys mods = juce::ModifierKeys())
    {
        juce::MouseWheelDetails details {};
        details.deltaX = dx;
        details.deltaY = dy;
        view->mouseWheelMove (at (p, mods), details);
    }

    static juce::Point<int> shifted (juce::Point<int> p, int dx, int dy = 0) { return p.translated (dx, dy); }
};

const auto shift = juce::ModifierKeys::shiftModifier;
} // namespace

//==============================================================================
TEST_F (TimelineDrag, ClipMovesFromThreePixelsInOneUndoStepAndStopAtZero)
{
    const auto a = clip (0, 2.0, 1.0);
    const auto from = body (a);
    const auto depth = undoDepth();

    press (from);
    dragTo (shifted (from, 2));
    EXPECT_EQ (find (a).start, 2 * second);
    EXPECT_EQ (undoDepth(), depth);
    dragTo (shifted (from, 3));
    EXPECT_EQ (find (a).start, 2 * second + 3 * 480);
    dragTo (shifted (from, 40));
    EXPECT_EQ (find (a).start, 2 * second + 40 * 480);
    release (shifted (from, 40));
    EXPECT_EQ (undoDepth(), depth + 1);
    project->undo();
    EXPECT_EQ (find (a).start, 2 * second);

    // A press that does not move leaves nothing behind.
    gesture (from, { shifted (from, 1, 1) });
    EXPECT_EQ (find (a).start, 2 * second);
    EXPECT_EQ (undoDepth(), depth);

    // Three clips on two tracks dragged -5 s stop when the earliest reaches 0, spacing kept.
    const auto b = clip (0, 4.0, 1.0), c = clip (1, 1.0, 1.0);
    project->setSelectedClips ({ a, b, c });
    const auto grab = body (a);
    gesture (grab, { shifted (grab, -100), shifted (grab, -500) });
    EXPECT_EQ (find (c).start, 0);
    EXPECT_EQ (find (a).start, 1 * second);
    EXPECT_EQ (find (b).start, 3 * second);
    EXPECT_EQ (rowOf (c), 1);
}

TEST_F (TimelineDrag, TrimsKeepToTheSourceAndSixtyFourSamples)
{
    const auto a = clip (0, 2.0, 4.0);
    const auto r = bounds (a);
    const juce::Point<int> startEdge (juce::roundToInt (r.getX()) + 2, juce::roundToInt (r.getCentreY()));
    const juce::Point<int> endEdge (juce::roundToInt (r.getRight()) - 2, startEdge.y);
    project->findClip (a)->fadeOut = second;

    // Offset 0: the start cannot go left of the source's first sample.
    gesture (startEdge, { shifted (startEdge, -60) });
    EXPECT_EQ (find (a).start, 2 * second);
    EXPECT_EQ (find (a).length, 4 * second);

    // Towards the end it stops 64 samples before it; the fade is cut to the new length.
    gesture (startEdge, { shifted (startEdge, 1000) });
    EXPECT_EQ (find (a).start, 6 * second - 64);
    EXPECT_EQ (find (a).offset, 4 * second - 64);
    EXPECT_EQ (find (a).length, 64);
    EXPECT_EQ (find (a).fadeOut, 64);

    // The end stops at the source's last sample (the WAV is 12 s long).
    project->undo();
    view->viewStart = 0.0;   // the drag past the lanes' right edge scrolled the view
    gesture (endEdge, { shifted (endEdge, 2000) });
    EXPECT_EQ (find (a).start, 2 * second);
    EXPECT_EQ (find (a).length, 12 * second);
    project->undo();
    view->viewStart = 0.0;
    gesture (endEdge, { shifted (endEdge, -3000) });
    EXPECT_EQ (find (a).length, 64);
}

TEST_F (TimelineDrag, CueEdgesKeepAMinimumLength)
{
    AdrCue cue;
    cue.in = 2 * second;
    cue.out = 4 * second;
    const auto id = project->addCue (cue);
    const auto strip = view->trackAreaTop() + 3;

    gesture ({ xAt (2.0), strip }, { { xAt (7.0), strip } });
    EXPECT_EQ (project->findCue (id)->in, 4 * second - second / 10);

    gesture ({ xAt (4.0), strip }, { { xAt (0.5), strip } });
    EXPECT_EQ (project->findCue (id)->out, 4 * second);   // in + 0.1 s, with the in at 3.9 s
    EXPECT_EQ (project->findCue (id)->in, 4 * second - second / 10);
}

TEST_F (TimelineDrag, ExportRangeStretchAndVideoOffsetLimits)
{
    // An export-range drag under 4 px clears the range; a longer one sets it.
    project->setExportRange (2 * second, project->exportOut);
    project->setExportRange (project->exportIn, 5 * second);
    gesture ({ xAt (8.0), 6 }, { { xAt (8.0) + 3, 6 } });
    EXPECT_EQ (project->exportIn, -1);
    EXPECT_EQ (project->exportOut, -1);
    gesture ({ xAt (8.0), 6 }, { { xAt (9.0), 6 } });
    EXPECT_EQ (project->exportIn, 8 * second);
    EXPECT_EQ (project->exportOut, 9 * second);

    // Stretch: three times the length gives ratio 3; the preview stops at four times.
    const auto a = clip (1, 1.0, 1.0);
    std::vector<std::pair<double, juce::int64>> stretched;
    view->onStretchClip = [&] (juce::int64 id, double ratio, juce::int64 start) {
        EXPECT_EQ (id, a);
        stretched.push_back ({ ratio, start });
    };
    view->setTool (Tool::stretch);
    const auto right = body (a, 0.8f);
    press (right);
    dragTo ({ xAt (7.0), right.y });
    EXPECT_EQ (view->stretch.previewLength, 4 * second);
    dragTo ({ xAt (4.0), right.y });
    release ({ xAt (4.0), right.y });
    ASSERT_EQ (stretched.size(), 1u);
    EXPECT_NEAR (stretched[0].first, 3.0, 1.0e-9);
    EXPECT_EQ (stretched[0].second, 1 * second);
    EXPECT_EQ (view->stretch.clipId, 0);
    EXPECT_FALSE (view->stretch.preview.isValid());

    // A release without a drag keeps the length: nothing.
    gesture (right, {});
    EXPECT_EQ (stretched.size(), 1u);
    view->setTool (Tool::select);

    // Video offset: nothing under 4 px, exactly 0 within 8 px, else whole frames.
    auto video = std::make_shared<VideoAsset>();
    video->duration = 60.0;
    video->fps = 25.0;
    video->offset = 0.0;
    project->session.video = video;
    view->resized();
    int offsetCalls = 0;
    view->onVideoOffsetChanged = [&] { ++offsetCalls; };
    const juce::Point<int> lane (xAt (5.0), 44 + 30);

    press (lane);
    dragTo (shifted (lane, 3));
    EXPECT_EQ (offsetCalls, 0);
    dragTo (shifted (lane, 7));
    EXPECT_EQ (video->offset.load(), 0.0);
    dragTo (shifted (lane, 33));   // 0.33 s: 8.25 frames
    EXPECT_DOUBLE_EQ (video->offset.load(), 8.0 / 25.0);
    dragTo (shifted (lane, -33));
    EXPECT_DOUBLE_EQ (video->offset.load(), -8.0 / 25.0);
    release (shifted (lane, -33));
    EXPECT_GT (offsetCalls, 0);

    // A click on the lane without a drag locates instead.
    gesture (lane, { shifted (lane, 1) });
    EXPECT_NEAR ((double) engine.transport.pendingLocate(), 5.0 * second, 480.0);
}

TEST_F (TimelineDrag, TrimKnobAndZoomArea)
{
    const auto knob = view->trimKnobBounds (1).getCentre();
    const auto depth = undoDepth();

    struct Case { int up; juce::ModifierKeys mods; float from, db; };
    const Case cases[] = {
        { 40, left(), 0.0f, 10.0f }, { 40, left (shift), 0.0f, 1.6f }, { 40, left(), 20.0f, 24.0f }, { -400, left(), 0.0f, -24.0f },
    };
    for (auto& c : cases)
    {
        track (1).live->trim = c.from;
        gesture (knob, { shifted (knob, 0, -c.up / 2), shifted (knob, 0, -c.up) }, c.mods);
        EXPECT_FLOAT_EQ (track (1).live->trim.load(), c.db) << c.up << " from " << c.from;
    }
    EXPECT_EQ (undoDepth(), depth);

    // A band 7 px wide is a click: zoom in by 2 at the release point.
    view->setTool (Tool::zoom);
    const auto y = view->trackTop (0) + 50;
    const auto sampleAt = [this] (int x) { return view->sampleAtX (x); };
    const auto before = sampleAt (807);
    gesture ({ 800, y }, { { 807, y } });
    EXPECT_DOUBLE_EQ (view->samplesPerPixel, 240.0);
    EXPECT_NEAR ((double) sampleAt (807), (double) before, 240.0);

    // A wider band fills the lanes with what it covered.
    view->viewStart = 0.0;
    const auto left100 = sampleAt (500), right100 = sampleAt (600);
    gesture ({ 500, y }, { { 600, y + 20 } });
    EXPECT_NEAR (view->viewStart, (double) left100, 1.0);
    EXPECT_NEAR (view->samplesPerPixel, (double) (right100 - left100) / view->laneWidth(), 0.01);
}

TEST_F (TimelineDrag, ClipsOfOneTrackBelowTheLastLandOnANewTrack)
{
    const auto a = clip (0, 1.0, 1.0), b = clip (0, 3.0, 1.0), c = clip (1, 5.0, 1.0);
    const auto depth = undoDepth();
    const auto below = view->trackTop (3) + 96 + 40;

    // Two tracks: held at the last track, no hint.
    project->setSelectedClips ({ a, c });
    press (body (a));
    dragTo ({ body (a).x, below });
    EXPECT_FALSE (view->newTrackHint);
    EXPECT_EQ (rowOf (a), 2);
    EXPECT_EQ (rowOf (c), 3);
    release ({ body (a).x, below });
    EXPECT_EQ (project->session.tracks.size(), 4u);
    project->undo();
    EXPECT_EQ (undoDepth(), depth);

    // One track: the hint shows, and the release makes a fifth track holding both.
    project->setSelectedClips ({ a, b });
    press (body (a));
    dragTo ({ body (a).x, below });
    EXPECT_TRUE (view->newTrackHint);
    release ({ body (a).x, below });
    EXPECT_FALSE (view->newTrackHint);
    ASSERT_EQ (project->session.tracks.size(), 5u);
    EXPECT_EQ (rowOf (a), 4);
    EXPECT_EQ (rowOf (b), 4);
    EXPECT_EQ (undoDepth(), depth + 1);
    project->undo();
    EXPECT_EQ (project->session.tracks.size(), 4u);
    EXPECT_EQ (rowOf (a), 0);
}

TEST_F (TimelineDrag, ShuffleReleasePushesLaterClipsRight)
{
    const auto a = clip (0, 1.0, 2.0), b = clip (0, 4.0, 2.0), c = clip (0, 6.5, 1.0);
    project->setEditMode (editShuffle);
    const auto depth = undoDepth();

    const auto from = body (a);
    gesture (from, { shifted (from, 200) });   // a to 3 s..5 s, over b
    EXPECT_EQ (find (a).start, 3 * second);
    EXPECT_EQ (find (b).start, 5 * second);
    EXPECT_EQ (find (c).start, 7 * second);
    EXPECT_EQ (undoDepth(), depth + 1);
    project->undo();
    EXPECT_EQ (find (b).start, 4 * second);
}

TEST_F (TimelineDrag, WarpAnchorsEnvelopePointsAndClipGain)
{
    const auto a = clip (0, 1.0, 4.0);
    const auto y = view->trackTop (0) + 50;
    std::vector<std::vector<warp::Anchor>> applied;
    view->onWarpClip = [&] (juce::int64, std::vector<warp::Anchor> anchors) { applied.push_back (std::move (anchors)); };

    // An anchor at 1 s and one at 2 s into the clip; the second dragged left stops 60 ms
    // after the first, then moved right and applied.
    view->setTool (Tool::timeWarp);
    gesture ({ xAt (2.0), y }, {});
    press ({ xAt (3.0), y });
    dragTo ({ xAt (1.5), y });
    ASSERT_EQ (view->warpAnchors.size(), 2u);
    EXPECT_EQ (view->warpAnchors[1].target, view->warpAnchors[0].target + second * 6 / 100);
    dragTo ({ xAt (3.5), y });
    release ({ xAt (3.5), y });
    EXPECT_EQ (view->warpSelected, -1);
    view->applyWarp();
    ASSERT_EQ (applied.size(), 1u);
    EXPECT_NEAR ((double) applied[0][1].target, 2.5 * second, 480.0);

    // Envelope point: the band's top reads +12 dB, its bottom -60 dB.
    view->setTool (Tool::clipEnvelope);
    const auto r = bounds (a);
    press ({ xAt (3.0), juce::roundToInt (r.getCentreY()) });
    const auto point = (size_t) view->envelopePoint;
    ASSERT_LT (point, find (a).env.size());
    dragTo ({ xAt (3.0), juce::roundToInt (r.getY()) - 30 });
    EXPECT_FLOAT_EQ (find (a).env[point].value, 12.0f);
    dragTo ({ xAt (3.0), juce::roundToInt (r.getBottom()) + 30 });
    EXPECT_FLOAT_EQ (find (a).env[point].value, -60.0f);
    release ({ xAt (3.0), juce::roundToInt (r.getBottom()) + 30 });
    EXPECT_EQ (view->envelopePoint, -1);

    // Clip gain: 2 px act, limits -40 and +18 dB, one undo step.
    view->setTool (Tool::select);
    const auto handle = view->gainHandleBounds (0, find (a)).getCentre().roundToInt();
    const auto depth = undoDepth();
    press (handle);
    dragTo (shifted (handle, 0, -2));
    EXPECT_FLOAT_EQ (find (a).gainDb, 0.4f);
    dragTo (shifted (handle, 0, -500));
    EXPECT_FLOAT_EQ (find (a).gainDb, 18.0f);
    dragTo (shifted (handle, 0, 500));
    EXPECT_FLOAT_EQ (find (a).gainDb, -40.0f);
    release (shifted (handle, 0, 500));
    EXPECT_EQ (undoDepth(), depth + 1);
    EXPECT_TRUE (view->gainDrag.empty());
}

TEST_F (TimelineDrag, MarkersTrackOrderHeightsRangeAndSlip)
{
    // A marker dragged past another: the list is sorted again on release, one undo step.
    const auto m1 = project->addMarker (2 * second, "uno"), m2 = project->addMarker (5 * second, "due");
    const auto depth = undoDepth();
    gesture ({ xAt (2.0), 35 }, { { xAt (4.0), 35 }, { xAt (7.0), 35 } });
    ASSERT_EQ (project->session.markers.size(), 2u);
    EXPECT_EQ (project->session.markers[0].id, m2);
    EXPECT_EQ (project->session.markers[1].id, m1);
    EXPECT_EQ (project->session.markers[1].pos, 7 * second);
    EXPECT_EQ (undoDepth(), depth + 1);

    // A header dragged two rows down moves its track there on release.
    const auto firstId = track (0).id;
    gesture ({ 40, view->trackTop (0) + 80 }, { { 40, view->trackTop (2) + 50 } });
    EXPECT_EQ (project->trackIndex (firstId), 2);
    EXPECT_EQ (view->reorderFrom, -1);

    // A border dragged with Shift sets every height; without, only its track's.
    gesture ({ 700, view->trackTop (1) + 96 }, { { 700, view->trackTop (1) + 126 } }, left (shift));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (track (i).live->view.height.load(), 126) << i;
    gesture ({ 700, view->trackTop (0) + 126 }, { { 700, view->trackTop (0) + 1000 } });
    EXPECT_EQ (track (0).live->view.height.load(), 400);
    EXPECT_EQ (track (1).live->view.height.load(), 126);

    // Range: under 4 px it is cleared, else it spans the rows and times dragged over.
    view->setTool (Tool::range);
    const auto y0 = view->trackTop (0) + 50, y2 = view->trackTop (2) + 50;
    gesture ({ xAt (1.0), y0 }, { { xAt (1.0) + 3, y2 } });
    EXPECT_EQ (project->rangeStart, -1);
    EXPECT_EQ (project->rangeFirstTrack, -1);
    gesture ({ xAt (3.0), y2 }, { { xAt (1.0), y0 } });
    EXPECT_EQ (project->rangeStart, 1 * second);
    EXPECT_EQ (project->rangeEnd, 3 * second);
    EXPECT_EQ (project->rangeFirstTrack, 0);
    EXPECT_EQ (project->rangeLastTrack, 2);

    // Slip: the content follows the pointer, within the source (12 s).
    const auto a = clip (3, 2.0, 2.0);
    project->findClip (a)->offset = second;
    view->setTool (Tool::slip);
    const auto from = body (a);
    gesture (from, { shifted (from, 50) });
    EXPECT_EQ (find (a).offset, second / 2);
    EXPECT_EQ (find (a).start, 2 * second);
    gesture (from, { shifted (from, -2000) });
    EXPECT_EQ (find (a).offset, 10 * second);
}

TEST_F (TimelineDrag, MouseUpPutsTheGestureToRest)
{
    const auto a = clip (0, 1.0, 1.0);
    press (body (a));
    dragTo (shifted (body (a), 50));
    ASSERT_FALSE (view->snapPoints.empty());
    release (shifted (body (a), 50));
    EXPECT_EQ (view->dragMode, Mode::none);
    EXPECT_TRUE (view->dragOriginals.empty());
    EXPECT_TRUE (view->snapPoints.empty());
    EXPECT_TRUE (view->autoFollow.clipSpans.empty());
    EXPECT_TRUE (view->rubberBand.isEmpty());

    // A marquee drawn over the clip selects it; a click on the empty lane locates there.
    project->setSelectedClips ({});
    const juce::Point<int> empty (xAt (3.0), view->trackTop (0) + 50);
    press (empty);
    dragTo ({ xAt (1.5), empty.y + 10 });
    EXPECT_FALSE (view->rubberBand.isEmpty());
    EXPECT_EQ (project->selectedClips, (std::set<juce::int64> { a }));
    release ({ xAt (1.5), empty.y + 10 });
    EXPECT_TRUE (view->rubberBand.isEmpty());
    gesture (empty, { shifted (empty, 1) });
    EXPECT_NEAR ((double) engine.transport.pendingLocate(), 3.0 * second, 480.0);
}

//==============================================================================
TEST_F (TimelineDrag, WheelAndPinch)
{
    // Over a trim knob: 0.5 adds 4 dB, whatever the modifiers.
    wheel (view->trimKnobBounds (2).getCentre(), 0.0f, 0.5f, juce::ModifierKeys (juce::ModifierKeys::ctrlModifier));
    EXPECT_FLOAT_EQ (track (2).live->trim.load(), 4.0f);

    // Ctrl with the playhead off screen: zoom in around it, now in the lanes' middle.
    AudioEngine::TestSeam::setPlayPosition (engine, 200 * second);
    const juce::Point<int> lane (800, view->trackTop (1) + 30);
    wheel (lane, 0.0f, 0.25f, juce::ModifierKeys (juce::ModifierKeys::ctrlModifier));
    EXPECT_NEAR (view->samplesPerPixel, 480.0 / std::exp (0.4), 1.0e-6);
    EXPECT_NEAR (view->sampleToX (200.0 * second), headerWidth + view->laneWidth() / 2.0, 1.0);

    // Shift with a vertical wheel scrolls horizontally.
    const auto start = view->viewStart;
    wheel (lane, 0.0f, -0.1f, juce::ModifierKeys (shift));
    EXPECT_NEAR (view->viewStart, start + 70.0 * view->samplesPerPixel, 0.01);
    EXPECT_EQ (view->scrollY, 0);

    // Alt: every height, within 48..400.
    wheel (lane, 0.0f, 0.5f, juce::ModifierKeys (juce::ModifierKeys::altModifier));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (track (i).live->view.height.load(), 156) << i;
    wheel (lane, 0.0f, 5.0f, juce::ModifierKeys (juce::ModifierKeys::altModifier));
    EXPECT_EQ (track (3).live->view.height.load(), 400);
    wheel (lane, 0.0f, -9.0f, juce::ModifierKeys (juce::ModifierKeys::altModifier));
    EXPECT_EQ (track (0).live->view.height.load(), 48);

    // Plain: vertical scrolls the tracks, a larger horizontal delta the time.
    wheel (lane, 0.0f, 0.5f);
    EXPECT_EQ (view->scrollY, 0);   // 4 x 48 px fit: nothing to scroll
    view->setAllTrackHeights (400);
    wheel (lane, 0.0f, -0.5f);
    EXPECT_EQ (view->scrollY, 300);
    const auto before = view->viewStart;
    wheel (lane, -0.2f, 0.1f);
    EXPECT_NEAR (view->viewStart, before + 140.0 * view->samplesPerPixel, 0.01);

    // Pinch of 2: half the samples per pixel, around the playhead.
    const auto spp = view->samplesPerPixel;
    view->mouseMagnify (at (lane), 2.0f);
    EXPECT_NEAR (view->samplesPerPixel, spp / 2.0, 1.0e-9);
    EXPECT_NEAR (view->sampleToX (200.0 * second), headerWidth + view->laneWidth() / 2.0, 1.0);
}
