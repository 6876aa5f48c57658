// A track's strip rendered offline: its delay, its limiter and the latency it adds, the
// input gain before the track meter, and the peak overview of one and two channels.

#include "selftest/SelfTest.h"

#include "selftest/steps/StepTools.h"

#include <cmath>

using namespace vesk;
using namespace vesk::selftest;

namespace
{
// Starts from zero, so an empty row or one with nothing above zero gives 0.
float largest (const PeakRow& row)
{
    float top = 0.0f;
    for (size_t i = 0; i < row.size(); ++i)
        top = juce::jmax (top, row[i]);
    return top;
}
} // namespace

//==============================================================================
void SelfTest::stepTrackDelay()
{
    // A constant level makes the onset sharp: the clip starts at sample 1000, and 10 ms at 48 kHz
    // add 480, so the first sound is due at 1480, give or take 2.
    auto p = makeStepProject();
    const auto& session = p->session();
    const auto dc = makeAsset ("dc", 2, 48000, [] (int, int) { return 0.5f; });
    p->clips().replaceTrackClips (0, { makeClip (1, dc, 1000, 0, 40000) });
    session.tracks[0].live->delayMs.store (10.0f);

    StepRender r (session, rate, StepRender::Source::session);
    const auto out = r.render (0, 2000);
    // Stays at -1 if the render is silent, which fails the range check below and shows in the
    // message.
    int first = -1;
    for (int i = 0; i < 2000 && first < 0; ++i)
        if (std::abs (out.getSample (0, i)) > 1.0e-4f)
            first = i;
    expect (first >= 1478 && first <= 1482, "Track Delay: il suono parte 10 ms dopo (campione " + juce::String (first) + ")");
}

void SelfTest::stepTrackLimiter()
{
    auto p = makeStepProject();
    const auto& session = p->session();
    // A reference to the live settings, so each store below changes what the next render hears.
    auto& strip = *session.tracks[0].live;
    expect (! strip.limiter.load(), "limiter di traccia: spento di default");

    const auto asset = [] (int length, std::function<float (int)> value)
    {
        return makeAsset ("t", 2, length, [value] (int, int i) { return value (i); });
    };

    // Peaks at 1.5, above full scale, so the limiter has to work throughout.
    const auto sine = asset (48000, [] (int i)
    {
        return (float) (1.5 * std::sin (juce::MathConstants<double>::twoPi * 1000.0 * i / rate));
    });
    p->clips().replaceTrackClips (0, { makeClip (9900, sine, 0, 0, 48000) });
    // With the master limiter on, a low peak would say nothing about the track's own.
    session.master->limiter.store (false);
    strip.limiter.store (true);
    // -6 dB is 10^(-6/20), or 0.5012, the ceiling that the peak is held against.
    strip.ceiling.store (-6.0f);

    {
        StepRender r (session, rate);
        const auto out = r.render (0, 49152);
        // Leaves out the first 2000 samples, where the limiter's delay and onset fall. The 43000
        // measured end at 45000, before the clip does at 48000.
        const auto* x = out.getReadPointer (0) + 2000;
        float peak = 0.0f;
        for (int i = 0; i < 43000; ++i)
            peak = juce::jmax (peak, std::abs (x[i]));
        // A sine with a peak of 0.5 has an RMS of about 0.354. Asking for more than 0.3 rules out
        // passing the peak check with silence or with far too much reduction.
        const auto rms = rmsOf (x, 43000);
        expect (peak <= 0.5013f && rms > 0.3,
                "limiter di traccia: picco " + juce::String (peak, 4) + " (tetto 0,5012), RMS " + juce::String (rms, 3));
    }

    // Has to be read while the track limiter is still on, since its delay is what is being
    // counted.
    const auto latency = sessionLatency (session);
    expect (latency == 143,
            "limiter di traccia: la latenza entra nel PDC (" + juce::String (latency) + " campioni)");

    // The same click of 0.1 goes on two tracks, of which only the first is limited. If the delay
    // is compensated both land on one sample and add up to 0.2; otherwise they would show as two
    // separate clicks of 0.1.
    const auto impulse = asset (6000, [] (int i) { return i == 1000 ? 0.1f : 0.0f; });
    p->clips().replaceTrackClips (0, { makeClip (9901, impulse, 0, 0, 6000) });
    p->clips().replaceTrackClips (1, { makeClip (9902, impulse, 0, 0, 6000) });
    // At 0 dB the limiter has nothing to reduce in a click of 0.1, so the level stays exact and
    // the timing alone is tested.
    strip.ceiling.store (0.0f);

    // 3 ms of look-ahead at 48 kHz is 144 samples; the limiter delays by one less.
    constexpr int aligned = 1143;
    {
        StepRender r (session, rate);
        const auto out = r.render (0, 8192);
        expect (within (out.getSample (0, aligned), 0.2, 1.0e-4) && std::abs (out.getSample (0, 1000)) <= 1.0e-5f,
                "limiter di traccia: allineata alle altre tracce dal PDC (" + juce::String (out.getSample (0, aligned), 3) + ")");
    }

    // Without the limiter the sum must move back to sample 1000, which shows that the compensation
    // goes away with the delay it was for.
    strip.limiter.store (false);
    {
        StepRender r (session, rate);
        const auto out = r.render (0, 8192);
        expect (within (out.getSample (0, 1000), 0.2, 1.0e-4), "limiter di traccia spento: nessun ritardo");
    }
}

void SelfTest::stepTrackMeters()
{
    // The channels differ on purpose: a sine of 0.8 on the left and a single click of 0.1 on the
    // right. A right peak near 0.1 shows that the click survived and that the left did not leak
    // in.
    const auto peaks = makeAsset ("picchi", 2, 4096, [] (int c, int i)
    {
        if (c == 0)
            return (float) (0.8 * std::sin (0.05 * i));
        return i == 100 ? 0.1f : 0.0f;
    });
    // Null if no overview was built; the two peaks then become 0 and the expectation fails instead
    // of reading past the end.
    const auto* level = peaks->overview.empty() ? nullptr : &peaks->overview.front();
    const auto a = level != nullptr ? largest (level->maxL) : 0.0f;
    const auto b = level != nullptr ? largest (level->maxR) : 0.0f;
    expect (level != nullptr && a > 0.7f && b > 0.09f && b < 0.11f && ! level->maxR.empty(),
            "picchi per canale: sinistro " + juce::String (a, 2) + ", destro " + juce::String (b, 2));

    // For mono the right rows must be empty, not filled with zeros.
    const auto mono = makeAsset ("mono", 1, 1024, [] (int, int) { return 0.0f; });
    expect (! mono->overview.empty() && mono->overview.front().maxR.empty() && mono->overview.front().minR.empty(),
            "audio mono: un solo canale di picchi");

    auto p = makeStepProject();
    const auto& session = p->session();
    const auto dc = makeAsset ("dc", 2, 8192, [] (int, int) { return 0.25f; });
    p->clips().replaceTrackClips (0, { makeClip (9990, dc, 0, 0, 8192) });
    session.master->limiter.store (false);

    // Renders with the current trim, writes the track's left meter into the argument and returns
    // output sample 3548, well inside the clip. Without a graph the meter reads 0, which fails the
    // checks on it.
    const auto measure = [&] (float& meter)
    {
        StepRender r (session, rate);
        const auto out = r.render (0, 4096);
        meter = r.lastGraph != nullptr ? r.lastGraph->track (0).meters().peakL.load() : 0.0f;
        return out.getSample (0, 2048 + 1500);
    };

    auto& trim = session.tracks[0].live->trim;
    // 6 dB is a factor of 10^(6/20) = 10^0.3, about 1.995, and -6 dB about 0.501. The level of
    // 0.25 should therefore become 0.499 and 0.125.
    const auto up = std::pow (10.0, 0.3), down = std::pow (10.0, -0.3);
    float meter = 0.0f;
    auto sample = measure (meter);
    expect (within (sample, 0.25, 1.0e-4), "guadagno in ingresso: 0 dB lascia il livello");
    expect (within (meter, 0.25, 0.001), "vu-meter di traccia a 0 dB: " + juce::String (meter, 3));

    trim.store (6.0f);
    sample = measure (meter);
    expect (within (sample, 0.25 * up, 0.001), "guadagno in ingresso: +6 dB");
    // A meter placed before the gain would still show 0.25 here, not 0.499.
    expect (within (meter, 0.25 * up, 0.002), "vu-meter di traccia: misura dopo il guadagno (+6 dB) = " + juce::String (meter, 3));

    trim.store (-6.0f);
    sample = measure (meter);
    expect (within (sample, 0.25 * down, 0.001), "guadagno in ingresso: -6 dB");
}
