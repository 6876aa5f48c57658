/*
 * Edits automation lanes through the project and reads them back, checking limits, order,
 * interpolation and the number of undo steps. Adding and clearing act on the lane selected in the
 * track's live view, while writeAutomation is told its lane. Adding and removing cost one undo
 * step each, moving a point costs none, and a run of writes to one lane shares one until the
 * gesture ends. Undo restores the points but not the track's automation mode, which lives in the
 * live state.
 */
#include "model/Automation.h"
#include "support/SessionFixtures.h"
#include "support/ProjectTestAccess.h"

#include <gtest/gtest.h>

using namespace vesk;

namespace
{
constexpr juce::int64 sec = 48000;
using test::lanePoints;
} // namespace

TEST (Automation, ValuesAreLimitedToTheShownLane)
{
    test::PublishingProject fixture;
    auto& p = *fixture.project;
    const int id = p.session().tracks[0].id;
    auto& live = *p.session().tracks[0].live;

    // What goes in, then what should be stored. The time is checked too, since a negative one is
    // raised to 0.
    struct Case { int lane; juce::int64 time; float value; juce::int64 storedTime; float stored; };
    // The limits shown are -80 to 12 for volume, -1 to 1 for pan and -80 to 0 for the sends. One
    // pan value lies inside its range and must come through unchanged.
    const Case cases[] = {
        { laneVolume, 10, 20.0f, 10, 12.0f },
        { laneVolume, -100, -200.0f, 0, -80.0f },
        { lanePan, 5, -3.0f, 5, -1.0f },
        { lanePan, 5, 0.5f, 5, 0.5f },
        { laneSendA, 0, 3.0f, 0, 0.0f },
        { laneSendB, 7, -90.0f, 7, -80.0f },
    };
    for (auto& c : cases)
    {
        // addAutomationPoint has no lane argument; this selection decides where the point goes and
        // which limits apply.
        live.view.autoParam = c.lane;
        const auto pointId = p.automation().addAutomationPoint (id, c.time, c.value);
        ASSERT_GT (pointId, 0);
        bool found = false;
        // Looks the point up by id, because earlier cases leave points in the same lanes and the
        // two pan cases even share time 5.
        for (auto& pt : automationLane (p.session().tracks[0], c.lane))
            if (pt.id == pointId)
            {
                found = true;
                EXPECT_EQ (pt.time, c.storedTime) << "lane " << c.lane;
                EXPECT_EQ (pt.value, c.stored) << "lane " << c.lane << " value " << c.value;
            }
        EXPECT_TRUE (found);
    }

    EXPECT_EQ (p.automation().addAutomationPoint (999, 0, 0.0f), 0) << "unknown track";
}

TEST (Automation, FirstPointSwitchesReadingOnAndUndoKeepsTheMode)
{
    test::PublishingProject fixture;
    auto& p = *fixture.project;
    auto& track = fieldsOf (p).session.tracks[1];
    // Mode 0 is the precondition: the first added point switches only that mode, to 1.
    ASSERT_EQ (track.live->autoMode.load(), 0);

    p.automation().addAutomationPoint (track.id, sec, -6.0f);
    EXPECT_EQ (p.session().tracks[1].live->autoMode.load(), 1);
    EXPECT_TRUE (p.isModified());
    EXPECT_FALSE (fixture.published.empty());

    fieldsOf (p).session.tracks[1].live->autoMode = 2;
    p.automation().addAutomationPoint (track.id, 2 * sec, -3.0f);
    EXPECT_EQ (p.session().tracks[1].live->autoMode.load(), 2) << "only mode 0 is switched";

    // Two added points, two steps back. The mode was set to 2 in between and stays, as it isn't
    // part of what undo restores.
    p.undo();
    p.undo();
    EXPECT_TRUE (p.session().tracks[1].volAuto.empty());
    EXPECT_EQ (p.session().tracks[1].live->autoMode.load(), 2);
}

TEST (Automation, ValueAtInterpolatesAndHoldsFlat)
{
    // A rise of 20 over 2 s: 1 s gives -10 and half a second gives -15. Before the first point and
    // after the last, the nearest point's value holds.
    const std::vector<AutoPoint> lane { { 1, 0, -20.0f }, { 2, 2 * sec, 0.0f } };
    struct Case { juce::int64 position; float value; };
    for (auto c : { Case { -10, -20.0f }, Case { 0, -20.0f }, Case { sec, -10.0f }, Case { sec / 2, -15.0f },
                    Case { 2 * sec, 0.0f }, Case { 10 * sec, 0.0f } })
        EXPECT_FLOAT_EQ (automationValueAt (lane, c.position), c.value) << c.position;

    // An empty lane reads as 0.
    EXPECT_EQ (automationValueAt ({}, 100), 0.0f);

    // Two points at time 100 make a jump. Exactly on it either value is accepted, but after it the
    // second one counts: halfway from 6 at 100 to 0 at 200 is 3.
    const std::vector<AutoPoint> same { { 1, 0, 0.0f }, { 2, 100, -6.0f }, { 3, 100, 6.0f }, { 4, 200, 0.0f } };
    const auto v = automationValueAt (same, 100);
    EXPECT_TRUE (v == -6.0f || v == 6.0f) << v;
    EXPECT_FLOAT_EQ (automationValueAt (same, 150), 3.0f);

    // many points: every position between two points interpolates between exactly those
    std::vector<AutoPoint> ramp;
    // Values alternate between 0 and 1, so neighbouring stretches run in opposite directions and
    // picking the wrong pair gives a wrong result. A quarter into stretch 50, which rises, is
    // 0.25; a quarter into stretch 51, which falls, is 0.75.
    for (int i = 0; i < 1000; ++i)
        ramp.push_back ({ i + 1, (juce::int64) i * 100, (float) (i % 2) });
    EXPECT_FLOAT_EQ (automationValueAt (ramp, 50 * 100 + 25), 0.25f);
    EXPECT_FLOAT_EQ (automationValueAt (ramp, 51 * 100 + 25), 0.75f);
}

TEST (Automation, ValueWithACursorIsTheValueWithout)
{
    // Points at one time, a long flat stretch and a steep one; positions forward, back,
    // far away and on the points themselves, with one cursor throughout.
    const std::vector<AutoPoint> lane { { 1, 0, -20.0f }, { 2, 100, -6.0f }, { 3, 100, 6.0f }, { 4, 200, 0.0f },
                                        { 5, 5000, -30.0f }, { 6, 5001, 4.0f }, { 7, 9000, -80.0f } };
    // Carried from call to call and never reset, so each lookup starts from wherever the last one
    // left it. It may speed up the search but must not change the result.
    size_t cursor = 0;
    const juce::int64 positions[] = { -5, 0, 1, 99, 100, 101, 150, 199, 200, 201, 64, 4999, 5000, 5001,
                                      5002, 150, 8999, 9000, 9500, 3000, 100, 2 };
    // Compared exactly, not within a tolerance: both forms have to pick the same pair of points,
    // also at time 100 where two points lie.
    for (const auto position : positions)
        EXPECT_EQ (automationValueAt (lane, position, cursor), automationValueAt (lane, position)) << position;

    // A steady forward sweep, as in playback, from before the first point to beyond the last. It
    // begins with the cursor the jumps above left behind.
    for (juce::int64 position = -10; position < 9100; position += 7)
        EXPECT_EQ (automationValueAt (lane, position, cursor), automationValueAt (lane, position)) << position;
}

TEST (Automation, RemoveClearAndMove)
{
    test::PublishingProject fixture;
    auto& p = *fixture.project;
    const int id = p.session().tracks[0].id;

    const auto a = p.automation().addAutomationPoint (id, 100, -1.0f);
    const auto b = p.automation().addAutomationPoint (id, 200, -2.0f);
    // Puts one point in the pan lane, to show later that clearing the volume lane leaves it alone.
    fieldsOf (p).session.tracks[0].live->view.autoParam = lanePan;
    p.automation().addAutomationPoint (id, 50, 0.5f);
    // clearAutomation takes no lane either, so volume has to be selected again before it is
    // called.
    fieldsOf (p).session.tracks[0].live->view.autoParam = laneVolume;

    // moving past the next point re-sorts; a time below 1 becomes 0; no undo step
    const auto undoDepth = p.undoSteps().size();
    // Point b goes from 200 to before a at 100, so the lane has to be sorted again. The value 40
    // is limited to 12, as when adding.
    p.automation().moveAutomationPoint (id, b, -5, 40.0f);
    EXPECT_EQ (lanePoints (p.session().tracks[0].volAuto), (std::vector<std::pair<juce::int64, float>> { { 0, 12.0f }, { 100, -1.0f } }));
    EXPECT_EQ (p.undoSteps().size(), undoDepth);
    p.automation().moveAutomationPoint (id, 424242, 10, 0.0f);   // unknown point: nothing moves
    EXPECT_EQ (p.session().tracks[0].volAuto.size(), 2u);

    // Unlike the moves above, a removal makes its own undo step.
    p.automation().removeAutomationPoint (id, a);
    EXPECT_EQ (p.session().tracks[0].volAuto.size(), 1u);
    EXPECT_EQ (p.undoSteps().size(), undoDepth + 1);
    p.automation().removeAutomationPoint (id, 424242);
    EXPECT_EQ (p.undoSteps().size(), undoDepth + 2) << "an undo step even for an unknown point";
    p.automation().removeAutomationPoint (999, a);
    EXPECT_EQ (p.undoSteps().size(), undoDepth + 2) << "no undo step for an unknown track";

    // Also an undo step, but only when the lane holds something; the second call below finds it
    // empty.
    p.automation().clearAutomation (id);
    EXPECT_TRUE (p.session().tracks[0].volAuto.empty());
    EXPECT_EQ (p.session().tracks[0].panAuto.size(), 1u) << "other lanes stay";
    const auto depth = p.undoSteps().size();
    p.automation().clearAutomation (id);
    EXPECT_EQ (p.undoSteps().size(), depth) << "clearing an empty lane leaves no undo step";
}

TEST (Automation, TouchWriteReplacesTheSweptStretchInOneUndoStep)
{
    test::PublishingProject fixture;
    auto& p = *fixture.project;
    const int id = p.session().tracks[0].id;
    auto& track = fieldsOf (p).session.tracks[0];
    // Two of the four points, at 1.5 s and 2.5 s, lie inside the sweep from 1 s to 3 s. Those at
    // 0.5 s and 4 s lie outside and must survive.
    track.volAuto = { { 101, sec / 2, -30.0f }, { 102, 3 * sec / 2, -20.0f }, { 103, 5 * sec / 2, -10.0f },
                      { 104, 4 * sec, -5.0f } };
    track.panAuto = { { 105, sec, 0.5f } };
    track.sendBAuto = { { 106, sec, -12.0f } };
    // Copies taken before the writes, to compare the untouched lanes with afterwards.
    const auto panBefore = lanePoints (track.panAuto);
    const auto sendBBefore = lanePoints (track.sendBAuto);
    const auto depth = p.undoSteps().size();

    // Five writes half a second apart, the way a held fader sends them. Each one also clears the
    // old points passed since the write before.
    for (juce::int64 t = sec; t <= 3 * sec; t += sec / 2)
        p.automation().writeAutomation (id, laneVolume, t, -6.0f);

    EXPECT_EQ (p.undoSteps().size(), depth + 1) << "one gesture, one undo step";
    const auto& vol = p.session().tracks[0].volAuto;
    std::vector<juce::int64> times;
    for (auto& pt : vol)
        times.push_back (pt.time);
    // Five written points and the two outer old ones. The writes at 1.5 s and 2.5 s fall exactly
    // on old points, so a missed removal would show as a doubled time.
    EXPECT_EQ (times, (std::vector<juce::int64> { sec / 2, sec, 3 * sec / 2, 2 * sec, 5 * sec / 2, 3 * sec, 4 * sec }));
    for (auto& pt : vol)
        if (pt.time >= sec && pt.time <= 3 * sec)
            EXPECT_EQ (pt.value, -6.0f) << "the old points at 1.5 s and 2.5 s are gone";

    // a jump back inside the gesture removes the points from the new time up to, not
    // including, the last one written
    p.automation().writeAutomation (id, laneVolume, 2 * sec, 3.0f);
    EXPECT_EQ (p.undoSteps().size(), depth + 1);
    // The last write was at 3 s. Going back to 2 s removes the points at 2 s and 2.5 s, keeps the
    // one at 3 s and puts the new value at 2 s.
    std::vector<std::pair<juce::int64, float>> expected { { sec / 2, -30.0f }, { sec, -6.0f }, { 3 * sec / 2, -6.0f },
                                                          { 2 * sec, 3.0f }, { 3 * sec, -6.0f }, { 4 * sec, -5.0f } };
    EXPECT_EQ (lanePoints (p.session().tracks[0].volAuto), expected);

    // a send touch starts a new gesture and leaves the other lanes alone
    p.automation().writeAutomation (id, laneSendA, sec, -20.0f);
    // The value 5 is above the send's upper limit and is stored as 0.
    p.automation().writeAutomation (id, laneSendA, 2 * sec, 5.0f);
    EXPECT_EQ (p.undoSteps().size(), depth + 2);
    EXPECT_EQ (lanePoints (p.session().tracks[0].sendAAuto),
               (std::vector<std::pair<juce::int64, float>> { { sec, -20.0f }, { 2 * sec, 0.0f } }));
    EXPECT_EQ (lanePoints (p.session().tracks[0].panAuto), panBefore);
    EXPECT_EQ (lanePoints (p.session().tracks[0].sendBAuto), sendBBefore);

    // Ends the gesture by hand, as letting go of the control would. Without it the next write to
    // the same lane would join the undo step already open.
    fieldsOf (p).autoWriteTrack = -1;   // release
    p.automation().writeAutomation (id, laneSendA, 3 * sec, -1.0f);
    EXPECT_EQ (p.undoSteps().size(), depth + 3) << "after a release the next write is a new gesture";

    // Three gestures, three steps back: the send write after the release, the two send writes
    // before it, then the whole volume sweep with its jump back.
    p.undo();
    p.undo();
    p.undo();
    EXPECT_EQ (lanePoints (p.session().tracks[0].volAuto),
               (std::vector<std::pair<juce::int64, float>> { { sec / 2, -30.0f }, { 3 * sec / 2, -20.0f },
                                                             { 5 * sec / 2, -10.0f }, { 4 * sec, -5.0f } }));
    EXPECT_TRUE (p.session().tracks[0].sendAAuto.empty());
}
