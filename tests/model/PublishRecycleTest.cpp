// A published copy that nobody holds any more is rewritten in place by the next publish:
// whatever the edit, what reaches the engine must be exactly what a fresh copy would be,
// and a copy somebody still holds must never change.

#include "support/SessionFixtures.h"
#include "support/ProjectTestAccess.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <tuple>

using namespace vesk;

namespace
{
/** The session a fresh publish hands over: a whole copy with crossfades and lanes. */
Session freshCopy (const Session& s)
{
    // Crossfades and lanes are written into the clips, so they are worked out on a copy; the
    // session passed in keeps its own values.
    Session copy (s);
    copy.computeCrossfades();
    copy.assignLanes();
    return copy;
}

// The helpers return void because an ASSERT can only leave a void function. A failed one ends the
// helper, not the test, so the next steps still run.
void expectSameClips (const std::vector<Clip>& got, const std::vector<Clip>& want, const std::string& where)
{
    ASSERT_EQ (got.size(), want.size()) << where;
    // Lists the compared fields by hand, derived ones included. A new field of Clip must be added
    // here, or a stale value in a rewritten copy goes unnoticed. Assets are compared by pointer:
    // the same audio, not an equal one.
    const auto fields = [] (const Clip& c)
    {
        return std::tie (c.id, c.asset, c.start, c.offset, c.length, c.gainDb, c.fadeIn, c.fadeOut, c.cueId,
                         c.takeNo, c.muted, c.invert, c.xShape, c.lane, c.name, c.sync, c.rating, c.rejected,
                         c.xfadeIn, c.xfadeOut, c.xfadeLinear);
    };
    for (size_t i = 0; i < got.size(); ++i)
    {
        EXPECT_TRUE (fields (got[i]) == fields (want[i])) << where << ", clip " << i;
        // 0.0f and -0.0f compare equal, so the comparison above cannot see a lost minus sign; the
        // edit that sets the gain to minus zero relies on this line.
        EXPECT_EQ (std::signbit (got[i].gainDb), std::signbit (want[i].gainDb)) << where << ", clip " << i;
        ASSERT_EQ (got[i].env.size(), want[i].env.size()) << where << ", clip " << i;
        for (size_t k = 0; k < got[i].env.size(); ++k)
            EXPECT_TRUE (got[i].env[k].time == want[i].env[k].time && got[i].env[k].value == want[i].env[k].value)
                << where << ", clip " << i << ", envelope point " << k;
    }
}

void expectSamePoints (const std::vector<AutoPoint>& got, const std::vector<AutoPoint>& want, const std::string& where)
{
    ASSERT_EQ (got.size(), want.size()) << where;
    for (size_t i = 0; i < got.size(); ++i)
        EXPECT_TRUE (got[i].id == want[i].id && got[i].time == want[i].time && got[i].value == want[i].value)
            << where << ", point " << i;
}

// Compares two sessions field by field and names the step in each failure. Shared objects such as
// the video, the master, the buses and each track's live part are compared by pointer, since a
// copy must share them with the session. Fields have to be added by hand here as well when a type
// grows.
void expectSameSession (const Session& got, const Session& want, const std::string& step)
{
    EXPECT_EQ (got.sampleRate, want.sampleRate) << step;
    EXPECT_EQ (got.video, want.video) << step;
    EXPECT_EQ (got.master, want.master) << step;
    EXPECT_TRUE (got.aux == want.aux && got.groups == want.groups) << step;

    ASSERT_EQ (got.trackGroups.size(), want.trackGroups.size()) << step;
    for (size_t i = 0; i < got.trackGroups.size(); ++i)
    {
        const auto& g = got.trackGroups[i];
        const auto& w = want.trackGroups[i];
        EXPECT_TRUE (g.id == w.id && g.name == w.name && g.collapsed == w.collapsed) << step;
    }

    ASSERT_EQ (got.markers.size(), want.markers.size()) << step;
    for (size_t i = 0; i < got.markers.size(); ++i)
    {
        const auto& m = got.markers[i];
        const auto& w = want.markers[i];
        EXPECT_TRUE (std::tie (m.id, m.pos, m.end, m.name, m.colour) == std::tie (w.id, w.pos, w.end, w.name, w.colour))
            << step << ", marker " << i;
    }

    ASSERT_EQ (got.adrCues.size(), want.adrCues.size()) << step;
    for (size_t i = 0; i < got.adrCues.size(); ++i)
    {
        // The tuple holds references, so it is cheap to build, but it must not outlive the cue it
        // was made from.
        const auto fields = [] (const AdrCue& c)
        { return std::tie (c.id, c.number, c.character, c.scene, c.reel, c.dialogue, c.notes, c.in, c.out, c.status, c.activeTake); };
        EXPECT_TRUE (fields (got.adrCues[i]) == fields (want.adrCues[i])) << step << ", cue " << i;
    }

    ASSERT_EQ (got.tracks.size(), want.tracks.size()) << step;
    for (size_t t = 0; t < got.tracks.size(); ++t)
    {
        const auto& g = got.tracks[t];
        const auto& w = want.tracks[t];
        const auto where = step + ", track " + std::to_string (t);
        EXPECT_TRUE (std::tie (g.id, g.group, g.activeVersion, g.soloLane, g.frozen, g.locked, g.lanes, g.reference,
                               g.hidden, g.name, g.colour, g.icon, g.live)
                     == std::tie (w.id, w.group, w.activeVersion, w.soloLane, w.frozen, w.locked, w.lanes, w.reference,
                                  w.hidden, w.name, w.colour, w.icon, w.live))
            << where;
        EXPECT_TRUE (g.image == w.image) << where;
        expectSameClips (g.clips, w.clips, where);
        expectSamePoints (g.volAuto, w.volAuto, where + ", volume");
        expectSamePoints (g.panAuto, w.panAuto, where + ", pan");
        expectSamePoints (g.sendAAuto, w.sendAAuto, where + ", send A");
        expectSamePoints (g.sendBAuto, w.sendBAuto, where + ", send B");
        ASSERT_EQ (g.versions.size(), w.versions.size()) << where;
        for (size_t v = 0; v < g.versions.size(); ++v)
        {
            EXPECT_TRUE (g.versions[v].id == w.versions[v].id && g.versions[v].name == w.versions[v].name) << where;
            // Stored versions have clip lists of their own, which a rewrite has to bring up to
            // date just like the track's.
            expectSameClips (g.versions[v].clips, w.versions[v].clips, where + ", version " + std::to_string (v));
        }
    }
}

/** A project whose published copies are held as the engine holds them: the newest two. */
struct EngineLikeProject
{
    // Stands in for the engine. With only newest and previous held, the third publish lets go of
    // the first copy, which may then be used again. The lambda keeps this, so the object must stay
    // where it was built. It is set after the members are constructed, so nothing published by the
    // Project constructor itself is recorded.
    EngineLikeProject()
    {
        listener.onPublished = [this] (std::shared_ptr<const Session> s)
        {
            // A copy handed over again while still alive was rewritten in place.
            for (auto& earlier : seen)
                if (auto alive = earlier.lock(); alive != nullptr && alive == s)
                    ++rewritten;
            // Must come before the moves, which leave s null. Only a weak pointer is stored: a
            // shared one would keep each copy held, and none could ever be rewritten.
            seen.push_back (s);
            // Shifts the pair along: the older copy is released here, the newer one takes its
            // place.
            previous = std::move (newest);
            newest = std::move (s);
        };
    }

    // Order matters: project is given formats and the address of listener, so both must be
    // declared before it. It is then also destroyed first, while they still exist.
    juce::AudioFormatManager formats;
    test::SessionFunctions listener;
    std::shared_ptr<const Session> newest, previous;
    // A weak pointer to a freed copy stays empty even if a new copy lands at the same address, so
    // only a copy that stayed alive is recognised.
    std::vector<std::weak_ptr<const Session>> seen;
    int rewritten = 0;
    Project project { formats, 48000.0, ProjectLinks { &listener, nullptr, nullptr } };
};

// Appends clips of 48000 samples, step apart: a larger step leaves gaps, 48000 makes them touch
// and a smaller one makes them overlap. Each clip's offset is 100 more than the last, so two clips
// mixed up by a rewrite would differ.
void addClips (Project& p, Track& track, const std::shared_ptr<Asset>& asset, int count, juce::int64 step)
{
    for (int i = 0; i < count; ++i)
    {
        auto clip = test::makeClip (fieldsOf (p).nextClipId++, asset, (juce::int64) i * step, 48000, (juce::int64) i * 100);
        clip.name = "Clip " + juce::String (clip.id);
        track.clips.push_back (clip);
    }
}
} // namespace

TEST (PublishRecycle, EveryEditReachesTheEngineAsAFreshCopyWouldAndHeldCopiesNeverChange)
{
    EngineLikeProject fixture;
    auto& p = fixture.project;
    auto a = test::makeAsset ("a", 48000 * 20);
    auto b = test::makeAsset ("b", 48000 * 20);

    p.pushUndo();
    for (auto& track : fieldsOf (p).session.tracks)
    {
        // Clips lie 60000 apart and last 48000, so there are gaps of 12000 and no overlap until
        // the first edit makes one.
        addClips (p, track, a, 6, 60000);
        for (int i = 0; i < 5; ++i)
            track.volAuto.push_back ({ fieldsOf (p).nextPointId++, (juce::int64) i * 48000, -2.0f * (float) i });
    }
    fieldsOf (p).session.markers.push_back ({ fieldsOf (p).nextMarkerId++, 1000, -1, "M", juce::Colours::red });
    p.commit();

    // Held by somebody (an export, say) for the whole run: never rewritten.
    const auto held = fixture.newest;
    // Taken now and by value, so that later edits cannot reach it: this is what held must still
    // look like at the end.
    const auto heldWant = freshCopy (p.session());

    using Edit = std::function<void (Session&)>;
    // The edits build on one another and their order matters: the moved envelope point was added
    // by the edit before it, and track indices shift once a track is removed and two are swapped.
    // The first one puts clip 2 at 84000 while clip 1 runs from 60000 to 108000, an overlap of
    // 24000.
    const std::vector<std::pair<std::string, Edit>> edits {
        { "a clip moved over its neighbour", [] (Session& s) { s.tracks[0].clips[2].start = s.tracks[0].clips[1].start + 24000; } },
        { "the same clip muted", [] (Session& s) { s.tracks[0].clips[2].muted = true; } },
        { "an envelope point added", [] (Session& s) { s.tracks[1].clips[3].env.push_back ({ 100, -3.0f }); } },
        { "an envelope point moved", [] (Session& s) { s.tracks[1].clips[3].env[0].value = -4.5f; } },
        { "a clip renamed", [] (Session& s) { s.tracks[2].clips[0].name = "Battuta"; } },
        { "another asset", [&] (Session& s) { s.tracks[2].clips[1].asset = b; } },
        { "gain set to minus zero", [] (Session& s) { s.tracks[1].clips[0].gainDb = -0.0f; } },
        { "the crossfade shape", [] (Session& s) { s.tracks[0].clips[1].xShape = 2; } },
        { "a track added", [&] (Session& s)
          {
              // The copied track would share its live part with the original, so it gets its own
              // along with a new id.
              s.tracks.push_back (s.tracks[3]);
              s.tracks.back().id = 99;
              s.tracks.back().live = std::make_shared<TrackLive>();
              // Moves clip 0 to 59000, just before clip 1 at 60000, so the new track needs lanes
              // and crossfades that the track it was copied from does not have.
              s.tracks.back().clips[0].start = s.tracks.back().clips[1].start - 1000;
          } },
        { "a middle track removed", [] (Session& s) { s.tracks.erase (s.tracks.begin() + 1); } },
        { "two tracks swapped", [] (Session& s) { std::swap (s.tracks[0], s.tracks[2]); } },
        { "an automation point changed", [] (Session& s) { s.tracks[1].volAuto[2].value = 3.0f; } },
        { "pan automation added", [&] (Session& s) { s.tracks[1].panAuto.push_back ({ fieldsOf (p).nextPointId++, 500, 0.5f }); } },
        { "a version stored", [] (Session& s) { s.tracks[0].versions.push_back ({ 1, "V1", s.tracks[0].clips }); } },
        { "a clip of the version moved", [] (Session& s) { s.tracks[0].versions[0].clips[0].start += 10; } },
        { "track fields", [] (Session& s)
          {
              auto& t = s.tracks[2];
              t.name = "Dialoghi";
              t.colour = juce::Colours::green;
              t.locked = true;
              t.soloLane = 1;
              t.group = 1;
              // Replaces a pointer and not just plain values, so a rewrite that left out shared
              // objects would show.
              t.frozen = std::make_shared<Asset>();
          } },
        { "markers, cues and groups", [] (Session& s)
          {
              s.markers[0].name = "Inizio";
              s.markers.push_back ({ 7, 5000, 9000, "Ciclo", juce::Colours::blue });
              AdrCue cue;
              cue.id = 1;
              cue.dialogue = "Ciao";
              cue.in = 100;
              cue.out = 48000;
              s.adrCues.push_back (cue);
              s.trackGroups.push_back ({ 1, "Gruppo", true });
          } },
        { "the video and a bus", [] (Session& s)
          {
              s.video = std::make_shared<VideoAsset>();
              s.aux[1] = std::make_shared<TrackLive>();
          } },
        { "every track removed", [] (Session& s) { s.tracks.clear(); } },
        { "tracks back", [&] (Session& s)
          {
              // heldWant is a finished copy and already carries lanes and crossfades, which the
              // loop below takes out again.
              s.tracks = heldWant.tracks;
              for (auto& t : s.tracks)
                  for (auto& c : t.clips)
                      c.lane = c.xfadeIn = c.xfadeOut = 0;   // only the copy derives them
          } },
    };

    for (const auto& [name, edit] : edits)
    {
        p.pushUndo();
        edit (fieldsOf (p).session);
        p.commit();
        // Checked after each edit, so a field left stale is reported under the name of the edit
        // that caused it.
        expectSameSession (*fixture.newest, freshCopy (p.session()), name);
    }

    for (int i = 0; i < 4; ++i)
    {
        // The last four edits are taken back: the first undo empties the track list again and the
        // second fills it, so a copy must both shrink and grow.
        p.undo();
        expectSameSession (*fixture.newest, freshCopy (p.session()), "undo " + std::to_string (i));
    }

    // Every publish above had the chance to write into this copy; none may have done so.
    expectSameSession (*held, heldWant, "the copy held since the start");
    EXPECT_GT (fixture.rewritten, (int) edits.size() / 2) << "released copies are rewritten, not copied whole again";
}

TEST (PublishRecycle, DerivedFieldsFollowEveryTrackThatChanged)
{
    // The rewritten copy keeps a track's lanes and crossfades only while its clips are
    // the same; a change of one track must not leave another's stale, nor its own.
    EngineLikeProject fixture;
    auto& p = fixture.project;
    auto a = test::makeAsset ("a", 48000 * 10);

    p.pushUndo();
    addClips (p, fieldsOf (p).session.tracks[0], a, 2, 48000 - 4800);   // overlap of 4800
    addClips (p, fieldsOf (p).session.tracks[1], a, 2, 48000);          // touching
    p.commit();

    // Even steps overlap the clips of track 0, odd ones those of track 1. Step 0 repeats the state
    // just committed, so its derived values must survive an edit that changes nothing. The fixture
    // holds the last two copies, so the newest one free for rewriting is three publishes old. From
    // step 3 on, such a copy has its overlap on the other track, and the values of both tracks
    // must change.
    for (int step = 0; step < 6; ++step)
    {
        p.pushUndo();
        // Alternate the overlap between the two tracks.
        auto& overlapping = fieldsOf (p).session.tracks[(size_t) (step % 2)].clips[1];
        auto& apart = fieldsOf (p).session.tracks[(size_t) ((step + 1) % 2)].clips[1];
        overlapping.start = 48000 - 4800;
        apart.start = 48000;
        p.commit();

        // Reads the published copy, as lanes and crossfades are not worked out in the project's
        // own session.
        const auto& s = *fixture.newest;
        const auto& o = s.tracks[(size_t) (step % 2)].clips;
        const auto& n = s.tracks[(size_t) ((step + 1) % 2)].clips;
        // Clip 0 ends at 48000 and clip 1 starts at 43200: the 4800 shared samples are the fade
        // out of one and the fade in of the other, and the later clip moves to lane 1.
        EXPECT_EQ (o[0].xfadeOut, 4800) << step;
        EXPECT_EQ (o[1].xfadeIn, 4800) << step;
        EXPECT_EQ (o[1].lane, 1) << step;
        // Clips that only touch have no crossfade and stay in one lane; values left over from an
        // earlier overlap would show here.
        EXPECT_EQ (n[0].xfadeOut, 0) << step;
        EXPECT_EQ (n[1].xfadeIn, 0) << step;
        EXPECT_EQ (n[1].lane, 0) << step;
    }
    EXPECT_GT (fixture.rewritten, 0);
}

TEST (PublishRecycle, ANewSessionKeepsNoCopyOfTheOldOne)
{
    // The copies kept for rewriting must not hold the old session's audio once a new
    // session has begun and the engine has let its copies go.
    EngineLikeProject fixture;
    auto& p = fixture.project;
    // Watches the asset without owning it. The block below ends the life of the local pointer, so
    // from then on only the project and the published copies keep the audio.
    std::weak_ptr<Asset> oldAudio;
    {
        auto a = test::makeAsset ("a", 48000);
        oldAudio = a;
        p.pushUndo();
        addClips (p, fieldsOf (p).session.tracks[0], a, 3, 48000);
        p.commit();
    }
    // Passes several copies with the old clips through the fixture, so that released ones are at
    // hand for rewriting when the session changes.
    for (int i = 0; i < 3; ++i)
        p.publish();

    // newest and previous both still hold the old clips; they let go only after two publishes of
    // the new session have pushed them out.
    p.newSession (true);
    p.publish();
    // One owner left anywhere fails this: a kept copy, the undo history or the session itself.
    EXPECT_TRUE (oldAudio.expired());
}
