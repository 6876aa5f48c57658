/*
 * Builds three popup menus from the project's preset lists and the track preset files, and carries
 * out what the user picks. The build methods pass their items to add, which registers an action
 * and puts the id it gets back into the menu. Saving goes through askName, whose answer comes back
 * in a callback, so the state to store is read at that moment and not when the menu was built.
 * Applying a track preset file takes the long way: a job reads it, and the job's completion
 * changes the project and repaints.
 */
#include "ui/main/PresetMenus.h"

#include "model/JobStatus.h"
#include "model/Project.h"
#include "model/TrackPresetFiles.h"
#include "ui/main/MainUi.h"
#include "ui/timeline/TimelineView.h"

namespace vesk
{

// The stamp given to jobs pairs the project's generation with its sample rate, read afresh
// whenever the launcher calls the lambda. The lambda holds the project by reference, so the
// project must outlive this object.
PresetMenus::PresetMenus (Project& p, TimelineView& t, MainUi& u, std::function<int (std::function<void()>)> addAction,
                          std::function<void()> repaint)
    : project (p), timeline (t), ui (u), addMenuAction (std::move (addAction)), repaintViews (std::move (repaint)),
      jobs ([&p] { return JobStamp { p.getGeneration(), p.getSampleRate() }; })
{
}

PresetMenus::~PresetMenus() = default;

// Actions receive the menus object as an argument instead of capturing it. The weak reference is
// tested once, here, so an item chosen after this object has gone does nothing, and item lambdas
// need no check of their own.
void PresetMenus::add (juce::PopupMenu& menu, const juce::String& text, bool enabled, std::function<void (PresetMenus&)> action)
{
    const int id = addMenuAction ([weak = juce::WeakReference<PresetMenus> (this), action = std::move (action)] {
        if (auto* self = weak.get())
            action (*self);
    });
    menu.addItem (id, text, enabled);
}

void PresetMenus::askName (const juce::String& title, const juce::String& initialName,
                           std::function<void (const juce::String&)> then)
{
    dialogs::Prompt request { title, {}, "n", initialName, TRANS ("Nome") };
    // The weak check comes before then runs, which is why callers may capture this or a plain
    // reference to it. A text of blanks only reaches then as an empty string, so refusing it is up
    // to the callback.
    ui.prompt (request, [weak = juce::WeakReference<PresetMenus> (this), then = std::move (then)] (const juce::String& text) {
        if (weak != nullptr && then != nullptr)
            then (text.trim());
    });
}

//==============================================================================
juce::PopupMenu PresetMenus::buildViewMenu()
{
    juce::PopupMenu menu;
    add (menu, TRANS ("Salva zoom e altezza delle tracce come preset..."), true, [] (PresetMenus& m) { m.saveViewPreset(); });

    const auto& presets = project.presets().getViewPresets();
    juce::PopupMenu removePresets;
    for (int i = 0; i < (int) presets.size(); ++i)
    {
        add (menu, presets[(size_t) i].name, true, [i] (PresetMenus& m) {
            // The list may have shrunk since the menu was built: with three presets at build time
            // and one removed since, the item holding i = 2 finds a size of 2 and does nothing.
            if (i < (int) m.project.presets().getViewPresets().size())
            {
                // Taken by value, so the two timeline calls below do not depend on the list
                // staying as it is.
                const auto preset = m.project.presets().getViewPresets()[(size_t) i];
                m.timeline.setAllTrackHeights (preset.h);
                m.timeline.setSamplesPerPixel (preset.spp);
            }
        });
        add (removePresets, presets[(size_t) i].name, true, [i] (PresetMenus& m) { m.project.presets().removeViewPreset (i); });
    }
    menu.addSubMenu (TRANS ("Elimina un preset di vista"), removePresets, ! presets.empty());
    menu.addSeparator();

    add (menu, TRANS ("Salva le tracce visibili come configurazione..."), true, [] (PresetMenus& m) { m.saveVisConfig(); });

    const auto& configs = project.presets().getVisConfigs();
    juce::PopupMenu removeConfigs;
    for (int i = 0; i < (int) configs.size(); ++i)
    {
        add (menu, configs[(size_t) i].name, true, [i] (PresetMenus& m) { m.project.presets().applyVisConfig (i); });
        add (removeConfigs, configs[(size_t) i].name, true, [i] (PresetMenus& m) { m.project.presets().removeVisConfig (i); });
    }
    menu.addSubMenu (TRANS ("Elimina una configurazione"), removeConfigs, ! configs.empty());
    return menu;
}

void PresetMenus::saveViewPreset()
{
    // The proposed number is the count plus one, so two stored presets give "Vista 3". It is only
    // a suggestion and is not compared with the names in use.
    askName (TRANS ("Nuovo preset di vista"), TRANS ("Vista ") + juce::String ((int) project.presets().getViewPresets().size() + 1),
             [this] (const juce::String& name) {
                 // Zoom and average track height are read once the name is confirmed, so a change
                 // made while the prompt was open is what gets stored.
                 if (name.isNotEmpty())
                     project.presets().addViewPreset ({ name, timeline.getSamplesPerPixel(), timeline.averageTrackHeight() });
             });
}

void PresetMenus::saveVisConfig()
{
    askName (TRANS ("Nuova configurazione di visibilita'"),
             TRANS ("Configurazione ") + juce::String ((int) project.presets().getVisConfigs().size() + 1),
             [this] (const juce::String& name) {
                 if (name.isNotEmpty())
                     project.presets().storeVisConfig (name);
             });
}

//==============================================================================
juce::PopupMenu PresetMenus::buildSnapshotMenu()
{
    juce::PopupMenu menu;
    add (menu, TRANS ("Salva lo stato attuale del mixer..."), true, [] (PresetMenus& m) {
        m.askName (TRANS ("Nuovo snapshot del mixer"), "Snapshot " + juce::String ((int) m.project.presets().getSnapshots().size() + 1),
                   [&m] (const juce::String& name) { m.project.presets().storeSnapshot (name); });
    });

    const auto& snapshots = project.presets().getSnapshots();
    // The separator goes in only when snapshots follow. Without this test an empty list would
    // leave two separators in a row, as another is added after the loop.
    if (! snapshots.empty())
        menu.addSeparator();
    juce::PopupMenu removeSnapshots;
    for (const auto& snapshot : snapshots)
    {
        // The item holds the snapshot's id and not its position, so adding or removing others
        // cannot make it recall a different one.
        add (menu, snapshot.name, true, [id = snapshot.id] (PresetMenus& m) {
            m.project.presets().recallSnapshot (id);
            m.repaintViews();
        });
        add (removeSnapshots, snapshot.name, true, [id = snapshot.id] (PresetMenus& m) { m.project.presets().removeSnapshot (id); });
    }
    menu.addSeparator();

    // Whether the item is enabled is settled while the menu is built, so a later recall shows up
    // at the next opening.
    add (menu, TRANS ("Annulla l'ultimo richiamo"), project.presets().canUndoSnapshotRecall(), [] (PresetMenus& m) {
        m.project.presets().undoSnapshotRecall();
        m.repaintViews();
    });
    menu.addSubMenu (TRANS ("Elimina uno snapshot"), removeSnapshots, ! snapshots.empty());
    return menu;
}

//==============================================================================
juce::PopupMenu PresetMenus::buildPresetMenu()
{
    juce::PopupMenu menu;
    // The track is fixed while the menu is built: the save item acts on this id even if the
    // current track changes before the action runs.
    const int current = project.selection().currentTrack;
    add (menu, TRANS ("Salva la traccia selezionata come preset..."), project.findTrack (current) != nullptr,
         [current] (PresetMenus& m) { m.saveTrackPreset (current); });

    const auto files = trackpresets::list();
    if (! files.isEmpty())
        menu.addSeparator();
    juce::PopupMenu removeFiles;
    for (const auto& file : files)
    {
        add (menu, file.getFileNameWithoutExtension(), true, [file] (PresetMenus& m) { m.applyTrackPreset (file); });
        add (removeFiles, file.getFileNameWithoutExtension(), true, [file] (PresetMenus&) { file.deleteFile(); });
    }
    menu.addSubMenu (TRANS ("Elimina un preset"), removeFiles, ! files.isEmpty());
    return menu;
}

// Checks the track twice, before the prompt for its name and again in the answer, since it may be
// deleted while the prompt is open. For that reason the callback keeps the id and not the pointer.
void PresetMenus::saveTrackPreset (int trackId)
{
    const auto* track = project.findTrack (trackId);
    if (track == nullptr)
        return;

    askName (TRANS ("Nuovo preset di traccia"), track->name, [this, trackId] (const juce::String& name) {
        if (name.isEmpty() || project.findTrack (trackId) == nullptr)
            return;
        if (const auto error = trackpresets::write (project, trackId, name); error.isNotEmpty())
            ui.warn (error);
    });
}

void PresetMenus::applyTrackPreset (const juce::File& file)
{
    // The whole selection is the target only when the current track belongs to it. With tracks 1
    // and 2 selected, current track 2 gives both, while current track 5 gives 5 alone. The ids are
    // settled here, so selecting other tracks during the read changes nothing.
    const auto targets = project.selector().isTrackSelected (project.selection().currentTrack) ? project.selector().selectedTrackIds()
                                                                        : std::vector<int> { project.selection().currentTrack };

    // A preset may be tens of megabytes of JSON, which takes seconds to parse: read on a job
    // behind the job overlay so that the window goes on meanwhile.
    setJobStatus (project, TRANS ("Leggo il preset di traccia..."), 0.0f);
    // The job's body works on its own copies of file and targets. It only carries the weak
    // reference along, which is first tested in the completion.
    jobs.launch ([weak = juce::WeakReference<PresetMenus> (this), file, targets] (const JobStamp&) -> JobLauncher::Completion
    {
        // Shared, so that the completion takes over the parsed tree without copying it.
        auto preset = std::make_shared<juce::var>();
        auto refusal = trackpresets::read (file, *preset);
        return [weak, targets, preset, refusal] (JobFate fate)
        {
            if (weak == nullptr)
                return;
            // Comes before the check of the session, so the status set ahead of the launch is
            // cleared however the job ended.
            setJobStatus (weak->project, {}, -1.0f);
            if (fate == JobFate::otherSession)
                return;   // chosen for the tracks of a session that has gone

            // A refusal is looked at first, since the preset is then not to be applied. A result
            // of 0 means that no target took it, for example because the tracks were deleted
            // meanwhile.
            if (refusal.isNotEmpty())
                weak->ui.warn (refusal);
            else if (weak->project.presets().applyTrackPreset (targets, *preset) == 0)
                weak->ui.warn (TRANS ("Seleziona una traccia a cui applicare il preset."));
            weak->repaintViews();
        };
    });
}

} // namespace vesk
