/*
 * Renders small synthetic sessions and checks the samples, meters and latency that come out. A
 * test builds a Session from constant or impulse assets, sets strip values through each track's
 * live part, and sets switches such as pdcEnabled or auditionClipId on the state inside a
 * Renderer. Both must be in place before renderSession runs; the monitoring test instead builds
 * the live graph and calls the state's render itself. Levels are chosen so that a sum shows which
 * sources were heard. Strips keep delay lines between renders, so tests that depend on delays
 * build a new session for each one.
 */
#include "dsp/DbLaw.h"
#include "engine/RenderState.h"
#include "model/Session.h"
#include "support/RenderFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>

using namespace vesk;
using namespace vesk::test;

namespace
{
// Expected positions are this plus the delay on the path, at the latest 1500, well inside the 4096
// samples rendered.
constexpr juce::int64 impulseAt = 1000;
} // namespace

// Impulses of different heights tell the tracks apart in the sum.
TEST (RenderState, DelayCompensationAlignsTracksBusesAndLimiters)
{
    // One mix with the impulses it must give, as maps from sample index to height, with and
    // without compensation. The latency is the one reported with compensation on; with it off, 0
    // is expected although the inserts still delay.
    struct Case
    {
        const char* name;
        std::function<void (Session&)> build;
        std::map<int, float> withPdc, withoutPdc;
        int latency;
    };

    const auto impulse = [] (float v) { return impulseAsset (4096, impulseAt, v); };

    // Uncompensated, an impulse arrives at 1000 plus the latency of its own path. Compensated, the
    // faster paths are held back until they meet the slowest, so the heights add up at one index:
    // in the first case 0.5 at 1480 and 0.25 at 1000 become 0.75 at 1480.
    const Case cases[] = {
        { "latent insert next to a plain track",
          [&] (Session& s)
          {
              addInsert (*addTrack (s, impulse (0.5f)).live, 1.0f, 480);
              addTrack (s, impulse (0.25f));
          },
          { { 1480, 0.75f } }, { { 1000, 0.25f }, { 1480, 0.5f } }, 480 },
        { "track limiter next to a plain track",
          [&] (Session& s)
          {
              addTrack (s, impulse (0.5f)).live->limiter = true;
              addTrack (s, impulse (0.25f));
          },
          { { 1143, 0.75f } }, { { 1000, 0.25f }, { 1143, 0.5f } }, 143 },
        { "send into an aux bus with a latent insert, track also direct",
          [&] (Session& s)
          {
              // A send of 0 dB is unity gain, not off. The track is heard twice at 0.5, directly
              // and through the bus, and compensation has to hold back the direct path too.
              addTrack (s, impulse (0.5f)).live->sendA = 0.0f;
              addInsert (*s.aux[0], 1.0f, 480);
          },
          { { 1480, 1.0f } }, { { 1000, 0.5f }, { 1480, 0.5f } }, 480 },
        { "track into a group bus with a latent insert next to a direct track",
          [&] (Session& s)
          {
              // Group buses are numbered from 1 here, so 2 means groups[1].
              addTrack (s, impulse (0.5f)).live->outBus = 2;
              addInsert (*s.groups[1], 1.0f, 480);
              addTrack (s, impulse (0.25f));
          },
          { { 1480, 0.75f } }, { { 1000, 0.25f }, { 1480, 0.5f } }, 480 },
        { "latent track, limited track and latent aux together",
          [&] (Session& s)
          {
              // Uncompensated, the three paths arrive at 1000 + 300, 1000 + 143 and, for the
              // limited track's send, 1000 + 143 + 200. The total latency is the slowest track
              // plus the slowest bus, even though no single path passes through both.
              addInsert (*addTrack (s, impulse (0.5f)).live, 1.0f, 300);
              auto& limited = addTrack (s, impulse (0.25f));
              limited.live->limiter = true;
              limited.live->sendB = 0.0f;
              addInsert (*s.aux[1], 1.0f, 200);
          },
          // D = 300, W = 200: everything at 1000 + 500
          { { 1500, 1.0f } }, { { 1143, 0.25f }, { 1300, 0.5f }, { 1343, 0.25f } }, 500 },
    };

    for (auto& c : cases)
    {
        for (bool pdc : { true, false })
        {
            // Built again for both settings, so that no delay line carries an impulse over from
            // the other run.
            Session s;
            c.build (s);
            Renderer stateRenderer;
            auto& state = stateRenderer.state;
            state.pdcEnabled = pdc;
            const auto out = renderSession (stateRenderer, s, 0, 4096);

            const auto& expected = pdc ? c.withPdc : c.withoutPdc;

            for (int ch = 0; ch < 2; ++ch)
            {
                const auto found = nonZero (out, ch);
                // Comparing the number of non-zero samples catches stray output anywhere in the
                // block, which checking the expected indices alone would miss. It also ends the
                // test before the loop below reads the map.
                ASSERT_EQ (found.size(), expected.size())
                    << c.name << (pdc ? " (pdc)" : " (no pdc)") << " found " << describe (found);
                for (auto& [i, v] : expected)
                    EXPECT_NEAR (found.count (i) ? found.at (i) : 0.0f, v, 1e-6f)
                        << c.name << (pdc ? " (pdc)" : " (no pdc)") << " at " << i << " found " << describe (found);
            }
            EXPECT_EQ (state.lastLatency, pdc ? c.latency : 0) << c.name;
        }
    }
}

// Three tracks of constant levels 0.5, 0.25 and 0.125: the left output names the
// tracks that sound.
TEST (RenderState, AudibilityOfTracksAndClips)
{
    // The levels are powers of two, so their sums are exact in float and each combination of
    // tracks has its own total: 0.625, for example, can only be tracks 1 and 3.
    struct Case
    {
        const char* name;
        std::function<void (Session&, RenderState&)> set;
        float expected;
    };

    // The rules shown here: mute beats solo, and a muted solo still silences the others. A
    // reference track is heard only with A/B on, and then alone, whatever is soloed. An audition
    // plays its one clip through clip mute, track mute and another track's solo. A fader at -79.5
    // dB is already fully off; otherwise it would add about 0.00005 to the 0.375 expected.
    const Case cases[] = {
        { "all", [] (Session&, RenderState&) {}, 0.875f },
        { "track 1 muted", [] (Session& s, RenderState&) { s.tracks[0].live->mute = true; }, 0.375f },
        { "track 2 soloed", [] (Session& s, RenderState&) { s.tracks[1].live->solo = true; }, 0.25f },
        { "tracks 1 and 3 soloed",
          [] (Session& s, RenderState&)
          {
              s.tracks[0].live->solo = true;
              s.tracks[2].live->solo = true;
          },
          0.625f },
        { "soloed and muted", [] (Session& s, RenderState&)
          {
              s.tracks[0].live->solo = true;
              s.tracks[0].live->mute = true;
          },
          0.0f },
        { "reference track without A/B", [] (Session& s, RenderState&) { s.tracks[2].reference = true; }, 0.75f },
        { "reference track with A/B, another soloed",
          [] (Session& s, RenderState& r)
          {
              s.tracks[2].reference = true;
              s.tracks[0].live->solo = true;
              r.abReference = true;
          },
          0.125f },
        { "A/B without any reference track", [] (Session&, RenderState& r) { r.abReference = true; }, 0.0f },
        { "muted clip", [] (Session& s, RenderState&) { s.tracks[1].clips[0].muted = true; }, 0.625f },
        { "rejected clip", [] (Session& s, RenderState&) { s.tracks[2].clips[0].rejected = true; }, 0.75f },
        { "takes muted",
          [] (Session& s, RenderState& r)
          {
              // A cue id other than the default is what makes a clip count as a take; the clips of
              // the other two tracks have none set here and keep playing.
              s.tracks[0].clips[0].cueId = 7;
              r.takesMuted = true;
          },
          0.375f },
        { "negative audition mutes takes",
          [] (Session& s, RenderState& r)
          {
              s.tracks[1].clips[0].cueId = 3;
              // A negative id auditions no clip but still silences the clips that carry a cue,
              // leaving 0.5 + 0.125.
              r.auditionClipId = -1;
          },
          0.625f },
        { "audition of a muted clip on a muted track",
          [] (Session& s, RenderState& r)
          {
              s.tracks[1].clips[0].muted = true;
              s.tracks[1].live->mute = true;
              s.tracks[0].live->solo = true;
              r.auditionClipId = s.tracks[1].clips[0].id;
          },
          0.25f },
        { "fader at -80 dB", [] (Session& s, RenderState&) { s.tracks[0].live->volumeDb = -80.0f; }, 0.375f },
        { "fader at -79.5 dB", [] (Session& s, RenderState&) { s.tracks[0].live->volumeDb = -79.5f; }, 0.375f },
    };

    for (auto& c : cases)
    {
        Session s;
        addTrack (s, levelAsset (2048, 0.5f));
        addTrack (s, levelAsset (2048, 0.25f));
        addTrack (s, levelAsset (2048, 0.125f));
        Renderer stateRenderer;
        auto& state = stateRenderer.state;
        // Applied once the tracks exist, since the cases index into them, and before the render
        // that reads the switches.
        c.set (s, state);

        const auto out = renderSession (stateRenderer, s, 0, 1024);
        for (int ch = 0; ch < 2; ++ch)
        {
            // The first and last samples are both compared exactly, so a fade into or out of the
            // expected level would fail.
            EXPECT_EQ (out.getSample (ch, 0), c.expected) << c.name;
            EXPECT_EQ (out.getSample (ch, 1023), c.expected) << c.name;
        }
        if (c.expected == 0.0f)
            EXPECT_EQ (out.getMagnitude (0, 1024), 0.0f) << c.name << ": exact silence";
    }
}

TEST (RenderState, SoloLanePlaysOnlyItsLane)
{
    Session s;
    auto& track = addTrack (s, levelAsset (1024, 0.5f));
    // A copy of the first clip covers the same stretch of the timeline, which is what makes
    // assignLanes put it on a second lane.
    Clip upper = track.clips[0];
    upper.id = 2;
    upper.asset = levelAsset (1024, 0.25f);
    track.clips.push_back (upper);
    s.assignLanes();
    ASSERT_EQ (s.tracks[0].clips[1].lane, 1);

    // -1 means no solo lane: both clips sound and add up to 0.5 + 0.25.
    for (int lane : { -1, 0, 1 })
    {
        s.tracks[0].soloLane = lane;
        Renderer stateRenderer;
        auto& state = stateRenderer.state;
        const auto out = renderSession (stateRenderer, s, 0, 512);
        const float expected = lane < 0 ? 0.75f : lane == 0 ? 0.5f : 0.25f;
        EXPECT_EQ (out.getSample (0, 100), expected) << "solo lane " << lane;
    }
}

TEST (RenderState, PanFaderAndSendLevels)
{
    struct Case
    {
        const char* name;
        std::function<void (Session&)> set;
        float left, right;
    };

    // The track goes to group bus 1 (muted) when only its sends are to be heard.
    const auto sendOnly = [] (Session& s, float db)
    {
        // The direct path ends in the muted group, so whatever is heard came through the send.
        s.tracks[0].live->outBus = 1;
        s.groups[0]->mute = true;
        s.tracks[0].live->sendA = db;
    };

    // Pan only turns down the far side: the centre leaves both channels at 0.5, and +0.5 halves
    // the left to 0.25. Fader and send end at different points: a fader at -60 dB still gives 0.5
    // * 0.001 = 0.0005, while a send at -60 dB is off and one at -59 dB is heard.
    const Case cases[] = {
        { "centre", [] (Session&) {}, 0.5f, 0.5f },
        { "pan -1", [] (Session& s) { s.tracks[0].live->pan = -1.0f; }, 0.5f, 0.0f },
        { "pan +1", [] (Session& s) { s.tracks[0].live->pan = 1.0f; }, 0.0f, 0.5f },
        { "pan +0.5", [] (Session& s) { s.tracks[0].live->pan = 0.5f; }, 0.25f, 0.5f },
        { "pan beyond -1 is clamped", [] (Session& s) { s.tracks[0].live->pan = -3.0f; }, 0.5f, 0.0f },
        { "fader -60 dB", [] (Session& s) { s.tracks[0].live->volumeDb = -60.0f; }, 0.0005f, 0.0005f },
        { "polarity", [] (Session& s) { s.tracks[0].live->invert = true; }, -0.5f, -0.5f },
        { "send -60 dB", [&] (Session& s) { sendOnly (s, -60.0f); }, 0.0f, 0.0f },
        { "send -59 dB", [&] (Session& s) { sendOnly (s, -59.0f); }, 0.5f * dbToGain (-59.0f), 0.5f * dbToGain (-59.0f) },
        { "send 0 dB into a muted aux bus",
          [&] (Session& s)
          {
              sendOnly (s, 0.0f);
              s.aux[0]->mute = true;
          },
          0.0f, 0.0f },
        { "send -6 dB, aux fader -6 dB",
          [&] (Session& s)
          {
              // The two gains multiply: 0.5 * 0.501 * 0.501 is about 0.126.
              sendOnly (s, -6.0f);
              s.aux[0]->volumeDb = -6.0f;
          },
          0.5f * dbToGain (-6.0f) * dbToGain (-6.0f), 0.5f * dbToGain (-6.0f) * dbToGain (-6.0f) },
        { "send is post-pan",
          [&] (Session& s)
          {
              sendOnly (s, 0.0f);
              s.tracks[0].live->pan = -1.0f;
          },
          0.5f, 0.0f },
    };

    for (auto& c : cases)
    {
        Session s;
        addTrack (s, levelAsset (2048, 0.5f));
        c.set (s);
        Renderer stateRenderer;
        auto& state = stateRenderer.state;
        const auto out = renderSession (stateRenderer, s, 0, 1024);
        EXPECT_NEAR (out.getSample (0, 700), c.left, 1e-7f) << c.name;
        EXPECT_NEAR (out.getSample (1, 700), c.right, 1e-7f) << c.name;
        // The tolerance above would let a leak below 1e-7 pass, so a channel expected to be silent
        // is checked for exact zeros over the whole block.
        if (c.right == 0.0f)
            EXPECT_EQ (out.getMagnitude (1, 0, 1024), 0.0f) << c.name << ": right channel exactly silent";
        if (c.left == 0.0f)
            EXPECT_EQ (out.getMagnitude (0, 0, 1024), 0.0f) << c.name << ": left channel exactly silent";
    }
}

TEST (RenderState, FrozenTrackKeepsOnlyFaderPanAndDelay)
{
    // Strips keep their delay lines between renders, so each render gets a new session.
    const auto frozenSession = []
    {
        Session s;
        // The clip is at 0.25 and the frozen audio at 0.5, so the output level tells which of the
        // two was played.
        auto& track = addTrack (s, levelAsset (4096, 0.25f));
        track.frozen = levelAsset (4096, 0.5f);
        track.clips[0].cueId = 4;
        auto& live = *track.live;
        // From here to the insert, each setting would change the level or the latency if it ran.
        // The insert alone would cut the level to a tenth and add 480 samples.
        live.trim = -12.0f;
        live.eq.enabled = true;
        live.eq.bands[1].gain = 12.0f;
        live.comp.on = true;
        live.comp.makeup = 6.0f;
        addInsert (live, 0.1f, 480);
        live.volumeDb = -6.0f;
        live.pan = -1.0f;
        live.delayMs = 10.0f; // 480 samples
        return s;
    };

    auto s = frozenSession();
    Renderer stateRenderer;
    auto& state = stateRenderer.state;
    auto out = renderSession (stateRenderer, s, 0, 2048);
    EXPECT_EQ (state.lastLatency, 0) << "a frozen track's inserts do not run";
    EXPECT_EQ (out.getMagnitude (0, 0, 480), 0.0f) << "the track delay still applies";
    // The frozen audio with nothing but the fader: 0.5 * 0.501, about 0.251. Sample 1000 lies well
    // past the 480 samples of track delay.
    EXPECT_NEAR (out.getSample (0, 1000), 0.5f * dbToGain (-6.0f), 1e-7f);
    EXPECT_EQ (out.getMagnitude (1, 0, 2048), 0.0f);

    // While takes are muted the clips play instead (this one carries a cue, so nothing);
    // during an audition of the clip it plays through the same strip.
    s = frozenSession();
    Renderer takesRenderer;
    auto& takes = takesRenderer.state;
    // The frozen audio has to give way too, or the take rendered into it would still be heard.
    takes.takesMuted = true;
    EXPECT_EQ (renderSession (takesRenderer, s, 0, 2048).getMagnitude (0, 0, 2048), 0.0f);

    s = frozenSession();
    Renderer auditionRenderer;
    auto& audition = auditionRenderer.state;
    audition.auditionClipId = s.tracks[0].clips[0].id;
    out = renderSession (auditionRenderer, s, 0, 2048);
    // The clip's own 0.25 times the fader, about 0.125. The trim, EQ, compressor and insert of the
    // frozen track stay out of the audition as well.
    EXPECT_NEAR (out.getSample (0, 1000), 0.25f * dbToGain (-6.0f), 1e-7f);
}

// A lane falling 20 dB over 5000 samples gains each sample by its value where the sample
// came from on the timeline: the same in calls of any length, and later by the latency of
// an insert and the track's delay, on the fader and on a send alike.
TEST (RenderState, AutomationFollowsTheSamplesItGains)
{
    // The block length, the delays on the path and the choice of lane are what vary; the expected
    // curve is the same in each case, shifted by the delay.
    struct Case
    {
        const char* name;
        int block, insertLatency;
        float delayMs;
        bool send;
    };
    const Case cases[] = {
        { "one call of 5000", 5000, 0, 0.0f, false },
        { "calls of 512", 512, 0, 0.0f, false },
        { "calls of 480 behind a 480-sample insert", 480, 480, 0.0f, false },
        { "behind an insert and a 5 ms delay", 2048, 480, 5.0f, false },
        { "send behind an insert", 1000, 480, 0.0f, true },
    };

    // Linear in decibels, not in gain: at 2500 it is -10 dB, a gain of 0.316. Outside the two
    // points the end values hold, so from 5000 on it stays at 0.1.
    const auto g = [] (double at) { return std::pow (10.0, (-20.0 * std::clamp (at, 0.0, 5000.0) / 5000.0) / 20.0); };
    for (auto& c : cases)
    {
        Session s;
        auto& track = addTrack (s, levelAsset (8000, 0.5f));
        auto& live = *track.live;
        live.autoMode = 1;
        live.delayMs = c.delayMs;
        const std::vector<AutoPoint> falling { { 1, 0, 0.0f }, { 2, 5000, -20.0f } };
        if (c.send)
        {
            // Only the send reaches the output: the direct path ends in a muted group.
            live.outBus = 1;
            s.groups[0]->mute = true;
            // A fixed send at this level is silent, so any sound shows that the lane takes the
            // place of the fixed value.
            live.sendA = -80.0f;
            track.sendAAuto = falling;
        }
        else
        {
            track.volAuto = falling;
        }
        if (c.insertLatency > 0)
            addInsert (live, 1.0f, c.insertLatency);

        Renderer renderer;
        const auto out = renderSession (renderer, s, 0, 7000, c.block);
        // The longest case gives 480 + 240 = 720 samples, so the end of the lane, at 5720 in the
        // output, is still inside the 7000 rendered.
        const int lag = c.insertLatency + (int) (c.delayMs * 0.001 * 48000.0);
        // A step of 7 shares no factor with the block lengths used, so the checks fall at varying
        // places within the blocks. The curve changes by about 0.046 % per sample, so with a
        // tolerance of 0.1 % a lane read three samples off fails while it is falling.
        for (int i = lag; i < 7000; i += 7)
            ASSERT_NEAR (out.getSample (0, i), 0.5 * g (i - lag), 0.5 * g (i - lag) * 1e-3) << c.name << ", sample " << i;
        EXPECT_EQ (out.getMagnitude (0, 0, lag), 0.0f) << c.name;
    }
}

TEST (RenderState, CompressorMakeUpBelowThresholdIsExact)
{
    Session s;
    // 22 dB below the threshold and clear of the 6 dB knee, so nothing but the make-up gain may
    // act.
    auto& live = *addTrack (s, levelAsset (4096, 0.01f)).live; // -40 dBFS
    live.comp.on = true;
    live.comp.thr = -18.0f;
    live.comp.knee = 6.0f;
    live.comp.makeup = 6.0f;

    Renderer stateRenderer;
    auto& state = stateRenderer.state;
    const auto out = renderSession (stateRenderer, s, 0, 4096);
    // Sample 0 is included because the make-up has to be there at once, without an attack: 0.01
    // becomes about 0.01995.
    for (int i : { 0, 2000, 4095 })
        EXPECT_NEAR (20.0 * std::log10 (out.getSample (0, i) / 0.01), 6.0, 1e-4) << "sample " << i;
    // The meter shows reduction only; the make-up gain does not enter it.
    EXPECT_EQ (live.meters.compGainReduction.load(), 0.0f);
}

TEST (RenderState, TrimMetersLimiterAndCueSend)
{
    Session s;
    auto& live = *addTrack (s, levelAsset (4096, 0.5f)).live;
    live.trim = 6.0f;
    live.limiter = true;
    live.ceiling = -6.0f;
    live.cueDb = -6.0f;

    // Cleared first, so that what is read later was put there by the render. It also has to
    // outlive the render, as the state is given just its address.
    juce::AudioBuffer<float> cue (2, 4096);
    cue.clear();
    Renderer stateRenderer;
    auto& state = stateRenderer.state;
    state.cueTarget = &cue;
    const auto out = renderSession (stateRenderer, s, 0, 4096);

    // About 0.998, against a ceiling of about 0.501, so the limiter has to take off nearly 6 dB.
    const float trimmed = 0.5f * dbToGain (6.0f);
    EXPECT_NEAR (live.meters.inPeakL.load(), trimmed, 1e-6f) << "input meter after the trim";
    // Checked over the whole block, so an overshoot before the limiter has settled would fail too.
    EXPECT_LE (out.getMagnitude (0, 4096), dbToGain (-6.0f));
    EXPECT_NEAR (out.getSample (0, 4000), dbToGain (-6.0f), 1e-4f) << "limited to the ceiling";
    EXPECT_GT (live.meters.limiterGainReduction.load(), 5.0f);
    EXPECT_NEAR (live.meters.peakL.load(), out.getMagnitude (0, 0, 4096), 1e-7f);

    // The cue send taps the strip after its limiter, at the cue level.
    EXPECT_NEAR (cue.getSample (1, 4000), out.getSample (1, 4000) * dbToGain (-6.0f), 1e-6f);
}

TEST (RenderState, MonitoredInputPassesTheStrip)
{
    Session s;
    auto& stereo = addTrack (s, levelAsset (1024, 0.5f));
    stereo.live->armed = true;
    stereo.live->monitor = true;
    stereo.live->inputMode = 51; // inputs 2 and 3
    auto& mono = addTrack (s, levelAsset (1024, 0.5f));
    mono.live->armed = true;
    mono.live->monitor = true;
    mono.live->inputMode = -1; // the default input: 4 alone
    mono.live->volumeDb = -6.0f;
    // Armed but not monitored, so it must add nothing to the sums below.
    auto& notMonitored = addTrack (s, levelAsset (1024, 0.5f));
    notMonitored.live->armed = true;

    juce::AudioBuffer<float> device (4, 512);
    // Input n carries 0.1 * n, counted from 1, so the output level shows which inputs were picked.
    for (int ch = 0; ch < 4; ++ch)
        juce::FloatVectorOperations::fill (device.getWritePointer (ch), 0.1f * (float) (ch + 1), 512);

    Renderer stateRenderer;
    auto& state = stateRenderer.state;
    state.inputs = device.getArrayOfReadPointers();
    state.numInputs = 4;
    state.defaultInput = 13;
    // Keeps the clips out: the three tracks hold levels of 0.5 that would otherwise show in the
    // sums.
    state.monitorOnly = true;

    juce::AudioBuffer<float> out (2, 512);
    out.clear();
    const auto graph = RenderGraph::live (s, nullptr);
    state.render (*graph, 0, out, 0, 512);
    // The mono input goes to both sides at 0.4 * 0.501, about 0.2, while the stereo pair keeps its
    // sides apart: about 0.4 on the left and 0.5 on the right.
    const float fromMono = 0.4f * dbToGain (-6.0f);
    EXPECT_NEAR (out.getSample (0, 10), 0.2f + fromMono, 1e-6f);
    EXPECT_NEAR (out.getSample (1, 10), 0.3f + fromMono, 1e-6f);
}
