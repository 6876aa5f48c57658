// Renders into files on a job: freezing a track against its live sound, and joining two
// clips into one with the undo step, plus the cue-file rule and the end of playback.

#include "selftest/SelfTest.h"

#include "engine/AudioEngine.h"
#include "export/ProjectRenderers.h"
#include "media/AssetLoader.h"
#include "selftest/steps/StepTools.h"

#include <cmath>

using namespace vesk;
using namespace vesk::selftest;

namespace
{
// The span lies well inside the 96000 sample clip, so neither of its edges comes into play.
constexpr juce::int64 freezeAt = 30000;
constexpr int freezeLength = 2048;

juce::File tempFolder()
{
    return juce::File::getSpecialLocation (juce::File::tempDirectory);
}

// Returns null if no track has the id. The pointer leads into the session's track list, so look
// the track up again after a change instead of keeping it.
const Track* trackWithId (const Session& session, int id)
{
    for (auto& t : session.tracks)
        if (t.id == id)
            return &t;
    return nullptr;
}

// 2048 samples at 30000 of a render copy of the session, its master limiter off.
juce::AudioBuffer<float> renderFreezeSpan (const Session& session)
{
    StepRender r (session, rate);
    r.session().master->limiter.store (false);
    return r.render (freezeAt, freezeLength);
}

// Largest difference of the left channels over samples 1024 to 2047.
float largestDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    // The first 1024 samples are left out because a render that starts in mid-clip begins with
    // fresh filter states, while the frozen file was rendered beforehand. Both buffers must hold
    // at least 2048 samples.
    float d = 0.0f;
    for (int i = 1024; i < freezeLength; ++i)
        d = juce::jmax (d, std::abs (a.getSample (0, i) - b.getSample (0, i)));
    return d;
}
} // namespace

//==============================================================================
void SelfTest::stepFreeze (std::function<void()> next)
{
    const auto sine = makeAsset ("sin", 2, 96000, [] (int, int i) { return std::sin (0.07f * (float) i) * 0.2f; });
    // The project is a member because the freeze job ends after this method has returned. stepJoin
    // puts its own project in the same place, which destroys this one, so the two steps must run
    // one after the other.
    renderStepProject = std::make_unique<Project> (formatManager, rate, ProjectLinks { nullptr, nullptr, &projectRenderer() });
    auto& p = *renderStepProject;
    const auto& session = p.session();
    p.clips().replaceTrackClips (0, { makeClip (1, sine, 0, 0, 96000) });
    const auto trackId = session.tracks.front().id;
    auto& strip = *session.tracks.front().live;
    // 6 dB of trim roughly doubles the 0.2 sine to 0.4. The EQ band at 480 Hz lies close to the
    // tone, about 535 Hz at 48 kHz, and lifts it further. Both leave a clear mark that the frozen
    // file has to reproduce.
    strip.trim.store (6.0f);
    strip.eq.enabled.store (true);
    strip.eq.bands[1].freq.store (480.0f);
    strip.eq.bands[1].gain.store (4.0f);
    strip.eq.bands[1].q.store (1.0f);
    strip.eq.bands[1].on.store (true);
    session.master->limiter.store (false);

    // Taken while the track still plays live, and kept in a member so that the callback can
    // compare against it.
    freezeReference = renderFreezeSpan (session);

    const auto folder = tempFolder().getChildFile ("selftest_freeze");
    folder.deleteRecursively();
    // The callback holds its own copy of this flag and can therefore test it even when the
    // SelfTest object no longer exists.
    auto flag = alive;
    p.renders().freezeTrack (trackId, folder, [this, flag, next, folder, trackId, project = &p] (juce::String error)
    {
        // Must come before any use of this or of the project. The chain of steps ends here, as
        // next is not called.
        if (! flag->load())
            return;

        const auto& s = project->session();
        // Looks the track up on each call, so the same test serves after freezing and after
        // unfreezing.
        const auto frozen = [&] { const auto* t = trackWithId (s, trackId); return t != nullptr && t->frozen != nullptr; };
        expect (error.isEmpty() && frozen(), "Freeze: traccia congelata " + error);
        expect (project->tracks().isTrackLocked (trackId), "Freeze: la traccia congelata e' protetta dalle modifiche");

        const auto& reference = freezeReference;
        const auto played = renderFreezeSpan (s);
        const auto d = largestDifference (played, reference);
        float e = 0.0f;
        for (int i = 1024; i < freezeLength; ++i)
            e = juce::jmax (e, std::abs (reference.getSample (0, i)));
        // The bare sine never exceeds 0.2, so a peak above that shows that the strip was at work
        // in the reference and that the comparison is not between two silent renders.
        expect (d < 0.002f && e > 0.2f, "Freeze: suona come la traccia in tempo reale (differenza " + juce::String (d, 5)
                                            + ", picco " + juce::String (e, 3) + ")");

        // On a live track, going from 6 to 0 dB would halve the level. Staying within 0.002 of the
        // reference shows that the trim is not applied a second time on top of the file.
        if (const auto* t = trackWithId (s, trackId))
            t->live->trim.store (0.0f);
        expect (largestDifference (renderFreezeSpan (s), reference) < 0.002f,
                "Freeze: il guadagno in ingresso e l'EQ sono gia' nel file (cambiarli non cambia il suono)");

        // Saving has to happen while the track is still frozen, since the check looks for the
        // frozen file's entry in the saved text.
        const auto saved = tempFolder().getChildFile ("selftest_freeze.qly");
        juce::String saveError;
        const bool ok = project->files().save (saved, saveError);
        expect (ok && saved.loadFileAsString().contains ("frozenFile"), "Freeze: il file e' registrato nella sessione");
        saved.deleteFile();

        project->renders().unfreezeTrack (trackId);
        expect (! frozen() && ! project->tracks().isTrackLocked (trackId), "Scongela: la traccia torna in tempo reale");

        // Deleted only after unfreezing, when the track no longer plays from the file in this
        // folder.
        folder.deleteRecursively();
        next();
    });
}

//==============================================================================
void SelfTest::stepJoin (std::function<void()> next)
{
    {
        const juce::String cueFiles ("csv;tsv;tab;edl;srt;vtt;txt");
        // hasFileExtension takes a list separated by semicolons and ignores case, so b.EDL matches
        // "edl". Only the names are looked at; the files need not exist.
        const bool ok = juce::File ("/x/a.csv").hasFileExtension (cueFiles) && juce::File ("/x/b.EDL").hasFileExtension (cueFiles)
                        && juce::File ("/x/c.srt").hasFileExtension (cueFiles) && ! juce::File ("/x/d.wav").hasFileExtension (cueFiles);
        expect (ok, "trascinamento: CSV, EDL, SRT e simili sono file di cue, un WAV no");
    }

    const auto folder = tempFolder().getChildFile ("selftest_join");
    folder.deleteRecursively();
    folder.createDirectory();
    const auto toneFile = folder.getChildFile ("tono.wav");
    {
        // One second of a constant 0.5 instead of a wave, so the expected value of a sample does
        // not depend on its phase.
        juce::AudioBuffer<float> half (1, 48000);
        for (int i = 0; i < half.getNumSamples(); ++i)
            half.setSample (0, i, 0.5f);
        juce::WavAudioFormat wav;
        // The writer owns the stream. Leaving this scope destroys both, which completes the WAV
        // header and closes the file before loadAsset reads it.
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (toneFile), rate, 1, 16, {}, 0));
        if (writer != nullptr)
            writer->writeFromAudioSampleBuffer (half, 0, half.getNumSamples());
    }
    juce::String loadError;
    auto tone = loadAsset (formatManager, toneFile, rate, loadError, [] (float) {});
    // If loading fails, the clips get an empty asset instead of a null pointer, and the checks
    // further down are left to report it.
    if (tone == nullptr)
        tone = makeAsset ("tono", 1, 0, [] (int, int) { return 0.0f; });

    renderStepProject = std::make_unique<Project> (formatManager, rate, ProjectLinks { nullptr, nullptr, &projectRenderer() });
    auto& p = *renderStepProject;
    p.newSession (false);
    // The clips are placed by index 0 but read back by this id, so the added track has to be the
    // first of the new session.
    const auto trackId = p.tracks().addTrack();
    // The first clip covers 0 to 48000 and this one 144000 to 192000, which leaves a gap of 96000
    // samples. At -6 dB its level is 0.5 x 0.501, about 0.25.
    auto second = makeClip (2, tone, 144000, 0, 48000);
    second.gainDb = -6.0f;
    p.clips().replaceTrackClips (0, { makeClip (1, tone, 0, 0, 48000), second });
    p.selector().setSelectedClips ({ 1, 2 });
    // What is counted are tracks with at least two of the given clips: one track for both clips,
    // none for clip 1 alone.
    expect (p.renders().countJoinableTracks (p.selection().clips) == 1 && p.renders().countJoinableTracks ({ 1 }) == 0,
            "JOIN: servono almeno due clip della stessa traccia");

    auto flag = alive;
    p.renders().joinClips ({ 1, 2 }, folder, [this, flag, next, folder, trackId, project = &p] (juce::String error)
    {
        if (! flag->load())
            return;

        // Returns a copy, so the joined clip taken below remains usable after the undo has changed
        // the track.
        const auto clipsOnTrack = [&]
        {
            const auto* t = trackWithId (project->session(), trackId);
            return t != nullptr ? t->clips : std::vector<Clip>();
        };
        const auto joined = clipsOnTrack();
        const bool one = joined.size() == 1;
        expect (error.isEmpty() && one && joined.front().start == 0 && joined.front().offset == 0 && joined.front().length == 192000,
                "JOIN: due clip diventano uno, dal primo inizio all'ultima fine (" + juce::String ((int) joined.size()) + " clip) " + error);
        if (one)
        {
            const auto& audio = joined.front().asset;
            // Gives -1 for a missing asset or a position past its end, a value that none of the
            // expectations accepts. Since the clip starts at 0 with offset 0, the index is also
            // the position in the session.
            const auto at = [&audio] (int i)
            {
                return audio != nullptr && i < audio->buffer.getNumSamples() ? audio->buffer.getSample (0, i) : -1.0f;
            };
            // The three positions are the middles of the first clip, the gap and the second clip,
            // away from the edges. The gap must be exactly zero, while the clips get a small
            // tolerance for 16 bit rounding and for -6 dB not being exactly one half.
            expect (std::abs (at (24000) - 0.5f) < 0.001f && at (96000) == 0.0f && std::abs (at (168000) - 0.25f) < 0.001f,
                    "JOIN: il suono resta com'era (guadagno del secondo clip incluso) e lo spazio fra i clip e' silenzio");
        }

        // A single undo must bring back both clips; if joining took several steps, the track would
        // be left in a state in between.
        project->undo();
        expect (clipsOnTrack().size() == 2, "JOIN: un solo passo di undo");

        AdrCue cue;
        cue.number = 1;
        // The cue runs from 100 to 105 s at 48 kHz, long after the last clip, which ends at 4 s.
        // The end of the content must therefore come from the cue, 5040000, and not from the
        // clips.
        cue.in = 4800000;
        cue.out = 5040000;
        project->cues().setCues ({ cue }, true);
        juce::int64 lastClipEnd = 0;
        for (auto& t : project->session().tracks)
            for (auto& c : t.clips)
                lastClipEnd = juce::jmax (lastClipEnd, c.start + c.length);
        expect (AudioEngine::contentEnd (project->session()) == 5040000 && lastClipEnd == 192000,
                "riproduzione: non si ferma 1 s dopo l'ultimo clip se piu' avanti ci sono cue o video");

        folder.deleteRecursively();
        next();
    });
}
