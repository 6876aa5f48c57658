// Track versions and lanes, the solo lane, strip silence and detect silence, and the chain
// of offline clip processing jobs (polarity, reverse, DC removal, loudness), the last
// job's completion handing on.

#include "selftest/SelfTest.h"

#include "dsp/AudioAnalysis.h"
#include "selftest/steps/StepTools.h"

#include <algorithm>
#include <cmath>

using namespace vesk;
using namespace vesk::selftest;

namespace
{
// Two equal channels of ms milliseconds of a x sin(0.1 i) + d, named "t".
std::shared_ptr<Asset> sineAsset (int ms, float a, float d)
{
    // 48 samples per millisecond, so lengths are right at 48 kHz.
    return makeAsset ("t", 2, ms * 48, [a, d] (int, int i) { return a * std::sin (0.1f * (float) i) + d; });
}

// Looks the track up anew at each call, so a check sees the state after the latest edit and not
// through a reference that the edit may have invalidated.
const Track& firstTrack (Project& p)
{
    return p.session().tracks.front();
}
} // namespace

// Parts A to C finish before this returns. Part D only starts here: each job's callback launches
// the next job, and the last one calls next. If the harness has gone meanwhile, the callbacks
// return early and next is not called.
void SelfTest::stepVersionsTools (std::function<void()> next)
{
    const auto half = sineAsset (1000, 0.5f, 0.0f);

    // A. Versions and lanes.
    {
        auto p = makeStepProject();
        // Versions are addressed by track id, whereas the clips are replaced by track index.
        const auto h = firstTrack (*p).id;
        p->clips().replaceTrackClips (0, { makeClip (1, half, 0, 0, 48000) });

        // The new number is 2 because the clips already there become version 1, which is why the
        // list has two entries after one call.
        const auto v = p->tracks().newVersion (h, "Passaggio 2", false);
        expect (v == 2 && firstTrack (*p).clips.empty() && firstTrack (*p).versions.size() == 2,
                "Versioni: la nuova versione parte vuota e la prima si conserva");

        // Gives version 2 a clip with a different id and start, so that the two versions can't be
        // confused after switching.
        p->clips().replaceTrackClips (0, { makeClip (50, half, 24000, 0, 48000) });
        p->tracks().selectVersion (h, 1);
        const auto& clips = firstTrack (*p).clips;
        expect (clips.size() == 1 && clips[0].id == 1, "Versioni: tornando alla prima i suoi clip ci sono ancora");
        p->tracks().selectVersion (h, 2);
        expect (firstTrack (*p).clips.size() == 1 && firstTrack (*p).clips[0].start == 24000, "Versioni: la seconda ha i suoi");

        // The true copies the current version. The copy's clip must not keep id 50, or two clips
        // of one project would share an id.
        const auto l = p->tracks().newVersion (h, {}, true);
        expect (l == 3 && firstTrack (*p).clips.size() == 1 && firstTrack (*p).clips[0].id != 50,
                "Versioni: duplica la versione corrente (clip con id nuovi)");

        const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("selftest_versioni.qly");
        juce::String error;
        const bool saved = p->files().save (file, error);
        // The text has to be read before the file is deleted on the next line.
        const auto text = file.loadFileAsString();
        file.deleteFile();
        expect (saved && text.contains ("\"versions\"") && text.contains ("Passaggio 2"), "Versioni: salvate nella sessione");

        // Deletes the version that is active, so another must take its place; two remain.
        p->tracks().deleteVersion (h, l);
        expect (firstTrack (*p).versions.size() == 2 && firstTrack (*p).activeVersion != l,
                "Versioni: eliminando l'attiva se ne attiva un'altra");

        // The count of 1 is the one inactive version turned into a lane. Its clip joins the active
        // version's, which makes two clips and leaves no versions.
        const auto lanes = p->tracks().versionsToLanes (h);
        expect (lanes == 1 && firstTrack (*p).versions.empty() && firstTrack (*p).clips.size() == 2 && firstTrack (*p).lanes,
                "Corsie dalle versioni: le altre versioni diventano clip silenziati su corsie");
        // The way back: the second lane becomes a version again, and its clip leaves the track's
        // own list.
        const auto versions = p->tracks().lanesToVersions (h);
        expect (versions == 1 && firstTrack (*p).versions.size() == 2 && firstTrack (*p).clips.size() == 1,
                "Versioni dalle corsie: ogni corsia oltre la prima diventa una versione");
    }

    // B. The solo lane of two overlapping clips.
    {
        auto p = makeStepProject();
        // Both clips cover the same samples with the same phase, so together they peak at 0.5 +
        // 0.25 = 0.75, clearly apart from either alone.
        p->clips().replaceTrackClips (0, { makeClip (1, half, 0, 0, 48000), makeClip (2, sineAsset (1000, 0.25f, 0.0f), 0, 0, 48000) });
        const auto peak = [&p] (int lane)
        {
            const auto& track = p->session().tracks.front();
            // Toggling a lane that is already solo would switch it off, so the call is made only
            // when the lane differs. That also lets -1, no solo lane, pass through untouched on
            // the first call.
            if (track.soloLane != lane)
                p->tracks().toggleSoloLane (track.id, lane);
            StepRender r (p->session(), rate);
            r.session().master->limiter.store (false);
            const auto out = r.render (1000, 2048);
            return out.getMagnitude (0, out.getNumSamples());
        };
        // These run from left to right, and the unsoloed measurement has to come first, while no
        // lane has been chosen.
        const auto all = peak (-1), zero = peak (0), one = peak (1);
        expect (zero > 0.4f && one > 0.2f && one < 0.3f && all > zero,
                "Solo Lane: suona solo la corsia scelta (" + juce::String (zero, 2) + " / " + juce::String (one, 2) + " / tutte "
                    + juce::String (all, 2) + ")");
    }

    // C. Strip silence and detect silence.
    {
        auto p = makeStepProject();
        // Sound from 0 to 0.5 s and from 2 to 2.5 s in a clip of 3 s, leaving gaps of 1.5 and 0.5
        // s. Both exceed the minimum of 0.3 s asked for below.
        const auto s = makeAsset ("s", 2, 144000, [] (int, int i)
        {
            return (i < 24000 || (i >= 96000 && i < 120000)) ? 0.4f * std::sin (0.1f * (float) i) : 0.0f;
        });
        const auto clip = makeClip (1, s, 0, 0, 144000);
        p->clips().replaceTrackClips (0, { clip });

        // Returns 1 for the one clip worked on, not for the two gaps removed.
        const auto removed = p->clips().stripSilence ({ 1 }, -40.0f, 0.3, 0.05, true);
        auto zones = firstTrack (*p).clips;
        // Sorted in a copy, so the checks don't depend on the order in which the pieces were
        // added.
        std::sort (zones.begin(), zones.end(), [] (const Clip& a, const Clip& b) { return a.start < b.start; });
        expect (removed == 1 && zones.size() == 2, "Strip Silence: i silenzi lunghi si tolgono, restano due zone con suono");
        // The margin of 0.05 s is 2400 samples: the first zone ends at 24000 + 2400 = 26400 and
        // the second starts at 96000 - 2400 = 93600. The size is tested again first, so that a
        // wrong count never leads to a read of a missing zone.
        expect (zones.size() == 2 && std::llabs (zones[0].start) <= 99 && std::llabs (zones[0].length - 26400) <= 799
                    && std::llabs (zones[1].start - 93600) <= 799,
                "Strip Silence: inizio, durata e margine di 50 ms delle zone");

        p->undo();
        expect (firstTrack (*p).clips.size() == 1, "Strip Silence: si annulla");

        // Puts the whole clip back, so this run starts from the same material as the first.
        p->clips().replaceTrackClips (0, { clip });
        const auto split = p->clips().stripSilence ({ 1 }, -40.0f, 0.3, 0.05, false);
        expect (split == 1 && firstTrack (*p).clips.size() == 4,
                "Detect Silence: divide ai bordi (suono, pausa, suono, pausa) senza togliere nulla");
    }

    // D. The offline processing chain, on a project the harness keeps until the last job reports.
    processingProject = makeStepProject();
    // Rises from 0.2 to almost 0.7, so the first sample tells the direction, and its average is
    // far from zero for the DC job.
    auto ramp = makeClip (1, makeAsset ("ramp", 2, 4800, [] (int, int i) { return 0.2f + 0.5f * (float) i / 4800.0f; }), 0, 0, 4800);
    // Unequal fades, since a swap of two equal ones could not be seen.
    ramp.fadeIn = 100;
    ramp.fadeOut = 7;
    processingProject->clips().replaceTrackClips (0, { ramp });

    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("selftest_dop");
    folder.deleteRecursively();

    processingProject->renders().processClips ({ 1 }, ProjectClipRenders::processPolarity, 0.0, {}, [] (juce::String) {});
    // Checked straight after the call, so polarity has to be finished on return. It sets a flag on
    // the clip.
    const auto* inverted = processingProject->findClip (1);
    expect (inverted != nullptr && inverted->invert, "DOP: inverti fase");

    // The callbacks hold their own copy of the flag and test it before touching any member, since
    // this object may be gone when a job ends.
    auto flag = alive;
    processingProject->renders().processClips ({ 1 }, ProjectClipRenders::processReverse, 0.0, folder, [this, flag, folder, next] (juce::String error)
    {
        if (! flag->load())
            return;
        // Looked up by id again, because the job may have replaced the clip since the earlier
        // pointer was taken.
        const auto* c = processingProject->findClip (1);
        const bool reversed = error.isEmpty() && c != nullptr && c->asset != nullptr && c->asset->buffer.getNumSamples() == 4800
                              && within (c->asset->buffer.getSample (0, 0), 0.7, 0.001) && c->fadeIn == 7 && c->fadeOut == 100;
        expect (reversed, "DOP: reverse (il primo campione e' l'ultimo di prima, le dissolvenze si scambiano) " + error);

        // Started from inside the callback so that it works on the reversed audio and never runs
        // alongside the first job.
        processingProject->renders().processClips ({ 1 }, ProjectClipRenders::processRemoveDc, 0.0, folder, [this, flag, folder, next] (juce::String dcError)
        {
            if (! flag->load())
                return;
            const auto* d = processingProject->findClip (1);
            // Starts at 1 so that a missing clip or an empty buffer fails the check instead of
            // passing as a mean of zero. One channel is enough, as both hold the same ramp.
            double mean = 1.0;
            if (d != nullptr && d->asset != nullptr && d->asset->buffer.getNumSamples() > 0)
            {
                const auto& b = d->asset->buffer;
                double sum = 0.0;
                for (int i = 0; i < b.getNumSamples(); ++i)
                    sum += b.getSample (0, i);
                mean = sum / b.getNumSamples();
            }
            expect (dcError.isEmpty() && std::abs (mean) <= 1.0e-4, "DOP: rimuovi DC offset (media a zero)");

            const auto quiet = makeAsset ("t", 2, 144000, [] (int, int i) { return 0.05f * std::sin (0.12f * (float) i); });
            processingProject->clips().replaceTrackClips (1, { makeClip (9, quiet, 0, 0, 144000) });
            // Measured before the job, because the expected gain is derived from it.
            const auto before = measureBufferLoudness (quiet->buffer, 0, 144000, rate, false);

            processingProject->renders().processClips ({ 9 }, ProjectClipRenders::processLoudness, -23.0, folder,
                                             [this, flag, folder, next, before] (juce::String loudnessError)
            {
                if (! flag->load())
                    return;
                const auto* n = processingProject->findClip (9);
                // Loudness is corrected through the clip's gain: the target minus the measured
                // value. A clip at -26 LUFS, for example, would need +3 dB to reach -23.
                const double gain = n != nullptr ? n->gainDb : 0.0;
                expect (loudnessError.isEmpty() && n != nullptr && before < -23.0 && within (gain, -23.0 - before, 0.05) && gain > 0.0,
                        "DOP: normalizza al loudness (da " + juce::String (before, 1) + " LUFS a -23: guadagno " + juce::String (gain, 1)
                            + " dB)");
                // Waits until the last job has reported, since the earlier ones were given this
                // folder to work in.
                folder.deleteRecursively();
                // Comes last, as it hands control to whatever follows this step.
                next();
            });
        });
    });
}
