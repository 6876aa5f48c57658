/*
 * Runs four audio operations on the session: automatic ducking, volume levelling, splitting voices
 * and separating stems. Ducking is written directly when its form is confirmed. The other three go
 * through a dialog method that checks the selection and gathers options, a start method that hands
 * copied data to a job, and a finish method that changes the project and reports. A job pointer
 * that is set means a run is in progress, so the dialog and start methods return early until the
 * finish method has reset it. Job results are posted to the message thread and dropped if this
 * object has gone.
 */
#include "ui/main/ProcessingActions.h"
#include "base/Plural.h"

#include "model/Project.h"
#include "model/TrackRole.h"
#include "processing/stems/EngineFiles.h"
#include "ui/main/MainUi.h"
#include "ui/processing/SeparationOptionsPanel.h"
#include "ui/timeline/TimelineView.h"

#include <algorithm>
#include <cmath>

namespace vesk
{

namespace
{
using Weak = juce::WeakReference<ProcessingActions>;

// What of a clip's length its audio holds past the clip's offset.
juce::int64 usableLength (const Clip& clip)
{
    // A clip of 48000 samples at offset 30000 in an asset of 60000 gives min (48000, 30000) =
    // 30000. An offset at or past the asset's end gives zero or less. The asset must not be null.
    return std::min (clip.length, clip.asset->getLength() - clip.offset);
}

// A clip whose audio can be read: present, not rejected, not empty.
bool readable (const Clip* clip)
{
    // The order matters: the pointer tests come first because the later ones, and usableLength,
    // read through both the clip and its asset.
    return clip != nullptr && clip->asset != nullptr && ! clip->asset->missing && ! clip->rejected && clip->length > 0
           && usableLength (*clip) > 0;
}
} // namespace

ProcessingActions::ProcessingActions (Project& p, MainUi& u, juce::AudioFormatManager& f)
    : project (p), ui (u), formats (f)
{
}

ProcessingActions::~ProcessingActions() = default;

//==============================================================================
void ProcessingActions::autoDuckDialog()
{
    // One dialogue track with at least one clip is enough; a dialogue track without clips does not
    // count.
    const bool dialogue = std::any_of (project.session().tracks.begin(), project.session().tracks.end(), [] (const Track& t) {
        return t.live->trackType.load() == roleDialogue && ! t.clips.empty();
    });
    if (! dialogue)
    {
        ui.warn (TRANS ("Serve almeno una traccia Dialoghi con dei clip.\n\nImposta il tipo delle tracce con i dialoghi su "
                        "Dialoghi (clic destro sulla traccia, Tipo di traccia)."));
        return;
    }

    dialogs::Form form;
    form.title = TRANS ("Ducking automatico");
    form.message = TRANS ("Abbassa M&E ed Effetti quando parlano i Dialoghi, scrivendo l'automazione del volume (annullabile).");
    form.fields = {
        { "depth", TRANS ("Quanto abbassare il fondo (dB)"), "12", {} },
        { "thr", TRANS ("Soglia del dialogo (dBFS: sotto e' silenzio)"), "-45", {} },
        { "atk", TRANS ("Discesa (ms)"), "150", {} },
        { "rel", TRANS ("Risalita (ms)"), "500", {} },
    };
    form.confirm = TRANS ("Applica");

    ui.form (form, [weak = Weak (this)] (const dialogs::FormValues& values) {
        if (weak == nullptr)
            return;
        auto& self = *weak;
        // The current track is read when the form is confirmed, not when it was opened. The count
        // returned is the number of tracks written, and zero or less leads to the explanation
        // below instead of the success report.
        const auto count = self.project.automation().writeDucking (duckingParams (values), self.project.selection().currentTrack);
        self.ui.repaintTimeline();
        if (count <= 0)
        {
            self.ui.tell (juce::MessageBoxIconType::WarningIcon, TRANS ("Ducking automatico"),
                          TRANS ("Non ho trovato parlato sopra la soglia, oppure non ci sono tracce M&E / Effetti (o una "
                                 "traccia selezionata) su cui scrivere."));
            return;
        }
        self.ui.tell (juce::MessageBoxIconType::InfoIcon, TRANS ("Ducking automatico"),
                      TRANS ("Automazione del volume scritta su ") + counted (count, TRANS (" traccia"), TRANS (" tracce"))
                          + TRANS (".\nLe tracce sono in modalita' lettura: la curva si vede e si modifica nella corsia "
                                   "VOL.\n\nPer togliere tutto: Modifica > Annulla."));
    });
}

// Turns the form's numbers into parameters held within fixed ranges, so a typing slip gives a
// usable value and not a refusal. Times are typed in milliseconds and kept in seconds.
DuckingParams ProcessingActions::duckingParams (const dialogs::FormValues& values)
{
    DuckingParams params;
    // The sign is dropped, so "-12" and "12" both lower by 12 dB; "60" ends at 40.
    params.depth = juce::jlimit (1.0, 40.0, std::abs (values.number ("depth")));
    params.threshold = juce::jlimit (-80.0, -10.0, values.number ("thr"));
    // 150 ms becomes 0.15 s, while 5 ms becomes 0.005 s and is raised to the least attack of 0.02
    // s.
    params.attack = juce::jlimit (0.02, 3.0, values.number ("atk") / 1000.0);
    params.release = juce::jlimit (0.05, 5.0, values.number ("rel") / 1000.0);
    return params;
}

//==============================================================================
void ProcessingActions::levelTrackDialog (std::vector<int> trackIds)
{
    if (levelJob != nullptr)
        return;

    if (trackIds.empty())
        trackIds = project.selector().selectedTrackIds();
    trackIds.erase (std::remove_if (trackIds.begin(), trackIds.end(), [this] (int id) {
                        const auto* track = project.findTrack (id);
                        return track == nullptr || track->clips.empty();
                    }),
                    trackIds.end());
    if (trackIds.empty())
    {
        ui.warn (TRANS ("Seleziona una o piu' tracce con dei clip da livellare."));
        return;
    }

    dialogs::Form form;
    form.title = TRANS ("Livella il volume della traccia");
    form.message = TRANS ("Analizza il loudness e scrive un'automazione del volume che rende uniforme il livello percepito "
                          "(annullabile). Nelle pause il volume si abbassa per ridurre fruscio e rumori.");
    // The order of the choices is a contract with levellingParams, which reads them by index:
    // "target" follows its table of targets, and "pause" its table of pause levels with one more
    // choice at the end. Reordering a list here without its table would apply the wrong level.
    form.fields = {
        { "target", TRANS ("Obiettivo"), {},
          { TRANS ("Automatico (livello mediano del parlato)"), "-16 LUFS", "-20 LUFS", "-23 LUFS (EBU R128)", "-24 LUFS",
            "-27 LUFS (dialoghi Netflix)" },
          0 },
        { "boost", TRANS ("Massimo aumento (dB)"), "9", {} },
        { "cut", TRANS ("Massima riduzione (dB)"), "9", {} },
        { "react", TRANS ("Velocita' di reazione"), {}, { TRANS ("Lenta"), TRANS ("Media"), TRANS ("Rapida") }, 1 },
        { "pause", TRANS ("Nelle pause"), {},
          { TRANS ("Abbassa di 6 dB"), TRANS ("Abbassa di 12 dB"), TRANS ("Abbassa di 20 dB"),
            TRANS ("Lascia il livello della frase") },
          1 },
    };
    form.confirm = TRANS ("Livella");

    ui.form (form, [weak = Weak (this), trackIds] (const dialogs::FormValues& values) {
        if (weak == nullptr)
            return;
        weak->startLevelling (trackIds, levellingParams (values));
    });
}

// Translates the form's choices by position and caps its numbers. Typed gains lose their sign and
// stop at 24 dB, so "-9" gives 9 and "40" gives 24.
level::Params ProcessingActions::levellingParams (const dialogs::FormValues& values)
{
    // Entry 0 only fills the place of the automatic choice, for which automaticTarget is set.
    // Choice 3 gives -23.
    static constexpr double targets[] = { 0.0, -16.0, -20.0, -23.0, -24.0, -27.0 };
    static constexpr double pauseLevels[] = { -6.0, -12.0, -20.0 };

    level::Params params;
    const auto target = juce::jlimit (0, 5, values.index ("target"));
    params.automaticTarget = target == 0;
    params.targetLufs = targets[target];
    params.maxBoostDb = std::min (24.0, std::abs (values.number ("boost")));
    params.maxCutDb = std::min (24.0, std::abs (values.number ("cut")));
    // A negative index means that nothing is chosen and falls back to 1, the middle speed that the
    // form also starts with.
    params.reaction = values.index ("react") < 0 ? 1 : values.index ("react");
    const auto pause = values.index ("pause");
    // Only choices 0 to 2 have an entry in the table, so the index is tested here before it is
    // used below. Choice 3, or none, leaves the pauses alone.
    params.lowerPauses = pause >= 0 && pause <= 2;
    params.pauseGainDb = params.lowerPauses ? pauseLevels[pause] : -20.0;
    return params;
}

void ProcessingActions::startLevelling (std::vector<int> trackIds, const level::Params& params)
{
    // Tested again although the dialog did so: the form is answered later, and another levelling
    // may have started meanwhile.
    if (levelJob != nullptr)
        return;

    level::Request request;
    // The job works on a session filled by cloneForRender and not on the live one, which can go on
    // being edited.
    project.session().cloneForRender (request.session);
    request.trackIds = std::move (trackIds);
    request.sampleRate = project.getSampleRate();
    // Half a second is added after the last content: 24000 samples at 48 kHz.
    request.length = project.contentEndSample() + (juce::int64) std::llround (project.getSampleRate() * 0.5);
    request.params = params;
    // The export range limits the work only when it is a real one, with a start of zero or more
    // that lies before its end. Otherwise the request keeps its default range.
    if (project.settings().exportIn >= 0 && project.settings().exportIn < project.settings().exportOut)
    {
        request.rangeStart = project.settings().exportIn;
        request.rangeEnd = project.settings().exportOut;
    }

    // Copied out first because the request is moved into the job in the same call that builds the
    // callback.
    const auto from = request.rangeStart, to = request.rangeEnd;
    levelJob = level::makeJob (std::move (request), [weak = Weak (this), from, to] (level::Outcome outcome) {
        // Posting matters beyond the change of thread: finishLevelling destroys the job, which
        // must not happen inside the job's own callback.
        juce::MessageManager::callAsync ([weak, outcome = std::move (outcome), from, to] {
            if (weak != nullptr)
                weak->finishLevelling (outcome, from, to);
        });
    });
    levelJob->launch();
}

void ProcessingActions::finishLevelling (const level::Outcome& outcome, juce::int64 from, juce::int64 to)
{
    // Reset before the outcome is looked at, so a cancelled or failed run also leaves the way free
    // for the next one.
    levelJob.reset();
    if (outcome.cancelled)
        return;

    // A run that went well but yielded no tracks is reported like a failure, with the job's own
    // message.
    if (! outcome.ok || outcome.tracks.empty())
    {
        ui.warn (outcome.message);
        return;
    }

    int clipped = 0;
    // from and to are the range the job was started with, so moving the export marks during the
    // analysis does not shift where the curve is written. clipped is filled in by this call and
    // goes into the summary.
    project.automation().writeVolumeCurve (outcome.tracks, from, to, &clipped);
    ui.repaintTimeline();
    ui.tell (juce::MessageBoxIconType::InfoIcon, TRANS ("Livello del volume"), level::summary (outcome.tracks, clipped));
}

//==============================================================================
bool ProcessingActions::separatedDialogueSelected() const
{
    // One separated dialogue clip among the selected ones is enough. Neither muting nor readable
    // audio is tested here, so splitVoicesDialog can still find nothing to work on.
    for (auto id : project.selection().clips)
        if (const auto* clip = project.findClip (id); clip != nullptr && isSeparatedDialogue (*clip))
            return true;
    return false;
}

void ProcessingActions::splitVoicesDialog()
{
    if (voiceJob != nullptr)
        return;

    std::vector<VoiceItem> items;
    for (auto id : project.selection().clips)
    {
        const auto* clip = project.findClip (id);
        // Muted clips and those that are not separated dialogue are skipped without a word. Each
        // item takes the id, asset and sample range, so no pointer to a clip is kept while the
        // form is open.
        if (readable (clip) && ! clip->muted && isSeparatedDialogue (*clip))
            items.push_back ({ clip->id, clip->asset, clip->offset, usableLength (*clip) });
    }
    if (items.empty())
    {
        ui.warn (TRANS ("Le voci si dividono solo sui Dialoghi gia' separati: prima usa Modifica > Separa dialoghi / musica / "
                        "effetti, poi seleziona i clip della traccia Dialoghi."));
        return;
    }

    dialogs::Form form;
    form.title = TRANS ("Dividi le voci in maschile e femminile");
    form.message = TRANS ("Riconosce dal tono se parla una voce maschile o femminile, frase per frase, e crea due tracce: "
                          "Voce maschile e Voce femminile. Lavora sui Dialoghi separati (parlato pulito). Non divide due "
                          "persone che parlano insieme; le frasi incerte hanno un punto interrogativo nel nome del clip.");
    form.fields = { { "mute", TRANS ("Clip originali"), {},
                      { TRANS ("Silenzia i clip originali"), TRANS ("Lascia i clip originali") }, 0 } };
    form.confirm = TRANS ("Dividi");

    // An index of 0 (the first choice) and a negative one (no choice) both mute the originals;
    // only the second choice leaves them sounding.
    ui.form (form, [weak = Weak (this), items] (const dialogs::FormValues& values) {
        if (weak != nullptr)
            weak->startVoices (items, values.index ("mute") <= 0);
    });
}

void ProcessingActions::startVoices (std::vector<VoiceItem> items, bool muteOriginals)
{
    if (voiceJob != nullptr)
        return;

    voiceJob = makeVoiceJob (
        std::move (items), project.getSampleRate(),
        [weak = Weak (this), muteOriginals] (std::vector<ProjectTracks::VoiceSet> sets, bool cancelled) {
            // Posted for the same reason as in startLevelling: finishVoices resets voiceJob, and
            // with it the object whose callback this is.
            juce::MessageManager::callAsync ([weak, sets = std::move (sets), cancelled, muteOriginals] {
                if (weak != nullptr)
                    weak->finishVoices (sets, cancelled, muteOriginals);
            });
        });
    voiceJob->launch();
}

void ProcessingActions::finishVoices (const std::vector<ProjectTracks::VoiceSet>& sets, bool cancelled, bool muteOriginals)
{
    voiceJob.reset();
    if (cancelled)
        return;

    // Counted for the report only. Two sets with 3 and 2 segments, one of them uncertain, give 5
    // parts of which 1 is uncertain.
    int parts = 0, uncertain = 0;
    for (auto& set : sets)
        for (auto& segment : set.segments)
        {
            ++parts;
            uncertain += segment.uncertain ? 1 : 0;
        }

    // The project decides how many tracks come out of the sets. Zero or less is reported as no
    // differing voices found, and the timeline is then not repainted.
    const auto created = project.tracks().splitVoices (sets, muteOriginals);
    if (created <= 0)
    {
        ui.warn (TRANS ("Non ho trovato voci di genere diverso: i clip hanno una voce sola (o il tono non e' riconoscibile)."));
        return;
    }
    ui.repaintTimeline();
    ui.tell (juce::MessageBoxIconType::InfoIcon, TRANS ("Voci"),
             juce::String (created) + " " + TRANS ("tracce create (voce maschile e femminile).") + "\n" + juce::String (parts)
                 + " " + TRANS ("parti, di cui") + " " + juce::String (uncertain) + " "
                 + TRANS ("incerte (hanno un ? nel nome del clip): controllale e, se serve, trascinale sull'altra traccia."));
}

//==============================================================================
void ProcessingActions::separateStemsDialog()
{
    if (stemsJob != nullptr)
        return;

    stems::Request request;
    request.sampleRate = project.getSampleRate();
    double seconds = 0.0;
    for (auto id : project.selection().clips)
    {
        const auto* clip = project.findClip (id);
        // Unreadable clips are passed over and the rest go on. Muted clips are accepted here,
        // unlike in splitVoicesDialog.
        if (! readable (clip))
            continue;
        const auto name = clip->name.isNotEmpty() ? clip->name : clip->asset->name;
        request.clips.push_back ({ clip->id, name, clip->asset, clip->offset, usableLength (*clip) });
        // Adds up the audio for the options panel: 480000 usable samples at 48 kHz add 10 seconds.
        seconds += (double) usableLength (*clip) / project.getSampleRate();
    }
    if (request.clips.empty())
    {
        ui.warn (TRANS ("Seleziona prima uno o piu' clip con l'audio da separare (di solito la Guida)."));
        return;
    }
    // Starting values only: the panel's choice replaces all four flags before the job is made.
    request.highQuality = false;
    request.twoStems = false;
    request.muteOriginals = true;
    request.splitVoices = false;
    request.outputFolder = project.files().mediaFolder ("Registrazioni").getChildFile ("Separati");
    // The request carries a bare pointer, so the format manager must outlive any job made from it.
    request.formatManager = &formats;

    // Both buttons post their work, so the window closes after the button's callback returned.
    auto window = std::make_shared<juce::Component::SafePointer<juce::DialogWindow>>();
    // The window exists only after launchDialog, yet the panel's buttons need it beforehand. They
    // share this holder, which is filled at the end. The safe pointer turns null when the window
    // is deleted, so a late close does nothing.
    const auto close = [window] {
        if (auto* w = window->getComponent())
            w->exitModalState (0);
    };
    const stems::EngineSetup engine;
    const bool installed = stems::engineInstalled (engine);
    auto panel = std::make_unique<stems::OptionsPanel> (
        (int) request.clips.size(), seconds, ! installed, (int) stems::downloadSizeMb (engine),
        [weak = Weak (this), request, close] (stems::OptionsPanel::Choice choice) {
            juce::MessageManager::callAsync ([weak, request, close, choice]() mutable {
                // Closes before the weak check, so the window goes away even when this object
                // already has.
                close();
                if (weak == nullptr)
                    return;
                request.highQuality = choice.highQuality;
                request.twoStems = choice.twoStems;
                request.muteOriginals = choice.muteOriginals;
                request.splitVoices = choice.splitVoices;
                weak->startSeparation (std::move (request));
            });
        },
        [close] { juce::MessageManager::callAsync (close); });
    // The note is for the case where the engine is not installed and its setup has no base URL
    // either.
    if (! installed && engine.baseUrl.isEmpty())
        panel->setEngineMissing (stems::engineMissingNote (engine));

    *window = ui.launchDialog (std::move (panel), TRANS ("Separa dialoghi / musica / effetti"));
    options = window->getComponent();
}

void ProcessingActions::startSeparation (stems::Request request)
{
    if (stemsJob != nullptr)
        return;

    // Kept aside before the request is moved away, since finishSeparation needs the same flags the
    // job ran with.
    const auto twoStems = request.twoStems, mute = request.muteOriginals;
    stemsJob = stems::makeJob (std::move (request), [weak = Weak (this), twoStems, mute] (stems::Outcome outcome) {
        juce::MessageManager::callAsync ([weak, outcome = std::move (outcome), twoStems, mute] {
            if (weak != nullptr)
                weak->finishSeparation (outcome, twoStems, mute);
        });
    });
    stemsJob->launch();
}

void ProcessingActions::finishSeparation (const stems::Outcome& outcome, bool twoStems, bool muteOriginals)
{
    // As with the other jobs, the pointer is released first, on every outcome. A cancelled run
    // then ends silently, while a failed one shows its message.
    stemsJob.reset();
    if (outcome.cancelled)
        return;
    if (! outcome.ok)
    {
        ui.warn (outcome.message);
        return;
    }

    // The flags shape the new tracks and decide what happens to the source clips. The job's
    // message is also added to the report of a successful run.
    const auto count = project.tracks().addStemTracks (outcome.entries, twoStems, muteOriginals);
    ui.repaintTimeline();
    ui.tell (juce::MessageBoxIconType::InfoIcon, TRANS ("Separazione"),
             juce::String (count) + " " + TRANS ("tracce create (Dialoghi, M&E, Effetti). ") + outcome.message);
}

} // namespace vesk
