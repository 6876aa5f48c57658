/*
 * Ties command numbers to what the main window does and serves them to JUCE's command manager. The
 * binding lists pair a number with a function to run and, where needed, one that fills in its
 * state; findBinding merges them into one map on first use. getAllCommands offers the bound
 * numbers, getCommandInfo joins the table row with the live state, and perform runs the binding
 * and then has the states read again. registerCommands must come before the help text is built,
 * since that reads the names and keys held by the manager.
 */
#include "ui/main/MainComponent.h"

#include "base/Settings.h"
#include "model/Project.h"
#include "ui/dialogs/Dialogs.h"
#include "ui/look/Theme.h"
#include "ui/main/CommandBindings.h"
#include "ui/main/CommandTable.h"

#include <map>

namespace vesk
{

namespace commands
{

namespace
{

using C = CommandIds;

// The index is a template argument so that each tool yields a plain function without captures, fit
// for a table entry: selectTool<1> sets Tool (1). The number must match the order of the Tool
// enum.
template <int toolIndex>
void selectTool (MainComponent& m) { m.timeline->setTool (Tool (toolIndex)); }

// Must be given the same index as the selectTool beside it in the table, or the tick lands on
// another tool.
template <int toolIndex>
void toolState (MainComponent& m, CommandState& s) { s.ticked = (int) m.timeline->tool == toolIndex; }

void hasVideo (MainComponent& m, CommandState& s) { s.active = m.project->session.video != nullptr; }

} // namespace

// Stands outside the unnamed namespace, so binding lists in other source files can link to it.
void clipsSelected (MainComponent& m, CommandState& s) { s.active = ! m.project->selectedClips.empty(); }

/** Shared by the range commands: a range spans some time on some tracks. */
void rangeState (MainComponent& m, CommandState& s)
{
    // Start and end must differ, while first and last track may be the same: 48000 to 96000 on
    // track index 2 alone is a range, 48000 to 48000 is not. A negative first track means that no
    // track is covered.
    const auto& p = *m.project;
    s.active = p.rangeStart < p.rangeEnd && p.rangeFirstTrack >= 0 && p.rangeLastTrack >= p.rangeFirstTrack;
}

const BindingList& coreBindings()
{
    // Static because findBinding keeps the addresses of these entries; the list must never be
    // rebuilt or resized. An entry without a third member has no state function and keeps the
    // default CommandState. The two zoom factors cancel out, 1.5 times 2/3 being 1, so zooming in
    // and out again returns to the same scale.
    static const BindingList list {
        { C::newSession, [] (MainComponent& m) { m.newSession(); } },
        { C::openSession, [] (MainComponent& m) { m.openDialog(); } },
        { C::saveSession, [] (MainComponent& m) { m.saveCurrent(); } },
        { C::saveSessionAs, [] (MainComponent& m) { m.saveAs(); } },
        { C::exportAudio, [] (MainComponent& m) { m.exportDialog(); } },
        { C::audioSettings, [] (MainComponent& m) { m.showAudioSettings(); } },
        { C::undo, [] (MainComponent& m) { m.project->undo(); },
          [] (MainComponent& m, CommandState& s) { s.active = ! m.project->undoStack.empty(); } },
        { C::redo, [] (MainComponent& m) { m.project->redo(); },
          [] (MainComponent& m, CommandState& s) { s.active = ! m.project->redoStack.empty(); } },
        { C::selectAll, [] (MainComponent& m) { m.project->selectAllClips(); } },
        { C::deleteSelection, [] (MainComponent& m) { m.project->requestDelete (false); }, clipsSelected },
        { C::duplicateSelection, [] (MainComponent& m) { m.project->duplicateSelectedClips(); }, clipsSelected },
        { C::newTrack, [] (MainComponent& m) { m.project->addTrack(); } },
        { C::deleteTrack, [] (MainComponent& m) { m.project->removeTrack (m.project->currentTrack); } },
        { C::renameTrack, [] (MainComponent& m) { m.timeline->renameTrackDialog (m.project->currentTrack); } },
        { C::playStop, [] (MainComponent& m) { m.togglePlay(); },
          [] (MainComponent& m, CommandState& s) { s.name = m.engine.transport.isPlaying() ? TRANS ("Stop") : TRANS ("Play"); } },
        { C::toggleLoop, [] (MainComponent& m) { m.toggleLoop(); },
          [] (MainComponent& m, CommandState& s) { s.ticked = m.engine.transport.isLooping(); } },
        { C::loopFromSelection, [] (MainComponent& m) { m.loopFromSelection(); } },
        { C::zoomIn, [] (MainComponent& m) { m.timeline->zoomBy (1.5, -1.0f); } },
        { C::zoomOut, [] (MainComponent& m) { m.timeline->zoomBy (2.0 / 3.0, -1.0f); } },
        { C::zoomToFit, [] (MainComponent& m) { m.timeline->zoomToFit(); } },
        { C::armSelectedTrack, [] (MainComponent& m) { m.toggleArmCurrentTrack(); } },
        { C::removeVideo, [] (MainComponent& m) { m.project->removeVideo(); }, hasVideo },
        { C::toggleVideoDetached, [] (MainComponent& m) { m.setViewerDetached (m.videoWindow == nullptr); },
          [] (MainComponent& m, CommandState& s) {
              // Called directly because an entry has room for one state function, and this one
              // needs both the active flag and a changing name.
              hasVideo (m, s);
              s.name = m.videoWindow != nullptr ? TRANS ("Aggancia la finestra video") : TRANS ("Stacca la finestra video");
          } },
        { C::fitTrackHeights, [] (MainComponent& m) { m.timeline->fitTrackHeights(); } },
        { C::toolSelect, selectTool<0>, toolState<0> },
        { C::toolBlade, selectTool<1>, toolState<1> },
        { C::toolSlip, selectTool<2>, toolState<2> },
        { C::toolHand, selectTool<3>, toolState<3> },
        { C::toolZoom, selectTool<4>, toolState<4> },
        { C::rippleDelete, [] (MainComponent& m) { m.project->requestDelete (true); }, clipsSelected },
        { C::duplicateTrack, [] (MainComponent& m) { m.project->duplicateTrack (m.project->currentTrack); } },
        { C::toolAutomation, selectTool<5>, toolState<5> },
        { C::clearShownAutomation, [] (MainComponent& m) { m.project->clearAutomation (m.project->currentTrack); } },
        { C::quickHelp, [] (MainComponent& m) { m.showQuickHelp(); } },
        { C::showAdrWindow, [] (MainComponent& m) {
              // The window pointer is the only record of whether the window is open, and the tick
              // below reads the same pointer, so the two cannot disagree.
              if (m.adrWindow != nullptr)
                  m.closeAdrWindow();
              else
                  m.showAdrWindow();
          },
          [] (MainComponent& m, CommandState& s) { s.ticked = m.adrWindow != nullptr; } },
        { C::toolStretch, selectTool<6>, toolState<6> },
        { C::quit, [] (MainComponent& m) { m.requestQuit(); } },
        { C::toggleScriptReader, [] (MainComponent& m) { m.toggleScriptWindow(); },
          [] (MainComponent& m, CommandState& s) { s.ticked = m.scriptWindow != nullptr; } },
        { C::toggleActorHeadphones, [] (MainComponent& m) { m.toggleCueWindow(); },
          [] (MainComponent& m, CommandState& s) { s.ticked = m.cueWindow != nullptr; } },
        { C::toolRange, selectTool<7>, toolState<7> },
        { C::toolMute, selectTool<8>, toolState<8> },
        { C::toolEraser, selectTool<9>, toolState<9> },
        { C::toolComp, selectTool<10>, toolState<10> },
        { C::rangeSplitAtEdges, [] (MainComponent& m) { m.project->splitRange(); }, rangeState },
        { C::rangeDelete, [] (MainComponent& m) { m.project->deleteRange (false); }, rangeState },
        { C::rangeRemove, [] (MainComponent& m) { m.project->deleteRange (true); }, rangeState },
        { C::rangeKeepOnly, [] (MainComponent& m) { m.project->cropToRange(); }, rangeState },
        { C::batchExport, [] (MainComponent& m) { m.batchExportDialog(); } },
        { C::toolTimeWarp, selectTool<11>, toolState<11> },
        { C::toolScrub, selectTool<12>, toolState<12> },
        { C::toolClipEnvelope, selectTool<13>, toolState<13> },
        { C::toggleDirectorMix, [] (MainComponent& m) { m.toggleDirectorWindow(); },
          [] (MainComponent& m, CommandState& s) { s.ticked = m.directorWindow != nullptr; } },
        { C::pauseResume, [] (MainComponent& m) { m.pauseResume(); },
          [] (MainComponent& m, CommandState& s) {
              // Tick and name come from the same flag: while paused the entry is ticked and offers
              // to resume.
              s.ticked = m.paused;
              s.name = m.paused ? TRANS ("Riprendi") : TRANS ("Pausa");
          } },
    };
    return list;
}

// A new list has to be added here, or its commands stay unbound and are never registered. The
// pointers must lead to lists that live as long as the program, because the map in findBinding
// points into them.
std::vector<const BindingList*> allBindingLists()
{
    // One line per topic file that binds commands. `editWithAraPlugin` (12440) is never
    // bound: the Linux build has no ARA host.
    return {
        &coreBindings(),
        &editDialogBindings(),
        &ownLogicBindings(),
        &termsBindings(),
        &pluginBindings(),
        &editBarBindings(),
        &adrBindings(),
        &adrExportBindings(),
        &importBindings(),
        &mixerBindings(),
        &settingsBindings(),
    };
}

// Returns null for a number that is in no list; callers must test for it.
const Binding* findBinding (int id)
{
    // Built at the first call and kept; the lists are not read again, so a binding added later
    // would not be found.
    static const auto byId = [] {
        std::map<int, const Binding*> map;
        for (const auto* list : allBindingLists())
            for (const auto& b : *list)
            {
                // The assertion works in debug builds only. In a release build a second binding of
                // the same number would silently replace the earlier one, the later list winning.
                jassert (map.count (b.id) == 0); // a command is bound once
                map[b.id] = &b;
            }
        return map;
    }();
    const auto found = byId.find (id);
    return found != byId.end() ? found->second : nullptr;
}

} // namespace commands

namespace
{

juce::String translated (const char* text)
{
    // The table holds UTF-8 text, and juce::String's plain constructor expects ASCII, so accented
    // letters need the explicit conversion. Text without a translation comes back unchanged.
    return juce::translate (juce::String::fromUTF8 (text));
}

} // namespace

//==============================================================================
juce::ApplicationCommandTarget* MainComponent::getNextCommandTarget()
{
    // Ends the chain of targets at this component.
    return nullptr;
}

void MainComponent::getAllCommands (juce::Array<juce::CommandID>& ids)
{
    // A number without a binding is left out here, so no menu or key can offer a command that
    // would do nothing.
    for (const int id : commands::registrationOrder())
        if (commands::findBinding (id) != nullptr)
            ids.add (id);
}

void MainComponent::getCommandInfo (juce::CommandID id, juce::ApplicationCommandInfo& info)
{
    const auto* row = commands::find (id);
    // An unknown number leaves info as the caller passed it.
    if (row == nullptr)
        return;

    // Starts from the defaults, which stand when the command has no binding or the binding no
    // state function.
    commands::CommandState state;
    if (const auto* binding = commands::findBinding (id); binding != nullptr && binding->state != nullptr)
        binding->state (*this, state);

    // A name set by the state wins over the one in the table: the play command reads "Stop" while
    // the transport runs.
    info.shortName = state.name.isNotEmpty() ? state.name : translated (row->name);
    info.description = {};
    info.categoryName = translated (row->category);
    // Cleared before the two setters at the end, which each change their own bit; clearing
    // afterwards would lose the disabled and ticked marks.
    info.flags = 0;
    info.defaultKeypresses = commands::defaultKeys (*row);
    info.setActive (state.active);
    info.setTicked (state.ticked);
}

bool MainComponent::perform (const InvocationInfo& invocation)
{
    const int id = invocation.commandID;
    // False tells the manager that this target did not handle the number. A number within the
    // range counts as handled even when nothing is bound to it.
    if (id < commands::firstId || id > commands::lastId)
        return false;

    if (const auto* binding = commands::findBinding (id))
        binding->run (*this);

    // The command may have changed ticks, names or availability, so the manager is told to have
    // them read again.
    commandManager.commandStatusChanged();
    return true;
}

void MainComponent::registerCommands()
{
    // Registering gives each command its default keys, so it has to come before the stored key map
    // is restored; the other way round the defaults would overwrite the user's keys.
    commandManager.registerAllCommandsForTarget (this);

    // Empty or malformed text parses to null, and the default keys stay in force.
    if (const auto stored = juce::parseXML (settings::read (settings::keymap)))
        commandManager.getKeyMappings()->restoreFromXml (*stored);

    commandManager.setFirstCommandTarget (this);
    setApplicationCommandManagerToWatch (&commandManager);
    // Key presses of the timeline and the other children come up to this listener; a second
    // listener on the timeline would sound the alert twice for a key of an inactive command.
    addKeyListener (commandManager.getKeyMappings());
}

//==============================================================================
juce::String MainComponent::quickHelpText()
{
    juce::String text = TRANS ("SCORCIATOIE DA TASTIERA\n\n");
    auto* keys = commandManager.getKeyMappings();

    // Names and keys come from the manager rather than from the table, so keys changed by the user
    // appear as they are now.
    for (const auto& category : commandManager.getCommandCategories())
    {
        text << category.toUpperCase() << "\n";
        for (const auto id : commandManager.getCommandsInCategory (category))
        {
            // This is the information stored when the command was registered; a name that depends
            // on state is the one it had then.
            const auto* info = commandManager.getCommandForID (id);
            if (info == nullptr)
                continue;

            juce::StringArray presses;
            for (const auto& press : keys->getKeyPressesAssignedToCommand (id))
                presses.add (press.getTextDescription());

            // Padding to 52 characters lines the keys up in a column: a name of 12 characters is
            // followed by 40 blanks. It relies on the monospaced font set in showQuickHelp.
            text << "  " << info->shortName.paddedRight (' ', 52) << presses.joinIntoString ("  /  ") << "\n";
        }
        text << "\n";
    }

    // Mouse actions are not commands, so this part is fixed text and has to be edited by hand when
    // a gesture changes.
    text << TRANS ("MOUSE\n"
                   "  Trascina il bordo inferiore di una traccia      altezza traccia (Maiusc: tutte)\n"
                   "  Doppio clic sul nome della traccia              rinomina\n"
                   "  Clic sul righello                               sposta la testina\n"
                   "  Maiusc + trascina sul righello                  regione di loop\n"
                   "  Doppio clic sul righello                        elimina la regione di loop\n"
                   "  Cmd + rotella / pinch                           zoom orizzontale\n"
                   "  Alt + rotella                                   altezza delle tracce\n"
                   "  Clic destro su clip, traccia, marker            menu contestuale\n");
    return text;
}

void MainComponent::showQuickHelp()
{
    auto editor = std::make_unique<juce::TextEditor>();
    editor->setMultiLine (true, true);
    editor->setReadOnly (true);
    editor->setFont (juce::Font (juce::Font::getDefaultMonospacedFontName(), 12.0f, juce::Font::bold));
    editor->setColour (juce::TextEditor::backgroundColourId, theme::colourTable.bg);
    // False keeps the editor from sending a change notification for text that nobody typed.
    editor->setText (quickHelpText(), false);
    editor->setCaretPosition (0);
    editor->setSize (700, 640);

    // The editor is handed over to the window here and must not be used afterwards. Without a
    // window there is nothing to adjust.
    if (auto* window = dialogs::launchWindow (std::move (editor), TRANS ("Guida rapida e scorciatoie"), this))
    {
        window->setBackgroundColour (theme::colourTable.bg);
        window->setResizable (true, false);
    }
}

} // namespace vesk
