// Ducking on sessions of tone bursts written to WAV files: where the dialogue speaks, the
// curve it makes and the volume lanes it writes.

#include "model/Automation.h"
#include "model/Ducking.h"
#include "model/TrackRole.h"
#include "support/SessionFixtures.h"
#include "support/ProjectTestAccess.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace vesk;

namespace
{
// Times in the tests are sample counts at this rate: 84000 is 1.75 s and 172800 is 3.6 s.
constexpr juce::int64 sec = 48000;

using Bursts = std::vector<std::pair<double, double>>;   // seconds

// A -20 dBFS 440 Hz tone inside each burst, silence elsewhere.
test::Signal bursts (Bursts spans)
{
    // The spans are captured by copy because the returned signal outlives the argument.
    return [spans] (int, juce::int64 i)
    {
        const double t = (double) i / (double) sec;
        for (auto& [from, to] : spans)
            if (from <= t && t < to)
                return 0.1f * (float) std::sin (juce::MathConstants<double>::twoPi * 440.0 * t);
        return 0.0f;
    };
}

/** A session with a dialogue track whose one clip, from 0, sounds the bursts, and an M&E
    track (when asked) whose fader stands at faderDb. */
struct Scene
{
    // Tracks and settings are written directly into the project, and publish() comes last so that
    // the published copy holds them all.
    Scene (Bursts spans, bool withBackground = true, float faderDb = 0.0f, juce::int64 length = 5 * sec)
    {
        auto& p = *fixture.project;
        p.newSession (false);
        dialogue = p.tracks().createTrack();
        p.findTrack (dialogue)->live->trackType = roleDialogue;
        const auto file = test::scratchFolder().getChildFile ("dialogo.wav");
        auto asset = test::writtenAsset (fixture.formats, file, bursts (std::move (spans)), length);
        // Without an asset the dialogue track stays empty, and the tests that expect speech then
        // fail on their own checks.
        if (asset != nullptr)
            writableTrack (p, dialogue)->clips.push_back (test::makeClip (fieldsOf (p).nextClipId++, asset, 0, length));

        if (withBackground)
        {
            background = p.tracks().createTrack();
            auto& live = *p.findTrack (background)->live;
            live.trackType = roleMusicEffects;
            live.volumeDb = faderDb;
            // Starts on pan so that the switch to the volume lane made by the ducking can be seen.
            live.view.autoParam = lanePan;
        }
        p.publish();
    }

    Project& project() { return *fixture.project; }
    std::vector<AutoPoint>& lane (int id) { return writableTrack (project(), id)->volAuto; }

    test::PublishingProject fixture;
    // Track ids; background stays -1 when the scene has no such track.
    int dialogue = -1, background = -1;
};

using test::lanePoints;
} // namespace

TEST (Ducking, SpeechFromTwoToThreeSecondsDucksTheBackgroundUnderItsFader)
{
    struct Case { float fader; float ducked; };
    // Ducking lowers the fader by 12 dB, but not below -80 dB: -6 gives -18, while -75 would give
    // -87 and stops at -80.
    for (auto c : { Case { -6.0f, -18.0f }, Case { -75.0f, -80.0f }, Case { 0.0f, -12.0f } })
    {
        Scene scene ({ { 2.0, 3.0 } }, true, c.fader);
        auto& p = scene.project();
        ASSERT_EQ (p.findTrack (scene.background)->live->autoMode.load(), 0);

        EXPECT_EQ (p.automation().writeDucking (DuckingParams(), -1), 1) << "fader " << c.fader;
        // For speech from 2 to 3 s the fall begins 0.25 s ahead, at 1.75 s, and is complete at 1.9
        // s. The low level holds until 3.1 s, 0.1 s after the speech, and the fader level is back
        // at 3.6 s.
        const std::vector<std::pair<juce::int64, float>> expected {
            { 84000, c.fader }, { 91200, c.ducked }, { 148800, c.ducked }, { 172800, c.fader }
        };
        EXPECT_EQ (lanePoints (scene.lane (scene.background)), expected) << "fader " << c.fader;
        EXPECT_TRUE (scene.lane (scene.dialogue).empty()) << "the dialogue itself is not ducked";

        const auto& live = *p.findTrack (scene.background)->live;
        EXPECT_EQ (live.autoMode.load(), 1) << "Off becomes Read";
        EXPECT_EQ (live.view.autoParam.load(), (int) laneVolume);
        EXPECT_EQ (p.undoSteps().size(), 1u);
        // 120000 is 2.5 s, between the two low points, so reading the lane there must give the
        // ducked level.
        EXPECT_NEAR (automationValueAt (scene.lane (scene.background), 120000), c.ducked, 1.0e-6f);
    }
}

TEST (Ducking, StretchesAndZones)
{
    struct Case
    {
        const char* name;
        Bursts spans;
        size_t stretches;
        size_t points;
    };
    // Points tell zones apart: four for each. A zone reaches from 0.25 s before speech to 0.6 s
    // after it. After speech ending at 1.5 s it lasts to 2.1 s; the next stretch at 2.3 s starts
    // its fall at 2.05 s and joins it, while one at 2.4 s starts at 2.15 s and stands apart.
    const Case cases[] = {
        { "one pause of 300 ms keeps one stretch", { { 1.0, 1.5 }, { 1.8, 2.2 } }, 1, 4 },
        { "a pause of 310 ms ends it", { { 1.0, 1.5 }, { 1.81, 2.2 } }, 2, 4 },
        { "stretches 0.8 s apart make one zone", { { 1.0, 1.5 }, { 2.3, 2.8 } }, 2, 4 },
        { "stretches 0.9 s apart make two", { { 1.0, 1.5 }, { 2.4, 2.9 } }, 2, 8 },
        { "silence", {}, 0, 0 },
    };
    for (auto& c : cases)
    {
        Scene scene (c.spans, false);
        const auto& session = scene.project().session();
        const auto stretches = speechActivity (session.tracks, session.sampleRate, DuckingParams());
        EXPECT_EQ (stretches.size(), c.stretches) << c.name;
        const auto curve = duckingCurve (stretches, session.sampleRate, DuckingParams());
        EXPECT_EQ (curve.size(), c.points) << c.name;
        // Times must rise strictly, so no two points share a sample. An empty curve skips the
        // loop.
        for (size_t i = 1; i < curve.size(); ++i)
            EXPECT_GT (curve[i].time, curve[i - 1].time) << c.name;
    }

    // The stretches lie on the bursts' 10 ms windows.
    Scene scene ({ { 1.0, 1.5 }, { 2.4, 2.9 } }, false);
    const auto stretches = speechActivity (scene.project().session().tracks, 48000.0, DuckingParams());
    // Each bound is a burst edge times 48000: 2.4 s gives 115200 and 2.9 s gives 139200, both
    // whole multiples of the 480 samples in a window.
    EXPECT_EQ (stretches, (std::vector<SpeechStretch> { { 48000, 72000 }, { 115200, 139200 } }));
}

// The fall would begin at -12000 and end at -4800 samples. Both lie before the session, so the
// points go to 0 and 1, which keeps them in order and apart.
TEST (Ducking, SpeechFromTheStartClampsTheFirstTwoPoints)
{
    Scene scene ({ { 0.0, 1.0 } });
    EXPECT_EQ (scene.project().automation().writeDucking (DuckingParams(), -1), 1);
    const auto& lane = scene.lane (scene.background);
    ASSERT_EQ (lane.size(), 4u);
    EXPECT_EQ (lane[0].time, 0);
    EXPECT_EQ (lane[0].value, 0.0f);
    EXPECT_EQ (lane[1].time, 1);
    EXPECT_EQ (lane[1].value, -12.0f);
}

TEST (Ducking, PointsInsideTheSpanAreReplacedAndOneUndoRestoresTheLanes)
{
    Scene scene ({ { 2.0, 3.0 } });
    auto& p = scene.project();
    auto& before = scene.lane (scene.background);
    int id = 100;
    // The points at 84000 and 172800 lie exactly on the ends of the ducked span and 120000 inside
    // it; all three are replaced. Those at 10000 and 200000 lie outside and keep their -3 dB.
    for (juce::int64 t : { 10000, 84000, 120000, 172800, 200000 })
        before.push_back ({ id++, t, -3.0f });
    p.publish();
    // Copied now, because the lane itself is about to be rewritten.
    const auto original = lanePoints (before);

    ASSERT_EQ (p.automation().writeDucking (DuckingParams(), -1), 1);
    const std::vector<std::pair<juce::int64, float>> expected {
        { 10000, -3.0f }, { 84000, 0.0f }, { 91200, -12.0f }, { 148800, -12.0f }, { 172800, 0.0f }, { 200000, -3.0f }
    };
    EXPECT_EQ (lanePoints (scene.lane (scene.background)), expected);

    // Surviving points keep their ids beside newly written ones, so a new id equal to an old one
    // would fail the insert.
    std::set<int> ids;
    for (auto& point : scene.lane (scene.background))
        EXPECT_TRUE (ids.insert (point.id).second) << "point ids stay unique";

    // The mode belongs to the track's live settings and not to the lane, so undo and redo are
    // checked on both.
    auto& mode = p.findTrack (scene.background)->live->autoMode;
    ASSERT_EQ (mode.load(), 1);
    p.undo();
    EXPECT_EQ (lanePoints (scene.lane (scene.background)), original);
    EXPECT_EQ (mode.load(), 0) << "undo puts the mode back as it was before the ducking";

    p.redo();
    EXPECT_EQ (lanePoints (scene.lane (scene.background)), expected);
    EXPECT_EQ (mode.load(), 1) << "redo reads again";
}

TEST (Ducking, NothingToWriteLeavesNoUndoStep)
{
    struct Case
    {
        const char* name;
        std::function<void (Scene&)> prepare;
        bool background;
        // Zero stands in for the dialogue track because its id is known only once the scene is
        // built; other values are passed on as they are.
        int fallback;   // 0: the dialogue track
        int written;
    };
    // The first five cases leave no speech to duck under, the next two no track to write to. The
    // last writes to the current track, as no background track exists.
    const Case cases[] = {
        { "muted dialogue track", [] (Scene& s) { s.project().findTrack (s.dialogue)->live->mute = true; }, true, -1, 0 },
        { "muted dialogue clip", [] (Scene& s) { writableTrack (s.project(), s.dialogue)->clips[0].muted = true; }, true, -1, 0 },
        { "clip at -80 dB", [] (Scene& s) { writableTrack (s.project(), s.dialogue)->clips[0].gainDb = -80.0f; }, true, -1, 0 },
        { "not a dialogue track", [] (Scene& s) { s.project().findTrack (s.dialogue)->live->trackType = roleNone; }, true, -1, 0 },
        { "threshold above the tone", [] (Scene&) {}, true, -1, 0 },
        { "no background, no current track", [] (Scene&) {}, false, -1, 0 },
        { "no background, a gone current track", [] (Scene&) {}, false, 777, 0 },
        { "no background: the current track", [] (Scene&) {}, false, 0, 1 },
    };
    for (auto& c : cases)
    {
        Scene scene ({ { 2.0, 3.0 } }, c.background);
        c.prepare (scene);
        auto& p = scene.project();
        DuckingParams params;
        // The case is recognised by the start of its name, so renaming it would drop the raised
        // threshold. At -10 the tone, which peaks at -20 dBFS, no longer counts as speech.
        if (juce::String (c.name).startsWith ("threshold"))
            params.threshold = -10.0;
        const int fallback = c.fallback == 0 ? scene.dialogue : c.fallback;
        // Read after prepare, so that only what writeDucking does is measured.
        const auto revision = fieldsOf (p).editCount;

        EXPECT_EQ (p.automation().writeDucking (params, fallback), c.written) << c.name;
        // At most one track is written here, so the number written is also the number of undo
        // steps expected.
        EXPECT_EQ (p.undoSteps().size(), (size_t) c.written) << c.name;
        if (c.written == 0)
        {
            EXPECT_EQ (fieldsOf (p).editCount, revision) << c.name << ": nothing committed";
            if (scene.background > 0)
                EXPECT_TRUE (scene.lane (scene.background).empty()) << c.name;
        }
        else
        {
            // As the fallback, even the dialogue track receives the four points of its own curve.
            EXPECT_EQ (scene.lane (scene.dialogue).size(), 4u) << c.name;
        }
    }
}
