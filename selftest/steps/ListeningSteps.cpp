// What the renderer lets through in each listening mode, the aux send and its return,
// crossfades between overlapping clips, and the director's headphone mix.

#include "selftest/SelfTest.h"

#include "selftest/DelayTestProcessor.h"
#include "selftest/steps/StepTools.h"

#include <cmath>

using namespace vesk;
using namespace vesk::selftest;

//==============================================================================
void SelfTest::stepAudition()
{
    auto p = makeStepProject();
    const auto& session = p->session();
    const auto impulse = [] (float height)
    {
        // One sample at 1000 carries the whole signal. The heights used, 1, 0.5 and 0.25, give
        // each combination of clips its own sum, so one reading tells which clips were heard.
        return makeAsset ("t", 2, 3000, [height] (int, int i) { return i == 1000 ? height : 0.0f; });
    };

    // Both takes belong to cue 1 and lie at the same place on track 0; only the muted flag and the
    // height tell them apart. The clip on track 1 gets no cue here and plays the part of
    // production audio.
    auto muted = makeClip (9800, impulse (1.0f), 0, 0, 3000);
    muted.cueId = 1;
    muted.takeNo = 1;
    muted.muted = true;
    auto active = makeClip (9801, impulse (0.5f), 0, 0, 3000);
    active.cueId = 1;
    active.takeNo = 2;
    p->clips().replaceTrackClips (0, { muted, active });
    p->clips().replaceTrackClips (1, { makeClip (9802, impulse (0.25f), 0, 0, 3000) });
    session.master->limiter.store (false);

    StepRender r (session, rate);
    // Mode 0 is the normal mix, -1 leaves out the takes, and a clip's id plays that clip alone.
    // Rendering starts at 0, so sample 1000 is the impulse.
    const auto level = [&r] (juce::int64 mode)
    {
        RenderSetup setup;
        setup.auditionClipId = mode;
        return r.render (0, 2048, setup).getSample (0, 1000);
    };

    // 0.5 from the active take plus 0.25 from production; the muted take would add 1.
    expect (within (level (0), 0.75, 1.0e-5), "ascolto: normalmente suona il take attivo piu' l'audio di produzione");
    expect (within (level (-1), 0.25, 1.0e-5), "ascolto dell'originale: solo l'audio di produzione, nessun take ZEV");
    expect (within (level (9800), 1.0, 1.0e-5), "ascolto: un take silenziato si ascolta da solo");

    // The mute is set through the session the renderer holds. The normal mix then drops to the
    // 0.25 of track 1, while the clip chosen by id still gives 1.
    r.session().tracks[0].live->mute.store (true);
    expect (within (level (9800), 1.0, 1.0e-5) && within (level (0), 0.25, 1.0e-5),
            "ascolto: ignora il mute della traccia, il mix normale lo rispetta");
}

void SelfTest::stepAux()
{
    auto p = makeStepProject();
    const auto& session = p->session();
    const auto impulse = makeAsset ("impulso", 2, 6000, [] (int, int i) { return i == 1000 ? 1.0f : 0.0f; });
    p->clips().replaceTrackClips (0, { makeClip (6000, impulse, 0, 0, 6000) });
    session.master->limiter.store (false);
    auto& track = *session.tracks[0].live;
    auto& ret = *session.aux[0];

    // The flag turns delay compensation on or off; the checks above the insert chain all use it
    // on.
    const auto render = [&session] (bool pdc) { return renderCompensated (session, pdc); };
    const auto at = [] (const std::vector<float>& y, int i) { return juce::String (y[(size_t) i], 3); };

    auto y = render (true);
    expect (within (y[1000], 1.0, 1.0e-5), "aux: senza send passa solo il secco");

    track.invert.store (true);
    y = render (true);
    expect (within (y[1000], -1.0, 1.0e-5), "polarita': traccia invertita = " + at (y, 1000));

    track.invert.store (false);
    track.sendA.store (0.0f);
    y = render (true);
    // The dry 1.0 and an equal return add up to 2.0.
    expect (within (y[1000], 2.0, 1.0e-4), "aux: send a 0 dB, secco + ritorno = " + at (y, 1000));

    track.sendA.store (-6.0f);
    ret.volumeDb.store (-6.0f);
    y = render (true);
    // -6 dB is a factor of 10^-0.3, about 0.501. Send and return fader each apply it once, so the
    // return adds 0.251 to the dry 1.0.
    const auto x = std::pow (10.0, -0.3);
    expect (within (y[1000], x * x + 1.0, 0.001), "aux: send e fader del ritorno -6 dB = " + at (y, 1000));

    ret.mute.store (true);
    y = render (true);
    expect (within (y[1000], 1.0, 1.0e-4), "aux: ritorno in mute");

    // The return goes back to unity and the send to 0 dB, so the delayed copy has the same height
    // as the dry one in the checks below.
    ret.mute.store (false);
    ret.volumeDb.store (0.0f);
    track.sendA.store (0.0f);

    auto chain = std::make_shared<InsertChain>();
    chain->slots.push_back (delayTestSlot (480, rate, 2048));
    ret.setChain (chain);
    expect (sessionLatency (session) == 480, "aux: latenza del ritorno inclusa nel PDC (480 campioni)");

    // With compensation the dry path waits for the return's 480 samples, so both meet at 1000 +
    // 480 = 1480 and nothing is left at 1000.
    y = render (true);
    expect (within (y[1480], 2.0, 1.0e-4) && std::abs (y[1000]) < 1.0e-5,
            "aux: secco e ritorno allineati a 1480 (picco " + at (y, 1480) + ")");
    // Without it the dry impulse stays at 1000 and the return arrives at 1480, each at 1.0.
    y = render (false);
    expect (within (y[1000], 1.0, 1.0e-4) && within (y[1480], 1.0, 1.0e-4), "aux: con PDC spento secco e ritorno sono sfasati");
}

void SelfTest::stepCrossfade()
{
    auto p = makeStepProject();
    const auto& session = p->session();
    session.master->limiter.store (false);
    // Each call makes a separate asset, even though the samples are equal. The step relies on
    // this: d1 shared by two clips is the same material, a second call is different material.
    const auto dc = [] { return makeAsset ("dc", 2, 8000, [] (int, int) { return 0.5f; }); };
    const auto d1 = dc();
    const auto a = makeClip (9000, d1, 0, 0, 3000);
    // Start and offset are both 2000, so in the overlap from 2000 to 3000 both clips play the same
    // samples of d1.
    const auto b = makeClip (9001, d1, 2000, 2000, 3000);
    p->clips().replaceTrackClips (0, { a, b });

    // Fades are computed on a copy, then 2048 samples are rendered so that the last one, index
    // 2047, falls on position. For 2500 the render starts at 453.
    const auto level = [&session] (juce::int64 position)
    {
        Session copy = session;
        copy.computeCrossfades();
        StepRender r (copy, rate);
        return r.render (position - 2047, 2048).getSample (0, 2047);
    };

    // 2500 is the middle of the overlap. For identical samples the two fade gains must add up to 1
    // to keep 0.5.
    expect (within (level (2500), 0.5, 0.001), "crossfade: stesso materiale, guadagno costante a meta' (0.5)");
    // Position 1500 is covered by the first clip only and 3500 by the second only.
    expect (within (level (1500), 0.5, 1.0e-4) && within (level (3500), 0.5, 1.0e-4),
            "crossfade: fuori dalla sovrapposizione il livello e' intatto");

    auto other = b;
    other.asset = dc();
    other.offset = 0;
    p->clips().replaceTrackClips (0, { a, other });
    const auto m = level (2500);
    // At the middle of a constant-power fade each gain is 0.7071, so one clip gives 0.5 * 0.7071 =
    // 0.3536 and two in phase give 0.7071. Either value is accepted.
    expect (within (m, 0.35355338, 0.01) || within (m, 0.7071, 0.01),
            "crossfade: materiali diversi, potenza costante (" + juce::String (m, 3) + ")");

    auto apart = b;
    // The first clip ends at 3000, so the two now touch without sharing a sample, and both fade
    // lengths must be 0.
    apart.start = 3000;
    p->clips().replaceTrackClips (0, { a, apart });
    Session copy = session;
    copy.computeCrossfades();
    const auto& placed = copy.tracks[0].clips;
    expect (placed.size() == 2 && placed[0].xfadeOut == 0 && placed[1].xfadeIn == 0, "crossfade: nessuno senza sovrapposizione");
}

void SelfTest::stepDirectorMix()
{
    auto p = makeStepProject();
    const auto& session = p->session();
    const auto x = makeAsset ("x", 2, 48000, [] (int, int) { return 0.5f; });
    p->clips().replaceTrackClips (0, { makeClip (1, x, 0, 0, 48000) });
    p->clips().replaceTrackClips (1, { makeClip (2, x, 0, 0, 48000) });
    auto& first = *session.tracks[0].live;
    auto& second = *session.tracks[1].live;
    // The headphone level is taken after the fader: 0.5 at -6 dB gives the 0.251 expected below.
    // The second track, at -80 dB, adds only 0.00005 to the headphones but plays at full level in
    // the master.
    first.cueDb.store (0.0f);
    first.volumeDb.store (-6.0f);
    second.cueDb.store (-80.0f);
    second.volumeDb.store (0.0f);

    juce::AudioBuffer<float> director (2, 1000);
    // Returns the headphone peak and passes the master peak out through the argument, both from
    // one render. The buffer is cleared first so that the previous render cannot affect the
    // reading.
    const auto render = [&] (float& masterPeak)
    {
        director.clear();
        StepRender r (session, rate, StepRender::Source::session);
        RenderSetup setup;
        setup.cueTarget = &director;
        masterPeak = r.render (1000, 1000, setup).getMagnitude (0, 0, 1000);
        return director.getMagnitude (0, 0, 1000);
    };

    float masterPeak = 0.0f;
    auto heard = render (masterPeak);
    // The first track alone would give the master about 0.25, so a peak above 0.4 shows that the
    // second is there too.
    expect (masterPeak > 0.4f && within (heard, 0.251, 0.02),
            "mix del direttore: il master ha due tracce, le cuffie solo la prima dopo il fader (" + juce::String (masterPeak, 3)
                + " / " + juce::String (heard, 3) + ")");

    second.cueDb.store (-6.0f);
    heard = render (masterPeak);
    // At -6 dB the second track adds about 0.25 to the headphones' 0.25, well past the 0.3 that
    // the first alone cannot reach.
    expect (heard > 0.3f, "mix del direttore: portando a -6 dB la seconda traccia entra nelle cuffie");
}
