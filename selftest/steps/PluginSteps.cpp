// Delay compensation in playback and in the mix-down, the strip compressor and the role
// presets, and a VST3 plug-in inserted, played, saved and restored with the session.

#include "selftest/SelfTest.h"

#include "dsp/Compressor.h"
#include "export/Mixdown.h"
#include "model/StripFields.h"
#include "selftest/DelayTestProcessor.h"
#include "selftest/ReadyWait.h"
#include "selftest/steps/StepTools.h"

#include <cmath>

using namespace vesk;
using namespace vesk::selftest;

namespace
{
juce::File tempFile (const char* name)
{
    return juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile (name);
}

// Copies the strip's chain pointer while holding the read lock. The copy shares ownership, so the
// caller can go on reading the chain after the lock is released, even if the strip is given
// another one. Null when the strip has no chain.
std::shared_ptr<InsertChain> chainOf (TrackLive& strip)
{
    strip.chainLock.read();
    auto chain = strip.chain;
    strip.chainLock.endRead();
    return chain;
}
} // namespace

//==============================================================================
void SelfTest::stepPdc()
{
    const auto impulse = makeAsset ("impulso", 2, 6000, [] (int, int i) { return i == 1000 ? 1.0f : 0.0f; });
    auto p = makeStepProject();
    const auto& session = p->session();
    auto first = makeClip (5000, impulse, 0, 0, 6000);
    // At -12 dB two coinciding impulses add up to about 0.5, clear of full scale.
    first.gainDb = -12.0f;
    auto second = makeClip (5001, impulse, 0, 0, 6000);
    second.gainDb = -12.0f;
    p->clips().replaceTrackClips (0, { first });
    p->clips().replaceTrackClips (1, { second });
    // With the master limiter on, the summed peak could be reduced and the exact levels below
    // would not hold.
    session.master->limiter.store (false);

    auto chain = std::make_shared<InsertChain>();
    // Delays the first track by 480 samples and leaves the second without latency, so the two
    // impulses drift apart unless the difference is compensated.
    chain->slots.push_back (delayTestSlot (480, rate, 2048));
    session.tracks[0].live->setChain (chain);

    const auto latency = sessionLatency (session);
    expect (latency == 480, "PDC: latenza della sessione rilevata (480 campioni)");

    const auto render = [&session] (bool pdc) { return renderCompensated (session, pdc); };

    // The linear value of -12 dB, 10^(-12/20), about 0.251; two aligned impulses give about 0.502.
    const float g = std::pow (10.0f, -0.6f);
    // With compensation the second track waits 480 samples for the first: both impulses, at 1000
    // in the file, land on 1480. Sample 1000 must then be silent, and 1481 shows that nothing is
    // smeared over the next sample.
    auto y = render (true);
    expect (within (y[1480], 2.0 * g, 1.0e-4) && std::abs (y[1000]) <= 1.0e-6f && std::abs (y[1481]) <= 1.0e-6f,
            "PDC acceso: le due tracce arrivano allineate (picco " + juce::String (y[1480], 3) + " a 1480)");
    // Without compensation the second track plays at 1000 and the delayed one at 1480, each at its
    // single level.
    y = render (false);
    expect (within (y[1000], g, 1.0e-4) && within (y[1480], g, 1.0e-4), "PDC spento: le tracce sono sfasate di 480 campioni");

    const auto file = tempFile ("selftest_pdc.wav");
    Session copy;
    session.cloneForRender (copy);
    copy.sampleRate = rate;
    juce::String message;
    const bool mixed = renderMixdown (copy, rate, file, [] (double) { return true; }, message, -1, -1);

    // These values survive when the file can't be read, and fail the check for position 1000.
    int at = -1;
    float top = 0.0f;
    // The reader lives just as long as this block, so the file is closed before it is deleted
    // below; some systems refuse to delete an open file.
    if (std::unique_ptr<juce::AudioFormatReader> reader { formatManager.createReaderFor (file) })
    {
        juce::AudioBuffer<float> read (2, 8000);
        read.clear();
        reader->read (&read, 0, 8000, 0, true, true);
        for (int i = 0; i < 8000; ++i)
            if (std::abs (read.getSample (0, i)) > top)
            {
                top = std::abs (read.getSample (0, i));
                at = i;
            }
    }
    file.deleteFile();
    // The mix-down must also remove the session's latency from the head of the file: the impulses
    // belong at 1000, as on the timeline, not at 1480 as in the compensated playback. The level
    // tolerance is wider here because the audio has passed through a file.
    expect (mixed && at == 1000 && within (top, 2.0 * g, 0.01), "export: impulso al campione " + juce::String (at) + " (atteso 1000)");
}

void SelfTest::stepPresets()
{
    CompressorSettings settings;
    settings.on.store (true);
    settings.thr.store (-20.0f);
    settings.ratio.store (4.0f);
    settings.atk.store (1.0f);
    settings.rel.store (50.0f);
    // A knee of zero makes the curve bend sharply at the threshold, so the expected levels follow
    // from threshold and ratio alone.
    settings.knee.store (0.0f);
    settings.makeup.store (0.0f);
    float envelope = 0.0f;
    std::atomic<float> meter { 0.0f };

    // Runs a 1 kHz sine through the compressor and returns the left channel. The envelope is
    // captured by reference and carries over from one call to the next, so each measurement below
    // skips the beginning, where the gain is still settling.
    const auto compress = [&] (double amplitude, int length)
    {
        std::vector<float> left ((size_t) length), right;
        for (int i = 0; i < length; ++i)
            left[(size_t) i] = (float) (amplitude * std::sin (juce::MathConstants<double>::twoPi * 1000.0 * i / rate));
        right = left;
        processCompressor (settings, left.data(), right.data(), length, rate, envelope, meter);
        return left;
    };
    // Peak level in dBFS of the samples from one index up to, but not including, another. Silence
    // returns -100 in place of the logarithm of zero.
    const auto level = [] (const std::vector<float>& x, int from, int to)
    {
        float top = 0.0f;
        for (int i = from; i < to; ++i)
            top = juce::jmax (top, std::abs (x[(size_t) i]));
        return top > 0.0f ? 20.0 * std::log10 (top) : -100.0;
    };

    // An amplitude of 0.5 is -6 dBFS, 14 dB above the threshold of -20. At 4:1 these become 3.5
    // dB, hence -16.5.
    const auto loud = level (compress (0.5, 48000), 24000, 48000);
    expect (within (loud, -16.5, 0.6), "compressore: -6 dBFS con soglia -20 e 4:1 esce a " + juce::String (loud, 2) + " dBFS (attesi -16,5)");
    // An amplitude of 0.05 is -26 dBFS, below the threshold, so the level must come out as it went
    // in once the envelope of the loud run has decayed.
    const auto quiet = level (compress (0.05, 24000), 8000, 24000);
    expect (within (quiet, -26.0, 0.3), "compressore: sotto la soglia il segnale non cambia");
    settings.makeup.store (6.0f);
    const auto lifted = level (compress (0.05, 24000), 8000, 24000);
    expect (within (lifted, -20.0, 0.4), "compressore: il guadagno di compensazione si somma (+6 dB)");

    // The 6 dB of makeup gain are still set, so exact equality also shows that switching the
    // compressor off bypasses the makeup.
    settings.on.store (false);
    {
        std::vector<float> left (4096), right;
        for (int i = 0; i < 4096; ++i)
            left[(size_t) i] = (float) (0.5 * std::sin (juce::MathConstants<double>::twoPi * 1000.0 * i / rate));
        right = left;
        const auto copy = left;
        processCompressor (settings, left.data(), right.data(), 4096, rate, envelope, meter);
        expect (left == copy && right == copy, "compressore spento: passa invariato");
    }

    // One strip takes the presets one after another, so each has to overwrite what the previous
    // one set. Role 0 comes after role 3 and must bring the volume back from -3 to 0 dB as well as
    // switch the processors off.
    TrackLive strip;
    applyRolePreset (strip, 1);
    const auto& low = strip.eq.bands[0];
    expect (strip.trackType.load() == 1 && strip.eq.enabled.load() && low.type.load() == TrackEq::highPass
                && within (low.freq.load(), 80.0, 0.1) && strip.comp.on.load() && within (strip.comp.ratio.load(), 3.0, 0.01)
                && strip.limiter.load() && within (strip.ceiling.load(), -3.0, 0.01),
            "preset dialogo: passa-alto 80 Hz, compressore 3:1, limiter a -3 dB");
    applyRolePreset (strip, 2);
    expect (strip.trackType.load() == 2 && within (strip.volumeDb.load(), -6.0, 0.01) && within (strip.comp.ratio.load(), 2.0, 0.01),
            "preset M&E: livello -6 dB, compressore 2:1");
    applyRolePreset (strip, 3);
    expect (strip.trackType.load() == 3 && within (strip.comp.ratio.load(), 4.0, 0.01) && within (strip.volumeDb.load(), -3.0, 0.01),
            "preset effetti: compressore 4:1, livello -3 dB");
    applyRolePreset (strip, 0);
    expect (strip.trackType.load() == 0 && ! strip.eq.enabled.load() && ! strip.comp.on.load() && ! strip.limiter.load()
                && within (strip.volumeDb.load(), 0.0, 0.01),
            "preset nessuno: tutto spento");
    // Applied again because role 0 has just turned the equaliser off. 40 Hz lies an octave below
    // the high-pass at 80 Hz, and at 3.5 kHz the check accepts a boost between 1 and 4 dB.
    applyRolePreset (strip, 1);
    const auto r40 = strip.eq.responseDb (40.0, rate), r3500 = strip.eq.responseDb (3500.0, rate);
    expect (r40 < -8.0 && within (r3500, 2.5, 1.5),
            "preset dialogo: taglia i bassi e valorizza la presenza (40 Hz " + juce::String (r40, 1) + " dB, 3,5 kHz "
                + juce::String (r3500, 1) + " dB)");

    auto p = makeStepProject();
    p->newSession (true);
    expect (p->session().tracks.size() == 1, "nuova sessione: una sola traccia");
    // The role is set through the project's track edits here, not by calling applyRolePreset, to
    // show that this route also reaches the strip's compressor.
    if (! p->session().tracks.empty())
        p->tracks().setTrackRole (p->session().tracks[0].id, 2);
    expect (! p->session().tracks.empty() && p->session().tracks[0].live->trackType.load() == 2
                && p->session().tracks[0].live->comp.on.load(),
            "setTrackType applica la catena alla traccia");
}

//==============================================================================
void SelfTest::stepPlugin (std::function<void()> next)
{
    // The plug-in is optional: without one the step reports that it is skipped and hands over to
    // the next.
    if (! pluginFile.exists())
    {
        info ("(nessun .vst3 passato: salto i test plug-in)");
        next();
        return;
    }

    pluginHost.onError = [this] (const juce::String& error) { info ("(plug-in: " + error + ")"); };
    // A shared copy of the strip's pointer travels through the completions and keeps the strip
    // alive until the insert has been removed.
    const auto strip = project->session().tracks.front().live;

    auto flag = alive;
    pluginHost.addFromFile (strip, pluginFile, [this, flag, strip, next] (const juce::String& error)
    {
        if (! flag->load())
            return;

        const auto chain = chainOf (*strip);
        // The size test precedes the access to the first slot. Exactly one slot is expected, so
        // the track must have had no inserts before this step.
        const bool loaded = error.isEmpty() && chain != nullptr && chain->slots.size() == 1 && chain->slots[0]->ready.load();
        // On success the message shows the plug-in's name, otherwise the error text.
        const auto name = chain != nullptr && ! chain->slots.empty() && error.isEmpty() ? chain->slots[0]->name : error;
        expect (loaded, "plug-in VST3 caricato: " + name);
        if (! loaded)
        {
            next();
            return;
        }

        // Rendered once the slot has reported ready. A peak above zero needs material in the
        // session's first 96000 samples, unless the plug-in makes sound by itself.
        StepRender r (project->session(), rate, StepRender::Source::session);
        const auto out = r.render (96000, 2048);
        bool finite = true;
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < out.getNumSamples(); ++i)
                finite = finite && std::isfinite (out.getSample (c, i));
        const auto peak = out.getMagnitude (0, 0, out.getNumSamples());
        expect (finite && peak > 0.0f, "audio attraverso il plug-in: valido, picco " + juce::String (peak, 3));

        const auto file = tempFile ("selftest_plugin.qly");
        juce::String saveError;
        expect (project->files().save (file, saveError), "salva sessione con plug-in");

        ProjectLinks links;
        // The project holds just the address of the listener, so insertRestorer has to outlive it.
        links.listener = &insertRestorer;
        stepProjectA = std::make_unique<Project> (formatManager, rate, links);
        stepProjectA->files().loadSession (file, [this, flag, strip, next, file] (juce::String)
        {
            if (! flag->load())
                return;
            // The file can go as soon as the load has completed. The plug-in itself may become
            // ready later, which is why the check that follows polls instead of looking once.
            file.deleteFile();
            waitForRestore (0, strip, next);
        });
    });
}

// Polls until the reloaded project's first track has one ready insert, then removes the insert
// from the original strip. The attempts already made are subtracted from the retry limit, so
// starting at 0 allows the full number.
void SelfTest::waitForRestore (int attempt, std::shared_ptr<TrackLive> strip, std::function<void()> next)
{
    const auto restored = [this]
    {
        // A session that failed to load or came back without tracks counts as not ready, so it
        // ends in a failed expectation when the retries run out.
        if (stepProjectA == nullptr || stepProjectA->session().tracks.empty())
            return false;
        const auto chain = chainOf (*stepProjectA->session().tracks.front().live);
        return chain != nullptr && chain->slots.size() == 1 && chain->slots[0]->ready.load();
    };

    waitUntilReady (restored, restoreRetries - attempt, restoreRetryMs, alive, [this, strip, next] (bool done)
    {
        expect (done, "plug-in ripristinato dalla sessione (con il suo stato)");
        // Removed from the strip the plug-in was first inserted on, not from the restored project.
        // This also happens when the restore has failed, so the next step starts without the
        // plug-in.
        pluginHost.removeInsert (*strip, 0);
        const auto left = chainOf (*strip);
        // Both outcomes count as removed: no chain at all, or a chain without slots.
        expect (left == nullptr || left->slots.empty(), "plug-in rimosso dalla catena");

        // The removed instance stays retired for a while; the program's end frees it before
        // the module goes, so the run may end at once.

        // The harness's host has no screen: no insert window was ever opened to close.
        next();
    });
}
