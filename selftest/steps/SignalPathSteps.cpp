// The signal path measured with synthetic signals: the master limiter, group buses with
// their send and delay compensation, the strip EQ, the loudness meter.

#include "selftest/SelfTest.h"

#include "dsp/LoudnessMeter.h"
#include "engine/MasterStrip.h"
#include "engine/StripProcessor.h"
#include "selftest/DelayTestProcessor.h"
#include "selftest/steps/StepTools.h"

#include <cmath>

using namespace vesk;
using namespace vesk::selftest;

namespace
{
const double twoPi = juce::MathConstants<double>::twoPi;

juce::String fixed (double value, int decimals)
{
    return juce::String (value, decimals);
}

// An EQ with the same switch and band values as source, its filters at rest.
void copyEq (const TrackEq& source, TrackEq& into)
{
    into.enabled.store (source.enabled.load());
    for (size_t b = 0; b < source.bands.size(); ++b)
    {
        into.bands[b].freq.store (source.bands[b].freq.load());
        into.bands[b].gain.store (source.bands[b].gain.load());
        into.bands[b].q.store (source.bands[b].q.load());
        into.bands[b].type.store (source.bands[b].type.load());
        into.bands[b].on.store (source.bands[b].on.load());
    }
}

// Level in dB of 24000 samples of a sine of amplitude 0.25 at frequency through the EQ,
// measured over the second half.
double eqLevelAt (const TrackEq& settings, double frequency)
{
    TrackEq eq;
    copyEq (settings, eq);
    TrackEq::State state {};
    constexpr int length = 24000;
    std::vector<float> left (length), right (length);
    for (int i = 0; i < length; ++i)
        left[(size_t) i] = right[(size_t) i] = (float) (std::sin (twoPi * frequency * i / rate) * 0.25);
    eq.process (state, left.data(), right.data(), length, rate);
    // The first 12000 samples are left out to let the filters settle. The checks compare the
    // result straight with band gains, so 0 dB stands for the sine at its unfiltered level.
    return levelDb (rmsOf (left.data() + 12000, 12000));
}
} // namespace

//==============================================================================
void SelfTest::stepLimiter()
{
    auto strip = std::make_shared<TrackLive>();
    strip->limiter.store (true);
    // A ceiling of -1 dB is 10^(-1/20) = 0.8913 in linear terms; the peak check further down
    // allows 0.8914.
    strip->ceiling.store (-1.0f);
    StripProcessor master (strip);
    MasterStripState state;
    state.limiter.prepare (rate);
    state.limiter.reset();
    juce::AudioBuffer<float> block (2, 2048);

    struct Run { float peak = 0.0f; double rms = 0.0; };
    const auto run = [&] (bool limiterOn, double amplitude)
    {
        // Switch, meter and limiter are set anew at the start of a run, because the three runs
        // share one strip and one state.
        strip->limiter.store (limiterOn);
        strip->meters.limiterGainReduction.store (0.0f);
        state.limiter.reset();

        Run result;
        double sum = 0.0, phase = 0.0;
        const double step = twoPi * 220.0 / rate;
        juce::int64 sample = 0;
        for (int b = 0; b < 100; ++b)
        {
            auto* left = block.getWritePointer (0);
            auto* right = block.getWritePointer (1);
            for (int i = 0; i < 2048; ++i, ++sample)
            {
                auto value = std::sin (phase) * amplitude;
                // Loud runs get bursts: the first 40 samples of every 48000 are doubled, to as
                // much as 2 x 1.8 = 3.6. Over 204800 samples that makes five bursts, at 0, 48000,
                // 96000, 144000 and 192000. The quiet run at 0.5 stays a pure sine.
                if (amplitude > 1.0 && sample % 48000 < 40)
                    value *= 2.0;
                left[i] = (float) value;
                right[i] = (float) (0.7 * value);
                phase += step;
            }
            renderMasterStrip (state, master, block, 2048);
            result.peak = juce::jmax (result.peak, block.getMagnitude (0, 2048));
            // The strip works in place, so left now holds the output and the sum measures what
            // came out. The 204800 it is divided by later is 100 x 2048.
            for (int i = 0; i < 2048; ++i)
                sum += (double) left[i] * left[i];
        }
        result.rms = std::sqrt (sum / 204800.0);
        return result;
    };

    const auto loud = run (true, 1.8);
    // Read before the next run, which sets this meter back to 0.
    const auto reduction = strip->meters.limiterGainReduction.load();
    const auto open = run (false, 1.8);
    const auto quiet = run (true, 0.5);

    expect (loud.peak <= 0.8914f, "limiter: nessun picco oltre -1 dBFS (picco " + fixed (loud.peak, 4) + ")");
    expect (open.peak > 1.5f, "limiter spento: il segnale non viene toccato (picco " + fixed (open.peak, 2) + ")");
    // A sine held at the ceiling has an rms of about 0.63. The 0.45 bound leaves room for recovery
    // after the bursts but catches a limiter that stays clamped down.
    expect (loud.rms > 0.45, "limiter: livello medio mantenuto (rms " + fixed (loud.rms, 3) + ")");
    expect (reduction > 3.0f, "limiter: riduzione di guadagno misurata " + fixed (reduction, 1) + " dB");
    expect (within (quiet.peak, 0.5, 0.02) && within (quiet.rms, 0.5 / std::sqrt (2.0), 0.02),
            "limiter: segnale sotto il tetto invariato (picco " + fixed (quiet.peak, 3) + ")");
}

void SelfTest::stepGroups()
{
    auto p = makeStepProject();
    p->tracks().addTrack();
    const auto& session = p->session();
    expect (session.tracks.size() > 1, "gruppi: due tracce di prova");
    if (session.tracks.size() < 2)
        return;

    // A single 1.0 at sample 1000 shows both gain and delay: its height in the render is the gain
    // of the path, its place the latency.
    const auto impulse = makeAsset ("impulso", 2, 6000, [] (int, int i) { return i == 1000 ? 1.0f : 0.0f; });
    const auto& first = session.tracks[0];
    const auto& second = session.tracks[1];
    p->clips().replaceTrackClips (0, { makeClip (7000, impulse, 0, 0, 6000) });
    p->clips().replaceTrackClips (1, { makeClip (7001, impulse, 0, 0, 6000) });
    // The limiter would hold down the sums of 2.0 checked below.
    session.master->limiter.store (false);
    second.live->mute.store (true);
    // Bus numbers count from 1 while session.groups counts from 0, so bus 1 is groups[0]. The
    // second track is left on its default route, straight to the master.
    first.live->outBus.store (1);
    auto& group = *session.groups[0];

    const auto render = [&session] (bool pdc) { return renderCompensated (session, pdc); };

    auto y = render (true);
    expect (within (y[1000], 1.0, 0.00001), "gruppi: traccia su Gruppo 1 arriva al master");

    group.volumeDb.store (-6.0f);
    y = render (true);
    expect (within (y[1000], std::pow (10.0, -0.3), 0.001), "gruppi: il fader del gruppo agisce sulla traccia");

    group.mute.store (true);
    y = render (true);
    expect (std::abs (y[1000]) < 0.000001, "gruppi: gruppo in mute silenzia le sue tracce");

    group.mute.store (false);
    group.volumeDb.store (0.0f);
    second.live->mute.store (false);
    // Now both tracks play and the group is muted. A result of 1.0 means that the direct track
    // alone arrives; a leak through the group would give 2.0.
    group.mute.store (true);
    y = render (true);
    expect (within (y[1000], 1.0, 0.00001), "gruppi: il mute del gruppo non tocca le tracce dirette");

    group.mute.store (false);
    second.live->mute.store (true);
    // At 0 dB the send adds a second path of gain 1, so the impulse comes to 1 + 1 = 2.0 while the
    // direct track is muted.
    first.live->sendA.store (0.0f);
    y = render (true);
    expect (within (y[1000], 2.0, 0.0001), "gruppi: il send FX resta attivo con la traccia su un gruppo");

    first.live->sendA.store (-80.0f);
    second.live->mute.store (false);

    // The delay sits on the group alone. With compensation the direct track has to wait 480
    // samples, so both impulses meet at 1000 + 480 = 1480 as 2.0 and nothing is left at 1000;
    // without it they land apart, 1.0 at each place.
    auto chain = std::make_shared<InsertChain>();
    chain->slots.push_back (delayTestSlot (480, rate, 2048));
    group.setChain (chain);

    expect (sessionLatency (session) == 480, "gruppi: latenza del gruppo inclusa nel PDC");
    y = render (true);
    expect (within (y[1480], 2.0, 0.0001) && std::abs (y[1000]) < 0.00001,
            "gruppi: diretta e gruppo allineate a 1480 (" + fixed (y[1480], 3) + ")");
    y = render (false);
    expect (within (y[1000], 1.0, 0.0001) && within (y[1480], 1.0, 0.0001), "gruppi: con PDC spento sono sfasate");
}

void SelfTest::stepEq()
{
    {
        TrackEq eq;
        TrackEq::State state {};
        std::vector<float> left (4096), right (4096);
        for (int i = 0; i < 4096; ++i)
            left[(size_t) i] = right[(size_t) i] = (float) (std::sin (twoPi * 1000.0 * i / rate) * 0.25);
        const auto input = left;
        eq.process (state, left.data(), right.data(), 4096, rate);
        expect (left == input, "EQ: spento il segnale passa invariato");
    }

    {
        TrackEq eq;
        eq.enabled.store (true);
        eq.bands[1].freq.store (1000.0f);
        eq.bands[1].gain.store (12.0f);
        eq.bands[1].q.store (1.0f);
        // responseDb is worked out from the settings, eqLevelAt from audio run through process, so
        // the two checks together show that curve and filter agree.
        const auto theory = eq.responseDb (1000.0, rate);
        expect (within (theory, 12.0, 0.05), "EQ: la curva teorica a 1 kHz e' +12 dB (" + fixed (theory, 2) + ")");

        const auto g = eqLevelAt (eq, 1000.0), l = eqLevelAt (eq, 100.0);
        expect (within (g, 12.0, 0.3) && std::abs (l) < 0.8,
                "EQ: campana +12 dB a 1 kHz misurata " + fixed (g, 2) + " dB, a 100 Hz " + fixed (l, 2) + " dB");
    }

    {
        TrackEq eq;
        eq.enabled.store (true);
        eq.bands[0].type.store (TrackEq::highPass);
        eq.bands[0].freq.store (1000.0f);
        eq.bands[0].q.store (0.70710677f);
        // A second-order high-pass falls about 12 dB an octave, some 40 dB at a tenth of its
        // corner frequency, so such a filter meets the -30 dB bound with room to spare.
        const auto c = eqLevelAt (eq, 100.0), e = eqLevelAt (eq, 8000.0);
        expect (c < -30.0 && std::abs (e) < 0.5,
                "EQ: passa-alto a 1 kHz: 100 Hz " + fixed (c, 1) + " dB, 8 kHz " + fixed (e, 2) + " dB");
    }

    {
        TrackEq eq;
        eq.enabled.store (true);
        eq.bands[3].freq.store (4000.0f);
        eq.bands[3].gain.store (-9.0f);
        const auto j = eqLevelAt (eq, 16000.0), l = eqLevelAt (eq, 200.0);
        expect (within (j, -9.0, 1.2) && std::abs (l) < 0.3,
                "EQ: shelf alto -9 dB: 16 kHz " + fixed (j, 2) + " dB, 200 Hz " + fixed (l, 2) + " dB");
    }

    auto p = makeStepProject();
    const auto& session = p->session();
    const auto tone = makeAsset ("sin1k", 2, 24000,
                                 [] (int, int i) { return (float) (std::sin (twoPi * 1000.0 * i / rate) * 0.25); });
    p->clips().replaceTrackClips (0, { makeClip (9500, tone, 0, 0, 24000) });
    session.master->limiter.store (false);
    auto& eq = session.tracks[0].live->eq;
    eq.enabled.store (true);
    eq.bands[1].freq.store (1000.0f);
    eq.bands[1].gain.store (6.0f);

    StepRender r (session, rate);
    const auto out = r.render (0, 24576);
    // Samples 12000 to 19999 lie inside the 24000-sample clip and past the filter's start-up; the
    // render itself runs on to 24576.
    const auto y = levelDb (rmsOf (out.getReadPointer (0) + 12000, 8000));
    const bool same = std::abs (out.getSample (0, 15000) - out.getSample (1, 15000)) < 0.000001f;
    expect (within (y, 6.0, 0.3) && same, "EQ: nel mixer +6 dB a 1 kHz (" + fixed (y, 2) + " dB), canali uguali");
}

void SelfTest::stepLoudness()
{
    auto meter = std::make_unique<Loudness::Meter>();
    meter->prepare (rate);

    constexpr int block = 4800;
    std::vector<float> left (block), right (block);
    // 10^-1.15 is a peak of -23 dBFS. Each channel then has a mean square of about -26 dB, and the
    // two together come to -23, which is why the meter is expected to read -23 LUFS; the lift of
    // the K-weighting near 1 kHz is offset by the constant in the BS.1770 formula.
    const double amplitude = std::pow (10.0, -1.15), step = twoPi * 997.0 / rate;
    double phase = 0.0;
    for (int b = 0; b < 150; ++b)
    {
        for (int i = 0; i < block; ++i, phase += step)
            left[(size_t) i] = right[(size_t) i] = (float) (std::sin (phase) * amplitude);
        meter->process (left.data(), right.data(), block);
    }
    const double integrated = meter->integrated.load(), range = meter->loudnessRange.load();

    std::fill (left.begin(), left.end(), 0.0f);
    std::fill (right.begin(), right.end(), 0.0f);
    // Silence falls below the absolute gate of -70 LUFS, so these blocks must not pull the
    // integrated value down.
    for (int b = 0; b < 50; ++b)
        meter->process (left.data(), right.data(), block);
    const double afterSilence = meter->integrated.load();

    // The peak is read after the silence and must still show the tone, so it has to be a held
    // maximum. A peak of 0 has no logarithm, hence the fixed -100.
    const double peak = meter->truePeak.load();
    const double truePeakDb = peak > 0.0 ? juce::jmax (-100.0, 20.0 * std::log10 (peak)) : -100.0;

    meter->requestReset();
    // One more block follows the request, so a reset carried out inside process has taken place
    // before the values are read. The buffers still hold silence, which lets truePeak be compared
    // with exactly 0.
    meter->process (left.data(), right.data(), 100);

    expect (within (integrated, -23.0, 0.15), "loudness: seno 997 Hz a -23 dBFS = " + fixed (integrated, 2) + " LUFS (atteso -23,0)");
    expect (within (afterSilence, integrated, 0.05), "loudness: il silenzio non altera l'integrato (gating)");
    expect (range < 1.0, "loudness: segnale stazionario, LRA " + fixed (range, 2));
    expect (truePeakDb > -23.2 && truePeakDb < -22.5, "true-peak del seno: " + fixed (truePeakDb, 2) + " dBTP");
    expect (meter->integrated.load() < -90.0f && meter->truePeak.load() == 0.0f, "reset della misura");
}
