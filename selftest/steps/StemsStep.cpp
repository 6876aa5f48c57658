// The stem separation's numbers without the neural model: the STFT against reference
// values and its inverse, the masks of a fake model with known gains (fast and high
// quality chunking), sharpened masks, the expander, 44.1 kHz input, cancellation, the
// engine's file list and stem tracks; with the engine installed, the real model and the
// whole run. An optional picture of the options panel.

#include "selftest/SelfTest.h"

#include "processing/stems/ClipSeparation.h"
#include "processing/stems/EngineFiles.h"
#include "processing/stems/FftPlan.h"
#include "processing/stems/OnnxCore.h"
#include "processing/stems/SeparationRun.h"
#include "selftest/steps/StepTools.h"
#include "ui/dialogs/Language.h"
#include "ui/processing/SeparationOptionsPanel.h"

#include <cmath>

using namespace vesk;
using namespace vesk::selftest;

namespace
{
// P(n): two channels, left 0.4 sin(0.031 j), right 0.3 sin(0.017 j + 1), in single precision.
juce::AudioBuffer<float> testSignal (int n, float scale = 1.0f)
{
    juce::AudioBuffer<float> b (2, n);
    for (int j = 0; j < n; ++j)
    {
        b.setSample (0, j, scale * 0.4f * std::sin (0.031f * (float) j));
        b.setSample (1, j, scale * 0.3f * std::sin (0.017f * (float) j + 1.0f));
    }
    return b;
}

// The fake model: each stem is the input times its gain.
bool fakeModel (const float* in, float* out, juce::String&)
{
    // The gains add up to 1.6, not 1, so the stems sum to the input only if the separation
    // normalises them into masks. The shares are then 0.8 / 1.6 = 0.5, 0.3125 and 0.1875.
    const float gains[3] = { 0.8f, 0.5f, 0.3f };
    // The stems lie one after another in out, spectrumFloats values apiece. The index is computed
    // as size_t.
    for (int s = 0; s < 3; ++s)
        for (int n = 0; n < stems::spectrumFloats; ++n)
            out[(size_t) s * stems::spectrumFloats + (size_t) n] = gains[s] * in[n];
    return true;
}

// A stem file read whole; no channels when it does not open or read.
juce::AudioBuffer<float> readStem (const juce::File& file)
{
    juce::WavAudioFormat wav;
    // The reader takes over the released stream, and true makes JUCE delete it if the file cannot
    // be opened as WAV.
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));
    juce::AudioBuffer<float> b;
    // The reader counts samples in 64 bits while AudioBuffer takes int sizes, so the length is
    // tested before the cast below.
    if (reader == nullptr || reader->lengthInSamples > std::numeric_limits<int>::max())
        return b;
    b.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
    // A failed read drops the channels again, so that readable() reports it in the same way as a
    // file that did not open.
    if (! reader->read (&b, 0, b.getNumSamples(), 0, true, true))
        b.setSize (0, 0);
    return b;
}

bool readable (const juce::AudioBuffer<float>& b)
{
    return b.getNumChannels() > 0;
}

float maxAbs (const juce::AudioBuffer<float>& b, int channel, int from, int to)
{
    // A missing channel or an empty range gives 0, and to is cut to the buffer's length, so a stem
    // that came out short never leads to a read past its end.
    if (channel >= b.getNumChannels())
        return 0.0f;
    to = juce::jmin (to, b.getNumSamples());
    return from < to ? b.getMagnitude (channel, from, to - from) : 0.0f;
}

bool separate (const juce::AudioBuffer<float>& in, double sampleRate, bool highQuality, float expander, float power,
               const std::array<juce::File, 3>& files, const stems::ModelFn& model, const stems::ClipProgress& progress,
               juce::String& error, int threads = 1)
{
    stems::ClipOptions options;
    options.highQuality = highQuality;
    options.threads = threads;
    options.expanderThresholdDb = expander;
    options.maskSharpness = power;
    // Some steps run two separations with one string, so an earlier message must not survive into
    // the next result.
    error.clear();
    return stems::separateClip (in.getArrayOfReadPointers(), in.getNumChannels(), in.getNumSamples(), sampleRate, options,
                                files, model, progress, error);
}
} // namespace

void SelfTest::stepStems()
{
    // One folder serves the whole step and is emptied first, so stems left by an interrupted run
    // cannot be taken for new ones. Most blocks write the same three files, and must read them
    // back before the next separation replaces them.
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("selftest_stems");
    folder.deleteRecursively();
    folder.createDirectory();
    const std::array<juce::File, 3> dme { folder.getChildFile ("d.wav"), folder.getChildFile ("m.wav"), folder.getChildFile ("e.wav") };
    // A second set of names lets the expander step keep two results side by side.
    const std::array<juce::File, 3> dme2 { folder.getChildFile ("d2.wav"), folder.getChildFile ("m2.wav"), folder.getChildFile ("e2.wav") };

    // 1. The STFT against reference values, and its inverse.
    {
        std::vector<float> x ((size_t) stems::chunkLength), y ((size_t) stems::chunkLength), s ((size_t) stems::spectrumFloats);
        for (int i = 0; i < stems::chunkLength; ++i)
        {
            const double t = (double) i / 48000.0;
            x[(size_t) i] = (float) (0.5 * std::sin (2.0 * juce::MathConstants<double>::pi * 440.0 * t)
                                     + 0.2 * std::sin (2.0 * juce::MathConstants<double>::pi * 3000.0 * t));
        }
        stems::stft (x.data(), s.data());
        // Real and imaginary parts expected at six cells, near the start, in the middle and late
        // in the chunk, at bins around the two sine tones.
        const struct { int frame, bin; double re, im; } reference[] = {
            { 3, 19, -4.304752, 7.830252 },   { 200, 19, 7.738445, -4.467758 }, { 200, 20, -2.687564, 1.551699 },
            { 200, 128, -0.000001, -3.695041 }, { 750, 19, -1.207687, -0.087556 }, { 750, 128, -1.303517, -0.532718 },
        };
        double deviation = 0.0;
        for (auto& r : reference)
        {
            // The spectrum is stored bin by bin, with the frames of a bin next to each other and
            // two floats, real then imaginary, per cell. Bin 19, frame 200 is therefore at 2 * (19
            // * frameCount + 200).
            const auto at = (size_t) 2 * ((size_t) r.bin * stems::frameCount + (size_t) r.frame);
            deviation = juce::jmax (deviation, std::abs (s[at] - r.re), std::abs (s[at + 1] - r.im));
        }
        expect (deviation < 0.002, "STFT uguale a quella di torchaudio (errore massimo " + juce::String (deviation, 6) + ")");

        stems::istft (s.data(), y.data());
        double back = 0.0;
        // The whole chunk is compared, edges included, so the inverse must also rebuild the first
        // and last samples.
        for (size_t i = 0; i < x.size(); ++i)
            back = juce::jmax (back, (double) std::abs (y[i] - x[i]));
        expect (back < 1.0e-4, "STFT e inversa: l'audio ritorna uguale (errore " + juce::String (back, 7) + ")");
    }

    // 2. The fake model's masks, fast and high quality.
    {
        // About 20 s, with a length that is no round number, because the stems must have exactly
        // as many samples as the input.
        const auto in = testSignal (961234);
        for (const bool high : { false, true })
        {
            juce::String error;
            const bool ok = separate (in, 48000.0, high, 0.0f, 1.0f, dme, fakeModel, {}, error);
            expect (ok, juce::String ("separazione con cuore finto (") + (high ? "alta qualita'" : "veloce") + "): " + error);

            const auto d = readStem (dme[0]), m = readStem (dme[1]), e = readStem (dme[2]);
            // After an unreadable file the remaining checks of this mode are skipped, and the loop
            // goes on with the other mode.
            if (! readable (d) || ! readable (m) || ! readable (e))
            {
                expect (false, "file degli stem leggibili");
                continue;
            }
            expect (d.getNumChannels() == 2 && d.getNumSamples() == 961234,
                    "stem: due canali e stessa lunghezza (" + juce::String (d.getNumSamples()) + ")");

            // Both errors start at 1, far above the limit, and are cleared only when lengths and
            // channels match. A stem that is short or lacks a channel thus fails the checks
            // instead of passing with nothing compared.
            double sumError = 1.0, maskError = 1.0;
            const int n = juce::jmin (in.getNumSamples(), d.getNumSamples(), m.getNumSamples(), e.getNumSamples());
            if (n == in.getNumSamples() && d.getNumChannels() == 2 && m.getNumChannels() == 2 && e.getNumChannels() == 2)
            {
                sumError = maskError = 0.0;
                // Every seventh sample is enough to show a wrong gain or a shift and keeps the
                // loop short.
                for (int j = 0; j < n; j += 7)
                {
                    sumError = juce::jmax (sumError, (double) std::abs (m.getSample (0, j) + d.getSample (0, j) + e.getSample (0, j)
                                                                        - in.getSample (0, j)));
                    // The dialogue share is 0.8 / 1.6, so where the right channel peaks at 0.3 the
                    // stem should read 0.15. Testing the right channel here and the left one in
                    // the sum covers both.
                    maskError = juce::jmax (maskError, (double) std::abs (d.getSample (1, j) - 0.8f * in.getSample (1, j) / 1.6f));
                }
            }
            expect (sumError < 0.002, "dialoghi + musica + effetti = originale (errore " + juce::String (sumError, 6) + ")");
            expect (maskError < 0.002, "ogni stem segue la sua maschera sul canale destro (errore " + juce::String (maskError, 6) + ")");
        }
    }

    // 3. Sharpened masks.
    {
        const auto in = testSignal (384000);
        juce::String error;
        // Sharpness 3 raises the gains to the third power before they are shared out: 0.512, 0.125
        // and 0.027, with a sum of 0.664. The dominant stem should keep 0.512 / 0.664 = 0.771 of
        // the input and the weakest 0.027 / 0.664 = 0.041, the two values tested below.
        const bool ok = separate (in, 48000.0, false, 0.0f, 3.0f, dme, fakeModel, {}, error);
        expect (ok, "separazione con maschere nette: " + error);
        const auto d = readStem (dme[0]), e = readStem (dme[2]);
        if (readable (d) && readable (e))
        {
            // The window leaves out the first and last 24000 samples, half a second at either end,
            // so edge effects do not enter the peaks.
            const auto input = maxAbs (in, 1, 24000, 360000);
            const auto dominant = maxAbs (d, 1, 24000, 360000) / input;
            const auto minority = maxAbs (e, 1, 24000, 360000) / input;
            expect (within (dominant, 0.77, 0.04) && within (minority, 0.041, 0.015),
                    "maschere nette: dominante " + juce::String (dominant, 3) + ", minoritario " + juce::String (minority, 3));
        }
    }

    // 4. The expander on a weak signal.
    {
        // Scaled by 0.001, the left channel peaks at 0.0004, about -68 dBFS, well under the -50 dB
        // threshold used in the first run.
        const auto in = testSignal (384000, 0.001f);
        juce::String error;
        bool ok = separate (in, 48000.0, false, -50.0f, 1.0f, dme2, fakeModel, {}, error);
        // The same input with the threshold at 0 gives the level to compare with. It runs only if
        // the first separation worked, so one result covers both.
        if (ok)
            ok = separate (in, 48000.0, false, 0.0f, 1.0f, dme, fakeModel, {}, error);
        expect (ok, "separazione con espansore: " + error);
        const auto e2 = readStem (dme2[2]), e = readStem (dme[2]);
        if (readable (e2) && readable (e))
        {
            const auto a = maxAbs (e2, 0, 24000, 360000), b = maxAbs (e, 0, 24000, 360000);
            // Without the expander the effects stem should peak near 0.1875 * 0.0004 = 0.000075,
            // so the 0.00001 floor confirms that the reference run is not silent. The message
            // tests b before dividing by it.
            expect (a < 0.3f * b && b > 1.0e-5f, "espansore: effetti deboli attenuati (" + juce::String (b > 0.0f ? a / b : 0.0f, 3) + ")");
        }
    }

    // 5. 44.1 kHz input comes out at 48 kHz, in time.
    {
        juce::AudioBuffer<float> in (1, 441000);
        // 2764.6016 is 2 * pi * 440, so this is a mono 440 Hz sine lasting 441000 / 44100 = 10 s,
        // which becomes 480000 samples at 48 kHz.
        for (int j = 0; j < 441000; ++j)
            in.setSample (0, j, (float) (0.5 * std::sin (j * 2764.6016 / 44100.0)));
        juce::String error;
        const bool ok = separate (in, 44100.0, false, -50.0f, 3.0f, dme, fakeModel, {}, error);
        expect (ok, "separazione di un audio a 44,1 kHz: " + error);
        const auto d = readStem (dme[0]), m = readStem (dme[1]), e = readStem (dme[2]);
        if (readable (d) && readable (m) && readable (e))
        {
            // One sample either way is accepted for rounding in the resampler. A mono input must
            // also give mono stems.
            expect (d.getNumChannels() == 1 && std::abs (d.getNumSamples() - 480000) <= 1,
                    "a 44,1 kHz: uscita a 48 kHz di 10 s (" + juce::String (d.getNumSamples()) + ")");
            const int n = juce::jmin (d.getNumSamples(), m.getNumSamples(), e.getNumSamples());
            // Stems shorter than the compared range start with an error of 1 and fail.
            double alignment = n >= 460000 ? 0.0 : 1.0;
            // The stems' sum is compared with the same sine computed directly at 48 kHz, away from
            // both ends. The limit of 0.01 is tight enough to catch a delay of one sample, which
            // would give up to 0.5 * 2764.6 / 48000 = 0.029.
            for (int j = 20000; j < 460000 && j < n; j += 13)
                alignment = juce::jmax (alignment, std::abs (d.getSample (0, j) + m.getSample (0, j) + e.getSample (0, j)
                                                             - 0.5 * std::sin (j * 2764.6016 / 48000.0)));
            expect (alignment < 0.01, "ricampionamento allineato (errore " + juce::String (alignment, 5) + ")");
        }
    }

    // 6. A progress callback that answers false stops the separation.
    {
        juce::AudioBuffer<float> in (1, 1440000);
        juce::FloatVectorOperations::fill (in.getWritePointer (0), 0.1f, in.getNumSamples());
        int calls = 0;
        juce::String error;
        // The callback answers true twice and false from the third call on, so the 30 s of input
        // must be long enough for at least three progress reports. The separation has to return
        // false, whatever it has written by then.
        const bool ok = separate (in, 48000.0, false, -50.0f, 3.0f, dme, fakeModel, [&calls] (float) { return ++calls <= 2; }, error);
        expect (! ok, "annullamento: la separazione si ferma");
    }

    // 7. The real model, when the engine is installed.
    if (stems::engineInstalled())
    {
        stems::OnnxCore core;
        juce::String loadError;
        if (! core.load (loadError))
        {
            expect (false, "modello vero caricato: " + loadError);
        }
        else
        {
            juce::AudioBuffer<float> in (1, 576000);
            // A tone whose amplitude swings slowly between 0 and 0.3, so the model meets both loud
            // and nearly silent passages.
            for (int j = 0; j < 576000; ++j)
                in.setSample (0, j, (float) ((0.5 * std::sin (j * 1.0e-4) + 0.5) * 0.3 * std::sin (0.05 * j)));
            juce::String error;
            // The model function comes from core, which has to stay alive for the whole
            // separation. Unlike the fake model's runs, this one uses the engine's own thread
            // count.
            const bool ok = separate (in, 48000.0, false, 0.0f, 1.0f, dme, core.fn(), {}, error, stems::workerThreads());
            expect (ok, "modello vero: separazione di 12 s: " + error);
            const auto d = readStem (dme[0]), m = readStem (dme[1]), e = readStem (dme[2]);
            if (ok && readable (d) && readable (m) && readable (e))
            {
                const int n = juce::jmin (d.getNumSamples(), m.getNumSamples(), e.getNumSamples());
                // What the model puts in each stem is not tested, only that the three add up to
                // the input. Stems shorter than 576000 samples start at 1 and fail.
                double sumError = n >= 576000 ? 0.0 : 1.0;
                for (int j = 0; j < 576000 && j < n; j += 11)
                    sumError = juce::jmax (sumError, (double) std::abs (d.getSample (0, j) + m.getSample (0, j) + e.getSample (0, j)
                                                                        - in.getSample (0, j)));
                expect (sumError < 0.003, "modello vero: gli stem sommano l'originale (errore " + juce::String (sumError, 6) + ")");
            }
        }
    }
    else
    {
        // A missing engine is reported as information, not as a failed check, so the self-test can
        // pass on a machine without the model.
        info ("modello di separazione non scaricato: prova con il modello vero saltata");
    }

    // 8. The engine's file list.
    expect (stems::downloadSizeMb() > 0 || stems::engineInstalled(), "elenco dei file del motore");

    // 9. The options panel's picture, in the interface's language.
    const auto picture = juce::SystemStats::getEnvironmentVariable ("ADR_SNAPSHOT_STEMS", {});
    // The variable holds the path of the picture. When it is not set, the panel is never built.
    if (picture.isNotEmpty())
    {
        installTranslations (getLanguage());
        {
            stems::OptionsPanel panel (3, 842.0, false, 110, [] (stems::OptionsPanel::Choice) {}, [] {});
            // A component with no size would give an empty picture, so the panel gets one if its
            // constructor set none.
            if (panel.getBounds().isEmpty())
                panel.setSize (520, 360);
            writePicture (panel.createComponentSnapshot (panel.getLocalBounds(), true, 2.0f), picture);
        }
        // Puts Italian back for what follows; the stem track check further down looks for "Musica"
        // in a name. The inner block has already destroyed the panel by now.
        installTranslations ("it");
    }

    // 10. The whole run, when the engine is installed.
    if (stems::engineInstalled())
    {
        auto p = makeStepProject();
        const auto asset = makeAsset ("prova", 2, 480000, [] (int c, int j)
        {
            return c == 0 ? 0.3f * std::sin (0.05f * (float) j) : 0.2f * std::sin (0.07f * (float) j);
        });
        // The clip sits at 5000 on the timeline and plays 288000 samples of the asset from sample
        // 48000, that is 6 s starting one second in.
        auto clip = makeClip (1, asset, 5000, 48000, 288000);
        clip.name = "Scena 1";
        p->clips().replaceTrackClips (0, { clip });

        stems::Request request;
        // process() receives the request and never the project, so the clip's id, name, asset,
        // offset and length are repeated here and must agree with the clip placed above.
        request.clips.push_back ({ 1, "Scena 1", asset, 48000, 288000 });
        request.sampleRate = 48000.0;
        request.highQuality = false;
        request.twoStems = true;
        request.muteOriginals = true;
        request.splitVoices = false;
        request.outputFolder = folder.getChildFile ("richiesta");
        request.formatManager = &formatManager;

        double last = 0.0;
        // The progress callback keeps the latest fraction for the check at the end and answers
        // true to go on.
        const auto outcome = stems::process (request, [&last] (double f) { last = f; return true; }, [] (const juce::String&) {},
                                             [] { return false; });
        expect (outcome.ok, "percorso completo: separazione dei clip (" + outcome.message + ")");
        if (outcome.ok)
        {
            const auto& entries = outcome.entries;
            // With two stems the third slot must stay null. The size is tested first because the
            // other terms index the first entry.
            const bool two = entries.size() == 1 && entries[0].stems[0] != nullptr && entries[0].stems[1] != nullptr
                             && entries[0].stems[2] == nullptr;
            expect (two, "percorso completo: Dialoghi e M&E (due stem)");
            // Testing two first protects the pointer. The length may fall short of the clip's
            // 288000 samples by up to two.
            expect (two && entries[0].stems[0]->getLength() > 287997 && last > 0.99,
                    "percorso completo: lunghezza uguale al clip e avanzamento al 100%");
            const auto before = p->session().tracks.size();
            const auto added = p->tracks().addStemTracks (entries, true, true);
            const auto& tracks = p->session().tracks;
            // The new tracks are appended, so before + 1 is the second of them. The size test
            // ahead of it keeps the index valid.
            expect (added == 2 && tracks.size() == before + 2 && tracks[before + 1].name.contains ("M&E"),
                    "percorso completo: due tracce Dialoghi e M&E");
        }
    }

    // 11. Stem tracks from an outcome, without the engine.
    {
        auto p = makeStepProject();
        // Silent one-second assets are enough, since this block tests where the clips and tracks
        // go and not their sound. Each call makes a separate asset.
        const auto x = [] { return makeAsset ("x", 2, 48000, [] (int, int) { return 0.0f; }); };
        // The start, length and fade are values the new clips must repeat, so they differ from the
        // defaults.
        auto clip = makeClip (1, x(), 1000, 0, 40000);
        clip.fadeIn = 100;
        clip.name = "Guida";
        p->clips().replaceTrackClips (0, { clip });
        const auto n = p->session().tracks.size();

        stems::ClipResult entry;
        entry.clipId = 1;
        // All three slots are filled, which is what should lead to three tracks.
        entry.stems = { x(), x(), x() };
        const auto added = p->tracks().addStemTracks ({ entry }, false, true);
        const auto& tracks = p->session().tracks;
        expect (added == 3 && tracks.size() == n + 3, "stem: create tre tracce nuove");
        // The checks inside index the three new tracks, so they run only if all of them were
        // added.
        if (tracks.size() == n + 3)
        {
            // Types 1, 2 and 3 follow the order of the stems array.
            expect (tracks[n].live->trackType.load() == 1 && tracks[n + 1].live->trackType.load() == 2
                        && tracks[n + 2].live->trackType.load() == 3,
                    "stem: ruoli Dialoghi, M&E, Effetti");
            const auto& placed = tracks[n].clips;
            expect (placed.size() == 1 && placed[0].start == 1000 && placed[0].length == 40000 && placed[0].fadeIn == 100
                        && placed[0].cueId == 0,
                    "stem: il clip sta dove stava l'originale");
            expect (! tracks[0].clips.empty() && tracks[0].clips[0].muted, "stem: l'originale e' silenziato");
            expect (tracks[n].name.startsWith (tracks[0].name) && tracks[n + 1].name.contains ("Musica"),
                    "stem: i nomi derivano dalla traccia sorgente");
        }
        p->undo();
        // A single undo has to take back both effects of the call: the three added tracks and the
        // muting of the source clip.
        expect (p->session().tracks.size() == n && ! p->session().tracks[0].clips.empty() && ! p->session().tracks[0].clips[0].muted,
                "stem: un solo undo toglie tutto");
    }

    // The stem files are read back above and are needed no more.
    folder.deleteRecursively();
}
