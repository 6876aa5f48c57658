// The revision counters an edit's end raises: only those of the parts that changed, each
// to a number no counter had before, the selection counted with its track.

#include "support/SessionFixtures.h"
#include "support/ProjectTestAccess.h"

#include <gtest/gtest.h>

#include <functional>

using namespace vesk;

namespace
{
// A copy of the counters at one moment, so that a reading from before an edit can be compared with
// one from after it.
struct Counters
{
    juce::uint64 track0, track1, markers, cues, ranges;

    static Counters of (const Project& p)
    {
        const auto& r = p.revisions();
        // Tracks are found by position and then asked for by id, so the session must hold at least
        // two tracks here.
        return { r.track (p.session().tracks[0].id), r.track (p.session().tracks[1].id), r.markers(), r.cues(), r.ranges() };
    }
};
} // namespace

TEST (Revisions, AnEditRaisesOnlyWhatItChanged)
{
    juce::AudioFormatManager formats;
    Project p (formats, 48000.0);
    p.newSession (false);
    p.tracks().createTrack();
    p.tracks().createTrack();
    auto asset = test::makeAsset ("a", 96000);
    fieldsOf (p).session.tracks[0].clips.push_back (test::makeClip (fieldsOf (p).nextClipId++, asset, 0, 48000));
    fieldsOf (p).session.tracks[1].clips.push_back (test::makeClip (fieldsOf (p).nextClipId++, asset, 0, 48000));
    // Ends the setup edit before the table runs, so the new clips do not count as part of the
    // first case.
    p.commit();

    // The order must match the was and now arrays below, which are indexed by these values; parts
    // is their count and ends the loop.
    enum Part { track0, track1, markers, cues, ranges, parts };
    constexpr int none = 0;
    const auto bit = [] (Part part) { return 1 << part; };
    struct Case
    {
        const char* name;
        std::function<void()> edit;
        int raised;   // bits of the parts raised
        // Picks commitViewState instead of commit to end the edit.
        bool viewState = false;
    };
    // The rows run in order on one project and build on each other: "current cue" reads the cue
    // that "cue added" pushed, which works because a lambda body runs only when its row is
    // reached. Selecting the other track raises two counters, that of the track left and that of
    // the track entered.
    const Case cases[] = {
        { "clip moved", [&] { fieldsOf (p).session.tracks[1].clips[0].start += 100; }, bit (track1) },
        { "automation point", [&] { fieldsOf (p).session.tracks[0].volAuto.push_back ({ fieldsOf (p).nextPointId++, 10, -3.0f }); }, bit (track0) },
        { "clip selected", [&] { p.selector().setSelectedClips ({ p.session().tracks[0].clips[0].id }); }, bit (track0) },
        { "other track selected", [&] { p.selector().selectTrack (p.session().tracks[p.selection().currentTrack == p.session().tracks[0].id ? 1 : 0].id); },
          bit (track0) | bit (track1) },
        { "track renamed", [&] { fieldsOf (p).session.tracks[1].name = "Voce"; }, bit (track1) },
        { "track locked", [&] { fieldsOf (p).session.tracks[0].locked = true; }, bit (track0), true },
        { "marker added", [&] { p.markers().addMarker (4800, "uno"); }, bit (markers) },
        { "cue added", [&] { AdrCue c; c.id = fieldsOf (p).nextCueId++; fieldsOf (p).session.adrCues.push_back (c); }, bit (cues) },
        { "current cue", [&] { p.selector().setCurrentCue (fieldsOf (p).session.adrCues.front().id); }, bit (cues) },
        { "export range", [&] { p.selector().setExportRange (0, 48000); }, bit (ranges) },
        { "range selection", [&] { p.selector().setRange (10, 20, 0, 0); }, bit (ranges) },
        { "nothing", [] {}, none },
    };

    for (auto& c : cases)
    {
        const auto before = Counters::of (p);
        // Read before the edit: a raised part must pass this number, not just its own old value,
        // which shows that it did not reuse a number another counter holds.
        const auto latest = p.revisions().latest();
        c.edit();
        if (c.viewState)
            p.commitViewState();
        else
            p.commit();
        const auto after = Counters::of (p);

        const juce::uint64 was[] = { before.track0, before.track1, before.markers, before.cues, before.ranges };
        const juce::uint64 now[] = { after.track0, after.track1, after.markers, after.cues, after.ranges };
        for (int part = track0; part < parts; ++part)
        {
            // With track0 and track1 raised the mask is 1 | 2 = 3, so parts 0 and 1 must rise and
            // parts 2 to 4 must stay.
            if ((c.raised & (1 << part)) != 0)
                EXPECT_GT (now[part], latest) << c.name << ": part " << part << " takes a new number";
            else
                EXPECT_EQ (now[part], was[part]) << c.name << ": part " << part << " stays";
        }
        // A commit that changed nothing must not use up a number either.
        if (c.raised == none)
            EXPECT_EQ (p.revisions().latest(), latest) << c.name;
    }

    // Undo raises the track whose clip comes back, and only it; an unknown track reads 0.
    p.pushUndo();
    fieldsOf (p).session.tracks[1].clips[0].start += 100;
    p.commit();
    // Taken after the commit of the move, so the comparison below measures the undo alone.
    const auto before = Counters::of (p);
    p.undo();
    const auto after = Counters::of (p);
    EXPECT_GT (after.track1, before.track1);
    EXPECT_EQ (after.track0, before.track0);
    EXPECT_EQ (after.markers, before.markers);
    EXPECT_EQ (p.revisions().track (9999), 0u);
}
