// The transport bar's marker field in a real main component: the play head placed among a
// flood of markers that one addMarkers brought, sorted once per change however many ticks
// follow.

#include "engine/AudioEngine.h"
#include "model/Project.h"
#include "support/MainOnScreen.h"
#include "support/MessageLoop.h"
#include "support/ProjectTestAccess.h"
#include "ui/main/TransportStrip.h"

#include <gtest/gtest.h>

#include <functional>

using namespace vesk;
using namespace vesk::test;

// The steps run in order on one project, each building on the markers the one before left. A step
// makes its change, moves the play head, lets the posted messages run out and only then ticks the
// strip.
TEST (TransportStrip, MarkersAreSortedOncePerChangeWhateverTheTicks)
{
    MainOnScreen screen;
    auto& main = *screen.main;
    auto& project = main.getProject();
    auto& strip = main.getStrip();

    // Given from the last to the first: 10, 20 ... 1,000,000.
    std::vector<std::pair<juce::int64, juce::String>> markers;
    // Entry i sits at i * 10, and the descending order means the list can't pass as sorted by
    // luck.
    for (int i = 100000; i >= 1; --i)
        markers.push_back ({ (juce::int64) i * 10, "M" + juce::String (i) });

    struct Step { const char* name; std::function<void()> change; juce::int64 position; const char* field; int sorts; };
    // The field counts the markers before the play head: 10 to 5000 lie before 5005, so 500, and
    // the one added at 3 makes it 501. At 5 only those at 0 and 3 count, then one.
    const Step steps[] = {
        { "the flood", [&] { project.markers().addMarkers (markers, juce::Colours::orange); }, 5005, "500", 1 },
        { "no change, the play head moves", [] {}, 999999, "99999", 0 },
        { "one marker added before the play head", [&] { project.markers().addMarker (3, "uno"); }, 5005, "501", 1 },
        { "a position set in place", [&] { fieldsOf (project).session.markers.back().pos = 0; }, 5, "2", 1 },
        { "one removed", [&] { project.markers().removeMarker (fieldsOf (project).session.markers.front().id); }, 5, "1", 1 },
    };
    for (const auto& step : steps)
    {
        const int before = strip.markerSorts();
        step.change();
        main.getEngine().transport.locate (step.position);
        ASSERT_TRUE (runPostedMessageChain()) << step.name << ": the window's reaction never ended";
        // A sort done per tick would raise the counter by 30 here.
        for (int tick = 0; tick < 30; ++tick)
            strip.updateFields (false);
        EXPECT_EQ (strip.markerEntry.getText(), step.field) << step.name;
        EXPECT_EQ (strip.markerSorts() - before, step.sorts) << step.name;
    }
    // 100000 from the flood, plus one added, less one removed.
    EXPECT_EQ (strip.markerCountCaption(), "di 100000");
    EXPECT_EQ (strip.markerPositions().front(), 0);
}
