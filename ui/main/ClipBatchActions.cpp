/*
 * Turns three forms into edits of many items at once. Each dialog method builds a form and hands
 * it to the ui with a callback; the callback reads the answers, gets the edit done through the
 * project or a helper, repaints the timeline and reports a count. The callbacks hold a weak
 * reference, because a form can outlast this object. Conditions and renames look at the project as
 * it stands when the form is confirmed, whereas the split works on the clip ids taken when its
 * form was opened.
 */
#include "ui/main/ClipBatchActions.h"
#include "base/Plural.h"

#include "model/LogicalCondition.h"
#include "model/Project.h"
#include "model/RenamePattern.h"
#include "processing/AttackSlices.h"
#include "ui/main/MainUi.h"

#include <algorithm>

namespace vesk
{

namespace
{
using Weak = juce::WeakReference<ClipBatchActions>;
} // namespace

// Keeps references only, so the project and the ui must outlive this object.
ClipBatchActions::ClipBatchActions (Project& p, MainUi& u) : project (p), ui (u) {}

ClipBatchActions::~ClipBatchActions() = default;

void ClipBatchActions::logicalEditorDialog()
{
    auto secondFields = logicalFieldNames();
    // The extra first entry shifts this list by one against logicalFieldNames; the callback takes
    // the shift off again.
    secondFields.insert (0, TRANS ("(nessuna seconda condizione)"));

    dialogs::Form form;
    form.title = TRANS ("Editor logico");
    form.message = TRANS ("Trova i clip che soddisfano le condizioni (tutte insieme) e applica un'azione. Per esempio: i clip di una traccia piu' corti di 0,5 s, da eliminare; o tutti i clip di un personaggio, da abbassare di 3 dB. Annullabile.");
    form.fields = { { "field1", TRANS ("Condizione 1"), {}, logicalFieldNames() },
                    { "op1", {}, {}, logicalOperatorNames() },
                    { "value1", TRANS ("valore"), {}, {} },
                    { "field2", TRANS ("Condizione 2"), {}, secondFields },
                    { "op2", {}, {}, logicalOperatorNames() },
                    { "value2", TRANS ("valore"), {}, {} },
                    { "action", TRANS ("Azione"), {}, logicalActionNames() },
                    { "actionValue", TRANS ("valore dell'azione (dB, ms o stelle)"), "0", {} } };
    form.confirm = TRANS ("Applica");

    ui.form (form, [weak = Weak (this)] (const dialogs::FormValues& values) {
        if (weak == nullptr)
            return;
        auto& self = *weak;
        std::vector<LogicalCondition> conditions { { values.index ("field1"), values.index ("op1"), values.text ("value1") } };
        // Position 0 is the entry for no second condition. Position 3 of this list is field 2 of
        // logicalFieldNames, hence the minus 1.
        if (values.index ("field2") > 0)
            conditions.push_back ({ values.index ("field2") - 1, values.index ("op2"), values.text ("value2") });

        const auto found = findClipsMatching (self.project, conditions);
        // The list position is cast straight to ClipAction, so logicalActionNames must give its
        // entries in the order of the enum's values.
        const auto count = self.project.clips().applyClipAction (found, (ClipAction) values.index ("action"), values.number ("actionValue"));
        self.ui.repaintTimeline();
        self.ui.tell (juce::MessageBoxIconType::InfoIcon, TRANS ("Editor logico"),
                      counted ((int) found.size(), TRANS (" clip trovato, "), TRANS (" clip trovati, "))
                          + counted (count, TRANS (" modificato o selezionato."), TRANS (" modificati o selezionati.")));
    });
}

void ClipBatchActions::batchRenameDialog()
{
    // Presets the choice to tracks only when no clip is selected; with both clips and tracks
    // selected the form starts on clips.
    const auto tracksFirst = project.selection().clips.empty() && ! project.selection().tracks.empty();

    dialogs::Form form;
    form.title = TRANS ("Rinomina in blocco");
    form.message = TRANS ("Rinomina insieme i clip o le tracce selezionati (o tutti i marker). Nello schema: {n} numero progressivo, {nome} nome attuale, {traccia}, {personaggio}, {cue}. Trova/sostituisci agisce sul nome attuale prima dello schema. Annullabile.");
    form.fields = { { "what", TRANS ("Cosa rinominare"), {},
                      { TRANS ("Clip selezionati"), TRANS ("Tracce selezionate"), TRANS ("Tutti i marker") }, tracksFirst ? 1 : 0 },
                    { "pattern", TRANS ("Schema"), "{nome}", {} },
                    { "find", TRANS ("Trova (facoltativo)"), {}, {} },
                    { "replace", TRANS ("Sostituisci con"), {}, {} },
                    { "first", TRANS ("Primo numero"), "1", {} },
                    { "digits", TRANS ("Cifre del numero"), "2", {} } };
    form.confirm = TRANS ("Rinomina");

    // The digits are held to 1 to 6: text that is not a number reads as 0 and becomes 1, and "9"
    // becomes 6. The first number is passed on without a limit.
    ui.form (form, [weak = Weak (this)] (const dialogs::FormValues& values) {
        if (weak != nullptr)
            weak->rename (values.index ("what"), values.text ("pattern"), values.text ("find"), values.text ("replace"),
                          values.text ("first").getIntValue(), juce::jlimit (1, 6, values.text ("digits").getIntValue()));
    });
}

void ClipBatchActions::sliceHitsDialog()
{
    if (project.selection().clips.empty())
    {
        ui.warn (TRANS ("Seleziona i clip da dividere."));
        return;
    }

    // Taken now: each cut replaces the project's selection with the pieces it made.
    std::vector<juce::int64> ids (project.selection().clips.begin(), project.selection().clips.end());

    dialogs::Form form;
    form.title = TRANS ("Dividi sui punti di attacco");
    form.message = TRANS ("Ogni punto dove il suono parte all'improvviso (una sillaba, un colpo) diventa un taglio: i clip selezionati vengono divisi in pezzi (annullabile).");
    form.fields = { { "sensitivity", TRANS ("Sensibilita'"), {},
                      { TRANS ("Bassa (solo attacchi forti)"), TRANS ("Media"), TRANS ("Alta (anche attacchi deboli)") }, 1 },
                    { "spacing", TRANS ("Distanza minima fra i tagli (millisecondi)"), "80", {} } };
    form.confirm = TRANS ("Dividi");

    ui.form (form, [weak = Weak (this), ids = std::move (ids)] (const dialogs::FormValues& values) {
        if (weak == nullptr)
            return;
        auto& self = *weak;
        // The position is limited first because the next line computes with it.
        const auto item = juce::jlimit (0, 2, values.index ("sensitivity"));
        // The three choices give 0.2, 0.5 and 1.0: the step is 0.3, and the last choice gets 0.2
        // more (0.6 + 0.2 + 0.2) to reach the full value.
        const auto sensitivity = item * 0.3 + 0.2 + (item == 2 ? 0.2 : 0.0);
        // Typed in milliseconds, passed on in seconds: 80 becomes 0.08. The limits keep it between
        // 0.02 and 2 seconds, so an entry of 0 still leaves a minimum distance.
        const auto spacing = juce::jlimit (20.0, 2000.0, values.number ("spacing")) / 1000.0;

        const auto report = sliceAtAttacks (self.project, ids, sensitivity, spacing);
        self.ui.repaintTimeline();
        if (report.clipsSplit > 0)
            self.ui.tell (juce::MessageBoxIconType::InfoIcon, TRANS ("Dividi sui punti di attacco"),
                          counted (report.clipsSplit, TRANS (" clip diviso con "), TRANS (" clip divisi con "))
                              + counted (report.cuts, TRANS (" taglio."), TRANS (" tagli.")));
        else
            self.ui.tell (juce::MessageBoxIconType::WarningIcon, TRANS ("Dividi sui punti di attacco"),
                          TRANS ("Nessun punto di attacco trovato: prova con una sensibilita' piu' alta."));
    });
}

// Builds the whole list of ids and new names first and applies it in one call at the end of the
// branch. The session is therefore not changed while its tracks, clips or markers are being
// walked, and the clip pointers collected on the way stay valid.
void ClipBatchActions::rename (int what, const juce::String& pattern, const juce::String& find, const juce::String& replace,
                               int first, int digits)
{
    RenameItem item;
    item.n = first;
    item.digits = digits;
    int shortenedNames = 0;
    // Expands the pattern for whatever item holds at that moment, so the caller must fill its
    // fields before each call. The number goes up on each call and is not reset between tracks:
    // from 1, two clips on one track and one on the next get 1, 2 and 3.
    const auto newName = [&] {
        bool shortened = false;
        auto name = expandRenamePattern (pattern, item, find, replace, &shortened).trim();
        shortenedNames += shortened ? 1 : 0;
        ++item.n;
        return name;
    };

    int changed = 0;
    if (what == 0)
    {
        std::vector<std::pair<juce::int64, juce::String>> names;
        for (const auto& track : project.session().tracks)
        {
            std::vector<const Clip*> clips;
            for (const auto& clip : track.clips)
                if (project.selection().clips.count (clip.id) > 0)
                    clips.push_back (&clip);
            // Numbers follow time within a track, not the order in which clips are stored; clips
            // with the same start keep their stored order.
            std::stable_sort (clips.begin(), clips.end(), [] (const Clip* a, const Clip* b) { return a->start < b->start; });

            for (const auto* clip : clips)
            {
                // An unnamed clip goes by the name of its asset, and by an empty name if it has no
                // asset either.
                item.name = clip->name.isNotEmpty() ? clip->name : clip->asset != nullptr ? clip->asset->name : juce::String();
                item.track = track.name;
                // A cueId of 0 means no cue. Then, or when the cue is not found, character and
                // number are reset, so that nothing is carried over from the clip before.
                const auto* cue = clip->cueId != 0 ? project.cues().findCue (clip->cueId) : nullptr;
                item.character = cue != nullptr ? cue->character : juce::String();
                item.cue = cue != nullptr ? cue->number : 0;
                names.emplace_back (clip->id, newName());
            }
        }
        changed = project.clips().renameClips (names);
    }
    else if (what == 1)
    {
        std::vector<std::pair<int, juce::String>> names;
        for (const auto& track : project.session().tracks)
            if (project.selection().tracks.count (track.id) > 0)
            {
                // For a track, its own name serves as both the current name and the track name of
                // the pattern.
                item.name = item.track = track.name;
                names.emplace_back (track.id, newName());
            }
        changed = project.tracks().renameTracks (names);
    }
    else
    {
        std::vector<std::pair<int, juce::String>> names;
        bool differs = false;
        for (const auto& marker : project.session().markers)
        {
            item.name = marker.name;
            names.emplace_back (marker.id, newName());
            // Compared after the trim in newName, so taking spaces off the ends of a marker's name
            // counts as a change.
            differs = differs || names.back().second != marker.name;
        }
        // The project records an undo step for any marker rename: only one that changes a name is one.
        if (differs)
            changed = project.markers().renameMarkers (names);
    }

    ui.repaintTimeline();
    // A name cut at its longest is said, not left to be found.
    const auto cutNote = shortenedNames == 0 ? juce::String()
                                             : "\n\n" + counted (shortenedNames, TRANS (" nome accorciato a 4096 caratteri."),
                                                                  TRANS (" nomi accorciati a 4096 caratteri."));
    // A shortened name turns the report into a warning even though the renaming took place.
    if (changed > 0)
        ui.tell (shortenedNames == 0 ? juce::MessageBoxIconType::InfoIcon : juce::MessageBoxIconType::WarningIcon,
                 TRANS ("Rinomina in blocco"), counted (changed, TRANS (" nome cambiato."), TRANS (" nomi cambiati.")) + cutNote);
    else
        ui.tell (juce::MessageBoxIconType::WarningIcon, TRANS ("Rinomina in blocco"),
                 TRANS ("Nessun nome cambiato: controlla la selezione e lo schema."));
}

} // namespace vesk
