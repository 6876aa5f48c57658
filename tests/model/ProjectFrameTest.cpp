/*
 * Covers the frame of a Project that the other operations rest on: construction, starting a new
 * session, publishing copies, the modified flag, lookups and track selection. Edits change the
 * project's own session, and commit hands a separate copy with derived values to the receiver,
 * which the publishing fixture collects in a list. View changes, and marks made after a load, take
 * quieter paths that publish nothing. Tests that need no receiver build a bare Project, and
 * several force internal fields through fieldsOf to reach states directly.
 */
#include "dsp/Timecode.h"
#include "support/MessageLoop.h"
#include "support/SessionFixtures.h"
#include "support/ProjectTestAccess.h"
#include "ui/look/Theme.h"

#include <gtest/gtest.h>

using namespace vesk;

TEST (Project, ConstructionMakesFourTracksWithRotatingColours)
{
    juce::AudioFormatManager formats;
    Project p (formats, 44100.0);

    EXPECT_EQ (p.session().sampleRate, 44100.0);
    ASSERT_EQ (p.session().tracks.size(), 4u);
    for (int i = 0; i < 4; ++i)
    {
        auto& t = fieldsOf (p).session.tracks[(size_t) i];
        EXPECT_EQ (t.id, i + 1);
        EXPECT_EQ (t.name, "Audio " + juce::String (i + 1));
        EXPECT_EQ (t.colour, theme::trackColours[(size_t) i]);
        EXPECT_FALSE (t.live->limiter.load()) << "tracks start with their limiter off";
    }
    EXPECT_EQ (p.selection().currentTrack, 1);
    EXPECT_TRUE (p.session().master->limiter.load());
    EXPECT_FALSE (p.isModified());

    // the ninth track takes the first colour again; names count the tracks before it
    for (int i = 0; i < 5; ++i)
        p.tracks().createTrack();
    // The colours repeat after eight tracks, so index 8 has the same colour as index 0.
    EXPECT_EQ (p.session().tracks[8].colour.getARGB(), 0xffe5584cu);
    fieldsOf (p).session.tracks.erase (p.session().tracks.begin());
    const auto id = p.tracks().createTrack();
    // Ids are not reused: nine were given out, so the next is 10 even though only eight tracks
    // remain.
    EXPECT_EQ (id, 10);
    // The name counts the tracks present, 8 + 1 = 9, and so can differ from the id.
    EXPECT_EQ (fieldsOf (p).session.tracks.back().name, "Audio 9");
    // The colour goes on with the id and not with the count: counting the eight remaining tracks
    // would have given the first colour again.
    EXPECT_EQ (fieldsOf (p).session.tracks.back().colour.getARGB(), 0xffe9944au);
}

TEST (Project, NewSessionResetsCountersExceptClipsAndPoints)
{
    test::PublishingProject fixture;
    auto& p = *fixture.project;

    // The counters, settings and paths below are moved away from their starting values, so a reset
    // can be told from a value that was simply left alone.
    fieldsOf (p).nextClipId = 40;
    fieldsOf (p).nextPointId = 7;
    fieldsOf (p).nextMarkerId = 5;
    fieldsOf (p).nextCueId = 9;
    test::setSetting (p, &SessionSettings::tcFormat, 4);
    test::setSetting (p, &SessionSettings::notes, "appunti");
    test::setSetting (p, &SessionSettings::adrNaming, "{cue}");
    p.selector().setExportRange (10, p.settings().exportOut);
    // Only the start of the range is changed. The other three values are read back and passed
    // through unchanged.
    p.selector().setRange (3, p.selection().rangeEnd, p.selection().rangeFirstTrack, p.selection().rangeLastTrack);
    fieldsOf (p).missingVideoPath = "/film.mov";
    fieldsOf (p).currentFile = juce::File ("/tmp/a.qly");
    p.selector().setSelectedClips ({ 1, 2 });
    p.pushUndo();
    fieldsOf (p).modified = true;

    p.newSession (true);
    EXPECT_EQ (p.session().tracks.size(), 1u);
    EXPECT_EQ (p.session().tracks[0].id, 1);
    EXPECT_EQ (p.selection().currentTrack, 1);
    // The counter restarts and the new session's one track has already taken id 1.
    EXPECT_EQ (fieldsOf (p).nextTrackId, 2);
    EXPECT_EQ (fieldsOf (p).nextMarkerId, 1);
    EXPECT_EQ (fieldsOf (p).nextCueId, 1);
    // Clip and point ids keep counting across sessions, so a new clip cannot get the id of one
    // from the old session.
    EXPECT_EQ (fieldsOf (p).nextClipId, 40);
    EXPECT_EQ (p.getNextPointId(), 7);
    EXPECT_EQ (p.settings().tcFormat, 4) << "other per-session settings stay";
    EXPECT_EQ (p.settings().exportIn, -1) << "the export range goes with the old session";
    EXPECT_TRUE (p.settings().notes.isEmpty());
    EXPECT_EQ (p.settings().adrNaming, "{personaggio}_{scena}_{cue}_T{take}");
    EXPECT_EQ (p.selection().rangeStart, -1);
    EXPECT_TRUE (p.files().getMissingVideoPath().isEmpty());
    EXPECT_EQ (p.file(), juce::File());
    EXPECT_TRUE (p.selection().clips.empty());
    EXPECT_TRUE (p.undoSteps().empty());
    EXPECT_FALSE (p.isModified());
    // Starting a new session also publishes, so the receiver does not go on with the old tracks.
    ASSERT_FALSE (fixture.published.empty());
    EXPECT_EQ (fixture.published.back()->tracks.size(), 1u);

    // With false no first track is made, and -1 then stands for no current track.
    p.newSession (false);
    EXPECT_TRUE (p.session().tracks.empty());
    EXPECT_EQ (p.selection().currentTrack, -1);
}

TEST (Project, PublishHandsOverAnIndependentDerivedCopy)
{
    test::PublishingProject fixture;
    auto& p = *fixture.project;
    auto a = test::makeAsset ("a", 96000);
    auto b = test::makeAsset ("b", 96000);

    // Set apart from the session's own rate, to show that publishing copies this value into the
    // session as well as into the copy.
    fieldsOf (p).sampleRate = 44100.0;
    p.pushUndo();
    auto& clips = fieldsOf (p).session.tracks[0].clips;
    clips.push_back (test::makeClip (fieldsOf (p).nextClipId++, a, 0, 48000));
    // The second clip starts 4800 samples before the first one ends. That overlap gives the fade
    // lengths expected below, and puts the second clip on lane 1.
    clips.push_back (test::makeClip (fieldsOf (p).nextClipId++, b, 48000 - 4800, 48000));
    p.commit();

    ASSERT_EQ (fixture.published.size(), 1u);
    auto copy = fixture.published.back();
    EXPECT_EQ (copy->sampleRate, 44100.0);
    EXPECT_EQ (p.session().sampleRate, 44100.0);
    EXPECT_EQ (copy->tracks[0].clips[0].xfadeOut, 4800);
    EXPECT_EQ (copy->tracks[0].clips[1].xfadeIn, 4800);
    EXPECT_EQ (copy->tracks[0].clips[1].lane, 1);
    // Fades and lanes are worked out on the published copy only. Code that reads the project's
    // session must not expect them there.
    EXPECT_EQ (p.session().tracks[0].clips[1].xfadeIn, 0) << "the project's own value is not derived";
    EXPECT_EQ (p.session().tracks[0].clips[1].lane, 0);

    fieldsOf (p).session.tracks[0].clips[0].gainDb = -6.0f;
    EXPECT_EQ (copy->tracks[0].clips[0].gainDb, 0.0f) << "the copy shares no clip with the project";
    // Publishes a second copy. The first is still held by this test, as a receiver might hold it
    // while using it, so its contents must not change.
    p.commit();
    EXPECT_EQ (copy->tracks[0].clips[0].gainDb, 0.0f) << "a copy still held is never rewritten";
    EXPECT_EQ (fixture.published.back()->tracks[0].clips[0].gainDb, -6.0f);
}

TEST (Project, PublishWithoutEngineDoesNothing)
{
    juce::AudioFormatManager formats;
    Project p (formats, 48000.0);
    // Differs from the session's 48000, so any refresh of the rate would be visible.
    fieldsOf (p).sampleRate = 96000.0;
    p.publish();
    EXPECT_EQ (p.session().sampleRate, 48000.0) << "not even the rate is refreshed";
}

TEST (Project, MarkModifiedIsQuietAfterALoad)
{
    test::PublishingProject fixture;
    auto& p = *fixture.project;
    test::ChangeCounter changes (p);

    // Puts the end of the quiet period into the future, as if a session had just been loaded.
    // Within it, markModified must not flag the project as changed.
    fieldsOf (p).quietUntil = juce::Time::getMillisecondCounterHiRes() + ProjectContext::quietPeriodMs;
    p.markModified();
    EXPECT_FALSE (p.isModified());
    // Change messages arrive through the message loop, so the loop has to run before the counter
    // can move. The last argument only bounds the wait.
    EXPECT_TRUE (test::runMessageLoopUntil ([&] { return changes.count == 1; }, 30000))
        << "a change message is still sent";
    EXPECT_TRUE (fixture.published.empty());

    // a second after the quiet period
    fieldsOf (p).quietUntil = juce::Time::getMillisecondCounterHiRes() - 1000.0;
    p.markModified();
    EXPECT_TRUE (p.isModified());
    EXPECT_TRUE (fixture.published.empty()) << "the quiet end publishes nothing";
}

TEST (Project, ViewStateEndMarksModifiedWithoutPublishing)
{
    test::PublishingProject fixture;
    auto& p = *fixture.project;
    test::ChangeCounter changes (p);

    fieldsOf (p).session.tracks[0].hidden = true;
    // Hiding a track is a matter of display, so the project counts as modified and listeners are
    // told, but no new copy is handed out.
    p.commitViewState();
    EXPECT_TRUE (p.isModified());
    EXPECT_TRUE (fixture.published.empty());
    EXPECT_TRUE (test::runMessageLoopUntil ([&] { return changes.count == 1; }, 30000));
}

TEST (Project, PruneSelectionDropsGoneClipsAndMovesCurrentTrack)
{
    test::PublishingProject fixture;
    auto& p = *fixture.project;
    auto a = test::makeAsset ("a", 1000);
    auto& t2 = fieldsOf (p).session.tracks[1];
    t2.clips.push_back (test::makeClip (fieldsOf (p).nextClipId++, a, 0, 100));
    t2.clips.push_back (test::makeClip (fieldsOf (p).nextClipId++, a, 200, 100));
    // Two real clips and one id that no clip has, so pruning must tell them apart.
    p.selector().setSelectedClips ({ t2.clips[0].id, t2.clips[1].id, 999 });
    p.selector().setCurrentTrack (t2.id);

    p.pruneSelection();
    EXPECT_EQ (p.selection().clips.size(), 2u) << "only the unknown id goes";

    p.pushUndo();
    // Removes the current track together with both selected clips. The t2 reference must not be
    // used after this.
    fieldsOf (p).session.tracks.erase (p.session().tracks.begin() + 1);
    p.commit();
    // commit prunes the selection by itself, with no separate call. The current track, now gone,
    // falls back to the first one left, id 1.
    EXPECT_TRUE (p.selection().clips.empty());
    EXPECT_EQ (p.selection().currentTrack, 1);

    fieldsOf (p).session.tracks.clear();
    // The selector accepts an id that no track has, and pruning has no track to fall back to here.
    p.selector().setCurrentTrack (42);
    p.pruneSelection();
    EXPECT_EQ (p.selection().currentTrack, 42) << "with no tracks the current track stays";
}

TEST (Project, FindersAndQueries)
{
    juce::AudioFormatManager formats;
    Project p (formats, 48000.0);
    auto a = test::makeAsset ("a", 1000);
    auto gone = test::makeAsset ("gone", 0);
    // The asset keeps a length while marked as missing, so the query has to look at the flag and
    // not at an empty length.
    gone->missing = true;
    gone->length = 5000;

    EXPECT_EQ (p.contentEndSample(), 0);
    fieldsOf (p).session.tracks[2].clips.push_back (test::makeClip (7, a, 100, 400));
    auto mutedClip = test::makeClip (8, a, 1000, 500);
    mutedClip.muted = true;
    fieldsOf (p).session.tracks[3].clips.push_back (mutedClip);
    fieldsOf (p).session.tracks[0].versions.push_back ({ 1, "V", { test::makeClip (9, a, 0, 10) } });
    fieldsOf (p).session.trackGroups.push_back ({ 3, "G", false });

    // The end of the muted clip: 1000 + 500. The audible clip ends at 500.
    EXPECT_EQ (p.contentEndSample(), 1500) << "muted clips count";
    EXPECT_EQ (p.trackIndex (3), 2);
    EXPECT_EQ (p.trackIndex (77), -1);
    EXPECT_EQ (p.findTrack (77), nullptr);
    EXPECT_EQ (p.findTrack (4)->id, 4);
    int index = -1;
    ASSERT_NE (p.findClip (7, &index), nullptr);
    // The index handed back is that of the track. Within its track the clip is at index 0.
    EXPECT_EQ (index, 2);
    EXPECT_EQ (p.findClip (9), nullptr) << "stored versions are not searched";
    EXPECT_EQ (p.findGroup (3)->name, "G");
    EXPECT_EQ (p.findGroup (1), nullptr);

    EXPECT_FALSE (p.hasMissingMedia());
    fieldsOf (p).session.tracks[1].clips.push_back (test::makeClip (10, gone, 0, 100));
    EXPECT_TRUE (p.hasMissingMedia());
    // Takes the missing clip away again, so that the video path alone decides the next check.
    fieldsOf (p).session.tracks[1].clips.clear();
    fieldsOf (p).missingVideoPath = "/film.mov";
    EXPECT_TRUE (p.hasMissingMedia());
    fieldsOf (p).session.video = std::make_shared<VideoAsset>();
    EXPECT_FALSE (p.hasMissingMedia()) << "a loaded video covers the missing path";

    struct Case { int format; double fps; };
    // Formats are chosen by number, including the fractional rates, which are kept as exact ratios
    // over 1001. The value -1, outside the known formats, falls back to 24000 / 1001.
    for (auto c : { Case { 2, 25.0 }, Case { 4, 30000.0 / 1001.0 }, Case { 12, 60.0 }, Case { -1, 24000.0 / 1001.0 } })
    {
        test::setSetting (p, &SessionSettings::tcFormat, c.format);
        EXPECT_DOUBLE_EQ (p.frameRate(), c.fps) << "format " << c.format;
    }
}

TEST (ProjectSelection, TrackSelectionRules)
{
    juce::AudioFormatManager formats;
    Project p (formats, 48000.0);
    for (int i = 0; i < 2; ++i)
        p.tracks().createTrack();   // ids 1..6

    // a lone current track counts as the selection
    p.selector().setSelectedTracks ({});
    p.selector().setCurrentTrack (3);
    EXPECT_EQ (p.selector().selectedTrackIds(), std::vector<int> { 3 });
    EXPECT_TRUE (p.selector().isTrackSelected (3));

    // selected tracks without the current one: only the current track
    p.selector().setSelectedTracks ({ 1, 2 });
    EXPECT_EQ (p.selector().selectedTrackIds(), std::vector<int> { 3 });

    // No track has id 77, and the derived list leaves it out, so it comes back empty.
    p.selector().setCurrentTrack (77);
    EXPECT_TRUE (p.selector().selectedTrackIds().empty());

    // toggling the only selected track leaves it selected and current
    p.selector().selectTrack (4);
    p.selector().toggleTrackSelection (4);
    EXPECT_EQ (p.selector().selectedTrackIds(), std::vector<int> { 4 });
    EXPECT_EQ (p.selection().currentTrack, 4);

    // Adding a track makes it current, and the ids come back in ascending order whatever the order
    // of selection.
    p.selector().toggleTrackSelection (2);
    EXPECT_EQ (p.selector().selectedTrackIds(), (std::vector<int> { 2, 4 }));
    EXPECT_EQ (p.selection().currentTrack, 2);
    p.selector().toggleTrackSelection (2);
    EXPECT_EQ (p.selector().selectedTrackIds(), std::vector<int> { 4 });
    EXPECT_EQ (p.selection().currentTrack, 4) << "the smallest remaining id becomes current";
    // The anchor stays on the track just toggled, even though that track is no longer selected.
    EXPECT_EQ (p.selection().anchor, 2);

    // ranges by index, in either direction; the anchor stays
    p.selector().selectTrack (2);
    p.selector().selectTrackRange (5);
    EXPECT_EQ (p.selector().selectedTrackIds(), (std::vector<int> { 2, 3, 4, 5 }));
    EXPECT_EQ (p.selection().anchor, 2);
    p.selector().selectTrack (5);
    // Going backwards, the range still covers 2 to 5, and the track passed as its end becomes
    // current.
    p.selector().selectTrackRange (2);
    EXPECT_EQ (p.selector().selectedTrackIds(), (std::vector<int> { 2, 3, 4, 5 }));
    EXPECT_EQ (p.selection().currentTrack, 2);
    EXPECT_EQ (p.selection().anchor, 5);

    // an unknown end behaves as selecting the track alone
    p.selector().selectTrackRange (99);
    // The stored set takes the id without checking that such a track exists.
    EXPECT_EQ (p.selection().tracks, std::set<int> { 99 });
    EXPECT_EQ (p.selection().anchor, 99);
}
