// What the actor and the director hear and read in the booth: the script reader's cue and
// position, the headphone outputs of the engine with talkback and countdown beeps (the
// engine driven through its device callback alone), and the dialogue-gated loudness.

#include "selftest/SelfTest.h"

#include "adr/ScriptPosition.h"
#include "dsp/LoudnessMeter.h"
#include "selftest/steps/StepTools.h"

#include <cmath>

using namespace vesk;
using namespace vesk::selftest;

namespace
{
// Frames per callback: 8 calls advance the engine by 2048 samples.
constexpr int pumpBlock = 256;

/** Calls the engine's device callback blocks times with outputs channels and, when input
    is not negative, one input channel holding that value; the peaks of every output over
    the last call. */
std::vector<float> pump (AudioEngine& engine, int outputs, float input, int blocks)
{
    // The same buffer is reused for every call, so the peaks returned describe the last block and
    // the earlier calls just move the engine forward.
    juce::AudioBuffer<float> out (outputs, pumpBlock);
    // A negative input means no input channel. The clamp fills the unused block with zeros, and
    // the call below then passes a null pointer and a count of 0.
    std::vector<float> in ((size_t) pumpBlock, juce::jmax (0.0f, input));
    const float* ins[1] = { in.data() };
    for (int b = 0; b < blocks; ++b)
        engine.audioDeviceIOCallbackWithContext (input >= 0.0f ? ins : nullptr, input >= 0.0f ? 1 : 0, out.getArrayOfWritePointers(),
                                                 outputs, pumpBlock, {});
    std::vector<float> peaks;
    for (int c = 0; c < outputs; ++c)
        peaks.push_back (out.getMagnitude (c, 0, pumpBlock));
    return peaks;
}

/** A new engine on the session, one input active unless told otherwise. */
std::unique_ptr<AudioEngine> engineFor (const Session& session, bool withInput = true)
{
    auto engine = std::make_unique<AudioEngine> (1);
    if (withInput)
        AudioEngine::TestSeam::setActiveInputs (*engine, 1);
    // The engine receives a copy of the Session made here, so clips have to be placed in the
    // project before this call.
    engine->setSession (std::make_shared<const Session> (session));
    return engine;
}

void headphones (AudioEngine& engine, const CueOutputs::Feed& feed)
{
    // The feed goes in before the cue is enabled, so that the outputs do not start with earlier
    // settings.
    engine.cue.setFeed (feed);
    engine.cue.setEnabled (true);
}

/** Six seconds of a quiet 1 kHz tone (speech) or of loud noise, the same on both
    channels, in blocks of 480. */
void feed (Loudness::Meter& meter, bool speech, double seconds)
{
    // The fixed seed is set again on each call, so every meter given noise receives the same
    // samples.
    juce::Random random (42);
    // Six seconds are 288000 samples, or 600 blocks. A length that is not a multiple of 480 is
    // rounded up to a whole block.
    const int total = (int) (48000.0 * seconds);
    std::vector<float> block (480);
    for (int done = 0; done < total; done += 480)
    {
        // Using done + i keeps the sine phase continuous across blocks. Mean power is 0.05²/2 =
        // 0.00125 for the tone and about 0.25²/3 = 0.0208 for the noise, so the noise is some 12
        // dB louder before any weighting.
        for (int i = 0; i < 480; ++i)
            block[(size_t) i] = speech ? 0.05f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 1000.0 * (done + i) / 48000.0)
                                       : (2.0f * random.nextFloat() - 1.0f) * 0.25f;
        meter.process (block.data(), block.data(), 480);
    }
}
} // namespace

//==============================================================================
void SelfTest::stepBoothScript()
{
    // The script reader's cue and where in it the play position stands.
    std::vector<AdrCue> given (3);
    // Each row holds number, in and out, the last two in samples: 480000 is 10 s at 48 kHz. The
    // rows are out of time order so that the sorting is really exercised.
    const juce::int64 rows[3][3] { { 2, 960000, 1152000 }, { 1, 480000, 672000 }, { 3, 1440000, 1488000 } };
    for (int i = 0; i < 3; ++i)
    {
        given[(size_t) i].number = (int) rows[i][0];
        given[(size_t) i].in = rows[i][1];
        given[(size_t) i].out = rows[i][2];
    }
    const auto sorted = cuesByTime (given);
    // Looks up a position in the sorted cues, with a lead time of 3 s before a cue's in point.
    const auto at = [&sorted] (juce::int64 position) { return scriptPosition (sorted, position, rate, 3.0); };

    expect (sorted.size() == 3 && sorted[0].number == 1 && sorted[1].number == 2 && sorted[2].number == 3,
            "copione: cue ordinati per posizione");
    // The first cue starts at 480000, so 240000 samples remain, which is 5 s and more than the 3 s
    // lead.
    auto s = at (240000);
    expect (s.found && s.cueIndex == 0 && ! s.ready && std::abs (s.secondsToIn - 5.0) < 1.0e-6,
            "copione: prima del primo cue mostra il prossimo, non ancora attivo");
    s = at (384000);
    expect (s.cueIndex == 0 && s.ready && std::abs (s.secondsToIn - 2.0) < 1.0e-6 && s.progress == 0.0,
            "copione: nei 3 s prima dell'ingresso e' attivo con il conto alla rovescia");
    // (576000 - 480000) / (672000 - 480000) = 0.5.
    s = at (576000);
    expect (s.cueIndex == 0 && s.ready && std::abs (s.progress - 0.5) < 1.0e-6, "copione: a meta' del cue l'avanzamento e' 50%");
    // Cue 1 ended at 672000 and cue 2 starts at 960000, still 5 s away, so it is shown but not
    // ready.
    s = at (720000);
    expect (s.cueIndex == 1 && ! s.ready, "copione: finito un cue passa al successivo");
    s = at (1920000);
    expect (s.found && s.cueIndex == 2 && s.progress == 1.0, "copione: dopo l'ultimo resta l'ultimo, concluso");
    expect (! scriptPosition ({}, 0, rate, 3.0).found, "copione: nessun cue = niente da mostrare");

    // The actor's headphones, the talkback and the beeps, through the engine's callback.
    auto p = makeStepProject();
    // One period is about 126 samples, so a block of 256 holds two full cycles and its peak reads
    // the true 0.4.
    const auto tone = makeAsset ("tono", 2, 96000, [] (int, int i) { return 0.4f * (float) std::sin (0.05 * i); });
    p->clips().replaceTrackClips (0, { makeClip (1, tone, 0, 0, 96000) });
    auto& first = *p->session().tracks[0].live;
    // With the strip's processing off and the volume at 0 dB, the tone should reach the master at
    // 0.4, the figure the talkback sum is built on.
    first.eq.enabled.store (false);
    first.comp.on.store (false);
    first.limiter.store (false);
    first.volumeDb.store (0.0f);
    p->session().master->limiter.store (false);

    auto off = engineFor (p->session());
    off->transport.play();
    // The microphone carries 0.2 here as well, so the exact zeros on outputs 3-4 also rule out
    // talkback leaking through.
    auto peaks = pump (*off, 4, 0.2f, 8);
    expect (peaks[0] > 0.3f && peaks[2] == 0.0f && peaks[3] == 0.0f,
            "cuffie spente: master suona (" + juce::String (peaks[0], 2) + "), uscite 3-4 mute");

    auto on = engineFor (p->session());
    CueOutputs::Feed f;
    // Pairs count from zero: pair 1 is outputs 3-4, read as peaks[2] and peaks[3].
    f.pair = 1;
    f.levelDb = -6.0f;
    headphones (*on, f);
    on->transport.play();
    peaks = pump (*on, 4, 0.2f, 8);
    // -6 dB is a factor of about 0.501. A silent master gives a ratio of 0, which fails the check
    // instead of dividing by zero.
    const auto ratio = peaks[0] > 0.0f ? peaks[2] / peaks[0] : 0.0f;
    expect (std::abs (ratio - 0.5f) < 0.02f && std::abs (peaks[3] - peaks[2]) < 0.01f,
            "cuffie: mix a -6 dB sulle uscite 3-4 (rapporto " + juce::String (ratio, 3) + ")");

    // The feed still names pair 1, which does not exist on a device with two outputs.
    peaks = pump (*on, 2, 0.2f, 2);
    expect (peaks[0] > 0.3f, "cuffie accese con una scheda a sole 2 uscite: il master non ne risente");

    f.talkbackDb = 0.0f;
    f.duckDb = -12.0f;
    f.levelDb = 0.0f;
    f.talkbackInput = 0;
    // The new feed replaces the old one while the engine runs, and talkback is held only after its
    // input and ducking are set.
    on->cue.setFeed (f);
    on->cue.holdTalkback (true);
    peaks = pump (*on, 4, 0.2f, 8);
    // 10^(-12/20) × 0.4 + 0.2 is about 0.30. The peaks simply add because the microphone signal is
    // constant. In the master, the same 0.2 would push the peak to 0.6, past the 0.45 limit.
    const auto expected = std::pow (10.0f, -0.6f) * 0.4f + 0.2f;
    expect (peaks[0] > 0.35f && peaks[0] < 0.45f && std::abs (peaks[2] - expected) < 0.05f,
            "talkback: nelle cuffie mix -12 dB + microfono (" + juce::String (peaks[2], 3) + ", atteso " + juce::String (expected, 3)
                + "), nel master niente (" + juce::String (peaks[0], 3) + ")");

    // The transport is not started on this engine, so the expected 0.4 × 0.501 = 0.2 can come from
    // the microphone alone. The feed leaves pair and talkbackInput at their defaults, which the
    // check on output 3 relies on.
    auto stopped = engineFor (p->session());
    CueOutputs::Feed g;
    g.talkbackDb = -6.0f;
    headphones (*stopped, g);
    stopped->cue.holdTalkback (true);
    peaks = pump (*stopped, 4, 0.4f, 4);
    expect (peaks[0] == 0.0f && std::abs (peaks[2] - 0.2f) < 0.01f,
            "talkback a motore fermo: solo nelle cuffie (" + juce::String (peaks[2], 3) + ")");

    // A project with no clips and an engine with no input leave the beep as the one sound to
    // measure.
    auto empty = makeStepProject();
    empty->session().master->limiter.store (false);
    auto beeping = engineFor (empty->session(), false);
    CueOutputs::Feed b;
    b.beepLevelDb = -20.0f;
    headphones (*beeping, b);
    const juce::int64 beepAt[1] { 0 };
    beeping->cue.setBeeps (beepAt, 1);
    beeping->transport.play();
    float phones = 0.0f, master = 0.0f;
    // pump reports just its last block, so the calls are made one at a time and the maxima kept. A
    // single pump of 12 blocks could miss a beep that ended before the last one.
    for (int call = 0; call < 12; ++call)
    {
        peaks = pump (*beeping, 4, -1.0f, 1);
        phones = juce::jmax (phones, peaks[2]);
        master = juce::jmax (master, peaks[0]);
    }
    // -20 dB is a factor of 0.1. The floor under master prevents a division by zero when no beep
    // sounds.
    const auto beepRatio = phones / juce::jmax (master, 0.001f);
    expect (master > 0.2f && std::abs (beepRatio - 0.1f) < 0.02f,
            "bip: nelle cuffie a -20 dB rispetto al master (" + juce::String (beepRatio, 3) + ")");
}

//==============================================================================
void SelfTest::stepDialogueGate()
{
    // speechAlone gives the reference level, gated must stay close to it, and plain shows how far
    // the noise raises an ungated reading.
    Loudness::Meter speechAlone, gated, plain;
    for (auto* m : { &speechAlone, &gated, &plain })
        m->prepare (rate);
    gated.setSpeechOnly (true);

    feed (speechAlone, true, 6.0);
    for (auto* m : { &gated, &plain })
    {
        feed (*m, true, 6.0);
        feed (*m, false, 6.0);
    }

    const auto a = speechAlone.integrated.load(), b = gated.integrated.load(), c = plain.integrated.load();
    const auto share = gated.speechShare.load();
    // Speech fills 6 of the 12 seconds, so the share should be near 0.5. Requiring plain to read
    // more than 3 above the reference shows that the noise was loud enough to matter, without
    // which a working gate could not be told from a missing one.
    expect (std::abs (b - a) < 0.6f && c > a + 3.0f && share > 0.35f && share < 0.65f,
            "Loudness dialogue-gated: il rumore forte non conta (" + juce::String (b, 1) + " LUFS contro " + juce::String (c, 1)
                + " senza gate, solo parlato " + juce::String (a, 1) + ", quota parlato " + juce::String (share, 2) + ")");
}
