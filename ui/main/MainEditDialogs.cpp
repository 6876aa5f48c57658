// The main window's time and clip edit dialogs (insert and remove time, crossfade,
// silences, clip processing, time-stretch), the alignment of takes to the guide track,
// and the commands that open them.

#include "ui/main/MainComponent.h"

#include "model/Project.h"
#include "model/TrackRole.h"
#include "processing/GuideAlignment.h"
#include "ui/dialogs/Dialogs.h"
#include "ui/main/CommandBindings.h"
#include "ui/main/CommandTable.h"

#include <algorithm>
#include <cstdio>
#include <tuple>

namespace vesk
{

namespace
{
using SafeMain = juce::Component::SafePointer<MainComponent>;

// Takes a copy, so a form works on the clips that were selected when it opened, even if the
// selection changes before it is confirmed.
std::vector<juce::int64> selectedIds (const Project& project)
{
    return { project.selectedClips.begin(), project.selectedClips.end() };
}

/** Shows the form; onConfirm runs on "confirm" only while the main component exists. */
void showForm (MainComponent& main, const dialogs::Form& request,
               std::function<void (MainComponent&, const dialogs::FormValues&)> onConfirm)
{
    // The main component is handed to onConfirm as an argument, so that the callers' lambdas need
    // no captured this and can't get round the check made here.
    dialogs::form (request, [safe = SafeMain (&main), onConfirm = std::move (onConfirm)] (const dialogs::FormValues& values) {
        if (safe != nullptr)
            onConfirm (*safe, values);
    });
}

// Gives seconds with three decimals: 96000 samples at 48000 Hz become "2.000". The form reads this
// text back, so positions pass through it in whole milliseconds: 100 samples at 48000 Hz show as
// "0.002" and are confirmed as 96.
juce::String seconds3 (juce::int64 samples, double rate)
{
    return juce::String ((double) samples / rate, 3);
}

/** The name a report gives a clip: its audio file's display name, or "clip". */
juce::String clipName (Project& project, juce::int64 id)
{
    const auto* clip = project.findClip (id);
    return clip != nullptr && clip->asset != nullptr ? clip->asset->name : juce::String ("clip");
}

/** A shift in ms as the report writes it: signed, at most six significant digits. */
juce::String shiftText (double offsetMs)
{
    char digits[32];
    std::snprintf (digits, sizeof (digits), "%g", offsetMs);
    // The minus sign already comes from the number, so only zero and above get one added: 12.5
    // gives "+12.5 ms", -340 gives "-340 ms" and 0 gives "+0 ms".
    return (offsetMs >= 0.0 ? "+" : "") + juce::String (digits) + " ms";
}

// One guide track with at least one clip is enough; a guide track that is still empty doesn't
// count.
bool hasGuideClips (const Session& session)
{
    return std::any_of (session.tracks.begin(), session.tracks.end(), [] (const Track& track) {
        return track.live->trackType == roleGuide && ! track.clips.empty();
    });
}

/** The maximum shift typed in "range", in seconds. */
double maxShiftSeconds (const dialogs::FormValues& values)
{
    // Out-of-range input is pulled to the nearest limit instead of being refused: 1500 gives 1.5,
    // 20 gives 0.05 and 9000 gives 5.
    return juce::jlimit (50.0, 5000.0, values.number ("range")) / 1000.0;
}

// Shared by both alignment forms. The key has to stay the one maxShiftSeconds reads.
dialogs::FormField rangeField()
{
    return { "range", TRANS ("Spostamento massimo (millisecondi)"), "1500", {} };
}

// Shows the count and one line for each result. When nothing was aligned the icon turns into a
// warning and the hint about undoing is left out, as there is no change to take back.
void showAlignReport (const juce::String& title, int aligned, size_t results, const juce::String& lines)
{
    auto text = juce::String (aligned) + TRANS (" di ") + juce::String ((int) results) + TRANS (" clip allineati.\n\n") + lines;
    if (aligned > 0)
        text << TRANS ("\nSe il risultato non ti convince, annulla con Modifica > Annulla.");
    dialogs::tell (aligned > 0 ? juce::MessageBoxIconType::InfoIcon : juce::MessageBoxIconType::WarningIcon, title, text);
}
} // namespace

// Builds the callback that is given to the project's clip processing, stretching and warping. An
// empty error means success and shows nothing. The component is held through a SafePointer because
// a render may report back after the window has gone.
std::function<void (juce::String)> MainComponent::renderCallback()
{
    return [safe = SafeMain (this)] (const juce::String& error) {
        if (safe != nullptr && error.isNotEmpty())
            showWarning (error);
    };
}

// Needs the timeline to exist already. Its requests end in the same methods as the menu commands,
// so the operation numbers it sends have to be those processSelected knows.
void MainComponent::connectEditDialogs()
{
    timeline->onCrossfade = [this] { crossfadeDialog(); };
    timeline->onStripSilence = [this] { silenceDialog(); };
    timeline->onProcessClips = [this] (int operation) { processSelected (operation); };
    timeline->onTimeStretch = [this] (bool toCueLength) { timeStretchSelected (toCueLength); };
}

//==============================================================================
void MainComponent::timeEditDialog (bool remove)
{
    // Captured by the form's callback as well, so the typed seconds are turned back into samples
    // at the rate they were shown with.
    const auto rate = project->session.sampleRate;
    auto from = currentPosition();
    // The starting suggestion is the playhead, with one second to remove or two to insert: 48000
    // or 96000 samples at 48000 Hz.
    auto length = (juce::int64) std::llround ((remove ? 1.0 : 2.0) * rate);

    // Only a removal looks for a marked stretch. The first valid one wins, in the order timeline
    // range, loop region, export range; if there is none, the playhead and one second stay.
    if (remove)
    {
        const auto& p = *project;
        const auto loopStart = engine.transport.loopStart(), loopEnd = engine.transport.loopEnd();
        // The range must also cover valid tracks to count, though the tracks serve only for this
        // test and aren't passed on. A range from 96000 to 240000 at 48000 Hz fills the form with
        // 2.000 and 3.000.
        if (p.rangeStart < p.rangeEnd && p.rangeFirstTrack >= 0 && p.rangeLastTrack >= p.rangeFirstTrack)
            std::tie (from, length) = std::make_pair (p.rangeStart, p.rangeEnd - p.rangeStart);
        else if (loopStart < loopEnd)
            std::tie (from, length) = std::make_pair (loopStart, loopEnd - loopStart);
        else if (p.exportIn < p.exportOut)
            std::tie (from, length) = std::make_pair (p.exportIn, p.exportOut - p.exportIn);
    }

    dialogs::Form request;
    request.title = remove ? TRANS ("Rimuovi tempo") : TRANS ("Inserisci silenzio");
    request.message = remove ? TRANS ("Toglie un tratto di tempo da TUTTE le tracce (anche bloccate) e chiude il vuoto: clip, cue, marker e automazione dopo il tratto si spostano indietro. Annullabile.")
                             : TRANS ("Inserisce un vuoto su TUTTE le tracce (anche bloccate): clip, cue, marker e automazione dopo il punto si spostano in avanti; il clip che attraversa il punto viene diviso. Annullabile.");
    request.fields = { { "from", remove ? TRANS ("Da (secondi)") : TRANS ("Posizione (secondi)"), seconds3 (from, rate), {} },
                       { "len", TRANS ("Durata (secondi)"), seconds3 (length, rate), {} } };
    request.confirm = remove ? TRANS ("Rimuovi") : TRANS ("Inserisci");

    showForm (*this, request, [remove, rate] (MainComponent& main, const dialogs::FormValues& values) {
        const auto position = (juce::int64) std::llround (values.number ("from") * rate);
        const auto duration = (juce::int64) std::llround (values.number ("len") * rate);
        // The two calls differ in their second argument: removeTime takes the end, insertTime the
        // length. With 2 s and 3 s at 48000 Hz they get (96000, 240000) and (96000, 144000). The
        // typed numbers aren't limited here; a text returned by the project is shown as the
        // warning.
        const auto error = remove ? main.project->removeTime (position, position + duration)
                                  : main.project->insertTime (position, duration);
        if (error.isNotEmpty())
            showWarning (error);
        main.timeline->repaint();
    });
}

void MainComponent::crossfadeDialog()
{
    // The first selected clip found fixes the track; its selected clips in time order give the pair.
    int track = -1;
    std::vector<std::pair<juce::int64, juce::int64>> onTrack;   // start, id
    for (const auto id : project->selectedClips)
    {
        // Receives the index of the track that holds the clip.
        int index = -1;
        const auto* clip = project->findClip (id, &index);
        if (clip == nullptr)
            continue;
        if (track < 0)
            track = index;
        // Selected clips on other tracks are left out rather than refused.
        if (index == track)
            onTrack.emplace_back (clip->start, id);
    }
    // Pairs sort by start and then by id, so clips starting at 96000, 0 and 48000 leave those at 0
    // and 48000 as the pair. Any further clips are ignored.
    std::sort (onTrack.begin(), onTrack.end());
    if (onTrack.size() < 2)
    {
        showWarning (TRANS ("Seleziona due clip vicini sulla stessa traccia."));
        return;
    }

    dialogs::Form request;
    request.title = TRANS ("Crossfade");
    request.message = TRANS ("Crea o modifica il crossfade tra i primi due clip selezionati. Serve audio disponibile oltre i bordi di entrambi.");
    request.fields = { { "len", TRANS ("Durata (ms)"), "30", {} },
                       { "shape", TRANS ("Forma"), {},
                         { TRANS ("Automatica"), TRANS ("Lineare (stesso materiale)"), TRANS ("Potenza costante (materiale diverso)") } } };
    request.confirm = TRANS ("Applica");

    // Keeps ids and not pointers, because the clips may change or vanish while the form is open.
    // The index of the chosen shape goes to the project as it is, so the order of the choices
    // above is part of that call's contract.
    showForm (*this, request, [a = onTrack[0].second, b = onTrack[1].second] (MainComponent& main, const dialogs::FormValues& values) {
        const auto seconds = juce::jlimit (1.0, 2000.0, values.number ("len")) / 1000.0;
        if (! main.project->crossfadeClips (a, b, seconds, values.index ("shape")))
            showWarning (TRANS ("Non si puo' creare il crossfade: manca audio oltre il bordo di uno dei due clip, o la traccia e' bloccata."));
    });
}

void MainComponent::silenceDialog()
{
    // Fetched before the form is built, so an empty selection brings a warning instead of a form
    // with nothing to work on.
    auto ids = selectedIds (*project);
    if (ids.empty())
    {
        showWarning (TRANS ("Seleziona almeno un clip."));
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

    showForm (*this, request, [ids = std::move (ids)] (MainComponent& main, const dialogs::FormValues& values) {
        // Each value is limited before use and the two times go from milliseconds to seconds, so
        // 300 and 50 become 0.3 and 0.05. The shortest pause accepted is 0.05 s, whatever is
        // typed.
        const auto threshold = (float) juce::jlimit (-90.0, -5.0, values.number ("thr"));
        const auto minimumPause = juce::jlimit (0.05, 10.0, values.number ("min") / 1000.0);
        const auto margin = juce::jlimit (0.0, 2.0, values.number ("pad") / 1000.0);
        // The first choice of "mode" removes the silences, the second only splits. A result of 0
        // means that nothing was found to cut, and the user is told.
        if (main.project->stripSilence (ids, threshold, minimumPause, margin, values.index ("mode") == 0) == 0)
            showWarning (TRANS ("Non ho trovato silenzi da togliere con queste impostazioni (prova una soglia piu' alta o una pausa piu' breve)."));
    });
}

// Operations 21 to 23 start at once on the selected clips, while 24 asks for a target first. Any
// other number does nothing beyond the selection check and the folder lookup. The numbers are
// shared with editDialogBindings, so a change has to be made in both places.
void MainComponent::processSelected (int operation)
{
    auto ids = selectedIds (*project);
    if (ids.empty())
    {
        showWarning (TRANS ("Seleziona almeno un clip."));
        return;
    }
    const auto folder = project->mediaFolder ("Elaborati");

    // -1 marks an operation that needs more than a direct call. The test below relies on the
    // project's own kinds being zero or above.
    const int kind = operation == 21 ? Project::processPolarity
                   : operation == 22 ? Project::processReverse
                   : operation == 23 ? Project::processRemoveDc : -1;
    if (kind >= 0)
    {
        // The 0.0 fills the parameter that carries the loudness target in the normalising call
        // further down.
        project->processClips (ids, kind, 0.0, folder, renderCallback());
        return;
    }
    if (operation != 24)
        return;

    dialogs::Form request;
    request.title = TRANS ("Normalizza al loudness");
    request.message = TRANS ("Regola il guadagno di ogni clip selezionato per raggiungere il loudness integrato scelto.");
    request.fields = { { "lufs", TRANS ("Loudness obiettivo (LUFS)"), "-23", {} },
                       { "mode", TRANS ("Misura"), {}, { TRANS ("Tutto il clip"), TRANS ("Solo il parlato (dialogue-gated)") } } };
    request.confirm = TRANS ("Applica");

    // The ids and the folder are those from when the form opened. The target is limited to between
    // -60 and 0, and the second choice of "mode" selects the speech measurement.
    showForm (*this, request, [ids = std::move (ids), folder] (MainComponent& main, const dialogs::FormValues& values) {
        const auto target = juce::jlimit (-60.0, 0.0, values.number ("lufs"));
        const int loudnessKind = values.index ("mode") == 1 ? Project::processSpeechLoudness : Project::processLoudness;
        main.project->processClips (ids, loudnessKind, target, folder, main.renderCallback());
    });
}

// With fitToCue each clip gets its own ratio from its cue and no form appears; otherwise one typed
// percentage applies to all the selected clips.
void MainComponent::timeStretchSelected (bool fitToCue)
{
    auto ids = selectedIds (*project);
    if (ids.empty())
    {
        showWarning (TRANS ("Seleziona almeno un clip."));
        return;
    }
    const auto folder = project->mediaFolder ("Elaborati");

    if (fitToCue)
    {
        int started = 0;
        for (const auto id : ids)
        {
            // Looked up anew for each id, so no pointer is kept across a stretchClip call. Clips
            // without a cue are passed over silently.
            const auto* clip = project->findClip (id);
            const auto* cue = clip != nullptr && clip->cueId != 0 ? project->findCue (clip->cueId) : nullptr;
            // The length check also keeps the division below from dividing by zero.
            if (cue == nullptr || clip->length <= 0)
                continue;

            // Target length over present length: a cue of 96000 samples and a clip of 120000 give
            // 0.8, which shortens the clip.
            const auto ratio = (double) (cue->out - cue->in) / (double) clip->length;
            // The same limits as 25 to 400 percent in the form. A cue whose end isn't after its
            // start gives zero or less and is turned away here too. The loop then goes on with the
            // other clips.
            if (ratio < 0.25 || ratio > 4.0)
            {
                showWarning (TRANS ("La durata del cue ") + juce::String (cue->number)
                             + TRANS (" e' troppo diversa dal take (oltre 4 volte)."));
                continue;
            }
            // Keeps the pitch, as true does for the form's first mode. The final -1 stands where
            // alignSelectedToGuide passes a new start.
            project->stretchClip (id, ratio, true, folder, renderCallback(), -1);
            ++started;
        }
        if (started == 0)
            showWarning (TRANS ("Seleziona un clip collegato a un cue ZEV."));
        return;
    }

    dialogs::Form request;
    request.title = TRANS ("Time-stretch");
    request.message = TRANS ("Cambia la durata dei clip selezionati. Sopra 100% i clip diventano piu' lunghi (piu' lenti).");
    request.fields = { { "pct", TRANS ("Durata finale (% dell'originale, da 25 a 400)"), "100", {} },
                       { "mode", TRANS ("Modo"), {},
                         { TRANS ("Mantieni il tono (voce, dialoghi)"), TRANS ("Cambia anche il tono (come un nastro)") } } };
    request.confirm = TRANS ("Applica");

    showForm (*this, request, [ids = std::move (ids), folder] (MainComponent& main, const dialogs::FormValues& values) {
        const auto percent = values.number ("pct");
        // Refused rather than limited, unlike the values of the other forms, so a mistyped
        // percentage never stretches anything.
        if (percent < 25.0 || percent > 400.0)
        {
            showWarning (TRANS ("Scrivi una percentuale tra 25 e 400."));
            return;
        }
        // Within 0.05 of 100 the length would hardly change, so no render is started: 100.04 stops
        // here, 100.1 goes on.
        if (std::abs (percent - 100.0) <= 0.05)
            return;
        // Percent becomes a ratio, so 150 makes a clip half as long again. Each clip is a stretch
        // of its own and reports its own error.
        for (const auto id : ids)
            main.project->stretchClip (id, percent / 100.0, values.index ("mode") == 0, folder, main.renderCallback(), -1);
    });
}

//==============================================================================
std::vector<juce::int64> MainComponent::clipsToAlign()
{
    // Checked before the selection, since without a guide there is nothing to align to. An empty
    // result means the user has already been warned, so callers just return.
    if (! hasGuideClips (project->session))
    {
        showWarning (TRANS ("Serve una traccia Guida con il dialogo originale.\n\n"
                            "Imposta il tipo della traccia su Guida (clic destro sulla traccia, Tipo di traccia) e mettici l'audio di riferimento."));
        return {};
    }

    auto clips = selectedIds (*project);
    // With no selection the current cue's active take stands in for it. If take 3 is active, the
    // clips of that cue with take number 3 are gathered from all the tracks.
    if (clips.empty())
        if (const auto* cue = project->findCue (project->currentCue))
            for (const auto& track : project->session.tracks)
                for (const auto& clip : track.clips)
                    if (clip.cueId == cue->id && clip.takeNo == cue->activeTake)
                        clips.push_back (clip.id);

    if (clips.empty())
        showWarning (TRANS ("Seleziona i clip da allineare (o un cue ZEV con un take attivo)."));
    return clips;
}

void MainComponent::alignSelectedToGuide()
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

    showForm (*this, request, [clips = std::move (clips)] (MainComponent& main, const dialogs::FormValues& values) {
        auto& project = *main.project;
        std::vector<AlignResult> results;
        // Fills results, which the loop below goes through. The second choice of "mode" also asks
        // for a length adjustment, which comes back as r.stretch.
        alignClipsToGuide (results, project, clips, maxShiftSeconds (values), 0.55, values.index ("mode") == 1);

        const auto folder = project.mediaFolder ("Elaborati");
        int aligned = 0;
        juce::String lines;
        for (const auto& r : results)
        {
            // Written before the stretch below, so it names the audio file the clip has at this
            // point. The similarity is added only for a clip that moved.
            lines << clipName (project, r.clipId) << ": " << (r.moved ? shiftText (r.offsetMs) : TRANS ("non spostato"))
                  << " (" << r.note << (r.moved ? TRANS (", somiglianza ") + juce::String (r.similarity, 2) : juce::String())
                  << ")\n";
            // A factor of exactly 1.0 means the length stays, so nothing is rendered. Otherwise
            // the new start goes along with the stretch. A render error reaches the user through
            // renderCallback, not through this report.
            if (r.moved && r.stretch != 1.0)
                project.stretchClip (r.clipId, r.stretch, true, folder, main.renderCallback(), r.newStart);
            aligned += r.moved ? 1 : 0;
        }

        main.timeline->repaint();
        showAlignReport (TRANS ("Allinea alla guida"), aligned, results.size(), lines);
    });
}

void MainComponent::alignPhrasesSelected()
{
    auto clips = clipsToAlign();
    if (clips.empty())
        return;

    dialogs::Form request;
    request.title = TRANS ("Allinea frase per frase");
    request.message = TRANS ("Ogni frase del take viene portata sulla frase corrispondente della guida: il clip si sposta e le pause fra le frasi si accorciano o si allungano (Time Warp, senza cambiare il tono). Annullabile.");
    request.fields = { rangeField() };
    request.confirm = TRANS ("Allinea");

    showForm (*this, request, [clips = std::move (clips)] (MainComponent& main, const dialogs::FormValues& values) {
        auto& project = *main.project;
        std::vector<PhraseAlignResult> results;
        alignPhrasesToGuide (results, project, clips, maxShiftSeconds (values), 0.55);

        const auto folder = project.mediaFolder ("Elaborati");
        int aligned = 0;
        juce::String lines;
        for (const auto& r : results)
        {
            lines << clipName (project, r.clipId) << ": " << r.note << "\n";
            // A negative start means there is no new position for this clip. Its note still
            // appears in the report, but it isn't counted as aligned.
            if (r.newStart < 0)
                continue;

            if (! r.anchors.empty())
            {
                // With anchors, the warp and the new start are handed over in a single call, so
                // the clip isn't moved separately.
                project.warpClip (r.clipId, r.anchors, folder, main.renderCallback(), r.newStart);
                ++aligned;
            }
            else if (auto* clip = project.findClip (r.clipId); clip != nullptr && clip->start != r.newStart)
            {
                // The undo state has to be taken before the start changes and the commit has to
                // follow it. The branch is entered only if the start really differs, so a clip
                // already in place leaves no empty undo step and isn't counted. Each clip moved
                // this way pushes its own state.
                project.pushUndo();
                clip->start = r.newStart;
                project.commit();
                ++aligned;
            }
        }

        main.timeline->repaint();
        showAlignReport (TRANS ("Allinea frase per frase"), aligned, results.size(), lines);
    });
}

//==============================================================================
namespace commands
{

// The optional third entry decides whether a command is active. Those without one stay available
// and leave it to their dialogs to check and warn. Crossfade only tests for more than one selected
// clip here; whether two share a track is found out in crossfadeDialog.
const BindingList& editDialogBindings()
{
    using C = CommandIds;
    // Built at the first call and kept, so the returned reference stays valid for later callers.
    static const BindingList list {
        { C::insertSilence, [] (MainComponent& m) { m.timeEditDialog (false); } },
        { C::removeTime, [] (MainComponent& m) { m.timeEditDialog (true); } },
        { C::crossfadeClips, [] (MainComponent& m) { m.crossfadeDialog(); },
          [] (MainComponent& m, CommandState& s) { s.active = m.project->selectedClips.size() > 1; } },
        { C::stripSilence, [] (MainComponent& m) { m.silenceDialog(); }, clipsSelected },
        { C::invertPhase, [] (MainComponent& m) { m.processSelected (21); }, clipsSelected },
        { C::reverseClips, [] (MainComponent& m) { m.processSelected (22); }, clipsSelected },
        { C::removeDcOffset, [] (MainComponent& m) { m.processSelected (23); }, clipsSelected },
        { C::normaliseLoudness, [] (MainComponent& m) { m.processSelected (24); }, clipsSelected },
        { C::timeStretchSelected, [] (MainComponent& m) { m.timeStretchSelected (false); }, clipsSelected },
        { C::alignToGuide, [] (MainComponent& m) { m.alignSelectedToGuide(); } },
        { C::alignPhrasesToGuide, [] (MainComponent& m) { m.alignPhrasesSelected(); } },
    };
    return list;
}

} // namespace commands
} // namespace vesk
