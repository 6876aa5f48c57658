// A session whose audio file moved away: reopened offline, silent, its path kept when saved
// again, reported by the session check, relinked from a sub-folder (a too short file
// refused) and undone in one step; groups after the reload, session versions, the session
// check's warnings and the dubbing checklist.

#include "selftest/SelfTest.h"

#include "export/SessionCheck.h"
#include "export/SessionVersions.h"
#include "export/Workflow.h"
#include "media/AssetLoader.h"
#include "model/RelinkSearch.h"
#include "model/SessionTemplate.h"
#include "selftest/steps/StepTools.h"

#include <algorithm>
#include <cmath>

using namespace vesk;
using namespace vesk::selftest;

namespace
{
// A mono 24-bit WAV at the test rate of length samples, sample j being value (j).
bool writeMonoWav (const juce::File& file, int length, const std::function<float (int)>& value)
{
    file.getParentDirectory().createDirectory();
    // A JUCE file stream opened on an existing file appends to it, so an old file has to go first
    // or its bytes would stay in front of the new header.
    file.deleteFile();
    juce::AudioBuffer<float> audio (1, length);
    for (int j = 0; j < length; ++j)
        audio.setSample (0, j, value (j));
    auto stream = std::make_unique<juce::FileOutputStream> (file, 32768);
    if (! stream->openedOk())
        return false;
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), rate, 1, 24, {}, 0));
    if (writer == nullptr)
        return false;
    // The writer owns the stream only once it has been created. Releasing before the null check
    // would leak the stream on failure, and not releasing at all would delete it twice.
    stream.release();
    // The writer is destroyed on return, which completes the header and closes the file, so the
    // caller can open it straight away.
    return writer->writeFromAudioSampleBuffer (audio, 0, length);
}

// Largest absolute sample over both channels of 512 samples from 24000; NaN stays NaN.
float renderedPeak (const Session& session, bool leftOnly)
{
    StepRender r (session, rate);
    const auto out = r.render (24000, 512);
    float peak = 0.0f;
    for (int ch = 0; ch < (leftOnly ? 1 : 2); ++ch)
        for (int i = 0; i < out.getNumSamples(); ++i)
        {
            const auto s = out.getSample (ch, i);
            // NaN has to leave at once: std::max (peak, NaN) keeps peak, so a broken render would
            // pass for silence. A returned NaN fails both the == 0 and the > 0.1 check.
            if (std::isnan (s))
                return s;
            peak = std::max (peak, std::abs (s));
        }
    return peak;
}

// Returns null when there is no fourth track or it has no clips. The pointer goes into the
// session's own list, so fetch it again after an edit instead of keeping it.
const Clip* firstClipOfFourth (const Session& session)
{
    return session.tracks.size() > 3 && ! session.tracks[3].clips.empty() ? &session.tracks[3].clips.front() : nullptr;
}
} // namespace

//==============================================================================
void SelfTest::stepReliability (std::function<void()> next)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("velmora_reliab");
    // Emptied first, because files left by an interrupted run would upset the version counts and
    // the search for the missing file.
    folder.deleteRecursively();
    folder.createDirectory();
    const auto voice = folder.getChildFile ("voce.wav");
    writeMonoWav (voice, 48000, [] (int j) { return 0.5f * std::sin (0.06f * (float) j); });

    juce::String loadError;
    const auto asset = loadAsset (formatManager, voice, rate, loadError, [] (float) {});
    // This also covers a failed writeMonoWav, whose result is not looked at: without a readable
    // file there is no asset, and the step cleans up and moves on.
    expect (asset != nullptr, "media mancanti: file di prova creato " + loadError);
    if (asset == nullptr)
    {
        folder.deleteRecursively();
        next();
        return;
    }

    const auto sessionFile = folder.getChildFile ("sessione.qly");
    {
        // The project that saves lives only in this block, so what is checked later comes from the
        // saved file and not from its memory.
        auto p = makeStepProject();
        applySessionTemplate (*p, sessionTemplates().front());
        // The clip starts at 24000 and reads source samples 4800 to 34800, inside the 48000 of the
        // file. All three numbers differ, so a mix-up between them on reload would show.
        auto clip = makeClip (1, asset, 24000, 4800, 30000);
        clip.gainDb = -3.0f;
        p->clips().replaceTrackClips (3, { clip });
        const auto group = p->tracks().addGroup ("Dialoghi");
        p->tracks().setTrackGroup (p->session().tracks[1].id, group);
        p->tracks().setGroupCollapsed (p->session().trackGroups.front().id, true);
        juce::String saveError;
        expect (p->files().save (sessionFile, saveError), "media mancanti: sessione salvata " + saveError);
    }

    // Same name, one folder down: the path stored in the session no longer leads anywhere, and the
    // later search has to go into sub-folders to find the file.
    const auto moved = folder.getChildFile ("altrove").getChildFile ("voce.wav");
    moved.getParentDirectory().createDirectory();
    voice.moveFileTo (moved);

    // A member and not a local, because the load ends in a callback that still needs the project
    // after this method has returned.
    reliabilityProject = makeStepProject();
    auto flag = alive;
    reliabilityProject->files().loadSession (sessionFile, [this, flag, next, folder, sessionFile] (juce::String message)
    {
        if (! flag->load())
            return;

        auto& r = *reliabilityProject;
        const auto& session = r.session();
        {
            // A missing file still has an asset object, marked missing, so the clip keeps its
            // place and settings. The gain is compared with a small tolerance, not for exact
            // equality.
            const auto* clip = firstClipOfFourth (session);
            expect (session.tracks.size() == 4 && clip != nullptr && clip->asset != nullptr && clip->asset->missing && clip->start == 24000
                        && clip->offset == 4800 && clip->length == 30000 && within (clip->gainDb, -3.0, 1.0e-4),
                    "media mancanti: il clip resta nella sessione (offline) con posizione, offset, lunghezza e guadagno");
        }
        expect (message.contains ("File non trovato") && r.hasMissingMedia(), "media mancanti: segnalati all'apertura");

        const auto& groups = session.trackGroups;
        // Only the second track was put in the group; the first must still have 0, which stands
        // for no group.
        expect (groups.size() == 1 && groups[0].name == "Dialoghi" && groups[0].collapsed && session.tracks.size() > 1
                    && session.tracks[1].group == groups[0].id && session.tracks[0].group == 0,
                "Gruppi: nome, compresso e appartenenza si ritrovano dopo il salvataggio");

        // Rendered from 24000, exactly where the clip starts, so the silence is that of the
        // offline clip and not of an empty stretch of timeline.
        const auto silent = renderedPeak (session, false);
        expect (silent == 0.0f, "media mancanti: il clip offline non suona (e non manda in crash il mixer)");

        // The path of the missing file stays in a session saved again.
        const auto resaved = folder.getChildFile ("risalvata.qly");
        juce::String copyError;
        const bool copied = r.files().saveCopy (resaved, copyError);
        // If saving dropped the path, a later search would have no file name to look for.
        expect (copied && resaved.loadFileAsString().contains ("voce.wav"),
                "media mancanti: il percorso del file resta nella sessione risalvata");

        // Severity 2 is an error and 1 a warning; errors are expected ahead of the rest, so the
        // front entry is tested as well.
        const auto issues = check::run (r);
        const bool missingIsError = std::any_of (issues.begin(), issues.end(), [] (const check::Issue& i)
                                                 { return i.severity == 2 && i.text.contains ("File mancante"); });
        expect (missingIsError && ! issues.empty() && issues.front().severity == 2,
                "controllo sessione: il file mancante e' un errore, in cima all'elenco");

        const auto found = relink::findMissing (formatManager, session, folder, rate, {}, [] (double) { return true; });
        expect (found.relinked == 1 && found.notFound.isEmpty() && found.replacements.size() == 1,
                "ricollegamento: file trovato nelle sottocartelle (" + juce::String (found.relinked) + ")");
        // The search only returns the replacements; this call puts them into the session, and it
        // has to count as one undo step for the check below.
        r.files().replaceAssets (found);
        {
            // Fetched anew after the replacement, as a pointer taken before it may no longer be
            // valid.
            const auto* clip = firstClipOfFourth (session);
            expect (! r.hasMissingMedia() && clip != nullptr && clip->start == 24000 && clip->asset != nullptr && ! clip->asset->missing,
                    "ricollegamento: il clip torna con audio, stessa posizione");
        }
        // The sine at 0.5 with -3 dB comes to about 0.35, and 512 samples hold nearly five of its
        // periods, so 0.1 leaves ample margin.
        expect (renderedPeak (session, true) > 0.1f, "ricollegamento: il clip suona di nuovo");
        // Also prepares the next search, which needs the file to be missing again.
        r.undo();
        expect (r.hasMissingMedia(), "ricollegamento: un solo undo torna offline");

        const auto shortFolder = folder.getChildFile ("corti");
        // The name matches but the 1000 samples fall far short of the 34800 the clip reads up to.
        // Only this folder is searched, so the good file in the other one cannot be picked.
        writeMonoWav (shortFolder.getChildFile ("voce.wav"), 1000, [] (int) { return 0.0f; });
        const auto tooShort = relink::findMissing (formatManager, session, shortFolder, rate, {}, [] (double) { return true; });
        expect (tooShort.relinked == 0 && tooShort.tooShort.size() == 1,
                "ricollegamento: un file piu' corto di quanto servono i clip e' rifiutato");

        // Versions of the saved session.
        {
            auto v = makeStepProject();
            // Ties the new project to the session file without loading it; the versions are then
            // listed by that same path.
            v->files().markRestoredFrom (sessionFile);
            juce::String e1, e2;
            const auto f1 = saveVersion (*v, "prima del montaggio", e1);
            const auto f2 = saveVersion (*v, {}, e2);
            const auto list = listVersions (sessionFile);
            expect (f1.existsAsFile() && f2.existsAsFile() && list.size() == 2 && list[0].number == 2 && list[0].note.isEmpty()
                        && list[1].number == 1 && list[1].note == "prima del montaggio",
                    "versioni: due copie numerate (" + f1.getFileName() + "), la piu' recente per prima, con la nota");
            // The list is newest first, so list[1] is version 1, the one with a note. The note
            // lives in a txt file beside the version with the same base name, and must go with it.
            const bool deleted = list.size() == 2 && deleteVersion (list[1]);
            expect (deleted && listVersions (sessionFile).size() == 1 && ! f1.withFileExtension ("txt").exists(),
                    "versioni: eliminazione della versione e della sua nota");

            // A project that never had a file has nowhere to put versions: an empty File and a
            // message are expected.
            auto unsaved = makeStepProject();
            juce::String e3;
            const auto none = saveVersion (*unsaved, {}, e3);
            expect (none == juce::File() && e3.isNotEmpty(), "versioni: senza sessione salvata spiega cosa fare");
        }

        // The session check's warnings and the dubbing checklist.
        {
            auto t = makeStepProject();
            applySessionTemplate (*t, sessionTemplates().front());
            const auto& ts = t->session();
            const auto tiny = makeAsset ({}, 1, 100, [] (int, int) { return 0.0f; });
            t->clips().replaceTrackClips (3, { makeClip (1, tiny, 0, 0, 100) });
            t->tracks().setTrackRole (ts.tracks[2].id, 0);
            // Copies the clip just placed on the fourth track, so the track without a role is not
            // empty. It must therefore come after the fourth track has been filled.
            t->clips().replaceTrackClips (2, ts.tracks[3].clips);
            std::vector<AdrCue> cues (3);
            const int statuses[] { 0, 3, 2 };
            for (int i = 0; i < 3; ++i)
            {
                cues[(size_t) i].id = i + 1;
                cues[(size_t) i].number = i + 1;
                cues[(size_t) i].status = statuses[i];
            }
            t->cues().setCues (cues, true);

            const auto found = check::run (*t);
            const auto has = [&found] (const juce::String& part)
            {
                return std::any_of (found.begin(), found.end(), [&part] (const check::Issue& i) { return i.text.contains (part); });
            };
            // Counted apart from the texts, because has matches an issue of any severity; at least
            // three real warnings are needed.
            const auto warnings = (int) std::count_if (found.begin(), found.end(), [] (const check::Issue& i) { return i.severity == 1; });
            expect (has ("nessun ruolo") && has ("da registrare") && has ("da rifare") && warnings > 2,
                    "controllo sessione: traccia senza ruolo, cue da registrare e da rifare (" + juce::String (warnings) + " avvisi)");

            auto fresh = makeStepProject();
            const auto empty = check::run (*fresh);
            expect (! empty.empty() && empty.front().text.contains ("vuota"), "controllo sessione: sessione vuota segnalata");

            const auto open = workflow::build (*t, false, false);
            // The second item is done because the project has cues. The third, open[2], is
            // deliberately absent from the condition, so its state is not tested here.
            expect (open.size() == 7 && ! open[0].done && open[1].done && ! open[3].done && ! open[4].done && ! open[5].done && ! open[6].done,
                    "flusso: video mancante e copione presente, il resto da fare");
            // The two flags drive the last two items: both are open with false, false above and
            // done with true, true here, for the same project.
            const auto done = workflow::build (*t, true, true);
            expect (done.size() == 7 && done[5].done && done[6].done, "flusso: controllo e consegna spuntati quando fatti");
        }

        // Done inside the callback, once nothing more is read; deleting after the loadSession call
        // could remove the session while it is still loading.
        folder.deleteRecursively();
        next();
    });
}
