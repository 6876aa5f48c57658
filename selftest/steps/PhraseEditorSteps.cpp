// Phrase-by-phrase alignment of a late take to the guide, applied by a warp render; the
// sample editor's spectrogram and its range operations rendered into new files by the
// project, each job's completion starting the next.

#include "selftest/SelfTest.h"

#include "dsp/SignalMeasures.h"
#include "dsp/Spectrogram.h"
#include "processing/GuideAlignment.h"
#include "selftest/steps/StepTools.h"

#include <algorithm>
#include <cmath>

using namespace vesk;
using namespace vesk::selftest;

namespace
{
juce::File tempFolder (const char* name)
{
    return juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile (name);
}

// Silence with noise in each phrase [a, b) seconds, from one generator seeded with 1234.
std::shared_ptr<Asset> noisePhrases (const juce::String& name, int length, std::initializer_list<std::pair<double, double>> phrases)
{
    std::vector<float> samples ((size_t) length, 0.0f);
    // The generator restarts for each asset. The guide and the take have phrases of equal lengths
    // (0.5 s, then 0.6 s), so both receive the same noise sequence and differ just in where it
    // lies.
    juce::Random random (1234);
    for (auto [a, b] : phrases)
        for (int j = (int) (a * rate); j < juce::jmin (length, (int) (b * rate)); ++j)
            samples[(size_t) j] = (random.nextFloat() - 0.5f) * 0.8f;
    // The lambda refers to the local vector, so makeAsset has to read the samples before it
    // returns.
    return makeAsset (name, 1, length, [&samples] (int, int i) { return samples[(size_t) i]; });
}

// The clip's own audio: its asset's first channel from its offset for its length.
juce::AudioBuffer<float> clipAudio (const Clip& clip)
{
    // The result has the clip's full length whatever the file holds; a negative length gives an
    // empty buffer. Stretches without file audio stay silent.
    juce::AudioBuffer<float> out (1, (int) std::max<juce::int64> (0, clip.length));
    out.clear();
    if (clip.asset == nullptr || clip.asset->buffer.getNumChannels() < 1)
        return out;
    const auto& b = clip.asset->buffer;
    // Takes the smaller of what the file has after the offset and the clip's length, never below
    // 0. For a file of 48000, offset 4000 and length 20000, clamp(44000, 0, 20000) gives 20000; an
    // offset beyond the end gives 0 and nothing is copied.
    const auto n = (int) std::clamp<juce::int64> (b.getNumSamples() - clip.offset, 0, std::max<juce::int64> (0, clip.length));
    if (n > 0)
        out.copyFrom (0, 0, b, 0, (int) clip.offset, n);
    return out;
}

// Sample i of the first channel of the clip's file, 0 when there is none.
float sampleOf (const Clip* clip, int i)
{
    // A missing clip, asset or channel, or an index past the end, reads as 0, so the checks below
    // fail on a value instead of crashing. The index must not be negative.
    if (clip == nullptr || clip->asset == nullptr || clip->asset->buffer.getNumChannels() < 1
        || i >= clip->asset->buffer.getNumSamples())
        return 0.0f;
    return clip->asset->buffer.getSample (0, i);
}
} // namespace

//==============================================================================
void SelfTest::stepPhraseAlign (std::function<void()> next)
{
    // Kept in a member because the warp's completion looks the clip up again, possibly after this
    // function has returned.
    phraseProject = makeStepProject();
    auto& p = *phraseProject;
    // The step needs two tracks, the guide on the first and the take on the second.
    while (p.session().tracks.size() < 2)
        p.tracks().addTrack();
    p.session().tracks[0].live->trackType.store (4);

    const auto guide = noisePhrases ("guida", 240000, { { 1.0, 1.5 }, { 3.0, 3.6 } });
    // The first phrase comes 0.2 s late against the guide (1.2 for 1.0) and the second 0.4 s late
    // (3.4 for 3.0). Moving the whole clip could fix one of them but not both, so the time between
    // them has to be warped.
    const auto take = noisePhrases ("take", 264000, { { 1.2, 1.7 }, { 3.4, 4.0 } });
    p.clips().replaceTrackClips (0, { makeClip (9301, guide, 0, 0, guide->buffer.getNumSamples()) });
    p.clips().replaceTrackClips (1, { makeClip (9302, take, 0, 0, take->buffer.getNumSamples()) });

    std::vector<PhraseAlignResult> results;
    // The call names just the take's clip, so the guide has to be found in the project itself.
    alignPhrasesToGuide (results, p, { 9302 }, 1.5, 0.3);
    // Null when there is no result. The size test in the expectation is evaluated first, so r is
    // not dereferenced in that case.
    const auto* r = results.empty() ? nullptr : &results.front();
    expect (results.size() == 1 && r->phrases == 2 && r->matched == 2 && ! r->anchors.empty(),
            "allinea per frasi: due frasi su due agganciate alla guida (" + (r != nullptr ? r->note : juce::String()) + ")");

    // Without anchors there is nothing to warp. The next step is started from here too, or the
    // whole run would stop at this point.
    if (r == nullptr || r->anchors.empty())
    {
        stepSampleEditor (next);
        return;
    }

    const auto folder = tempFolder ("velmora-warp-test2");
    folder.deleteRecursively();
    p.renders().warpClip (9302, r->anchors, folder, [this, flag = alive, folder, next] (juce::String error)
    {
        if (! flag->load())
            return;
        const auto* c = phraseProject->findClip (9302);
        expect (error.isEmpty() && c != nullptr, "allinea per frasi: warp applicato " + error);
        if (c != nullptr)
        {
            const auto audio = clipAudio (*c);
            // The onsets are measured from the beginning of the clip's own audio. The warp may
            // also move the clip, so its start in seconds is added to get times on the timeline,
            // where the guide's phrases lie.
            const double d = (double) c->start / rate;
            const auto t1 = findOnsetSeconds (audio, 0.3) + d;
            // The second search begins at 2.8 s, in the silence between the end of the first
            // phrase and the second, so it can't report the first phrase again.
            const auto t2 = findOnsetSeconds (audio, 2.8) + d;
            // An unwarped take would give 1.2 and 3.4, well outside the tolerance of 0.04 s.
            expect (within (t1, 1.0, 0.04) && within (t2, 3.0, 0.04),
                    "allinea per frasi: le due frasi cadono sulla guida (" + juce::String (t1, 3) + " s e " + juce::String (t2, 3)
                        + " s, attesi 1,0 e 3,0)");
        }
        folder.deleteRecursively();
        stepSampleEditor (next);
    }, r->newStart);
}

//==============================================================================
void SelfTest::stepSampleEditor (std::function<void()> next)
{
    // A 1 kHz tone on the spectrogram's logarithmic rows (12 kHz at the top, 60 Hz at the bottom).
    juce::AudioBuffer<float> tone (1, 48000);
    for (int i = 0; i < 48000; ++i)
        tone.setSample (0, i, (float) (0.5 * std::sin (2.0 * juce::MathConstants<double>::pi * 1000.0 * i / 48000.0)));
    const auto image = renderSpectrogram (tone, 0, 48000, rate, 20, 200);
    std::vector<float> brightness;
    for (int y = 0; y < image.getHeight(); ++y)
    {
        // A column near the middle, away from the ends of the tone, limited to the last column in
        // case the image is narrower than expected.
        const auto px = image.getPixelAt (juce::jmin (10, image.getWidth() - 1), y);
        // The strongest of the three colour channels serves as brightness, so the test doesn't
        // depend on the hue of the colour scale.
        brightness.push_back (juce::jmax (px.getRed(), px.getGreen(), px.getBlue()) / 255.0f);
    }
    const auto brightest = brightness.empty() ? 0.0f : *std::max_element (brightness.begin(), brightness.end());
    double sum = 0.0;
    int count = 0;
    // Several neighbouring rows can share the top brightness; averaging their indices gives the
    // centre of that band instead of its upper edge.
    for (int y = 0; y < (int) brightness.size(); ++y)
        if (brightness[(size_t) y] >= brightest - 0.001f)
        {
            sum += y;
            ++count;
        }
    // With no rows the divisor stays 1 and m becomes 0, which maps to almost 12 kHz and fails the
    // check without a division by zero.
    const double m = sum / juce::jmax (count, 1);
    // Inverts the row scale: the base 200 is 12000 / 60, the other 200s are the image height, and
    // 0.5 takes the centre of the row. Row 93 gives 60 x 200^0.5325, about 1008 Hz. One row is
    // about 2.7 percent, so the tolerance of 120 Hz is some four rows each way.
    const double f = 60.0 * std::pow (200.0, (200.0 - m - 0.5) / 200.0);
    expect (within (f, 1000.0, 120.0), "spettrogramma: un tono a 1 kHz sta sulla riga di 1 kHz (" + juce::String (juce::roundToInt (f)) + " Hz)");

    // The range operations on a clip that uses the middle of its file.
    editorProject = makeStepProject();
    const auto wave = makeAsset ("onda", 1, 48000, [] (int, int) { return 0.5f; });
    auto clip = makeClip (88, wave, 1000, 4000, 20000);
    // Envelope times and the sync point are positions in the file, not in the clip: 4000 is the
    // clip's offset and 24000 its offset plus its length.
    clip.env = { { 4000, 0.0f }, { 24000, -6.0f } };
    clip.sync = 10000;
    editorProject->clips().replaceTrackClips (0, { clip });

    const auto folder = tempFolder ("velmora-editor-test");
    folder.deleteRecursively();

    using Op = ProjectClipRenders::RangeOp;
    // The range counts from the start of the clip and excludes its end: samples 5000 to 9999 are
    // lowered, while 4999 and 10000 keep 0.5. At -6 dB, 0.5 x 0.5012 gives the 0.2506 expected at
    // 7000.
    editorProject->renders().processRange (88, 5000, 10000, Op::Gain, -6.0, folder, [this, flag = alive, folder, next, wave] (juce::String error)
    {
        if (! flag->load())
            return;
        auto& p = *editorProject;
        const auto* c = p.findClip (88);
        expect (error.isEmpty() && c != nullptr && c->offset == 0 && c->length == 20000 && c->start == 1000,
                "editor: l'audio elaborato sostituisce il file, stessa posizione e durata " + error);
        expect (within (sampleOf (c, 4999), 0.5, 1.0e-5) && within (sampleOf (c, 7000), 0.2506, 0.001)
                    && within (sampleOf (c, 10000), 0.5, 1.0e-5),
                "editor: il guadagno agisce solo sulla selezione");
        // The new file holds just the clip's part, so its offset falls from 4000 to 0 and file
        // positions drop by the same amount: 4000 and 24000 become 0 and 20000, and the sync point
        // goes from 10000 to 6000.
        expect (c != nullptr && c->env.size() == 2 && c->env[0].time == 0 && c->env[1].time == 20000 && c->sync == 6000,
                "editor: inviluppo e punto di sincronia seguono il nuovo file");

        p.undo();
        // Looked up again, since the undo may have replaced the clip the old pointer referred to.
        c = p.findClip (88);
        // The very same asset object must be back, still without a file on disk, not a copy with
        // equal samples.
        expect (c != nullptr && c->offset == 4000 && c->asset == wave && c->asset->file == juce::File(),
                "editor: l'undo ripristina il file originale");

        p.renders().processRange (88, 5000, 6000, Op::Silence, 0.0, folder, [this, flag, folder, next] (juce::String silenceError)
        {
            if (! flag->load())
                return;
            const auto* s = editorProject->findClip (88);
            // Starts at full level, so a missing or too short asset fails the check for exact
            // silence.
            float loudest = 1.0f;
            if (s != nullptr && s->asset != nullptr && s->asset->buffer.getNumSamples() >= 6000)
                loudest = s->asset->buffer.getMagnitude (0, 5000, 1000);
            expect (silenceError.isEmpty() && loudest == 0.0f && sampleOf (s, 2000) == 0.5f, "editor: silenzio sulla selezione");

            // No undo comes before this, so the fade works on the result with the silent stretch
            // from 5000 to 6000. The samples checked (0, 10000 and 19999) lie outside it; halfway
            // the gain is one half, which turns 0.5 into 0.25.
            editorProject->renders().processRange (88, 0, 20000, Op::FadeOut, 0.0, folder, [this, flag, folder, next] (juce::String fadeError)
            {
                if (! flag->load())
                    return;
                const auto* d = editorProject->findClip (88);
                const auto mid = sampleOf (d, 10000);
                expect (fadeError.isEmpty() && d != nullptr && sampleOf (d, 0) > 0.49f && mid > 0.24f && mid < 0.26f
                            && std::abs (sampleOf (d, 19999)) < 0.01f,
                        "editor: dissolvenza in calando sulla selezione");

                // Start and end coincide, so there is nothing to process. The job must still call
                // its completion, with an error text, or the run would never reach the next step.
                editorProject->renders().processRange (88, 3, 3, Op::Gain, 0.0, folder, [this, flag, folder, next] (juce::String emptyError)
                {
                    if (! flag->load())
                        return;
                    expect (emptyError.isNotEmpty(), "editor: senza una selezione valida avvisa");
                    folder.deleteRecursively();
                    next();
                });
            });
        });
    });
}
