// Whole-clip alignment of a late take to the guide (automation following, one undo step,
// unrelated material and the guide itself left alone, the length fit), the span of speech
// in a buffer, the scene cuts of two test videos beside the video argument, and the
// ducking of the M&E track under the dialogue.

#include "selftest/SelfTest.h"

#include "model/Ducking.h"
#include "model/SessionTemplate.h"
#include "processing/GuideAlignment.h"
#include "processing/GuideMatch.h"
#include "selftest/steps/StepTools.h"
#include "video/VideoJobs.h"

#include <cmath>

using namespace vesk;
using namespace vesk::selftest;

namespace
{
// The same "speech" envelope (seed 77) over a smoothed noise of its own seed.
std::shared_ptr<Asset> voiceAsset (double seconds, int seed, float amplitude)
{
    const auto length = (int) (seconds * rate);
    // Six envelope points a second, so 6 s gives 36 points, one every 8000 samples at 48 kHz. The
    // duration must give at least one point, because the lookups below clamp to points - 1.
    const auto points = (int) (6.0 * seconds);
    std::vector<float> envelope ((size_t) points);
    // The seed is fixed, so two assets of equal length share the same rhythm of loud and quiet
    // whatever their noise seed. That shared envelope is what lets a take and the guide resemble
    // each other although their samples differ.
    juce::Random shape (77);
    // Roughly one point in five is zero, which makes pauses. The others lie between 0.3 and 1.0.
    for (auto& point : envelope)
        point = shape.nextFloat() < 0.2f ? 0.0f : 0.3f + 0.7f * shape.nextFloat();

    std::vector<float> samples ((size_t) length);
    juce::Random noise (seed);
    float y = 0.0f;
    for (int i = 0; i < length; ++i)
    {
        // Position in envelope points, interpolated linearly below: sample 12000 at 48 kHz gives p
        // = 1.5 and k = 1, so the level is halfway between points 1 and 2.
        const double p = 6.0 * i / rate;
        const auto k = (int) std::floor (p);
        const auto a = envelope[(size_t) juce::jmin (k, points - 1)];
        // In the last stretch k + 1 would run past the end (36 for a 6 s clip), so the clamp holds
        // the last point instead.
        const auto b = envelope[(size_t) juce::jmin (k + 1, points - 1)];
        const auto level = a + (b - a) * (float) (p - k);
        // One-pole low-pass: y moves 30% of the way towards a new random value in -1..1. It
        // therefore stays in that range, and no sample exceeds the given amplitude.
        y += (2.0f * noise.nextFloat() - 1.0f - y) * 0.3f;
        samples[(size_t) i] = level * amplitude * y;
    }
    // The lambda refers to the local samples, so it must not be called once this function has
    // returned.
    return makeAsset ("voce", 1, length, [&samples] (int, int i) { return samples[(size_t) i]; });
}

// Gives the first match, or null. The pointer goes into the session's own list, so it has to be
// looked up again after an undo.
const Track* trackNamed (Project& p, const juce::String& name)
{
    for (auto& t : p.session().tracks)
        if (t.name == name)
            return &t;
    return nullptr;
}

// Runs the alignment for a single clip and hands back its report. Callers check the size before
// indexing, so an empty report fails the check instead of reading out of range.
std::vector<AlignResult> align (Project& p, juce::int64 clip, double minimum, bool fit)
{
    std::vector<AlignResult> results;
    alignClipsToGuide (results, p, { clip }, 1.5, minimum, fit);
    return results;
}

// A tone clip over an asset "t" of its own, appended to the track's clips.
void toneClip (Project& p, size_t track, juce::int64 id, double start, double seconds, float amplitude)
{
    const auto length = (int) (seconds * rate);
    auto asset = makeAsset ("t", 1, length, [amplitude] (int, int i) { return amplitude * std::sin (0.1f * (float) i); });
    // replaceTrackClips takes the whole list, so the current clips are copied and extended.
    // Passing just the new one would drop those placed by earlier calls.
    auto clips = p.session().tracks[track].clips;
    clips.push_back (makeClip (id, asset, (juce::int64) (start * rate), 0, length));
    p.clips().replaceTrackClips (track, clips);
}
} // namespace

void SelfTest::stepSync()
{
    const auto& templates = sessionTemplates();

    // Alignment on the dubbing template: Guida, M&E, Effetti, Dialoghi.
    {
        auto p = makeStepProject();
        if (! templates.empty())
            applySessionTemplate (*p, templates.front());
        // Tracks are addressed by index from here on: 0 guide, 1 M&E, 2 effects, 3 dialogue.
        // Without the four tracks the setup is skipped, and the expectations fail through null
        // lookups rather than a bad index.
        const bool laidOut = p->session().tracks.size() == 4;
        if (laidOut)
        {
            // 6576 samples at 48 kHz are 137 ms, so the take starts at 198576 while the guide
            // starts at 192000.
            constexpr juce::int64 late = 192000 + 6576;
            p->clips().replaceTrackClips (0, { makeClip (100, voiceAsset (6.0, 1, 0.5f), 192000, 0, 288000) });
            p->clips().replaceTrackClips (3, { makeClip (101, voiceAsset (6.0, 2, 0.4f), late, 0, 288000) });
            juce::Random white (9);
            p->clips().replaceTrackClips (2, { makeClip (102, makeAsset ("altro", 1, 288000, [&white] (int, int i)
                                                 {
                                                     const auto v = 0.4f * (2.0f * white.nextFloat() - 1.0f);
                                                     // Half-second blocks with every third one silent
                                                     // (blocks 1, 4, 7, 10): a regular rhythm that owes
                                                     // nothing to the voice envelope.
                                                     return (i / 24000) % 3 == 1 ? 0.0f : v;
                                                 }),
                                                 192000, 0, 288000) });
            // The two -10 dB points lie 1 s and 2 s into the late take and must travel with it.
            // The outer points, at 0 and 30 s, are outside the clip.
            p->automation().replaceAutomationLane (p->session().tracks[3].id, 0,
                                      { { 1, 0, 0.0f }, { 2, late + 48000, -10.0f }, { 3, late + 96000, -10.0f }, { 4, 1440000, 0.0f } });
        }

        auto results = align (*p, 101, 0.3, false);
        const auto* moved = p->findClip (101);
        bool follows = false;
        // The expected time is taken from where the clip really landed, so this checks that point
        // and clip moved by the same amount, not how exact the alignment is.
        if (moved != nullptr && laidOut)
            for (auto& point : p->session().tracks[3].volAuto)
                follows = follows || (point.time == moved->start + 48000 && within (point.value, -10.0, 0.01));
        expect (follows, "allineamento: la curva di automazione segue il clip");

        const auto* r = results.size() == 1 ? &results.front() : nullptr;
        expect (r != nullptr && r->moved && within (r->offsetMs, -137.0, 3.0) && r->similarity > 0.5,
                "allineamento: take in ritardo di 137 ms riportato sulla guida (spostamento " + juce::String (r != nullptr ? r->offsetMs : 0.0, 1)
                    + " ms, somiglianza " + juce::String (r != nullptr ? r->similarity : 0.0, 2) + ")");

        const auto start = moved != nullptr ? moved->start : 0;
        // 144 samples are 3 ms, the same tolerance as for the reported offset.
        expect (moved != nullptr && std::llabs (start - 192000) < 144,
                "allineamento: il clip e' tornato in posizione (" + juce::String ((double) (start - 192000) / rate * 1000.0, 1) + " ms)");

        p->undo();
        // Looked up again, since the earlier pointer may not survive the undo. The expected start
        // is 192000 + 6576.
        const auto* back = p->findClip (101);
        expect (back != nullptr && back->start == 198576, "allineamento: un solo passo di undo lo ripristina");

        results = align (*p, 102, 0.6, false);
        // A refused clip still has its entry in the report, with moved false and the similarity
        // that was measured.
        expect (results.size() == 1 && ! results[0].moved,
                "allineamento: un take diverso dalla guida non viene spostato (somiglianza "
                    + juce::String (results.empty() ? 0.0 : results[0].similarity, 2) + ")");

        results = align (*p, 100, 0.3, false);
        expect (results.size() == 1 && ! results[0].moved, "allineamento: i clip della traccia Guida sono ignorati");

        juce::AudioBuffer<float> span (1, 48000);
        span.clear();
        // The tone fills 0.25 s to 0.75 s of a one-second buffer. Each end may be off by 960
        // samples, which is 20 ms.
        for (int j = 12000; j < 36000; ++j)
            span.setSample (0, j, 0.3f * std::sin (0.2f * (float) j));
        const auto active = findActiveSpan (span, rate, 30.0);
        expect (active.found && std::llabs (active.start - 12000) <= 960 && std::llabs (active.end - 36000) <= 960,
                "parlato: inizio e fine individuati (" + juce::String (active.start) + " - " + juce::String (active.end) + ")");

        // The same take slowed by 1.1, fitted in length.
        const auto voice = voiceAsset (6.0, 2, 0.4f);
        // 288000 samples times 1.1 give 316800. Output sample j reads source sample floor(j /
        // 1.1), so the last one, 316799, reads 287999 and stays inside the source.
        const auto slowed = makeAsset ("lento", 1, 316800, [&voice] (int, int j)
        {
            return voice->buffer.getSample (0, (int) std::floor (j / 1.1));
        });
        if (laidOut)
        {
            auto clips = p->session().tracks[3].clips;
            for (auto& c : clips)
                if (c.id == 101)
                {
                    c.asset = slowed;
                    c.length = 316800;
                    // The slowed take starts level with the guide, so length is the main thing
                    // left to correct.
                    c.start = 192000;
                }
            p->clips().replaceTrackClips (3, clips);
        }
        results = align (*p, 101, 0.3, true);
        const auto ratio = results.size() == 1 ? results[0].stretch : 0.0;
        // Undoing a slowdown of 1.1 needs 1 / 1.1 = 0.909. A missing result leaves the ratio at 0
        // and fails.
        expect (results.size() == 1 && results[0].moved && ratio > 0.85 && ratio < 0.96,
                "allineamento con durata: rapporto " + juce::String (ratio, 3) + " (atteso ~0,91)");
    }

    // Scene cuts in the two test videos beside the video argument.
    const auto cutsVideo = videoFile.getSiblingFile ("cuts.mp4");
    const auto smoothVideo = videoFile.getSiblingFile ("smooth.mp4");
    if (videoFile != juce::File() && cutsVideo.existsAsFile() && smoothVideo.existsAsFile())
    {
        std::vector<double> cuts;
        juce::String error;
        const bool found = video::detectSceneCuts (cutsVideo, 0.5, [] (double) { return true; }, cuts, error);
        juce::String times;
        for (auto t : cuts)
            times << juce::String (t, 2) << " ";
        // The count is tested first, which keeps the three index reads in range.
        const bool placed = cuts.size() == 3 && within (cuts[0], 2.0, 0.1) && within (cuts[1], 3.5, 0.1) && within (cuts[2], 6.0, 0.1);
        expect (found && placed, "tagli video: trovati a " + times + "(attesi 2,0 3,5 6,0) " + error);

        std::vector<double> none;
        juce::String smoothError;
        const bool smooth = video::detectSceneCuts (smoothVideo, 0.5, [] (double) { return true; }, none, smoothError);
        // The return value counts as well as the empty list: a detection that failed would also
        // leave no cuts.
        expect (smooth && none.empty(), "tagli video: nessun falso taglio in un video senza stacchi (" + juce::String ((int) none.size()) + ")");
    }
    else
    {
        info ("(cuts.mp4 / smooth.mp4 non presenti: salto il test dei tagli)");
    }

    // Ducking of the M&E track under two stretches of dialogue.
    {
        auto p = makeStepProject();
        if (! templates.empty())
            applySessionTemplate (*p, templates.front());
        const bool laidOut = p->session().tracks.size() == 4;
        if (laidOut)
        {
            toneClip (*p, 3, 1, 2.0, 2.0, 0.1f);
            // A clip with no sound right after the first one. Speech must be judged by level, not
            // by clip edges, so the first zone has to end at 4 s (192000) and not at 5 s.
            toneClip (*p, 3, 2, 4.0, 1.0, 0.0f);
            toneClip (*p, 3, 3, 9.0, 1.0, 0.1f);
            toneClip (*p, 1, 4, 0.0, 12.0, 0.3f);
            // With the fader away from 0 dB, the written curve shows whether the ducking is added
            // to the fader or replaces it.
            p->session().tracks[1].live->volumeDb.store (-6.0f);
        }

        DuckingParams params;
        params.threshold = -45.0;
        params.depth = 12.0;
        params.attack = 0.15;
        params.release = 0.5;
        params.lead = 0.1;
        params.gap = 0.3;

        const auto zones = speechActivity (p->session().tracks, rate, params);
        expect (zones.size() == 2 && std::llabs (zones[0].first - 96000) <= 1440 && std::llabs (zones[0].second - 192000) <= 1440
                    && std::llabs (zones[1].first - 432000) <= 1440,
                "ducking: due zone di parlato trovate (" + juce::String ((int) zones.size()) + ")");

        const auto curve = duckingCurve (zones, rate, params);
        // Four points a zone, 0, -12, -12, 0 dB relative to the fader, make 8 for two zones. The
        // full depth must be reached before speech begins, and the return to 0 must come after it
        // ends.
        const bool shaped = curve.size() == 8 && curve[0].value == 0.0f && curve[1].value == -12.0f && curve[2].value == -12.0f
                            && curve[3].value == 0.0f && ! zones.empty() && curve[1].time < zones[0].first
                            && curve[3].time > zones[0].second;
        expect (shaped, "ducking: curva scende prima del parlato e risale dopo (" + juce::String ((int) curve.size()) + " punti)");

        const auto written = p->automation().writeDucking (params, -1);
        expect (written == 2 || written == 3, "ducking: applicato alle tracce M&E ed Effetti (" + juce::String (written) + ")");

        const auto* me = trackNamed (*p, "M&E");
        bool ducked = false;
        if (me != nullptr && me->volAuto.size() == 8)
        {
            bool low = false, fader = false;
            for (auto& point : me->volAuto)
            {
                // The lane holds absolute levels: -6 - 12 = -18 dB while ducked and -6 + 0 = -6 dB
                // elsewhere. Both have to appear.
                low = low || within (point.value, -18.0, 0.01);
                fader = fader || within (point.value, -6.0, 0.01);
            }
            ducked = low && fader && me->live->autoMode.load() == 1;
        }
        expect (ducked, "ducking: il volume del M&E scende di 12 dB attorno al suo fader (-6 -> -18 dB), automazione in lettura");

        p->undo();
        // Fetched again because the undo may have replaced the track. The lane was empty before
        // the ducking was written, so it must be empty now.
        me = trackNamed (*p, "M&E");
        expect (me != nullptr && me->volAuto.empty(), "ducking: un solo passo di undo");
    }
}
