// Presses and double clicks on the timeline, as mouse events from the desktop's mouse
// source, on a real project with WAV clips: what each press selects, edits and which
// gesture it starts; the Time Warp anchors; menus seen as the pop-up windows they open and
// prompts through the dialog test seam.

#include "model/Automation.h"
#include "support/MessageLoop.h"
#include "support/TimelineMouseFixture.h"
#include "support/ProjectTestAccess.h"

#include "ui/dialogs/Dialogs.h"
#include "ui/timeline/gestures/ClipMoveGesture.h"
#include "ui/timeline/gestures/PointGesture.h"
#include "ui/timeline/gestures/SelectionGesture.h"
#include "ui/timeline/gestures/TimeRangeGesture.h"

using namespace vesk;
using Mode = TimelineView::DragMode;
using namespace vesk::test;

using TimelineMouse = test::TimelineMouseFixture;

//==============================================================================
TEST_F (TimelineMouse, RightClickSelectsAnUnselectedClipAloneAndRemovesAutomationPoints)
{
    const auto a = clip (0, 1.0, 1.5), b = clip (0, 3.0, 1.5), c = clip (0, 5.0, 1.5), d = clip (0, 7.0, 1.5);
    project->selector().setSelectedClips ({ a, b, c });

    press (body (d), right);
    EXPECT_EQ (project->selection().clips, (std::set<juce::int64> { d }));
    EXPECT_TRUE (menuWasOpen());

    project->selector().setSelectedClips ({ a, b });
    press (body (b), right);
    EXPECT_EQ (project->selection().clips, (std::set<juce::int64> { a, b }));
    EXPECT_TRUE (menuWasOpen());

    // With Lama active a right click on a point of the shown curve removes it and opens nothing.
    view->setTool (Tool::blade);
    const auto id = project->automation().addAutomationPoint (track (1).id, 4 * second, -6.0f);
    const auto undoDepth = project->undoSteps().size();
    const juce::Point<int> point (xAt (4.0), juce::roundToInt (view->automationValueToY (1, 0, -6.0f)));
    press (point, right);
    EXPECT_TRUE (automationLane (track (1), 0).empty()) << id;
    EXPECT_EQ (project->undoSteps().size(), undoDepth + 1);
    EXPECT_FALSE (menuWasOpen());

    // Elsewhere a right click opens the track menu, below the tracks too.
    press ({ 700, 44 + 4 * 96 + 50 }, right);
    EXPECT_TRUE (menuWasOpen());
}

TEST_F (TimelineMouse, SelezionePressesSelectStartGesturesAndDefineLoops)
{
    const auto a = clip (0, 1.0, 2.0), b = clip (1, 1.0, 2.0);

    press (body (a));
    EXPECT_EQ (project->selection().clips, (std::set<juce::int64> { a }));
    EXPECT_EQ (view->dragMode(), Mode::moveClips);
    EXPECT_EQ (project->selection().currentTrack, track (0).id);

    // Shift adds; Shift on a selected clip's body takes it out and starts nothing.
    press (body (b), left (juce::ModifierKeys::shiftModifier));
    EXPECT_EQ (project->selection().clips, (std::set<juce::int64> { a, b }));
    ASSERT_NE (gestureAs<ClipMoveGesture>(), nullptr);
    ASSERT_EQ (gestureAs<ClipMoveGesture>()->originals().size(), 2u);
    press (body (b), left (juce::ModifierKeys::shiftModifier));
    EXPECT_EQ (project->selection().clips, (std::set<juce::int64> { a }));
    EXPECT_EQ (view->dragMode(), Mode::none);

    // Edges trim.
    const auto r = bounds (a);
    press ({ juce::roundToInt (r.getX()) + 2, juce::roundToInt (r.getCentreY()) });
    EXPECT_EQ (view->dragMode(), Mode::trimStart);
    press ({ juce::roundToInt (r.getRight()) - 2, juce::roundToInt (r.getCentreY()) });
    EXPECT_EQ (view->dragMode(), Mode::trimEnd);

    // Ctrl on a clip defines the loop from the press and moves nothing.
    const auto startBefore = find (a).start;
    press (body (a), left (juce::ModifierKeys::commandModifier));
    EXPECT_EQ (view->dragMode(), Mode::loopRegion);
    ASSERT_NE (gestureAs<TimeRangeGesture>(), nullptr);
    EXPECT_NEAR ((double) gestureAs<TimeRangeGesture>()->anchorSample(), (double) view->sampleAtX (body (a).x), 1.0);
    EXPECT_EQ (find (a).start, startBefore);

    // An empty lane starts a marquee and empties the selection; the ruler locates.
    press ({ 1200, 44 + 60 });
    EXPECT_EQ (view->dragMode(), Mode::marquee);
    EXPECT_TRUE (project->selection().clips.empty());
    press ({ xAt (5.0), 30 });
    EXPECT_EQ (view->dragMode(), Mode::locate);
    EXPECT_NEAR ((double) engine.transport.pendingLocate(), 5.0 * second, 480.0);
    press ({ xAt (2.0), 30 }, left (juce::ModifierKeys::shiftModifier));
    EXPECT_EQ (view->dragMode(), Mode::loopRegion);
}

TEST_F (TimelineMouse, ToolPressesEditOrFallThroughToWhatLiesBelow)
{
    const auto a = clip (0, 1.0, 4.0);

    // Lama cuts at the press; Gomma deletes; Mute mutes.
    view->setTool (Tool::blade);
    press (body (a, 0.25f));
    ASSERT_EQ (track (0).clips.size(), 2u);
    EXPECT_NEAR ((double) track (0).clips[0].length, 1.0 * second, 480.0);

    const auto second_ = track (0).clips[1].id;
    view->setTool (Tool::mute);
    press (body (second_));
    EXPECT_TRUE (find (second_).muted);
    view->setTool (Tool::erase);
    press (body (second_));
    EXPECT_EQ (track (0).clips.size(), 1u);

    // A tool on the ruler still locates: the press reaches the kind dispatch.
    press ({ xAt (3.0), 30 });
    EXPECT_EQ (view->dragMode(), Mode::locate);

    // Comp: the first press on a track without lanes only opens them, the next starts the range.
    view->setTool (Tool::comp);
    press (body (a));
    EXPECT_TRUE (track (0).lanes);
    EXPECT_EQ (view->dragMode(), Mode::none);
    press (body (a));
    EXPECT_EQ (view->dragMode(), Mode::comp);
    ASSERT_NE (gestureAs<SelectionGesture>(), nullptr);
    EXPECT_EQ (gestureAs<SelectionGesture>()->takeClip(), a);

    // Scrub plays a 90 ms burst; while recording it refuses and the press moves the clip.
    view->setTool (Tool::scrub);
    press ({ xAt (8.0), 44 + 96 + 40 });
    EXPECT_EQ (view->dragMode(), Mode::scrub);
    EXPECT_TRUE (engine.transport.isPlaying());
    EXPECT_EQ (engine.transport.samplesUntilStop(), 4320);
    engine.transport.stop();
    AudioEngine::TestSeam::setRecording (engine, true);
    press (body (a));
    EXPECT_FALSE (engine.transport.isPlaying());
    EXPECT_EQ (view->dragMode(), Mode::moveClips);
    AudioEngine::TestSeam::setRecording (engine, false);

    // Range anchors on the press and the row.
    view->setTool (Tool::range);
    press ({ xAt (2.0), 44 + 96 + 40 });
    EXPECT_EQ (view->dragMode(), Mode::range);
    EXPECT_EQ (project->selection().rangeFirstTrack, 1);
    EXPECT_EQ (project->selection().rangeStart, project->selection().rangeEnd);
}

TEST_F (TimelineMouse, EnvelopeAndAutomationPressesAddPointsWhereThePointerIs)
{
    const auto a = clip (0, 1.0, 4.0);
    view->setTool (Tool::clipEnvelope);
    const auto r = bounds (a);

    // The top of the band is +12 dB, its bottom -60 dB.
    press ({ xAt (2.0), juce::roundToInt (r.getY() + 21.0f) });
    EXPECT_EQ (view->dragMode(), Mode::envelopePoint);
    EXPECT_EQ (TimelineView::TestSeam::envelopeClipId (*view), a);
    ASSERT_FALSE (find (a).env.empty());
    ASSERT_NE (gestureAs<PointGesture>(), nullptr);
    const auto& added = find (a).env[(size_t) gestureAs<PointGesture>()->point()];
    EXPECT_NEAR (added.value, 12.0f, 0.01f);
    EXPECT_NEAR ((double) added.time, 1.0 * second, 480.0);   // a source position

    // Alt + click on it removes it and starts nothing.
    press ({ xAt (2.0), juce::roundToInt (r.getY() + 21.0f) }, left (juce::ModifierKeys::altModifier));
    for (auto& point : find (a).env)
        EXPECT_LT (point.value, 11.0f);
    EXPECT_EQ (view->dragMode(), Mode::none);

    // Automazione: a click on an empty place adds a point of the shown lane at the value under it.
    view->setTool (Tool::automation);
    const auto y = juce::roundToInt (view->automationValueToY (1, 0, -12.0f));
    press ({ xAt (3.0), y });
    EXPECT_EQ (view->dragMode(), Mode::automationPoint);
    const auto& lane = automationLane (track (1), 0);
    ASSERT_EQ (lane.size(), 1u);
    EXPECT_NEAR (lane[0].value, view->automationYToValue (1, 0, (float) y), 0.01f);
    ASSERT_NE (gestureAs<PointGesture>(), nullptr);
    EXPECT_EQ (gestureAs<PointGesture>()->point(), lane[0].id);
}

TEST_F (TimelineMouse, TimeWarpAnchorsComeAndGoAndApplyOnlyWhenMoved)
{
    const auto a = clip (0, 1.0, 1.0);
    std::vector<std::vector<warp::Anchor>> applied;
    setAction (&TimelineView::Actions::warpClip, [&] (juce::int64 id, std::vector<warp::Anchor> anchors) {
        EXPECT_EQ (id, a);
        applied.push_back (anchors);
    });
    view->setSamplesPerPixel (48.0);   // 1 px = 1 ms, the clip from x 364 to 1364
    TimelineView::TestSeam::viewStart (*view) = 0.9 * second;
    const auto y = body (a).y;

    view->setTool (Tool::timeWarp);
    press ({ xAt (1.05), y });   // 50 ms from the start
    EXPECT_TRUE (TimelineView::TestSeam::warpAnchors (*view).empty());
    EXPECT_EQ (view->dragMode(), Mode::none);
    press ({ xAt (1.95), y });   // 50 ms from the end
    EXPECT_TRUE (TimelineView::TestSeam::warpAnchors (*view).empty());

    press ({ xAt (1.5), y });
    press ({ xAt (1.2), y });
    ASSERT_EQ (TimelineView::TestSeam::warpAnchors (*view).size(), 2u);
    EXPECT_LT (TimelineView::TestSeam::warpAnchors (*view)[0].source, TimelineView::TestSeam::warpAnchors (*view)[1].source);
    EXPECT_EQ (TimelineView::TestSeam::warpSelected (*view), 0);
    EXPECT_EQ (view->dragMode(), Mode::warpPoint);

    // Alt + click on an anchor removes it.
    press ({ xAt (1.2), y }, left (juce::ModifierKeys::altModifier));
    ASSERT_EQ (TimelineView::TestSeam::warpAnchors (*view).size(), 1u);
    EXPECT_EQ (view->dragMode(), Mode::none);
    press ({ xAt (1.2), y });

    // Unmoved anchors: Enter and Esc both end editing and call nothing.
    view->applyWarp();
    EXPECT_EQ (TimelineView::TestSeam::warpClipId (*view), 0);
    EXPECT_TRUE (TimelineView::TestSeam::warpAnchors (*view).empty());
    press ({ xAt (1.7), y });
    view->cancelWarp();
    EXPECT_EQ (TimelineView::TestSeam::warpClipId (*view), 0);
    EXPECT_TRUE (applied.empty());

    // Leaving the tool drops pending anchors; a moved anchor is applied.
    press ({ xAt (1.7), y });
    view->setTool (Tool::select);
    EXPECT_TRUE (TimelineView::TestSeam::warpAnchors (*view).empty());
    view->setTool (Tool::timeWarp);
    press ({ xAt (1.7), y });
    TimelineView::TestSeam::warpAnchors (*view)[0].target += second / 10;
    view->applyWarp();
    ASSERT_EQ (applied.size(), 1u);
    EXPECT_EQ (applied[0][0].target - applied[0][0].source, second / 10);
}

TEST_F (TimelineMouse, LockedTracksSelectButEditNothing)
{
    const auto a = clip (0, 1.0, 4.0);
    track (0).locked = true;
    project->commit();
    const auto undoDepth = project->undoSteps().size();
    const auto before = track (0).clips;

    for (auto tool : { Tool::erase, Tool::blade, Tool::slip, Tool::stretch, Tool::comp, Tool::timeWarp, Tool::clipEnvelope })
    {
        view->setTool (tool);
        press (body (a));
        EXPECT_EQ (view->dragMode(), Mode::none) << (int) tool;
        ASSERT_EQ (track (0).clips.size(), 1u) << (int) tool;
        EXPECT_EQ (track (0).clips[0].start, before[0].start);
        EXPECT_EQ (track (0).clips[0].length, before[0].length);
        EXPECT_TRUE (track (0).clips[0].env.empty()) << (int) tool;
    }
    EXPECT_EQ (project->undoSteps().size(), undoDepth);
    EXPECT_FALSE (track (0).lanes);
    EXPECT_TRUE (TimelineView::TestSeam::warpAnchors (*view).empty());

    view->setTool (Tool::select);
    project->selector().setSelectedClips ({});
    press (body (a));
    EXPECT_EQ (project->selection().clips, (std::set<juce::int64> { a }));
    EXPECT_EQ (view->dragMode(), Mode::none);

    // The gain handle and the envelope button do nothing either.
    press (view->gainHandleBounds (0, find (a)).getCentre().roundToInt());
    EXPECT_EQ (view->dragMode(), Mode::none);
    press (view->envelopeButtonBounds (0, find (a)).getCentre().roundToInt());
    EXPECT_EQ (TimelineView::TestSeam::tool (*view), Tool::select);
}

TEST_F (TimelineMouse, ClipControlsStartTheGainDragAndSwitchTheEnvelopeTool)
{
    const auto a = clip (0, 1.0, 4.0), b = clip (1, 1.0, 4.0);
    writableClip (*project, b)->gainDb = -3.0f;
    project->selector().setSelectedClips ({ a, b });

    press (view->gainHandleBounds (0, find (a)).getCentre().roundToInt());
    EXPECT_EQ (view->dragMode(), Mode::clipGain);
    ASSERT_NE (gestureAs<PointGesture>(), nullptr);
    const auto& gains = gestureAs<PointGesture>()->gainStarts();
    ASSERT_EQ (gains.size(), 2u);
    EXPECT_EQ (gains[0].clipId, a);
    EXPECT_EQ (gains[1].clipId, b);
    EXPECT_EQ (gains[1].gainAtDown, -3.0f);

    // The envelope button: on, and off again on the selected clip.
    press (view->envelopeButtonBounds (0, find (a)).getCentre().roundToInt());
    EXPECT_EQ (TimelineView::TestSeam::tool (*view), Tool::clipEnvelope);
    EXPECT_EQ (project->selection().clips, (std::set<juce::int64> { a }));
    press (view->envelopeButtonBounds (0, find (a)).getCentre().roundToInt());
    EXPECT_EQ (TimelineView::TestSeam::tool (*view), Tool::select);
}

TEST_F (TimelineMouse, DoubleClicks)
{
    dialogs::TestSeam seam;
    const auto a = clip (0, 1.0, 4.0);
    int toggles = 0, imports = 0;
    juce::int64 opened = 0;
    setAction (&TimelineView::Actions::togglesChanged, [&] { ++toggles; });
    setAction (&TimelineView::Actions::importAudio, [&] { ++imports; });
    setAction (&TimelineView::Actions::openSampleEditor, [&] (juce::int64 id) { opened = id; });

    track (1).live->view.height = 150;
    doubleClick ({ 700, view->trackTop (1) + 150 });
    EXPECT_EQ (track (1).live->view.height.load(), 96);

    track (0).live->trim = 6.0f;
    doubleClick (view->trimKnobBounds (0).getCentre());
    EXPECT_EQ (track (0).live->trim.load(), 0.0f);

    writableClip (*project, a)->gainDb = 4.0f;
    doubleClick (view->gainHandleBounds (0, find (a)).getCentre().roundToInt());
    EXPECT_EQ (find (a).gainDb, 0.0f);

    doubleClick ({ 20, view->trackTop (2) + 80 });
    ASSERT_TRUE (runPostedMessageChain());
    EXPECT_TRUE (seam.prompts.empty());
    doubleClick ({ 40, view->trackTop (2) + 80 });
    runMessageLoopUntil ([&] { return ! seam.prompts.empty(); }, 1000);
    EXPECT_EQ (seam.prompts.size(), 1u);

    project->selector().setExportRange (2 * second, project->settings().exportOut);
    project->selector().setExportRange (project->settings().exportIn, 5 * second);
    doubleClick ({ xAt (3.0), 6 });
    EXPECT_EQ (project->settings().exportIn, -1);
    EXPECT_EQ (project->settings().exportOut, -1);

    engine.transport.setLoop (second, 3 * second, engine.transport.isLooping());
    engine.transport.setLooping (true);
    doubleClick ({ xAt (8.0), 30 });
    EXPECT_EQ (engine.transport.loopEnd(), 0);
    EXPECT_FALSE (engine.transport.isLooping());
    EXPECT_EQ (toggles, 1);

    auto video = std::make_shared<VideoAsset>();
    video->duration = 20.0;
    video->offset = 1.5;
    fieldsOf (*project).session.video = video;
    view->resized();
    doubleClick ({ xAt (4.0), 44 + 30 });
    EXPECT_EQ (video->offset.load(), 0.0);

    doubleClick ({ 700, view->trackTop (3) + 96 + 40 });
    EXPECT_EQ (imports, 1);

    doubleClick (body (a));
    EXPECT_EQ (opened, a);
    opened = 0;
    view->setTool (Tool::blade);
    doubleClick (body (a));
    EXPECT_EQ (opened, 0);
}

TEST_F (TimelineMouse, DemoStatesShowARangeAnchorsAndAnEnvelope)
{
    std::vector<Tool> shown;
    setAction (&TimelineView::Actions::toolChanged, [&] (Tool t) { shown.push_back (t); });
    const auto longAsset = loadWav ("demo", 60 * second, 1, test::sine (220.0, 48000.0));
    const auto a = addClip (1, longAsset, 2 * second, 60 * second).id;

    view->showDemoState (1);
    EXPECT_EQ (TimelineView::TestSeam::tool (*view), Tool::range);
    EXPECT_EQ (shown, std::vector<Tool> { Tool::range });
    EXPECT_EQ (project->selection().rangeStart, 6 * second);
    EXPECT_EQ (project->selection().rangeEnd, 15 * second);
    EXPECT_EQ (project->selection().rangeFirstTrack, 1);
    EXPECT_EQ (project->selection().rangeLastTrack, 2);

    view->showDemoState (2);
    EXPECT_EQ (TimelineView::TestSeam::tool (*view), Tool::timeWarp);
    EXPECT_EQ (project->selection().rangeStart, -1);
    EXPECT_EQ (TimelineView::TestSeam::warpClipId (*view), a);
    ASSERT_EQ (TimelineView::TestSeam::warpAnchors (*view).size(), 2u);
    EXPECT_EQ (TimelineView::TestSeam::warpAnchors (*view)[1].target, 48 * second + second / 2);

    view->showDemoState (3);
    EXPECT_EQ (TimelineView::TestSeam::tool (*view), Tool::clipEnvelope);
    EXPECT_EQ (TimelineView::TestSeam::warpClipId (*view), 0);
    EXPECT_EQ (TimelineView::TestSeam::envelopeClipId (*view), a);
    EXPECT_EQ (project->selection().clips, (std::set<juce::int64> { a }));
    EXPECT_EQ (find (a).env.size(), 4u);   // the two ends and the two points
}
