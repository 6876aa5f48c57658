// Editing operations of the session model: the edit bar's cut, the info line's clip
// edits, cycle markers and notes in the session file, the export presets, crossfades
// between neighbours; merging and deleting cues; a project closed while it imports.

#include "selftest/SelfTest.h"

#include "export/ExportOptions.h"
#include "selftest/steps/StepTools.h"
#include "video/VideoTools.h"

#include <cmath>

using namespace vesk;
using namespace vesk::selftest;

namespace
{
// The amplitude is 0.5 and step is the phase advance in radians per sample. The channel argument
// is ignored, so both channels are identical.
std::shared_ptr<Asset> sineAsset (int length, double step)
{
    return makeAsset ("s", 2, length, [step] (int, int i) { return (float) (0.5 * std::sin (i * step)); });
}

// An empty session counts as 0 clips, so a check can fail without reading a track that isn't
// there.
int trackClipCount (Project& p)
{
    return p.session().tracks.empty() ? 0 : (int) p.session().tracks[0].clips.size();
}
} // namespace

//==============================================================================
void SelfTest::stepEditBar()
{
    const auto temp = juce::File::getSpecialLocation (juce::File::tempDirectory);
    {
        auto p = makeStepProject();
        const auto s = sineAsset (96000, 0.1);
        p->clips().replaceTrackClips (0, { makeClip (1, s, 0, 0, 96000) });
        const auto clips = [&p] () -> const std::vector<Clip>& { return p->session().tracks[0].clips; };

        p->selector().setSnapZero (true);
        // With a step of 0.1 the sine crosses zero about every 31 samples (pi / 0.1), so there is
        // a crossing well within the 240 samples allowed around 20003.
        p->clips().splitClip (1, 20003);
        // If the cut didn't leave exactly two clips, c stays -1 and the check fails on its first
        // condition, before the buffer is read. The wave changes by at most 0.5 x 0.1 = 0.05 per
        // sample, so a limit of 0.07 accepts the sample next to a crossing.
        const juce::int64 c = trackClipCount (*p) == 2 ? clips()[1].start : -1;
        expect (c > 0 && std::llabs (c - 20003) <= 240 && std::abs (s->buffer.getSample (0, (int) std::max<juce::int64> (0, c))) < 0.07f,
                "Snap to Zero: il taglio cade su un passaggio per lo zero (campione " + juce::String (c) + ")");

        // The undo makes clip 1 whole again, so the second cut starts from the same state. Snap is
        // switched off to test the automatic fades on their own: 10 ms at 48000 Hz is 480 samples
        // on each side of the cut.
        p->undo();
        p->selector().setSnapZero (false);
        p->selector().setAutoFadeMs (10);
        p->clips().splitClip (1, 20003);
        expect (trackClipCount (*p) == 2 && clips()[0].fadeOut == 480 && clips()[1].fadeIn == 480,
                "Dissolvenze automatiche: ai bordi del taglio (10 ms)");

        // Automatic fades go back to 0 so that the fade-in of 240 found below can only come from
        // the edit itself.
        p->undo();
        p->selector().setAutoFadeMs (0);
        ProjectClips::ClipEdit edit;
        edit.length = 48000;
        edit.gainDb = -3.0f;
        edit.fadeIn = 240;
        edit.muted = true;
        edit.invert = true;
        const bool applied = p->clips().applyClipEdit (1, edit);
        const auto* clip = p->findClip (1);
        expect (applied && clip != nullptr && std::abs (clip->gainDb + 3.0f) < 1.0e-6f && clip->length == 48000
                    && clip->fadeIn == 240 && clip->muted && clip->invert,
                "Info Line: guadagno, lunghezza, fade, mute e fase");

        // The file holds 96000 samples, so 500000 can't be filled. The edit must be refused as a
        // whole and leave the 48000 set before, not be shortened to what fits.
        ProjectClips::ClipEdit tooLong;
        tooLong.length = 500000;
        const bool refused = ! p->clips().applyClipEdit (1, tooLong);
        // The pointer leads into the session's clip list, so it is looked up again after each edit
        // and not carried over.
        clip = p->findClip (1);
        expect (refused && clip != nullptr && clip->length == 48000, "Info Line: una lunghezza oltre il file non e' ammessa");

        ProjectClips::ClipEdit moved;
        moved.start = 12345;
        p->clips().applyClipEdit (1, moved);
        clip = p->findClip (1);
        expect (clip != nullptr && clip->start == 12345, "Info Line: inizio");

        const auto trackId = p->session().tracks[0].id;
        p->tracks().setTracksLocked ({ trackId }, true);
        // The new start differs from the current 12345, so the refusal comes from the lock and not
        // from an edit that has nothing to change.
        moved.start = 20000;
        const bool onLocked = p->clips().applyClipEdit (1, moved);
        p->tracks().setTracksLocked ({ trackId }, false);
        expect (! onLocked, "Info Line: non agisce su una traccia bloccata");
    }

    {
        auto p = makeStepProject();
        const auto g = p->markers().addCycle (1000, 5000, "Scena 3");
        auto settings = p->settings();
        settings.notes = "Appunti";
        settings.adrOverlay = 3;
        p->setSettings (settings);

        const auto file = temp.getChildFile ("selftest_cicli.qly");
        juce::String error;
        const bool saved = p->files().save (file, error);
        // The saved text is searched for the keys and values, while the cycle's end is read from
        // the project still in memory; the file is not loaded back here.
        const auto text = file.loadFileAsString();
        const auto* cycle = p->markers().findMarker (g);
        expect (saved && text.contains ("\"end\"") && text.contains ("Appunti") && text.contains ("adrOverlay")
                    && cycle != nullptr && cycle->end == 5000,
                "Marker di ciclo, note e sovrimpressione ZEV: salvati con la sessione");
        file.deleteFile();
    }

    const auto loudness = exportPresetOptions (1);
    expect (exportPresetCount() >= 8 && loudness.norm == 2 && std::abs (loudness.value + 23.0) < 1.0e-9,
            "Batch: i preset dell'esportazione sono disponibili senza finestra (EBU R128 a -23 LUFS)");

    const auto s1 = sineAsset (96000, 0.1), s2 = sineAsset (96000, 0.13);
    // The pointer leads into the Session passed in, so it is valid only as long as that copy lives
    // and isn't assigned again. That is why b is fetched anew after the second copy.
    const auto clip2 = [] (const Session& copy) -> const Clip*
    {
        for (auto& c : copy.tracks[0].clips)
            if (c.id == 2)
                return &c;
        return nullptr;
    };
    {
        auto p = makeStepProject();
        // The clips touch at 24000 and both have spare audio in their files: clip 1 has 72000
        // samples after its end, clip 2 has 24000 before its start. A crossfade needs this
        // reserve, since it lengthens the clips over each other.
        p->clips().replaceTrackClips (0, { makeClip (1, s1, 0, 0, 24000), makeClip (2, s2, 24000, 24000, 24000) });

        expect (p->clips().crossfadeClips (1, 2, 0.02, 1), "Crossfade: creato fra due clip vicini");
        // computeCrossfades fills in the xfade fields from the overlaps it finds, so it runs on a
        // copy and the project's own session isn't touched. The overlap expected is 0.02 s x 48000
        // = 960 samples.
        Session copy = p->session();
        copy.computeCrossfades();
        const auto* a = p->findClip (1);
        const auto* b = clip2 (copy);
        expect (a != nullptr && b != nullptr && a->end() - b->start == 960 && b->xfadeIn == 960 && b->xfadeLinear,
                "Crossfade: sovrapposizione di 20 ms a cavallo del taglio, forma lineare");

        // The clips already overlap by now; the same call with shape 2 must be accepted on such a
        // pair and replace the linear shape.
        expect (p->clips().crossfadeClips (1, 2, 0.02, 2), "Crossfade: la forma si puo' cambiare");
        copy = p->session();
        copy.computeCrossfades();
        b = clip2 (copy);
        expect (b != nullptr && ! b->xfadeLinear, "Crossfade: forma a potenza costante");
    }

    {
        auto p = makeStepProject();
        // Clip 2 has only 100 samples before its start, while half a second is 24000 samples in
        // all. The call has to return false.
        p->clips().replaceTrackClips (0, { makeClip (1, s1, 0, 0, 24000), makeClip (2, s2, 24000, 100, 24000) });
        expect (! p->clips().crossfadeClips (1, 2, 0.5, 0), "Crossfade: senza audio oltre il bordo non si crea");
    }
}

// The cues are added out of time order, so ids, numbers and positions can't be confused: a is
// created first but comes second in time. Each merge or deletion is followed by an undo, because
// the next check needs all three cues again.
void SelfTest::stepCueMerge()
{
    auto p = makeStepProject();
    // The id is left unset here; addCue returns the one to use from then on, and those returned
    // ids are what merge, find and remove take.
    const auto cue = [] (int number, const char* character, const char* dialogue, juce::int64 in, juce::int64 out,
                         int status, const char* notes)
    {
        AdrCue c;
        c.number = number;
        c.character = character;
        c.dialogue = dialogue;
        c.in = in;
        c.out = out;
        c.status = status;
        c.notes = notes;
        return c;
    };
    const auto a = p->cues().addCue (cue (2, "Alfa", "Seconda", 96000, 144000, 1, "urgente"));
    const auto b = p->cues().addCue (cue (1, "Alfa", "Prima", 0, 48000, 2, ""));
    const auto c = p->cues().addCue (cue (3, "Mirel", "Terza", 300000, 330000, 0, ""));

    auto take = makeClip (1, makeAsset ("t", 2, 48000, [] (int, int) { return 0.0f; }), 96000, 0, 48000);
    // The take is tied to its cue only by this id, so a merge that drops cue a has to deal with
    // the clip as well.
    take.cueId = a;
    take.takeNo = 1;
    p->clips().replaceTrackClips (0, { take });
    const auto cueCount = [&p] { return p->session().adrCues.size(); };
    // Returns -1 when the track has no clip, which differs from 0, the value of a clip tied to no
    // cue.
    const auto takeCue = [&p] { return p->session().tracks[0].clips.empty() ? -1 : p->session().tracks[0].clips.front().cueId; };

    // A single id is no pair: the result is 0, which is no cue's id, and nothing is merged.
    expect (p->cues().mergeCues ({ b }) == 0, "unione cue: serve almeno una coppia");

    // The ids are passed as a, b, yet the earlier cue b survives and its line comes first. The
    // range becomes min(96000, 0) to max(144000, 48000), the status the lower of 1 and 2, and the
    // one non-empty note is kept without a separator.
    auto m = p->cues().mergeCues ({ a, b });
    const auto* merged = p->cues().findCue (m);
    expect (m == b && cueCount() == 2 && merged != nullptr && merged->in == 0 && merged->out == 144000
                && merged->dialogue == "Prima Seconda" && merged->character == "Alfa" && merged->notes == "urgente"
                && merged->status == 1,
            "unione cue: entrata minima, uscita massima, battute riunite, stato meno avanzato");
    expect (takeCue() == 0 && p->cues().findCue (a) == nullptr, "unione cue: il take dell'altro cue resta come clip normale");

    // The merge changed both the cue list and the take's link, so one undo has to restore the two
    // together.
    p->undo();
    expect (cueCount() == 3 && takeCue() == a, "unione cue: un solo passo di undo");

    // These two cues are far apart, 48000 to 300000, and belong to different characters: the range
    // spans the gap and the names are joined with a slash, where equal names were kept once.
    m = p->cues().mergeCues ({ b, c });
    merged = p->cues().findCue (m);
    expect (merged != nullptr && merged->character == "Alfa / Mirel" && merged->out == 330000, "unione cue: personaggi diversi riuniti");
    p->undo();

    p->cues().removeCues ({ b, c });
    expect (cueCount() == 1 && p->session().adrCues.front().id == a, "elimina cue: piu' cue selezionati insieme");
    p->undo();
    expect (cueCount() == 3, "elimina cue: un solo passo di undo");
}

// Imports the files named on the command line and destroys the project while that work is pending.
// The destructor must wait for the running jobs, must not call the completion callback and must
// return within 30 seconds.
void SelfTest::stepCloseWhileLoading()
{
    juce::Array<juce::File> files;
    for (auto& token : arguments)
    {
        if (token.isEmpty())
            continue;
        const juce::File file (juce::File::isAbsolutePath (token) ? juce::File (token)
                                                                   : juce::File::getCurrentWorkingDirectory().getChildFile (token));
        // Plug-ins and videos in the arguments are left out, so only the remaining files go to the
        // import. At least one has to remain, or no job starts and the first check fails.
        if (! file.hasFileExtension ("vst3") && ! video::isVideoFile (file))
            files.add (file);
    }

    // The flag is shared and captured by value, so the callback can never write to a variable that
    // has gone, whenever it might run.
    auto called = std::make_shared<bool> (false);
    const auto t0 = juce::Time::getMillisecondCounterHiRes();
    bool started = false;
    {
        // The inner scope is the test itself: the project is destroyed at its closing brace,
        // before t1 is taken, so the measured time includes the wait in the destructor.
        Project p (formatManager, 48000.0);
        p.files().importFiles (files, p.session().tracks.front().id, 0, [called] (juce::StringArray) { *called = true; });
        started = p.getPendingJobs() > 0;
        expect (started, "chiusura durante il caricamento: il caricamento e' partito");
    }
    const auto t1 = juce::Time::getMillisecondCounterHiRes();
    expect (! *called && t1 - t0 < 30000.0,
            "chiusura durante il caricamento: il progetto aspetta il lavoro in corso (" + juce::String ((int) (t1 - t0)) + " ms)");
}
