/*
 * Edits markers and cycles through p.markers() and checks the resulting list, the undo steps and
 * the number of publishes. A marker's end is -1 unless it is a cycle, whose end lies after its
 * position; the list is kept sorted by position whatever the order of adding. The edits take
 * effect at once, so the results are read straight after the calls. Change messages come later
 * through the message loop, which the last test therefore runs before and after it counts them.
 */
#include "support/MessageLoop.h"
#include "support/SessionFixtures.h"
#include "support/ProjectTestAccess.h"

#include <gtest/gtest.h>

using namespace vesk;

namespace
{
// Positions are in samples; this is one second at 48000 Hz.
constexpr juce::int64 sec = 48000;
}

TEST (Markers, AddedMarkersAreSortedWithDistinctIdsAndDefaultNames)
{
    test::PublishingProject fixture;
    auto& p = *fixture.project;

    // Added out of order on purpose: 3 s, 1 s, then a cycle from 2 s to 4 s. The list must read b,
    // c, a, while the default names follow the order of adding, with one count for both kinds, so
    // the cycle is "Ciclo 3".
    const auto a = p.markers().addMarker (3 * sec, {});
    const auto b = p.markers().addMarker (sec, {});
    const auto c = p.markers().addCycle (2 * sec, 4 * sec, {});
    EXPECT_EQ (std::set<int> ({ a, b, c }).size(), 3u);

    auto& list = fieldsOf (p).session.markers;
    ASSERT_EQ (list.size(), 3u);
    EXPECT_EQ (list[0].pos, sec);
    EXPECT_EQ (list[1].pos, 2 * sec);
    EXPECT_EQ (list[2].pos, 3 * sec);
    EXPECT_EQ (p.markers().findMarker (a)->name, "Marker 1");
    EXPECT_EQ (p.markers().findMarker (b)->name, "Marker 2");
    EXPECT_EQ (p.markers().findMarker (c)->name, "Ciclo 3");
    EXPECT_EQ (p.markers().findMarker (c)->end, 4 * sec);
    EXPECT_EQ (p.markers().findMarker (a)->colour.getARGB(), 0xffffc94du);
    EXPECT_EQ (p.undoSteps().size(), 3u);
    EXPECT_EQ (fixture.published.size(), 3u);

    // A negative position is moved to 0, which puts the marker at the front. The blanks in the
    // name stay, unlike in renameMarker, which trims them.
    const auto d = p.markers().addMarker (-500, "  Inizio ");
    EXPECT_EQ (p.markers().findMarker (d)->pos, 0);
    EXPECT_EQ (p.markers().findMarker (d)->name, "  Inizio ") << "given names are stored unchanged";
    EXPECT_EQ (fieldsOf (p).session.markers.front().id, d);

    // a cycle whose end is not after its start is a plain marker
    const auto e = p.markers().addCycle (5 * sec, sec, {});
    // The end at 1 s lies before the start at 5 s, so it is dropped, but the default name still
    // comes from the call for cycles.
    EXPECT_EQ (p.markers().findMarker (e)->end, -1);
    EXPECT_TRUE (p.markers().findMarker (e)->name.startsWith ("Ciclo "));
}

TEST (Markers, AddManyInOneStep)
{
    test::PublishingProject fixture;
    auto& p = *fixture.project;

    p.markers().addMarkers ({}, juce::Colours::red);
    EXPECT_TRUE (p.undoSteps().empty()) << "an empty list does nothing";

    // Unsorted, with one position below zero: -1 becomes 0, so the nameless entry comes first,
    // then "B" at 1 s and "Taglio" at 2 s.
    p.markers().addMarkers ({ { 2 * sec, "Taglio" }, { -1, "" }, { sec, "B" } }, juce::Colours::red);
    EXPECT_EQ (p.undoSteps().size(), 1u);
    auto& list = fieldsOf (p).session.markers;
    ASSERT_EQ (list.size(), 3u);
    EXPECT_EQ (list[0].pos, 0);
    EXPECT_TRUE (list[0].name.isEmpty()) << "no default name here";
    EXPECT_EQ (list[1].name, "B");
    EXPECT_EQ (list[2].name, "Taglio");
    for (auto& m : list)
    {
        EXPECT_EQ (m.colour, juce::Colours::red);
        EXPECT_EQ (m.end, -1);
    }
}

// 100,000 markers in shuffled order, joining markers already there: one undo step, one
// publish, and every marker in place by position (equal positions keep their order).
TEST (Markers, AHundredThousandInOneStep)
{
    test::PublishingProject fixture;
    auto& p = *fixture.project;
    p.markers().addMarker (50 * sec, "Prima");
    const auto undoSteps = p.undoSteps().size();
    const auto publishes = fixture.published.size();

    std::vector<std::pair<juce::int64, juce::String>> many;
    // The fixed seed gives the same positions on each run.
    juce::Random random (11);
    // The positions are multiples of 4800 samples, from 0 to 999 * 4800 = 4795200. With 100000
    // markers on 1000 places, about a hundred share each one, so the order among equals is really
    // put to the test. "Prima" at 50 s lies on this grid too, at 500 * 4800.
    for (int i = 0; i < 100000; ++i)
        many.emplace_back ((juce::int64) random.nextInt (1000) * sec / 10, "M" + juce::String (i));
    p.markers().addMarkers (many, juce::Colours::red);

    EXPECT_EQ (p.undoSteps().size(), undoSteps + 1);
    EXPECT_EQ (fixture.published.size(), publishes + 1);
    const auto& list = p.session().markers;
    ASSERT_EQ (list.size(), 100001u);
    std::set<int> ids;
    for (size_t i = 0; i < list.size(); ++i)
    {
        ids.insert (list[i].id);
        if (i > 0)
            ASSERT_LE (list[i - 1].pos, list[i].pos) << i;
        // The number in a name is its index in the input, so among equal positions it must rise.
        // Pairs with "Prima" are left out, as that name has no number.
        if (i > 0 && list[i - 1].pos == list[i].pos && list[i - 1].name.startsWithChar ('M') && list[i].name.startsWithChar ('M'))
            ASSERT_LT (list[i - 1].name.substring (1).getIntValue(), list[i].name.substring (1).getIntValue()) << "order kept at " << i;
    }
    EXPECT_EQ (ids.size(), list.size()) << "every id distinct";
}

TEST (Markers, StepByPositionOnly)
{
    test::PublishingProject fixture;
    auto& p = *fixture.project;
    EXPECT_EQ (p.markers().nextMarker (0), -1);

    p.markers().addMarker (sec, {});
    p.markers().addCycle (2 * sec, 10 * sec, {});
    p.markers().addMarker (3 * sec, {});

    // Both searches are strict: from 2 s, where the cycle starts, they go to 3 s and 1 s and do
    // not stay on the cycle itself.
    EXPECT_EQ (p.markers().nextMarker (2 * sec), 3 * sec);
    EXPECT_EQ (p.markers().previousMarker (2 * sec), sec);
    EXPECT_EQ (p.markers().nextMarker (3 * sec), -1) << "a cycle's end is never a stop";
    EXPECT_EQ (p.markers().previousMarker (0), -1);
    EXPECT_EQ (p.markers().previousMarker (sec), -1);
    EXPECT_EQ (p.markers().nextMarker (-100), sec);
}

TEST (Markers, EditsAndUndo)
{
    test::PublishingProject fixture;
    auto& p = *fixture.project;
    const auto id = p.markers().addCycle (sec, 2 * sec, "Scena");
    p.markers().setMarkerColour (id, juce::Colours::blue);

    // Renaming trims the blanks at both ends; a name of blanks alone keeps the old one.
    p.markers().renameMarker (id, "  Inizio  ");
    EXPECT_EQ (p.markers().findMarker (id)->name, "Inizio");
    auto depth = p.undoSteps().size();
    p.markers().renameMarker (id, "   ");
    EXPECT_EQ (p.markers().findMarker (id)->name, "Inizio");
    EXPECT_EQ (p.undoSteps().size(), depth + 1) << "an empty rename still records a step";

    p.markers().setMarkerEnd (id, sec);
    EXPECT_EQ (p.markers().findMarker (id)->end, -1) << "an end at its position makes a plain marker";
    p.markers().setMarkerEnd (id, 5 * sec);
    EXPECT_EQ (p.markers().findMarker (id)->end, 5 * sec);

    // A copy, because the pointer from findMarker leads into the list and must not be used once
    // the marker is removed.
    const auto before = *p.markers().findMarker (id);
    p.markers().removeMarker (id);
    EXPECT_EQ (p.markers().findMarker (id), nullptr);
    p.undo();
    auto* back = p.markers().findMarker (id);
    ASSERT_NE (back, nullptr);
    EXPECT_EQ (back->pos, before.pos);
    EXPECT_EQ (back->end, before.end);
    EXPECT_EQ (back->name, before.name);
    EXPECT_EQ (back->colour, juce::Colours::blue);

    // unknown ids: no undo step, no change message
    ASSERT_TRUE (test::runPostedMessageChain());
    depth = p.undoSteps().size();
    const auto published = fixture.published.size();
    // The messages of the earlier edits were delivered just before, so what this counter sees can
    // only come from the four calls below.
    test::ChangeCounter changes (p);
    p.markers().removeMarker (999);
    p.markers().renameMarker (999, "x");
    p.markers().setMarkerEnd (999, 10);
    p.markers().setMarkerColour (999, juce::Colours::green);
    ASSERT_TRUE (test::runPostedMessageChain());
    EXPECT_EQ (p.undoSteps().size(), depth);
    EXPECT_EQ (fixture.published.size(), published);
    EXPECT_EQ (changes.count, 0);
}
