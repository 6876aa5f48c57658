// A drag's steps end with commitTracks and move automation with dragAutomationWithClips,
// which read only the tracks the step touched. Two projects take the same steps, one that
// way and one with commit and moveAutomationWithClips reading every track: the session,
// the copy the engine gets, the selection and which revisions moved must be the same.

#include "model/Automation.h"
#include "support/SessionFixtures.h"
#include "support/ProjectTestAccess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <tuple>

using namespace vesk;

namespace
{
constexpr juce::int64 sec = 48000;

/** A project whose published copies are held as the engine holds them: the newest two,
    so that older ones are rewritten. */
struct Side
{
    // The callback is set before fill() runs, so the commit at the end of fill() is already caught
    // and newest is filled by the time a test reads it.
    Side()
    {
        listener.onPublished = [this] (std::shared_ptr<const Session> s)
        {
            // The order matters: newest has to move into previous before the new copy takes its
            // place. That drops this side's hold on the copy before last, which is then free to be
            // rewritten.
            previous = std::move (newest);
            newest = std::move (s);
        };
        fill();
    }

    // Six tracks of clips at every 4 s with automation all along; track 4 locked.
    void fill()
    {
        auto& p = project;
        p.newSession (false);
        for (int t = 0; t < 6; ++t)
            p.tracks().createTrack();
        auto asset = test::makeAsset ("a", 60 * sec);
        for (size_t t = 0; t < 6; ++t)
        {
            // Clips and points are written straight into the session, so their ids have to be
            // drawn from the project's own counters. Both sides are built alike and draw equal
            // ids, which the comparisons rely on.
            auto& track = fieldsOf (p).session.tracks[t];
            // Each clip lasts 2 s, leaving gaps of 2 s: 0 to 2 s, 4 to 6 s and so on, with the
            // last from 16 to 18 s.
            for (int c = 0; c < 5; ++c)
                track.clips.push_back (test::makeClip (fieldsOf (p).nextClipId++, asset, (juce::int64) c * 4 * sec, 2 * sec));
            // Points stand every half second up to 19.5 s, past the last clip. Values run from 0
            // to -12 and differ between neighbours and between tracks: point 3 of track 2 is -((21
            // + 2) % 13) = -10. A point moved wrongly therefore shows in its value as well as its
            // time.
            for (auto* lane : { &track.volAuto, &track.panAuto })
                for (int i = 0; i < 40; ++i)
                    lane->push_back ({ fieldsOf (p).nextPointId++, (juce::int64) i * sec / 2, (float) ((i * 7 + (int) t) % 13) * -1.0f });
        }
        fieldsOf (p).session.tracks[4].locked = true;
        p.commit();
    }

    // Takes a track index but looks the revision up by track id.
    juce::uint64 revision (size_t t) const { return project.revisions().track (project.session().tracks[t].id); }

    juce::AudioFormatManager formats;
    test::SessionFunctions listener;
    std::shared_ptr<const Session> newest, previous;
    // Declared last because it is built from formats and a pointer to listener: both must exist
    // before it and outlive it.
    Project project { formats, 48000.0, ProjectLinks { &listener, nullptr, nullptr } };
};

/** A clip's place after a step: its id, track index and start. */
struct Place
{
    juce::int64 clip;
    // An index into the session's tracks, not a track id; commitTracks, in contrast, is given ids.
    int track;
    juce::int64 start;
};

/** One step of the drag: the places of the dragged clips, or an edit between steps. */
struct Step
{
    std::vector<Place> places;
    // When this is set, the test runs it on both projects and ignores places.
    std::function<void (Project&)> between;
};

/** The drag as the timeline makes it, taking the dragged clips' places step by step. */
struct Drag
{
    // Every id must name a clip that exists, since the result of findClip is used unchecked.
    // Original places and the automation snapshot are taken once, before anything moves, and one
    // undo state is pushed for the whole drag rather than one for each step.
    Drag (Project& p, std::vector<juce::int64> ids, bool named) : project (p), named (named)
    {
        for (auto id : ids)
        {
            int index = -1;
            const auto* clip = p.findClip (id, &index);
            originals.push_back ({ id, index, clip->start, clip->end() });
        }
        snapshot = p.clips().captureAutoFollow();
        p.pushUndo();
    }

    void step (const std::vector<Place>& places)
    {
        // Fetched anew at each step, because an undo, redo or other edit may have come in between.
        const auto& tracks = project.session().tracks;
        std::vector<int> changed;
        std::vector<ProjectClips::ClipMove> moves;
        for (auto& o : originals)
        {
            int before = -1;
            // A clip deleted since the drag began is left out of both the moves and the changed
            // tracks, and the remaining clips go on.
            if (project.findClip (o.id, &before) == nullptr)
                continue;
            // Noted before dragClip, which may take the clip off this track. The track losing a
            // clip needs committing as much as the one gaining it: going from index 1 to 2 lists
            // both. A clip staying on its track lists the same id twice.
            changed.push_back (tracks[(size_t) before].id);
            for (auto& place : places)
                if (place.clip == o.id)
                    project.clips().dragClip (o.id, place.track, place.start);
            // The place is read back from the project, so the move tells what dragClip did and not
            // what was asked, for instance over a locked track.
            int now = -1;
            const auto* moved = project.findClip (o.id, &now);
            changed.push_back (tracks[(size_t) now].id);
            // Each move runs from the place at the start of the drag to the present one, not from
            // the previous step. With a clip first at 8 s, steps to 9 s and then 11 s give 8 to 9
            // and 8 to 11.
            moves.push_back ({ o.id, o.track, o.start, o.end, now, moved->start });
        }

        if (named)
        {
            // Automation can change on further tracks, so the returned indices are turned into ids
            // and added before the commit. A track missing from the list would show as a
            // difference in the published copy or the revisions.
            for (auto index : project.clips().dragAutomationWithClips (snapshot, moves))
                changed.push_back (tracks[(size_t) index].id);
            project.commitTracks (changed);
        }
        else
        {
            // The reference way: automation follows first, then one commit takes in clips and
            // points together.
            project.clips().moveAutomationWithClips (snapshot, moves);
            project.commit();
        }
    }

    struct Original
    {
        juce::int64 id;
        int track;
        juce::int64 start, end;
    };

    Project& project;
    const bool named;
    std::vector<Original> originals;
    ProjectClips::AutoFollow snapshot;
};

void expectSameLane (const std::vector<AutoPoint>& got, const std::vector<AutoPoint>& want, const std::string& where)
{
    // A failed ASSERT leaves only this helper, so the test goes on with its other checks; it also
    // keeps the loop below from reading past the shorter lane.
    ASSERT_EQ (got.size(), want.size()) << where;
    // Values are compared exactly, without tolerance: both ways must come to the very same floats.
    for (size_t i = 0; i < got.size(); ++i)
        EXPECT_TRUE (std::tie (got[i].id, got[i].time, got[i].value) == std::tie (want[i].id, want[i].time, want[i].value))
            << where << ", point " << i;
}

// With derived set, the clips' lanes and crossfades are compared too. Without it they are replaced
// by constants, so only ids, starts, lengths and automation count for the working sessions.
void expectSameTracks (const Session& got, const Session& want, bool derived, const std::string& where)
{
    ASSERT_EQ (got.tracks.size(), want.tracks.size()) << where;
    for (size_t t = 0; t < got.tracks.size(); ++t)
    {
        const auto& g = got.tracks[t];
        const auto& w = want.tracks[t];
        const auto at = where + ", track " + std::to_string (t);
        ASSERT_EQ (g.clips.size(), w.clips.size()) << at;
        for (size_t c = 0; c < g.clips.size(); ++c)
        {
            const auto fields = [derived] (const Clip& x)
            {
                return std::make_tuple (x.id, x.start, x.length, derived ? x.lane : 0, derived ? x.xfadeIn : 0,
                                        derived ? x.xfadeOut : 0, derived && x.xfadeLinear);
            };
            EXPECT_TRUE (fields (g.clips[c]) == fields (w.clips[c])) << at << ", clip " << c;
        }
        // All four lanes are compared, though fill() writes only volume and pan, so a point
        // landing in another lane on one side is noticed.
        for (int lane = 0; lane < 4; ++lane)
            expectSameLane (automationLane (g, lane), automationLane (w, lane), at + ", lane " + std::to_string (lane));
    }
}

// Works out crossfades and lanes from nothing on a copy, leaving the project's session as it was.
// This gives the published copy a reference that owes nothing to earlier steps.
Session freshCopy (const Session& s)
{
    Session copy (s);
    copy.computeCrossfades();
    copy.assignLanes();
    return copy;
}
} // namespace

TEST (DragStep, NamedTracksGiveWhatReadingEveryTrackGives)
{
    // Clip ids: track t holds ids 5t+1 .. 5t+5, at 0, 4, 8, 12 and 16 s.
    const auto id = [] (int track, int index) { return (juce::int64) (track * 5 + index + 1); };
    // The first two arguments name the clip by where it began, the last two say where it goes: (1,
    // 2, 3, 9 * sec) takes clip 8, first at 8 s on track 1, to 9 s on track 3.
    const auto atTrack = [&] (int track, int index, int to, juce::int64 start) { return Place { id (track, index), to, start }; };

    struct Case
    {
        const char* name;
        std::vector<juce::int64> dragged;
        std::vector<Step> steps;
    };
    // The net result is the same session, but reached through restored states, so the next step
    // must not depend on what it remembered of the earlier one.
    const auto undoRedo = [] (Project& p) { p.undo(); p.redo(); };
    // Touches tracks 0 and 5, which the drag has not yet reached in its case; the last step there
    // then drops a clip on the edited track 5.
    const auto editElsewhere = [] (Project& p)
    {
        p.pushUndo();
        fieldsOf (p).session.tracks[5].clips[1].start += 100;
        fieldsOf (p).session.tracks[0].name = "Voce";
        p.commit();
    };
    // Looks only on track 2. The step before it in the case brings clip 12 back there from track
    // 3; on another track nothing would be erased.
    const auto removeClip = [&] (Project& p)
    {
        p.pushUndo();
        auto& clips = fieldsOf (p).session.tracks[2].clips;
        clips.erase (std::remove_if (clips.begin(), clips.end(), [&] (const Clip& c) { return c.id == id (2, 1); }), clips.end());
        p.commit();
    };
    // Selects clips 1 and 30, neither of them dragged, so later steps run with a selection that
    // differs from the drag.
    const auto select = [&] (Project& p) { p.selector().setSelectedClips ({ id (0, 0), id (5, 4) }); };

    // Starts are chosen around the 2 s clip length. Clip 8 at 9 s ends at 11 s and touches
    // nothing, while at 11 s or 13 s it overlaps the neighbour lying from 12 to 14 s, so
    // crossfades and lanes come and go between steps.
    const Case cases[] = {
        { "within one track, over a neighbour", { id (1, 2) },
          { { { atTrack (1, 2, 1, 9 * sec) } }, { { atTrack (1, 2, 1, 11 * sec) } }, { { atTrack (1, 2, 1, 13 * sec) } },
            { { atTrack (1, 2, 1, 8 * sec) } } } },
        { "onto other tracks and back", { id (1, 2) },
          { { { atTrack (1, 2, 2, 8 * sec) } }, { { atTrack (1, 2, 3, 9 * sec) } }, { { atTrack (1, 2, 5, 6 * sec) } },
            { { atTrack (1, 2, 1, 8 * sec) } }, { { atTrack (1, 2, 0, 8 * sec) } } } },
        { "three clips of three tracks, one step down", { id (1, 1), id (2, 1), id (3, 1) },
          { { { atTrack (1, 1, 1, 5 * sec), atTrack (2, 1, 2, 5 * sec), atTrack (3, 1, 3, 5 * sec) } },
            { { atTrack (1, 1, 2, 6 * sec), atTrack (2, 1, 3, 6 * sec), atTrack (3, 1, 4, 6 * sec) } },
            { { atTrack (1, 1, 2, 7 * sec), atTrack (2, 1, 3, 7 * sec), atTrack (3, 1, 5, 7 * sec) } },
            { { atTrack (1, 1, 1, 3 * sec), atTrack (2, 1, 2, 3 * sec), atTrack (3, 1, 3, 3 * sec) } } } },
        { "to the start of the session", { id (0, 1) },
          { { { atTrack (0, 1, 0, 0) } }, { { atTrack (0, 1, 3, 0) } }, { { atTrack (0, 1, 3, 2 * sec) } } } },
        { "undo and redo between steps", { id (1, 2) },
          { { { atTrack (1, 2, 2, 9 * sec) } }, { {}, undoRedo }, { { atTrack (1, 2, 3, 10 * sec) } },
            { { atTrack (1, 2, 1, 10 * sec) } } } },
        { "another edit between steps", { id (1, 2), id (2, 2) },
          { { { atTrack (1, 2, 1, 9 * sec), atTrack (2, 2, 2, 9 * sec) } }, { {}, editElsewhere },
            { { atTrack (1, 2, 1, 10 * sec), atTrack (2, 2, 2, 10 * sec) } },
            { { atTrack (1, 2, 3, 10 * sec), atTrack (2, 2, 5, 10 * sec) } } } },
        { "a dragged clip removed during the drag", { id (1, 1), id (2, 1) },
          { { { atTrack (1, 1, 1, 5 * sec), atTrack (2, 1, 2, 5 * sec) } },
            { { atTrack (1, 1, 2, 6 * sec), atTrack (2, 1, 3, 6 * sec) } },
            { { atTrack (1, 1, 2, 7 * sec), atTrack (2, 1, 2, 7 * sec) } }, { {}, removeClip },
            { { atTrack (1, 1, 3, 8 * sec) } }, { { atTrack (1, 1, 1, 4 * sec) } } } },
        { "the selection changed between steps", { id (1, 2) },
          { { { atTrack (1, 2, 1, 9 * sec) } }, { {}, select }, { { atTrack (1, 2, 0, 9 * sec) } },
            { { atTrack (1, 2, 0, 1 * sec) } } } },
        { "onto a locked track", { id (3, 3) },
          { { { atTrack (3, 3, 4, 13 * sec) } }, { { atTrack (3, 3, 3, 14 * sec) } } } },
    };

    for (const auto& c : cases)
    {
        // Fresh projects for each case keep one drag's edits and ids out of the next.
        Side named, full;
        for (auto* side : { &named, &full })
            side->project.selector().setSelectedClips ({ c.dragged.begin(), c.dragged.end() });
        Drag namedDrag (named.project, c.dragged, true);
        Drag fullDrag (full.project, c.dragged, false);

        for (size_t s = 0; s < c.steps.size(); ++s)
        {
            const auto where = std::string (c.name) + ", step " + std::to_string (s);
            // Only whether a revision moved is compared, never its number, since the two ways need
            // not count alike.
            std::vector<juce::uint64> namedBefore, fullBefore;
            for (size_t t = 0; t < 6; ++t)
            {
                namedBefore.push_back (named.revision (t));
                fullBefore.push_back (full.revision (t));
            }

            const auto& step = c.steps[s];
            if (step.between)
            {
                step.between (named.project);
                step.between (full.project);
            }
            else
            {
                namedDrag.step (step.places);
                fullDrag.step (step.places);
            }

            expectSameTracks (named.project.session(), full.project.session(), false, where);
            // The copy built up step by step in the named project is held against one worked out
            // afresh from the other project, so stale crossfades or lanes on a track left out of
            // the commit are caught.
            expectSameTracks (*named.newest, freshCopy (full.project.session()), true, where + ", published");
            EXPECT_EQ (named.project.selection().clips, full.project.selection().clips) << where;
            // Catches both errors: a changed track whose revision stood still, and an untouched
            // one whose revision moved.
            for (size_t t = 0; t < 6; ++t)
                EXPECT_EQ (named.revision (t) != namedBefore[t], full.revision (t) != fullBefore[t]) << where << ", track " << t;
        }
    }
}
