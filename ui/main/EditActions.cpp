/*
 * Carries out clip and time edits on the session: a method reads the selection, play head or
 * current track, warns through MainUi when it has nothing to work on, and otherwise either acts at
 * once or opens a form. Forms go through showForm, whose confirm step runs later and reaches this
 * object through a weak reference, so lambdas capture ids and plain values and look clips up again
 * afterwards. The edit itself is done by the parts of Project (clips, renders, timeEdits,
 * clipGain, tracks), with lengths and positions in samples. Operations that produce audio are
 * handed the "Elaborati" media folder and renderCallback, which reports their errors.
 */
#include "ui/main/EditActions.h"
#include "base/Plural.h"

#include "base/Settings.h"
#include "engine/AudioEngine.h"
#include "model/Project.h"
#include "model/TrackRole.h"
#include "processing/GuideAlignment.h"
#include "ui/main/MainUi.h"
#include "ui/main/TransportController.h"

#include <algorithm>
#include <cstdio>
#include <tuple>

namespace vesk
{

namespace
{
using Weak = juce::WeakReference<EditActions>;

// A copy rather than a reference, so a form can keep working on the clips that were selected when
// it opened, even if the selection changes before it is confirmed.
std::vector<juce::int64> selectedIds (const Project& project)
{
    return { project.selection().clips.begin(), project.selection().clips.end() };
}

// Three decimals give a field millisecond precision, so a position that is not on a whole
// millisecond changes when it is read back: 72001 samples at 48000 Hz are shown as "1.500" and
// come back as 72000.
juce::String seconds3 (juce::int64 samples, double rate)
{
    return juce::String ((double) samples / rate, 3);
}

/** The name a report gives a clip: its audio file's display name, or "clip". */
juce::String clipName (Project& project, juce::int64 id)
{
    // The clip can be absent by the time the report is written and its asset pointer can be null;
    // both cases end in the fallback name.
    const auto* clip = project.findClip (id);
    return clip != nullptr && clip->asset != nullptr ? clip->asset->name : juce::String ("clip");
}

/** A shift in ms as the report writes it: signed, at most six significant digits. */
juce::String shiftText (double offsetMs)
{
    // The longest texts "%g" gives for a double, such as "-1.23457e+308", fit well inside 32
    // characters.
    char digits[32];
    std::snprintf (digits, sizeof (digits), "%g", offsetMs);
    // snprintf writes the minus sign itself, so a sign is added just for zero and above: 12.5
    // becomes "+12.5 ms", -80 becomes "-80 ms" and 0 becomes "+0 ms".
    return (offsetMs >= 0.0 ? "+" : "") + juce::String (digits) + " ms";
}

// A guide track without clips does not count, because there would be no dialogue to compare with.
bool hasGuideClips (const Session& session)
{
    return std::any_of (session.tracks.begin(), session.tracks.end(), [] (const Track& track) {
        return track.live->trackType == roleGuide && ! track.clips.empty();
    });
}

/** The maximum shift typed in "range", in seconds. */
double maxShiftSeconds (const dialogs::FormValues& values)
{
    // The typed milliseconds are clamped before the conversion: the default 1500 gives 1.5, while
    // 20 is raised to 50 and gives 0.05.
    return juce::jlimit (50.0, 5000.0, values.number ("range")) / 1000.0;
}

// Shared by both alignment forms. Its key "range" must stay the one maxShiftSeconds reads.
dialogs::FormField rangeField()
{
    return { "range", TRANS ("Spostamento massimo (millisecondi)"), "1500", {} };
}

// aligned is how many clips changed and results how many were examined, as in "2 di 5 clip
// allineati."; lines holds one line of text for each result.
void showAlignReport (MainUi& ui, const juce::String& title, int aligned, size_t results, const juce::String& lines)
{
    // The singular or plural follows the number of results, not the number aligned, so one clip
    // out of three still reads "1 di 3 clip allineati."
    auto text = juce::String (aligned) + TRANS (" di ") + juce::String ((int) results)
                + plural ((juce::int64) results, TRANS (" clip allineato.\n\n"), TRANS (" clip allineati.\n\n")) + lines;
    // With nothing aligned there is nothing to undo, so the hint is left out and the box below
    // uses the warning icon.
    if (aligned > 0)
        text << TRANS ("\nSe il risultato non ti convince, annulla con Modifica > Annulla.");
    ui.tell (aligned > 0 ? juce::MessageBoxIconType::InfoIcon : juce::MessageBoxIconType::WarningIcon, title, text);
}
} // namespace

// Stores references and takes no ownership, so the project, the engine and the window must outlive
// this object.
EditActions::EditActions (Project& p, AudioEngine& e, MainUi& u) : project (p), engine (e), ui (u)
{
}

EditActions::~EditActions() = default;

// Opens a form and passes its values to onConfirm. The callback receives the EditActions as an
// argument instead of capturing "this", so the check for a destroyed object sits in this one
// place.
void EditActions::showForm (const dialogs::Form& request, std::function<void (EditActions&, const dialogs::FormValues&)> onConfirm)
{
    // The form can be confirmed after this object is gone; the weak reference is then null and the
    // confirmation does nothing.
    ui.form (request, [weak = Weak (this), onConfirm = std::move (onConfirm)] (const dialogs::FormValues& values) {
        if (weak != nullptr)
            onConfirm (*weak, values);
    });
}

// An empty text means there is no error to show. Each call makes an independent function, so a
// loop can hand one to every render it starts.
std::function<void (juce::String)> EditActions::renderCallback()
{
    return [weak = Weak (this)] (const juce::String& error) {
        if (weak != nullptr && error.isNotEmpty())
            weak->ui.warn (error);
    };
}

//==============================================================================
void EditActions::timeEditDialog (bool remove)
{
    const auto rate = project.session().sampleRate;
    // The proposed start is the play head, with two seconds for an insertion and one for a
    // removal: 96000 or 48000 samples at 48000 Hz.
    auto from = currentPosition (engine);
    auto length = (juce::int64) std::llround ((remove ? 1.0 : 2.0) * rate);

    // A removal prefers a stretch the user has already marked. The first non-empty one wins: the
    // selected range, then the loop, then the export in and out points; with none, the play head
    // and one second remain.
    if (remove)
    {
        const auto& p = project;
        const auto loopStart = engine.transport.loopStart(), loopEnd = engine.transport.loopEnd();
        // The track rows just tell whether the range is a real one; they do not limit the edit,
        // which cuts the time out of all tracks.
        if (p.selection().rangeStart < p.selection().rangeEnd && p.selection().rangeFirstTrack >= 0 && p.selection().rangeLastTrack >= p.selection().rangeFirstTrack)
            std::tie (from, length) = std::make_pair (p.selection().rangeStart, p.selection().rangeEnd - p.selection().rangeStart);
        else if (loopStart < loopEnd)
            std::tie (from, length) = std::make_pair (loopStart, loopEnd - loopStart);
        else if (p.settings().exportIn < p.settings().exportOut)
            std::tie (from, length) = std::make_pair (p.settings().exportIn, p.settings().exportOut - p.settings().exportIn);
    }

    dialogs::Form request;
    request.title = remove ? TRANS ("Rimuovi tempo") : TRANS ("Inserisci silenzio");
    request.message = remove ? TRANS ("Toglie un tratto di tempo da TUTTE le tracce (anche bloccate) e chiude il vuoto: clip, cue, marker e automazione dopo il tratto si spostano indietro. Annullabile.")
                             : TRANS ("Inserisce un vuoto su TUTTE le tracce (anche bloccate): clip, cue, marker e automazione dopo il punto si spostano in avanti; il clip che attraversa il punto viene diviso. Annullabile.");
    request.fields = { { "from", remove ? TRANS ("Da (secondi)") : TRANS ("Posizione (secondi)"), seconds3 (from, rate), {} },
                       { "len", TRANS ("Durata (secondi)"), seconds3 (length, rate), {} } };
    request.confirm = remove ? TRANS ("Rimuovi") : TRANS ("Inserisci");

    // The rate is the one that turned the samples into the seconds shown, so the same rate turns
    // them back.
    showForm (request, [remove, rate] (EditActions& edits, const dialogs::FormValues& values) {
        // Start and length are rounded to whole samples separately and the end is their sum: from
        // 1.5 for 2 seconds at 48000 Hz removes 72000 to 168000.
        const auto position = (juce::int64) std::llround (values.number ("from") * rate);
        const auto duration = (juce::int64) std::llround (values.number ("len") * rate);
        const auto error = remove ? edits.project.timeEdits().removeTime (position, position + duration)
                                  : edits.project.timeEdits().insertTime (position, duration);
        if (error.isNotEmpty())
            edits.ui.warn (error);
        // The timeline is repainted after an error too, once the warning has been asked for.
        edits.ui.repaintTimeline();
    });
}

// Works on a pair of clips from one track. The pair is settled before the form opens and kept as
// ids, because a clip pointer could be stale by the time the form is confirmed.
void EditActions::crossfadeDialog()
{
    // The first selected clip found fixes the track; its selected clips in time order give the pair.
    int track = -1;
    // The start comes first in the pair so that the plain sort orders by time; clips with equal
    // starts fall back to the id order.
    std::vector<std::pair<juce::int64, juce::int64>> onTrack;   // start, id
    for (const auto id : project.selection().clips)
    {
        // findClip also reports the track through index, which is what ties a clip to the chosen
        // track.
        int index = -1;
        const auto* clip = project.findClip (id, &index);
        if (clip == nullptr)
            continue;
        if (track < 0)
            track = index;
        // Selected clips on other tracks are passed over without a message.
        if (index == track)
            onTrack.emplace_back (clip->start, id);
    }
    std::sort (onTrack.begin(), onTrack.end());
    // Two are needed for a pair. With more than two, the later ones in time are ignored.
    if (onTrack.size() < 2)
    {
        ui.warn (TRANS ("Seleziona due clip vicini sulla stessa traccia."));
        return;
    }

    dialogs::Form request;
    request.title = TRANS ("Crossfade");
    request.message = TRANS ("Crea o modifica il crossfade tra i primi due clip selezionati. Serve audio disponibile oltre i bordi di entrambi.");
    request.fields = { { "len", TRANS ("Durata (ms)"), "30", {} },
                       { "shape", TRANS ("Forma"), {},
                         { TRANS ("Automatica"), TRANS ("Lineare (stesso materiale)"), TRANS ("Potenza costante (materiale diverso)") } } };
    request.confirm = TRANS ("Applica");

    showForm (request, [a = onTrack[0].second, b = onTrack[1].second] (EditActions& edits, const dialogs::FormValues& values) {
        // Clamped to 1 to 2000 ms and passed on in seconds, so the default 30 becomes 0.03.
        const auto seconds = juce::jlimit (1.0, 2000.0, values.number ("len")) / 1000.0;
        // The shape is passed as its position in the list above, so reordering those entries would
        // change which curve is asked for.
        if (! edits.project.clips().crossfadeClips (a, b, seconds, values.index ("shape")))
            edits.ui.warn (TRANS ("Non si puo' creare il crossfade: manca audio oltre il bordo di uno dei due clip, o la traccia e' bloccata."));
    });
}

// One form serves both stripping and splitting; the chosen mode is the last argument given to
// stripSilence.
void EditActions::silenceDialog()
{
    auto ids = selectedIds (project);
    if (ids.empty())
    {
        ui.warn (TRANS ("Seleziona almeno un clip."));
        return;
    }

    dialogs::Form request;
    request.title = TRANS ("Rileva / elimina i silenzi");
    request.message = TRANS ("Cerca nei clip selezionati le pause e le divide o le toglie.");
    request.fields = { { "thr", TRANS ("Soglia del silenzio (dB)"), "-40", {} },
                       { "min", TRANS ("Pausa minima (ms)"), "300", {} },
                       { "pad", TRANS ("Margine intorno al suono (ms)"), "50", {} },
                       { "mode", TRANS ("Azione"), {},
                         { TRANS ("Elimina i silenzi (Strip Silence)"), TRANS ("Dividi soltanto, senza eliminare (Detect Silence)") } } };
    request.confirm = TRANS ("Applica");

    showForm (request, [ids = std::move (ids)] (EditActions& edits, const dialogs::FormValues& values) {
        // Each value is held to a workable range after its unit is converted: a pause of 300 ms
        // becomes 0.3 s, and one typed as 10 ms is raised to 0.05 s.
        const auto threshold = (float) juce::jlimit (-90.0, -5.0, values.number ("thr"));
        const auto minimumPause = juce::jlimit (0.05, 10.0, values.number ("min") / 1000.0);
        const auto margin = juce::jlimit (0.0, 2.0, values.number ("pad") / 1000.0);
        // Mode 0 is the first list entry, which deletes the silences; the other just splits. A
        // result of zero means the settings found nothing to do, hence the advice to change them.
        if (edits.project.clips().stripSilence (ids, threshold, minimumPause, margin, values.index ("mode") == 0) == 0)
            edits.ui.warn (TRANS ("Non ho trovato silenzi da togliere con queste impostazioni (prova una soglia piu' alta o una pausa piu' breve)."));
    });
}

// Three of the operations need no value and start at once; loudness opens a form first.
void EditActions::processSelected (int operation)
{
    auto ids = selectedIds (project);
    if (ids.empty())
    {
        ui.warn (TRANS ("Seleziona almeno un clip."));
        return;
    }
    const auto folder = project.files().mediaFolder ("Elaborati");

    // -1 marks an operation that has no direct render kind, which leaves 24 and any unknown number
    // to the checks below.
    const int kind = operation == 21 ? ProjectClipRenders::processPolarity
                   : operation == 22 ? ProjectClipRenders::processReverse
                   : operation == 23 ? ProjectClipRenders::processRemoveDc : -1;
    if (kind >= 0)
    {
        project.renders().processClips (ids, kind, 0.0, folder, renderCallback());
        return;
    }
    // Any other number ends here without a message.
    if (operation != 24)
        return;

    dialogs::Form request;
    request.title = TRANS ("Normalizza al loudness");
    request.message = TRANS ("Regola il guadagno di ogni clip selezionato per raggiungere il loudness integrato scelto.");
    request.fields = { { "lufs", TRANS ("Loudness obiettivo (LUFS)"), "-23", {} },
                       { "mode", TRANS ("Misura"), {}, { TRANS ("Tutto il clip"), TRANS ("Solo il parlato (dialogue-gated)") } } };
    request.confirm = TRANS ("Applica");

    // ids and folder are captured, so the render works on the clips and destination from when the
    // form opened. The target is held between -60 and 0 LUFS.
    showForm (request, [ids = std::move (ids), folder] (EditActions& edits, const dialogs::FormValues& values) {
        const auto target = juce::jlimit (-60.0, 0.0, values.number ("lufs"));
        const int loudnessKind = values.index ("mode") == 1 ? ProjectClipRenders::processSpeechLoudness : ProjectClipRenders::processLoudness;
        edits.project.renders().processClips (ids, loudnessKind, target, folder, edits.renderCallback());
    });
}

// Fitting to cues needs no form, since each ratio follows from the cue; otherwise one percentage
// applies to all selected clips.
void EditActions::timeStretchSelected (bool fitToCue)
{
    auto ids = selectedIds (project);
    if (ids.empty())
    {
        ui.warn (TRANS ("Seleziona almeno un clip."));
        return;
    }
    const auto folder = project.files().mediaFolder ("Elaborati");

    if (fitToCue)
    {
        int started = 0;
        for (const auto id : ids)
        {
            const auto* clip = project.findClip (id);
            // A cueId of 0 means the clip belongs to no cue. A clip that is gone and a cue that
            // cannot be found end up as null here too.
            const auto* cue = clip != nullptr && clip->cueId != 0 ? project.cues().findCue (clip->cueId) : nullptr;
            // Skipping empty clips also keeps the division below from dividing by zero.
            if (cue == nullptr || clip->length <= 0)
                continue;

            // The ratio is the wanted length over the present one: a cue of 96000 samples and a
            // take of 120000 give 0.8, so the take gets shorter.
            const auto ratio = (double) (cue->out - cue->in) / (double) clip->length;
            // These are the same limits as the 25 to 400 percent of the form. One unsuitable take
            // is reported and the loop goes on with the others.
            if (ratio < 0.25 || ratio > 4.0)
            {
                ui.warn (TRANS ("La durata del cue ") + juce::String (cue->number)
                             + TRANS (" e' troppo diversa dal take (oltre 4 volte)."));
                continue;
            }
            // The true keeps the pitch, like the first mode of the form below, and -1 stands where
            // the alignment passes a new start.
            project.renders().stretchClip (id, ratio, true, folder, renderCallback(), -1);
            ++started;
        }
        if (started == 0)
            ui.warn (TRANS ("Seleziona un clip collegato a un cue ZEV."));
        return;
    }

    dialogs::Form request;
    request.title = TRANS ("Time-stretch");
    request.message = TRANS ("Cambia la durata dei clip selezionati. Sopra 100% i clip diventano piu' lunghi (piu' lenti).");
    request.fields = { { "pct", TRANS ("Durata finale (% dell'originale, da 25 a 400)"), "100", {} },
                       { "mode", TRANS ("Modo"), {},
                         { TRANS ("Mantieni il tono (voce, dialoghi)"), TRANS ("Cambia anche il tono (come un nastro)") } } };
    request.confirm = TRANS ("Applica");

    showForm (request, [ids = std::move (ids), folder] (EditActions& edits, const dialogs::FormValues& values) {
        const auto percent = values.number ("pct");
        // Unlike most numbers in these forms, an unsuitable percentage is refused rather than
        // clamped, and no clip is touched.
        if (percent < 25.0 || percent > 400.0)
        {
            edits.ui.warn (TRANS ("Scrivi una percentuale tra 25 e 400."));
            return;
        }
        // Within 0.05 of 100 percent the length would hardly change, so no render is started.
        if (std::abs (percent - 100.0) <= 0.05)
            return;
        // 150 percent becomes a ratio of 1.5.
        for (const auto id : ids)
            edits.project.renders().stretchClip (id, percent / 100.0, values.index ("mode") == 0, folder, edits.renderCallback(), -1);
    });
}

//==============================================================================
std::vector<juce::int64> EditActions::clipsToAlign()
{
    // Returning an empty list is how this method tells its callers to stop; the reason has already
    // been shown, so they add no message.
    if (! hasGuideClips (project.session()))
    {
        ui.warn (TRANS ("Serve una traccia Guida con il dialogo originale.\n\n"
                            "Imposta il tipo della traccia su Guida (clic destro sulla traccia, Tipo di traccia) e mettici l'audio di riferimento."));
        return {};
    }

    // An explicit selection wins. Without one, the clips of the current cue whose take number is
    // the active take are gathered from all tracks.
    auto clips = selectedIds (project);
    if (clips.empty())
        if (const auto* cue = project.cues().findCue (project.selection().currentCue))
            for (const auto& track : project.session().tracks)
                for (const auto& clip : track.clips)
                    if (clip.cueId == cue->id && clip.takeNo == cue->activeTake)
                        clips.push_back (clip.id);

    if (clips.empty())
        ui.warn (TRANS ("Seleziona i clip da allineare (o un cue ZEV con un take attivo)."));
    return clips;
}

// Moves whole clips, and in the second mode also stretches them. Unlike in the processing forms,
// the folder is looked up on confirmation.
void EditActions::alignSelectedToGuide()
{
    auto clips = clipsToAlign();
    if (clips.empty())
        return;

    dialogs::Form request;
    request.title = TRANS ("Allinea alla guida");
    request.message = TRANS ("Sposta i clip selezionati finche' il parlato coincide con quello della traccia Guida (si confronta l'andamento del volume, non le parole).");
    request.fields = { { "mode", TRANS ("Modo"), {},
                         { TRANS ("Solo spostamento (consigliato)"), TRANS ("Spostamento e adatta la durata del parlato") } },
                       rangeField() };
    request.confirm = TRANS ("Allinea");

    showForm (request, [clips = std::move (clips)] (EditActions& edits, const dialogs::FormValues& values) {
        auto& project = edits.project;
        std::vector<AlignResult> results;
        // results is complete when this call returns, since the loop below reads it straight away.
        alignClipsToGuide (results, project, clips, maxShiftSeconds (values), 0.55, values.index ("mode") == 1);

        const auto folder = project.files().mediaFolder ("Elaborati");
        int aligned = 0;
        juce::String lines;
        for (const auto& r : results)
        {
            // A line reads like "name: +12.5 ms (note, somiglianza 0.82)"; a clip that stayed put
            // has "non spostato" and its note without the similarity.
            lines << clipName (project, r.clipId) << ": " << (r.moved ? shiftText (r.offsetMs) : TRANS ("non spostato"))
                  << " (" << r.note << (r.moved ? TRANS (", somiglianza ") + juce::String (r.similarity, 2) : juce::String())
                  << ")\n";
            // A ratio of exactly 1 needs no new audio. The start found by the alignment is passed
            // along so the stretched clip is placed there.
            if (r.moved && r.stretch != 1.0)
                project.renders().stretchClip (r.clipId, r.stretch, true, folder, edits.renderCallback(), r.newStart);
            // Counts moved clips whatever becomes of their stretch render, whose errors arrive
            // separately through the callback.
            aligned += r.moved ? 1 : 0;
        }

        edits.ui.repaintTimeline();
        showAlignReport (edits.ui, TRANS ("Allinea alla guida"), aligned, results.size(), lines);
    });
}

// Uses the same clips and shift limit as alignSelectedToGuide, but a result can carry anchors that
// move phrases separately inside the clip.
void EditActions::alignPhrasesSelected()
{
    auto clips = clipsToAlign();
    if (clips.empty())
        return;

    dialogs::Form request;
    request.title = TRANS ("Allinea frase per frase");
    request.message = TRANS ("Ogni frase del take viene portata sulla frase corrispondente della guida: il clip si sposta e le pause fra le frasi si accorciano o si allungano (Time Warp, senza cambiare il tono). Annullabile.");
    request.fields = { rangeField() };
    request.confirm = TRANS ("Allinea");

    showForm (request, [clips = std::move (clips)] (EditActions& edits, const dialogs::FormValues& values) {
        auto& project = edits.project;
        std::vector<PhraseAlignResult> results;
        alignPhrasesToGuide (results, project, clips, maxShiftSeconds (values), 0.55);

        const auto folder = project.files().mediaFolder ("Elaborati");
        int aligned = 0;
        juce::String lines;
        for (const auto& r : results)
        {
            lines << clipName (project, r.clipId) << ": " << r.note << "\n";
            // A negative start marks a clip that could not be aligned; its note is already in the
            // report.
            if (r.newStart < 0)
                continue;

            // With anchors the phrases need different shifts, so the clip is rendered again;
            // without them moving it is enough.
            if (! r.anchors.empty())
            {
                project.renders().warpClip (r.clipId, r.anchors, folder, edits.renderCallback(), r.newStart);
                ++aligned;
            }
            else
            {
                int trackIndex = -1;
                // findClip supplies the track index that keeps the clip on its own track. A clip
                // already at the right start is neither moved nor counted, which avoids an empty
                // undo step.
                if (const auto* clip = project.findClip (r.clipId, &trackIndex); clip != nullptr && clip->start != r.newStart)
                {
                    // The undo state is taken before the drag so that it holds the old position,
                    // and commit follows once the clip has moved.
                    project.pushUndo();
                    project.clips().dragClip (r.clipId, trackIndex, r.newStart);
                    project.commit();
                    ++aligned;
                }
            }
        }

        edits.ui.repaintTimeline();
        showAlignReport (edits.ui, TRANS ("Allinea frase per frase"), aligned, results.size(), lines);
    });
}


// The check comes first so that an unsuitable selection gives a warning instead of starting a
// render.
void EditActions::joinSelected()
{
    const auto ids = project.selection().clips;
    if (project.renders().countJoinableTracks (ids) == 0)
    {
        ui.warn (TRANS ("Seleziona almeno due clip sulla stessa traccia (i clip silenziati non si uniscono)."));
        return;
    }
    project.renders().joinClips ({ ids.begin(), ids.end() }, project.files().mediaFolder ("Elaborati"), renderCallback());
}

// Toggles each listed track by its own state, so a mixed list ends with the frozen tracks live and
// the live ones frozen.
void EditActions::freezeTracks (const std::vector<int>& trackIds)
{
    if (engine.recording.isRecording())
        return;
    // Playback stops before any track is changed, even when none of the ids turns out to exist.
    engine.transport.stop();

    const auto folder = project.files().mediaFolder ("Elaborati");
    for (const auto id : trackIds)
    {
        const auto* track = project.findTrack (id);
        if (track == nullptr)
            continue;
        // A non-null frozen pointer is what marks a track as frozen. Ids without a track were
        // skipped above.
        if (track->frozen != nullptr)
            project.renders().unfreezeTrack (id);
        else
            project.renders().freezeTrack (id, folder, renderCallback());
    }
}

// The fixed true keeps the pitch, so a stretch made by dragging matches the first mode of the
// form.
void EditActions::stretchClip (juce::int64 clipId, double ratio, juce::int64 newStart)
{
    project.renders().stretchClip (clipId, ratio, true, project.files().mediaFolder ("Elaborati"), renderCallback(), newStart);
}

// The anchors are moved into the render. -1 takes the place of the new start that
// alignPhrasesSelected supplies.
void EditActions::warpClip (juce::int64 clipId, std::vector<warp::Anchor> anchors)
{
    project.renders().warpClip (clipId, std::move (anchors), project.files().mediaFolder ("Elaborati"), renderCallback(), -1);
}

//==============================================================================
juce::int64 EditActions::oneFrame (const Project& p)
{
    // The small margin keeps an exact quotient whole: 48000 / (24000 / 1001) is 2002, not 2001.9999999.
    return (juce::int64) (p.getSampleRate() / p.frameRate() + 1.0e-6);
}

// A fractional rate is cut to whole samples.
juce::int64 EditActions::oneSecond (const Project& p)
{
    return (juce::int64) p.getSampleRate();
}

// Both amounts are signed and are added before the move, so it is a single nudge: at 48000 Hz and
// 25 frames, -2 frames and 1 second give -3840 + 48000 = 44160 samples.
void EditActions::nudgeClips (int frames, int seconds)
{
    project.clips().nudgeSelectedClips (frames * oneFrame (project) + seconds * oneSecond (project));
}

void EditActions::moveCurrentTrack (int step)
{
    const int index = project.trackIndex (project.selection().currentTrack);
    // A missing current track has a negative index and is ignored, as is a step above the first
    // track.
    if (index >= 0 && index + step >= 0)
        project.tracks().moveTrack (index, index + step);
}

namespace
{
/** The one selected clip, or 0 when none or several are selected. */
juce::int64 singleSelectedClip (const Project& p)
{
    return p.selection().clips.size() == 1 ? *p.selection().clips.begin() : 0;
}
} // namespace

// With no clip or several selected nothing happens and no message appears; the warning is for a
// single clip whose point was refused.
void EditActions::setSyncPoint()
{
    if (const auto id = singleSelectedClip (project); id != 0 && ! project.clipGain().setClipSyncPoint (id, currentPosition (engine)))
        ui.warn (TRANS ("Metti la testina dentro il clip, su una traccia non bloccata."));
}

void EditActions::removeSyncPoint()
{
    // -1 is the position that clears the point.
    if (const auto id = singleSelectedClip (project); id != 0)
        project.clipGain().setClipSyncPoint (id, -1);
}

void EditActions::moveSyncPointToCue()
{
    const auto id = singleSelectedClip (project);
    if (id == 0)
        return;

    const auto* clip = project.findClip (id);
    // The sync point must lie inside the clip, since it is the point that will meet the target.
    if (clip == nullptr || ! clip->syncPointInside())
    {
        ui.warn (TRANS ("Prima imposta il punto di sincronia: testina sul suono da agganciare, poi Modifica > Punto di sincronia: imposta."));
        return;
    }

    const auto* cue = clip->cueId != 0 ? project.cues().findCue (clip->cueId) : nullptr;
    // A clip without a cue, or whose cue no longer exists, goes to the play head instead.
    const auto target = cue != nullptr ? cue->in : currentPosition (engine);
    if (! project.clips().alignClipSync (id, target))
        ui.warn (TRANS ("Non si puo' spostare il clip li' (traccia bloccata o prima dell'inizio)."));
}

void EditActions::toggleAbCompare()
{
    const auto& tracks = project.session().tracks;
    const bool anyReference = std::any_of (tracks.begin(), tracks.end(), [] (const auto& t) { return t.reference; });
    // The warning is skipped while the reference is being heard, so the comparison can still be
    // switched off after the last reference track has lost its mark.
    if (! anyReference && ! engine.listening.referenceOnly())
    {
        ui.warn (TRANS ("Nessuna traccia di riferimento: importa il mix di confronto su una traccia e segnala con Traccia > Traccia di riferimento."));
        return;
    }
    engine.listening.setReference (! engine.listening.referenceOnly());
    ui.repaintTimeline();
}

void EditActions::toggleReferenceTrack()
{
    const auto* current = project.findTrack (project.selection().currentTrack);
    if (current == nullptr)
        return;
    // The whole selection is changed when the current track is part of it; otherwise the current
    // track changes alone.
    const auto ids = project.selector().isTrackSelected (project.selection().currentTrack) ? project.selector().selectedTrackIds() : std::vector<int> { project.selection().currentTrack };
    // The current track decides the new state for all, so a mixed selection ends up uniform.
    project.tracks().setTracksReference (ids, ! current->reference);
}

void EditActions::cycleAutoFades()
{
    const auto now = project.selection().autoFadeMs;
    // A value outside the cycle restarts at 5. The result goes both to the session's selection
    // state and to the stored settings.
    const auto fade = now == 0 ? 5 : now == 5 ? 10 : now == 10 ? 25 : now == 25 ? 0 : 5;
    project.selector().setAutoFadeMs (fade);
    settings::write (settings::autoFadeMs, fade);
}

void EditActions::clearClipGainEnvelopes()
{
    // The loop runs over a copy, so it does not depend on the selection staying unchanged while
    // envelopes are cleared.
    const std::vector<juce::int64> ids (project.selection().clips.begin(), project.selection().clips.end());
    for (const auto id : ids)
        project.clipGain().clearEnvelope (id);
}

} // namespace vesk
