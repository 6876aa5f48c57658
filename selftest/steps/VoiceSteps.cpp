// The male / female voice split: classification of synthetic speech by pitch, the cuts in
// the middle of pauses, the split into two tracks with its one undo step, and the stem
// tracks that carry a voice split.

#include "selftest/SelfTest.h"

#include "processing/voices/VoiceSplit.h"
#include "selftest/steps/StepTools.h"

#include <cmath>

using namespace vesk;
using namespace vesk::selftest;

namespace
{
const voices::Params voiceParams { 0.12, 165.0, 140.0, 190.0, 1.08 };

// Synthetic speech: (f0, seconds) pairs; f0 > 0 a voiced stretch of 20 harmonics with a
// 5 Hz vibrato of 3 % and 30 ms fades, 0 silence, below 0 unpitched noise.
std::vector<float> speech (std::initializer_list<std::pair<double, double>> pairs)
{
    constexpr double twoPi = 2.0 * juce::MathConstants<double>::pi;
    std::vector<float> out;
    // The phase runs on across samples and stretches. Adding a step per sample, instead of
    // computing the phase from the time, keeps the wave free of jumps while the vibrato changes
    // the pitch.
    double phase = 0.0;
    // The fixed seed gives the same noise on every run.
    juce::Random noise (7);
    for (auto [f0, seconds] : pairs)
    {
        const auto n = (int) std::floor (seconds * rate);
        for (int i = 0; i < n; ++i)
        {
            float v = 0.0f;
            if (f0 > 0.0)
            {
                // The sine goes through 5 cycles a second and moves the frequency by 3 %: a voice
                // of 110 Hz swings between 106.7 and 113.3 Hz.
                phase += (1.0 + 0.03 * std::sin (10.0 * juce::MathConstants<double>::pi * i / rate)) * f0 * twoPi / rate;
                double sum = 0.0;
                // Higher harmonics get weaker with k to the power 1.2, so the fundamental stays
                // the strongest.
                for (int k = 1; k <= 20; ++k)
                    sum += std::sin (k * phase) / std::pow ((double) k, 1.2);
                // The smaller distance to either end drives the fade, which reaches 1 after 30 ms.
                // A stretch shorter than 60 ms would not get to full level.
                const double fade = juce::jmin (1.0, juce::jmin (i, n - i) / (0.03 * rate));
                v = (float) (sum * fade * 0.12);
            }
            else if (f0 < 0.0)
            {
                v = (noise.nextFloat() - 0.5f) * 0.1f;
            }
            out.push_back (v);
        }
    }
    return out;
}

std::vector<voices::Segment> classify (const std::vector<float>& s)
{
    return voices::classify (s.data(), (juce::int64) s.size(), rate, voiceParams);
}

// Writes the order of the voices as one word, so that number, order and gender of the segments are
// compared in a single step.
juce::String genders (const std::vector<voices::Segment>& segments)
{
    juce::String g;
    for (auto& s : segments)
        g << (s.female ? "F" : "M");
    return g;
}

juce::int64 totalLength (const std::vector<voices::Segment>& segments)
{
    juce::int64 sum = 0;
    for (auto& s : segments)
        sum += s.length;
    return sum;
}
} // namespace

void SelfTest::stepVoices()
{
    // The pauses run from 1.8 to 2.3 s, from 3.5 to 3.9 s and from 4.9 to 5.5 s. Their middles,
    // 2.05, 3.7 and 5.2 s, are the cuts expected below.
    const auto s1 = speech ({ { 0, 0.3 }, { 110, 1.5 }, { 0, 0.5 }, { 220, 1.2 }, { 0, 0.4 }, { 120, 1.0 }, { 0, 0.6 }, { 210, 1.5 }, { 0, 0.3 } });
    const auto s2 = speech ({ { 0, 0.3 }, { 100, 1.2 }, { 0, 0.5 }, { 160, 1.2 }, { 0, 0.5 }, { 100, 1.0 }, { 0, 0.3 } });
    // The middle voice is higher here as well, but 130 Hz against 100 and 95 Hz must still count
    // as one speaker, whereas the 160 Hz of the signal before must not.
    const auto s3 = speech ({ { 0, 0.3 }, { 100, 1.2 }, { 0, 0.4 }, { 130, 1.2 }, { 0, 0.4 }, { 95, 1.0 }, { 0, 0.3 } });
    const auto s4 = speech ({ { 0, 0.3 }, { 110, 1.2 }, { 0, 0.3 }, { -1, 0.5 }, { 0, 0.3 }, { 220, 1.2 }, { 0, 0.3 } });
    const std::vector<float> s5 (96000, 0.0f);

    // Part A: classification.
    const auto v1 = classify (s1);
    expect (genders (v1) == "MFMF", "voci: maschile, femminile, maschile, femminile riconosciuti (" + juce::String ((int) v1.size()) + " parti)");
    // A failed expect does not leave the function, so the count is tested again before the
    // segments are read by index.
    if (v1.size() == 4)
    {
        const auto sec = [] (juce::int64 samples) { return (double) samples / rate; };
        expect (within (sec (v1[1].start), 2.05, 0.1) && within (sec (v1[2].start), 3.7, 0.1) && within (sec (v1[3].start), 5.2, 0.1),
                "voci: tagli a meta' delle pause (" + juce::String (sec (v1[1].start), 2) + " " + juce::String (sec (v1[2].start), 2) + " "
                    + juce::String (sec (v1[3].start), 2) + " s)");

        // Starting at 0 and joining end to start excludes gaps and overlaps. Together with the
        // total length this proves that the audio is covered exactly once.
        bool contiguous = v1.front().start == 0;
        for (size_t i = 1; i < v1.size(); ++i)
            contiguous = contiguous && v1[i].start == v1[i - 1].start + v1[i - 1].length;
        expect (contiguous && totalLength (v1) == (juce::int64) s1.size(), "voci: i segmenti coprono tutto l'audio senza buchi");

        expect (within (v1[0].pitchHz, 110.0, 6.0) && within (v1[1].pitchHz, 220.0, 10.0) && ! v1[0].uncertain && ! v1[1].uncertain,
                "voci: tono misurato " + juce::String (juce::roundToInt (v1[0].pitchHz)) + " / " + juce::String (juce::roundToInt (v1[1].pitchHz)) + " Hz");
    }
    expect (voices::hasBothGenders (v1), "voci: entrambi i generi trovati");

    const auto v2 = classify (s2);
    expect (genders (v2) == "MFM", "voci: voce femminile grave (160 Hz) distinta dall'uomo (" + juce::String ((int) v2.size()) + " parti)");
    const auto v3 = classify (s3);
    expect (! voices::hasBothGenders (v3) && v3.size() == 1, "voci: un solo parlatore non viene diviso (" + juce::String ((int) v3.size()) + " parti)");
    const auto v4 = classify (s4);
    // Two segments with the full length mean that the noise was neither dropped nor kept as a
    // third part. Which neighbour takes it is left open.
    expect (v4.size() == 2 && totalLength (v4) == (juce::int64) s4.size(),
            "voci: un rumore senza tono si unisce a una voce vicina (" + juce::String ((int) v4.size()) + " parti)");
    expect (classify (s5).empty(), "voci: nel silenzio non c'e' nulla da dividere");

    // Part B: the split into two tracks of a clip that uses the middle of its file.
    auto p = makeStepProject();
    const auto tracksBefore = p->session().tracks.size();
    const auto n = (juce::int64) s1.size();
    const auto voice = makeAsset ("v", 2, (int) n, [&s1] (int, int i) { return s1[(size_t) i]; });
    // The clip starts at 48000 on the timeline and reads from 24000 in the file. Its length of n -
    // 48000 leaves 24000 samples unused at each end, so a mix-up of file and clip positions shows.
    p->clips().replaceTrackClips (0, { makeClip (5001, voice, 48000, 24000, n - 48000) });

    const auto segments = voices::split (voice->buffer, 24000, n - 48000, rate, voiceParams);
    const auto r = p->tracks().splitVoices ({ { 5001, segments } }, true);
    auto& tracks = p->session().tracks;
    bool twoEach = r == 2 && tracks.size() == tracksBefore + 2;
    juce::int64 total = 0;
    bool inside = twoEach;
    // The loop stops at the first track without two clips, and does not start at all if the number
    // of tracks is wrong.
    for (size_t t = tracksBefore; twoEach && t < tracks.size(); ++t)
    {
        twoEach = tracks[t].clips.size() == 2;
        for (auto& c : tracks[t].clips)
        {
            total += c.length;
            // Every piece must lie within the part the source clip used and keep its place in
            // time. A piece read from 30000, for instance, has to start at 54000.
            inside = inside && c.offset >= 24000 && c.offset + c.length <= 24000 + n - 48000 && c.start - c.offset == 48000 - 24000;
        }
    }
    const auto* source = p->findClip (5001);
    expect (twoEach && source != nullptr && source->muted, "voci: due tracce con i clip di ciascuna voce, originale silenziato");
    expect (inside && total == n - 48000, "voci: i clip puntano all'audio giusto e insieme coprono il clip (" + juce::String (total) + ")");

    p->undo();
    // Looked up again, since the pointer found before the undo may no longer be valid.
    source = p->findClip (5001);
    expect (p->session().tracks.size() == tracksBefore && source != nullptr && ! source->muted, "voci: un solo passo di undo");

    // Part C: stem tracks with the dialogue split into its two voices.
    stems::ClipResult entry;
    entry.clipId = 5001;
    // The same recording serves as all three stems, because only the number of tracks is checked.
    // Three stems, with the dialogue divided into two voices, give four tracks.
    entry.stems = { voice, voice, voice };
    entry.voices = voices::split (voice->buffer, 0, n, rate, voiceParams);
    // The clip now covers the whole file from offset 0, matching the range from which entry.voices
    // was made.
    p->clips().replaceTrackClips (0, { makeClip (5001, voice, 48000, 0, n) });
    const auto q = p->tracks().addStemTracks ({ entry }, false, false);
    expect (q == 4 && p->session().tracks.size() == tracksBefore + 4,
            "voci: nella separazione nascono Dialoghi maschile e femminile, Musica ed Effetti (" + juce::String (q) + " tracce)");
}
