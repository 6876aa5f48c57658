// Markers and cue edges dragged on the timeline: the sorted list, the cue's minimum
// length, one undo step, and Escape.

#include "support/TimelineMouseFixture.h"

using namespace vesk;
using namespace vesk::test;

using MarkerCue = TimelineMouseFixture;

TEST_F (MarkerCue, CueEdgesKeepAMinimumLength)
{
    AdrCue cue;
    cue.in = 2 * second;
    cue.out = 4 * second;
    const auto id = project->cues().addCue (cue);
    const auto strip = view->trackAreaTop() + 3;

    // The in edge is pulled to 7 s, past the out at 4 s, and stops a tenth of a second before it,
    // at 3.9 s.
    gesture ({ xAt (2.0), strip }, { { xAt (7.0), strip } });
    EXPECT_EQ (project->cues().findCue (id)->in, 4 * second - second / 10);

    gesture ({ xAt (4.0), strip }, { { xAt (0.5), strip } });
    EXPECT_EQ (project->cues().findCue (id)->out, 4 * second);   // in + 0.1 s, with the in at 3.9 s
    EXPECT_EQ (project->cues().findCue (id)->in, 4 * second - second / 10);

    // A body moves both edges; Escape puts them back without an undo step.
    cue.in = 6 * second;
    cue.out = 9 * second;
    const auto other = project->cues().addCue (cue);
    // Read after the cue is added, so the comparison at the end covers the drag alone.
    const auto depth = undoDepth();
    // 7.5 s is the middle of the 6 s to 9 s cue, far from both edges, so the press takes the body.
    press ({ xAt (7.5), strip });
    dragTo ({ xAt (9.5), strip });
    // The pointer moves 2 s, which would bring the in to about 8 s. The check on it is loose, but
    // the 3 s length must hold exactly.
    EXPECT_GT (project->cues().findCue (other)->in, 7 * second);
    EXPECT_EQ (project->cues().findCue (other)->out - project->cues().findCue (other)->in, 3 * second);
    EXPECT_TRUE (escape());
    EXPECT_EQ (project->cues().findCue (other)->in, 6 * second);
    EXPECT_EQ (project->cues().findCue (other)->out, 9 * second);
    EXPECT_EQ (undoDepth(), depth);
}

TEST_F (MarkerCue, AMarkerDraggedPastAnotherIsSortedAtTheReleaseInOneUndoStep)
{
    const auto m1 = project->markers().addMarker (2 * second, "uno"), m2 = project->markers().addMarker (5 * second, "due");
    const auto depth = undoDepth();
    // The second step carries the first marker from 2 s past the other at 5 s, so the release has
    // to swap their places in the list.
    gesture ({ xAt (2.0), 35 }, { { xAt (4.0), 35 }, { xAt (7.0), 35 } });
    ASSERT_EQ (project->session().markers.size(), 2u);
    EXPECT_EQ (project->session().markers[0].id, m2);
    EXPECT_EQ (project->session().markers[1].id, m1);
    EXPECT_EQ (project->session().markers[1].pos, 7 * second);
    EXPECT_EQ (undoDepth(), depth + 1);

    press ({ xAt (5.0), 35 });
    dragTo ({ xAt (9.0), 35 });
    // Looked up by id, because a marker's index can change when the list is sorted.
    EXPECT_EQ (project->markers().findMarker (m2)->pos, 9 * second);
    EXPECT_TRUE (escape());
    EXPECT_EQ (project->markers().findMarker (m2)->pos, 5 * second);
    // Still one step above the start: the finished drag keeps its undo step and the cancelled one
    // adds none.
    EXPECT_EQ (undoDepth(), depth + 1);
}
