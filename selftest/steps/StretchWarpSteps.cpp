// The spectrum analyser's scale, the pitch-keeping time-stretch, a varispeed by two and the
// clip stretch job with its undo; then the warp map, its render and the clip warp job with
// the clip's sync point. The stretch job's completion starts the warp step, whose job
// completion starts the phrase alignment.

#include "selftest/SelfTest.h"

#include "dsp/SignalMeasures.h"
#include "dsp/Warp.h"
#include "dsp/Wsola.h"
#include "selftest/steps/StepTools.h"
#include "ui/mixer/SpectrumView.h"

#include <cmath>

using namespace vesk;
using namespace vesk::selftest;

namespace
{
juce::File tempFolder (const char* name)
{
    return juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile (name);
}

// 1 s of a 440 Hz sine of amplitude 0.5 on the left, its inverse on the right.
juce::AudioBuffer<float> stretchSource()
{
    juce::AudioBuffer<float> b (2, 48000);
    for (int i = 0; i < 48000; ++i)
    {
        const auto v = (float) (0.5 * std::sin (2.0 * juce::MathConstants<double>::pi * 440.0 * i / 48000.0));
        b.setSample (0, i, v);
        // The inverted right channel lets the stretch step check that both channels are cut and
        // joined at the same places.
        b.setSample (1, i, -v);
    }
    return b;
}

// 6 s of silence with two noise "words", at 1.0-1.5 s and 3.0-3.6 s.
juce::AudioBuffer<float> twoWords()
{
    juce::AudioBuffer<float> b (1, 288000);
    b.clear();
    // The fixed seed gives the same noise on each run, so the measured onsets do not vary.
    juce::Random random (1234);
    for (auto [from, to] : { std::pair<int, int> { 48000, 72000 }, { 144000, 172800 } })
        for (int i = from; i < to; ++i)
            b.setSample (0, i, (random.nextFloat() - 0.5f) * 0.8f);
    return b;
}

std::shared_ptr<Asset> assetOf (const juce::String& name, const juce::AudioBuffer<float>& b)
{
    // Capturing the buffer by reference is enough, because makeAsset calls the function for all
    // samples before it returns.
    return makeAsset (name, b.getNumChannels(), b.getNumSamples(), [&b] (int c, int i) { return b.getSample (c, i); });
}
} // namespace

//==============================================================================
void SelfTest::stepSpectrum()
{
    std::vector<float> block (spectrumFftSize), spectrum;
    // The frequency is 6258.64 / (2 * pi) = 996.09 Hz. With peak bin 170 that means 5.859 Hz per
    // bin, the spacing of 8192 points at 48 kHz, so the tone falls on a bin centre and its level
    // can be read from that bin. An amplitude of 0.5 is -6.02 dBFS.
    for (int i = 0; i < spectrumFftSize; ++i)
        block[(size_t) i] = (float) (0.5 * std::sin (i * 6258.641614573416 / 48000.0));
    computeSpectrumDb (block.data(), spectrum);

    const bool complete = (int) spectrum.size() == spectrumBins;
    int peak = 0;
    for (int k = 1; k < (int) spectrum.size(); ++k)
        if (spectrum[(size_t) k] > spectrum[(size_t) peak])
            peak = k;
    // Outside the spectrum it answers 0 dB, which fails the low-level checks below instead of
    // reading past the end. It refers to the vector itself, so after the second computation it
    // reads the new values.
    const auto at = [&spectrum] (int k) { return k < (int) spectrum.size() ? spectrum[(size_t) k] : 0.0f; };

    expect (complete && peak == 170 && within (at (170), -6.02, 0.15),
            "spettro: sinusoide a -6 dBFS = bin " + juce::String (peak) + ", " + juce::String (at (peak), 2) + " dB");
    expect (complete && at (60) < -70.0f && at (1000) < -70.0f,
            "spettro: lontano dal picco il livello e' basso (" + juce::String (at (60), 1) + " / " + juce::String (at (1000), 1) + " dB)");

    std::fill (block.begin(), block.end(), 0.0f);
    computeSpectrumDb (block.data(), spectrum);
    expect (complete && (int) spectrum.size() == spectrumBins && at (170) <= -89.0f, "spettro: il silenzio sta sul fondo scala");
}

//==============================================================================
void SelfTest::stepStretch (std::function<void()> next)
{
    const auto source = stretchSource();

    for (const double ratio : { 1.5, 0.7 })
    {
        // The ratio multiplies the duration: 48000 samples should become 72000 at 1.5 and 33600 at
        // 0.7.
        const auto s = wsolaStretch (source, 0, 48000, ratio, rate);
        const int h = s.getNumSamples();
        const auto name = "time-stretch " + juce::String (ratio);
        // An empty result, or one still flagged as cleared, is not measured. Pitch and level then
        // stay at 0 and fail their checks.
        const bool usable = s.getNumChannels() > 0 && h > 0 && ! s.hasBeenCleared();

        // The middle half is measured, so the start and end of the stretched audio do not affect
        // pitch or level.
        const int from = h / 4, to = 3 * h / 4;
        const double pitch = usable ? zeroCrossingRate (s, from, to, rate) : 0.0;
        const double level = usable ? rmsOf (s.getReadPointer (0) + h / 4, h / 2) : 0.0;
        // The source channels are opposite in sign, so at any instant their product cannot be
        // positive unless they were stretched differently. The fallback of 1 makes a missing
        // channel fail.
        const double product = s.getNumChannels() >= 2 && h > 0 ? (double) s.getSample (0, h / 3) * s.getSample (1, h / 3) : 1.0;

        expect (h == (int) std::llround (ratio * 48000.0) && s.getNumChannels() == 2, name + ": lunghezza " + juce::String (h));
        // The tolerance is 3 % of 440 Hz.
        expect (within (pitch, 440.0, 13.2), name + ": il tono resta 440 Hz (" + juce::String (pitch, 1) + ")");
        // A sine of amplitude 0.5 has an RMS of 0.5 / sqrt (2) = 0.3536.
        expect (within (level, 0.3536, 0.04), name + ": il livello resta (RMS " + juce::String (level, 3) + ")");
        expect (product <= 0.0, "time-stretch: i canali restano coerenti");
    }

    // Varispeed by two: JUCE's 5-point Lagrange interpolator at half speed, fresh per channel.
    juce::AudioBuffer<float> v (2, 96000);
    for (int c = 0; c < 2; ++c)
    {
        // The interpolator remembers its latest input samples, so sharing one would let the left
        // channel leak into the start of the right.
        juce::LagrangeInterpolator interpolator;
        // At speed 0.5, 96000 output samples use up the 48000 of the source, and the 440 Hz tone
        // drops to 220 Hz.
        interpolator.process (0.5, source.getReadPointer (c), v.getWritePointer (c), 96000, source.getNumSamples(), 0);
    }
    const auto slow = zeroCrossingRate (v, 10000, 80000, rate);
    expect (v.getNumSamples() == 96000 && within (slow, 220.0, 5.0),
            "varispeed x2: durata doppia e tono un'ottava sotto (" + juce::String (slow, 1) + " Hz)");

    // The clip stretch job, from the left edge to a new start, and its undo.
    stretchProject = makeStepProject();
    auto clip = makeClip (9100, assetOf ("sine", source), 24000, 0, 48000);
    clip.fadeIn = 4800;
    stretchProject->clips().replaceTrackClips (0, { clip });

    const auto folder = tempFolder ("velmora-stretch-test");
    folder.deleteRecursively();
    // The callback tests its copy of the alive flag before touching any member. It also carries
    // next, so that the chain of steps can go on after the job.
    stretchProject->renders().stretchClip (9100, 1.5, true, folder, [this, flag = alive, folder, next] (juce::String error)
    {
        if (! flag->load())
            return;
        auto& p = *stretchProject;
        const auto* c = p.findClip (9100);
        // Length and fade grow by 1.5: 48000 becomes 72000 and 4800 becomes 7200. The start is the
        // 12000 passed as the last argument. The stretched audio must exist as a file, while the
        // original lived in memory only.
        expect (error.isEmpty() && c != nullptr && c->length == 72000 && c->start == 12000 && c->fadeIn == 7200
                    && c->asset != nullptr && c->asset->file.existsAsFile(),
                "time-stretch del clip: durata 72000, nuovo inizio (stretch dal bordo sinistro) e dissolvenza scalate " + error);

        p.undo();
        // The clip is looked up again, since the undo may have replaced the object the old pointer
        // referred to. An empty file name shows that the original in-memory asset is back.
        c = p.findClip (9100);
        expect (c != nullptr && c->length == 48000 && c->fadeIn == 4800 && c->asset != nullptr && c->asset->file == juce::File(),
                "time-stretch: l'undo ripristina il clip originale");

        // The undo and its check come first, so the clip no longer uses the generated file when it
        // is deleted.
        folder.deleteRecursively();
        stepWarp (next);
    }, 12000);
}

//==============================================================================
void SelfTest::stepWarp (std::function<void()> next)
{
    const auto source = twoWords();
    constexpr juce::int64 length = 288000;

    // Points are pairs of source and target positions. The second lies 479 samples, about 10 ms,
    // after the first, the third is at zero and the last is beyond the 288000 samples of the clip,
    // so only 96000 to 120000 remains.
    const auto map = warp::buildMap ({ { 96000, 120000 }, { 96479, 124800 }, { 0, 5 }, { 432000, 1 } }, length, rate);
    expect (map.size() == 1 && map[0].source == 96000, "warp: punti troppo vicini, a zero o fuori dal clip vengono scartati");

    // The last point moves by 120000 - 96000 = 24000 samples. An empty map gives 0, and the length
    // check then fails without reading back().
    const auto shift = map.empty() ? 0 : map.back().target - map.back().source;
    expect (length + shift == 312000, "warp: il materiale dopo l'ultimo punto segue lo spostamento (6 s -> 6,5 s)");
    // Before the point, 96000 samples spread over 120000, a factor of 1.25, so 48000 maps to
    // 60000. After it positions just move by 24000, so 192000 maps to 216000.
    expect (warp::mapPosition (map, length, 48000) == 60000 && warp::mapPosition (map, length, 192000) == 216000,
            "warp: la mappa delle posizioni interpola fra i punti");

    const auto rendered = warp::render (source, 0, (int) length, map, rate);
    expect (rendered.getNumSamples() == 312000, "warp: lunghezza dell'audio generato");
    const auto e1 = findOnsetSeconds (rendered, 0.5);
    // The first word lasts until 1.5 * 1.25 = 1.875 s, so a search from 3.2 s can find only the
    // second one.
    const auto e2 = findOnsetSeconds (rendered, 3.2);
    // This word starts at 1.0 s inside the stretched part and moves to 1.25 s. It gets a wider
    // tolerance than the second, which is merely shifted from 3.0 to 3.5 s.
    expect (within (e1, 1.25, 0.06), "warp: la prima parola si sposta con la parte allungata (inizio " + juce::String (e1, 3) + " s, atteso 1,25)");
    expect (within (e2, 3.5, 0.03),
            "warp: la seconda parola segue lo spostamento senza deformarsi (inizio " + juce::String (e2, 3) + " s, atteso 3,5)");

    // The clip warp job: the clip keeps its place, its sync point follows the word.
    warpProject = makeStepProject();
    auto clip = makeClip (9200, assetOf ("parole", source), 48000, 0, length);
    // The sync point is at 3.0 s in the source, the start of the second word.
    clip.sync = 144000;
    warpProject->clips().replaceTrackClips (0, { clip });

    const auto folder = tempFolder ("velmora-warp-test");
    folder.deleteRecursively();
    warpProject->renders().warpClip (9200, { { 96000, 120000 } }, folder, [this, flag = alive, folder, next] (juce::String error)
    {
        if (! flag->load())
            return;
        auto& p = *warpProject;
        const auto* c = p.findClip (9200);
        expect (error.isEmpty() && c != nullptr && c->length == 312000 && c->start == 48000 && c->offset == 0
                    && c->asset != nullptr && c->asset->file.existsAsFile(),
                "warp del clip: nuova durata 6,5 s, stessa posizione " + error);
        // The point lies after the last warp point, so it shifts by the full 24000: 144000 becomes
        // 168000.
        expect (c != nullptr && c->sync >= c->offset && c->sync <= c->offset + c->length && c->sync == 168000,
                "warp: il punto di sincronia segue la parola");

        p.undo();
        c = p.findClip (9200);
        expect (c != nullptr && c->length == 288000 && c->sync == 144000, "warp: l'undo ripristina clip e punto di sincronia");

        // The position is given on the timeline. With the clip at 48000 and no offset, 192000
        // becomes 192000 - 48000 = 144000 in the source.
        const bool set = p.clipGain().setClipSyncPoint (9200, 192000);
        c = p.findClip (9200);
        expect (set && c != nullptr && c->sync == 144000, "sincronia: il punto si imposta alla posizione sulla timeline");

        // The clip must start at 288000 - 144000 = 144000 for its sync point to fall on 288000.
        const bool moved = p.clips().alignClipSync (9200, 288000);
        c = p.findClip (9200);
        expect (moved && c != nullptr && c->start == 144000, "sincronia: il clip si sposta per portare il punto dove richiesto");
        // This would need a start of 1000 - 144000, below zero, so the request must be refused.
        expect (! p.clips().alignClipSync (9200, 1000), "sincronia: non si porta il clip prima dell'inizio della timeline");

        const bool removed = p.clipGain().setClipSyncPoint (9200, -1);
        c = p.findClip (9200);
        // A clip without a sync point is recognised by a value outside its own range of offset to
        // offset + length, not by one particular number.
        expect (removed && c != nullptr && (c->sync < c->offset || c->sync > c->offset + c->length), "sincronia: il punto si toglie");

        folder.deleteRecursively();
        // Starts the next step from inside the completion, after this one's folder is gone, so the
        // jobs run one after another.
        stepPhraseAlign (next);
    });
}
