// Material built outside the project and put in whole: ids the project hands out later
// never repeat those of the material, and nothing becomes an undo step.

#include "model/Automation.h"
#include "model/Project.h"
#include "support/ClipMaker.h"
#include "support/SessionFixtures.h"
#include "support/ProjectTestAccess.h"

#include <gtest/gtest.h>

using namespace vesk;

TEST (ProjectMaterial, ClipsAndPointsPutInKeepTheirIdsFromLaterOnes)
{
    juce::AudioFormatManager formats;
    Project p (formats, 48000.0);
    const auto asset = test::makeAsset ("a", 96000);

    p.clips().replaceTrackClips (1, { test::makeClip (41, asset, 0, 96000) });
    ASSERT_EQ (p.session().tracks[1].clips.size(), 1u);
    const auto right = p.clips().splitClip (41, 48000);
    EXPECT_GT (right, 41);
    EXPECT_EQ (p.session().tracks[1].clips.size(), 2u);

    const auto trackId = p.session().tracks[0].id;
    p.automation().replaceAutomationLane (trackId, lanePan, { { 9, 24000, 1.0f }, { 8, 0, -1.0f } });
    const auto& pan = p.session().tracks[0].panAuto;
    ASSERT_EQ (pan.size(), 2u);
    EXPECT_EQ (pan[0].time, 0) << "sorted by time";
    EXPECT_TRUE (p.session().tracks[0].volAuto.empty());

    fieldsOf (p).session.tracks[0].live->view.autoParam.store (lanePan);
    const auto added = p.automation().addAutomationPoint (trackId, 12000, 0.0f);
    EXPECT_GT (added, 9);

    // Neither replacement was an undo step: one undo takes back the point, the next one
    // the split.
    p.undo();
    EXPECT_EQ (p.session().tracks[0].panAuto.size(), 2u);
    EXPECT_EQ (p.session().tracks[1].clips.size(), 2u);
    p.undo();
    EXPECT_EQ (p.session().tracks[1].clips.size(), 1u);

    p.clips().replaceTrackClips (99, {});   // outside the tracks: nothing
    EXPECT_EQ (p.session().tracks.size(), 4u);
}
