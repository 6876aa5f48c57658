#include "ui/main/MainComponent.h"

#include "model/Project.h"
#include "ui/main/CommandTable.h"
#include "ui/shell/Dialogs.h"
#include "engine/Settings.h"
#include "ui/shell/Theme.h"

namespace vesk
{

namespace
{

using Action = void (*) (MainComponent&);

struct Binding
{
    int id;
    Action run;
};

/** The commands whose action exists, each with it. A command not listed here is not
    registered, so no menu item or key of it exists. */
const std::vector<Binding>& bindings()
{
    using C = CommandIds;
    static const std::vector<Binding> list {
        { C::newSession, [] (MainComponent& m) { m.newSession(); } },
        { C::openSession, [] (MainComponent& m) { m.openDialog(); } },
        { C::saveSession, [] (MainComponent& m) { m.saveCurrent(); } },
        { C::saveSessionAs, [] (MainComponent& m) { m.saveAs(); } },
        { C::exportAudio, [] (MainComponent& m) { m.exportDialog(); } },
        { C::audioSettings, [] (MainComponent& m) { m.showAudioSettings(); } },
        { C::undo, [] (MainComponent& m) { m.project->undo(); } },
        { C::redo, [] (MainComponent& m) { m.project->redo(); } },
        { C::selectAll, [] (MainComponent& m) { m.project->selectAllClips(); } },
        { C::deleteSelection, [] (MainComponent& m) { m.project->requestDelete (false); } },
        { C::duplicateSelection, [] (MainComponent& m) { m.project->duplicateSelectedClips(); } },
        { C::newTrack, [] (MainComponent& m) { m.project->addTrack(); } },
        { C::deleteTrack, [] (MainComponent& m) { m.project->removeTrack (m.project->currentTrack); } },
        { C::playStop, [] (MainComponent& m) { m.togglePlay(); } },
        { C::toggleLoop, [] (MainComponent& m) { m.toggleLoop(); } },
        { C::loopFromSelection, [] (MainComponent& m) { m.loopFromSelection(); } },
        { C::zoomIn, [] (MainComponent& m) { m.timeline->zoomBy (1.5, -1.0f); } },
        { C::zoomOut, [] (MainComponent& m) { m.timeline->zoomBy (2.0 / 3.0, -1.0f); } },
        { C::zoomToFit, [] (MainComponent& m) { m.timeline->zoomToFit(); } },
        { C::armSelectedTrack, [] (MainComponent& m) { m.toggleArmCurrentTrack(); } },
        { C::removeVideo, [] (MainComponent& m) { m.project->removeVideo(); } },
        { C::toggleVideoDetached, [] (MainComponent& m) { m.setViewerDetached (m.videoWindow == nullptr); } },
        { C::fitTrackHeights, [] (MainComponent& m) { m.timeline->fitTrackHeights(); } },
        { C::toolSelect, [] (MainComponent& m) { m.timeline->setTool (Tool::select); } },
        { C::toolBlade, [] (MainComponent& m) { m.timeline->setTool (Tool (1)); } },
        { C::toolSlip, [] (MainComponent& m) { m.timeline->setTool (Tool (2)); } },
        { C::toolHand, [] (MainComponent& m) { m.timeline->setTool (Tool (3)); } },
        { C::toolZoom, [] (MainComponent& m) { m.timeline->setTool (Tool (4)); } },
        { C::rippleDelete, [] (MainComponent& m) { m.project->requestDelete (true); } },
        { C::duplicateTrack, [] (MainComponent& m) { m.project->duplicateTrack (m.project->currentTrack); } },
        { C::toolAutomation, [] (MainComponent& m) { m.timeline->setTool (Tool (5)); } },
        { C::clearShownAutomation, [] (MainComponent& m) { m.project->clearAutomation (m.project->currentTrack); } },
        { C::quickHelp, [] (MainComponent& m) { m.showQuickHelp(); } },
        { C::showAdrWindow, [] (MainComponent& m) {
              if (m.adrWindow != nullptr)
              {
                  m.adrPanel = nullptr;
                  m.adrWindow.reset();
              }
              else
              {
                  m.showAdrWindow();
              }
          } },
        { C::toolStretch, [] (MainComponent& m) { m.timeline->setTool (Tool (6)); } },
        { C::quit, [] (MainComponent& m) { m.requestQuit(); } },
        { C::toggleScriptReader, [] (MainComponent& m) { m.toggleScriptWindow(); } },
        { C::toggleActorHeadphones, [] (MainComponent& m) { m.toggleCueWindow(); } },
        { C::toolRange, [] (MainComponent& m) { m.timeline->setTool (Tool (7)); } },
        { C::toolMute, [] (MainComponent& m) { m.timeline->setTool (Tool (8)); } },
        { C::toolEraser, [] (MainComponent& m) { m.timeline->setTool (Tool (9)); } },
        { C::toolComp, [] (MainComponent& m) { m.timeline->setTool (Tool (10)); } },
        { C::rangeSplitAtEdges, [] (MainComponent& m) { m.project->splitRange(); } },
        { C::rangeDelete, [] (MainComponent& m) { m.project->deleteRange (false); } },
        { C::rangeRemove, [] (MainComponent& m) { m.project->deleteRange (true); } },
        { C::rangeKeepOnly, [] (MainComponent& m) { m.project->cropToRange(); } },
        { C::batchExport, [] (MainComponent& m) { m.batchExportDialog(); } },
        { C::toolTimeWarp, [] (MainComponent& m) { m.timeline->setTool (Tool (11)); } },
        { C::toolScrub, [] (MainComponent& m) { m.timeline->setTool (Tool (12)); } },
        { C::toolClipEnvelope, [] (MainComponent& m) { m.timeline->setTool (Tool (13)); } },
        { C::toggleDirectorMix, [] (MainComponent& m) { m.toggleDirectorWindow(); } },
        { C::pauseResume, [] (MainComponent& m) { m.pauseResume(); } },
    };
    return list;
}

Action findAction (int id)
{
    for (const auto& b : bindings())
        if (b.id == id)
            return b.run;
    return nullptr;
}

/** The tool a tool command selects, or -1 for any other command. */
int toolOf (int id)
{
    using C = CommandIds;
    static const int tools[] { C::toolSelect, C::toolBlade, C::toolSlip, C::toolHand, C::toolZoom,
                               C::toolAutomation, C::toolStretch, C::toolRange, C::toolMute,
                               C::toolEraser, C::toolComp, C::toolTimeWarp, C::toolScrub,
                               C::toolClipEnvelope };
    for (int i = 0; i < (int) std::size (tools); ++i)
        if (tools[i] == id)
            return i;
    return -1;
}

juce::String translated (const char* text)
{
    return juce::translate (juce::String::fromUTF8 (text));
}

} // namespace

//==============================================================================
juce::ApplicationCommandTarget* MainComponent::getNextCommandTarget()
{
    return nullptr;
}

void MainComponent::getAllCommands (juce::Array<juce::CommandID>& ids)
{
    for (const int id : commands::registrationOrder())
        if (findAction (id) != nullptr)
            ids.add (id);
}

void MainComponent::getCommandInfo (juce::CommandID id, juce::ApplicationCommandInfo& info)
{
    const auto* row = commands::find (id);
    if (row == nullptr)
        return;

    using C = CommandIds;
    const auto& session = project->session;
    const bool clipsSelected = ! project->selectedClips.empty();
    const bool hasVideo = session.video != nullptr;

    juce::String name = translated (row->name);
    bool active = true, ticked = false;

    switch (id)
    {
        case C::undo: active = ! project->undoStack.empty(); break;
        case C::redo: active = ! project->redoStack.empty(); break;
        case C::deleteSelection:
        case C::duplicateSelection:
        case C::rippleDelete: active = clipsSelected; break;
        case C::playStop: name = engine.playing.load() ? TRANS ("Stop") : TRANS ("Play"); break;
        case C::toggleLoop: ticked = engine.loopOn.load(); break;
        case C::removeVideo: active = hasVideo; break;
        case C::toggleVideoDetached:
            active = hasVideo;
            name = videoWindow != nullptr ? TRANS ("Aggancia la finestra video") : TRANS ("Stacca la finestra video");
            break;
        case C::showAdrWindow: ticked = adrWindow != nullptr; break;
        case C::toggleScriptReader: ticked = scriptWindow != nullptr; break;
        case C::toggleActorHeadphones: ticked = cueWindow != nullptr; break;
        case C::toggleDirectorMix: ticked = directorWindow != nullptr; break;
        case C::rangeSplitAtEdges:
        case C::rangeDelete:
        case C::rangeRemove:
        case C::rangeKeepOnly:
        case C::rangeLoop:
            active = project->rangeStart < project->rangeEnd && project->rangeFirstTrack >= 0
                     && project->rangeLastTrack >= project->rangeFirstTrack;
            break;
        case C::pauseResume:
            ticked = paused;
            name = paused ? TRANS ("Riprendi") : TRANS ("Pausa");
            break;
        default:
            if (const int tool = toolOf (id); tool >= 0)
                ticked = (int) timeline->tool == tool;
            break;
    }

    info.shortName = name;
    info.description = {};
    info.categoryName = translated (row->category);
    info.flags = 0;
    info.defaultKeypresses = commands::defaultKeys (*row);
    info.setActive (active);
    info.setTicked (ticked);
}

bool MainComponent::perform (const InvocationInfo& invocation)
{
    const int id = invocation.commandID;
    if (id < commands::firstId || id > commands::lastId)
        return false;

    if (const auto action = findAction (id))
        action (*this);

    commandManager.commandStatusChanged();
    return true;
}

void MainComponent::registerCommands()
{
    commandManager.registerAllCommandsForTarget (this);

    if (const auto stored = juce::parseXML (settings::read (settings::keymap)))
        commandManager.getKeyMappings()->restoreFromXml (*stored);

    commandManager.setFirstCommandTarget (this);
    // Key presses of the timeline and the other children come up to this listener; a second
    // listener on the timeline would sound the alert twice for a key of an inactive command.
    addKeyListener (commandManager.getKeyMappings());
}

//==============================================================================
juce::String MainComponent::quickHelpText()
{
    juce::String text = TRANS ("SCORCIATOIE DA TASTIERA\n\n");
    auto* keys = commandManager.getKeyMappings();

    for (const auto& category : commandManager.getCommandCategories())
    {
        text << category.toUpperCase() << "\n";
        for (const auto id : commandManager.getCommandsInCategory (category))
        {
            const auto* info = commandManager.getCommandForID (id);
            if (info == nullptr)
                continue;

            juce::StringArray presses;
            for (const auto& press : keys->getKeyPressesAssignedToCommand (id))
                presses.add (press.getTextDescription());

            text << "  " << info->shortName.paddedRight (' ', 52) << presses.joinIntoString ("  /  ") << "\n";
        }
        text << "\n";
    }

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
    editor->setText (quickHelpText(), false);
    editor->setCaretPosition (0);
    editor->setSize (700, 640);

    if (auto* window = dialogs::launchWindow (std::move (editor), TRANS ("Guida rapida e scorciatoie"), this))
    {
        window->setBackgroundColour (theme::colourTable.bg);
        window->setResizable (true, false);
    }
}

} // namespace vesk
