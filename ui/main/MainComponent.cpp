#include "ui/main/MainComponent.h"
#include "ui/main/CommandTable.h"
#include "ui/main/DeviceStateFile.h"
#include "ui/mixer/MixerView.h"

#include "base/Settings.h"
#include "export/ProjectRenderers.h"
#include "fx/PluginHost.h"
#include "model/Project.h"
#include "ui/dialogs/Dialogs.h"
#include "ui/fx/InsertWindows.h"
#include "ui/look/Theme.h"
#include "ui/look/ThemeList.h"

namespace vesk
{

MainComponent::MainComponent (bool forSnapshot)
    : snapshotOnly (forSnapshot),
      homeButton (theme::IconButton::returnToStart, theme::colourTable.blue),
      playButton (theme::IconButton::play, theme::colourTable.green),
      pauseButton (theme::IconButton::pause, theme::colourTable.yellow),
      stopButton (theme::IconButton::stop, theme::colourTable.blue),
      recordButton (theme::IconButton::record, theme::colourTable.accent),
      addTrackButton (TRANS ("+ TRACCIA")),
      prevMarkerButton (juce::String::fromUTF8 ("\xe2\x97\x80")),
      nextMarkerButton (juce::String::fromUTF8 ("\xe2\x96\xb6")),
      stripMenuButton (juce::String::fromUTF8 ("\xe2\x8b\xaf"))
{
    openAudioDevice();
    createModel();
    engine.onDeviceRate = [this] (double rate) { deviceRateChanged (rate); };
    createTimeline();
    createEditBar();
    setUpMixer();

    createControls();
    setUpViewer();
    readSettings();
    setUpEntries();
    setUpStrip();

    if (const int pos = settings::read (settings::transportPos); pos != 0)
    {
        juce::Component::SafePointer<MainComponent> safe (this);
        juce::MessageManager::callAsync ([safe, pos] {
            if (safe != nullptr)
                safe->setStripPos (pos);
        });
    }

    theme::themeChangedHook = [this] { menuItemsChanged(); };

    setUpToolbarButtons();
    setUpTransportButtons();
    setUpExportButton();
    setUpImportButton();
    setUpQuitButton();

    registerCommands();
    setWantsKeyboardFocus (true);
    project->addChangeListener (this);
    setSize (1440, 900);
    startTimerHz (30);
    timeline->zoomToFit();
    updateWindowTitle();

    checkRecovery();
    juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<MainComponent> (this)] {
        if (safe != nullptr)
            safe->runStartupGate();
    });
}

MainComponent::~MainComponent()
{
    stopTimer();
    // The command manager is a member: it is gone before the menu bar model's own
    // destructor would stop watching it.
    setApplicationCommandManagerToWatch (nullptr);
    project->removeChangeListener (this);
    engine.onDeviceRate = nullptr;

    if (engine.recording.isRecording())
    {
        engine.transport.stop();
        engine.stopRecording();   // the takes of an interrupted recording are dropped
    }

    if (stripWindow != nullptr)
    {
        stripWindow->clearContentComponent();
        stripWindow.reset();
    }

    if (videoWindow != nullptr)
    {
        videoWindow->clearContentComponent();
        videoWindow.reset();
    }
    adrPanel = nullptr;
    adrWindow.reset();
    notesWindow.reset();
    scriptWindow.reset();
    directorWindow.reset();
    cueWindow.reset();
    themeEditorWindow.reset();
    theme::themeChangedHook = nullptr;
    insertWindows->closeAllWindows();
    clearRecoveryFiles();
    closeSettingsDialogs();

    if (auto* dialog = audioSettingsDialog.getComponent())
    {
        dialog->exitModalState (0);
        delete dialog;
    }

    // At shutdown nobody is left to tell: the next start opens the default device.
    writeDeviceState (engine);
    engine.shutdown();

    // The project goes before the plug-in host and the engine (reverse declaration order).
}

//==============================================================================
void MainComponent::openAudioDevice()
{
    formatManager.registerBasicFormats();
    const auto saved = readDeviceState();
    engine.initialise (saved.get());
}

void MainComponent::createModel()
{
    pluginHost = std::make_unique<PluginHost> ([this] { return engine.sampleRate(); });
    insertWindows = std::make_unique<InsertWindows> (*pluginHost);
    project = std::make_unique<Project> (formatManager, engine.sampleRate());
    connectRenderers (*project);

    project->onSessionPublished = [this] (std::shared_ptr<const Session> session) { engine.setSession (std::move (session)); };
    project->onSessionLoaded = [this] { pluginHost->restoreAll (project->session); };
    project->onAskDeleteAutomation = [] (std::function<void (int)> answer) {
        dialogs::Question question;
        question.icon = juce::MessageBoxIconType::QuestionIcon;
        question.title = TRANS ("Elimina take");
        question.message = TRANS ("Le take da eliminare hanno dei punti di automazione. Eliminare anche l'automazione relativa a queste take?");
        question.buttons = { TRANS ("Elimina anche l'automazione"), TRANS ("Solo le take"), TRANS ("Annulla") };
        dialogs::ask (question, nullptr, [answer = std::move (answer)] (int index) {
            if (answer != nullptr)
                answer (index == 0 ? 1 : index == 1 ? 0 : 2);
        });
    };
    project->queryPlaying = [this] { return engine.transport.isPlaying(); };
    project->queryPosition = [this] { return currentPosition(); };

    pluginHost->onChange = [this] {
        project->markModified();
        adviseBuffer (false);
    };
    pluginHost->onError = [] (const juce::String& text) { showWarning (text); };

    project->newSession (false);
}

void MainComponent::createControls()
{
    for (juce::Component* c : std::initializer_list<juce::Component*> { &homeButton, &playButton, &pauseButton, &stopButton,
                                                                        &recordButton, &loopButton, &monitorButton,
                                                                        &preRollButton, &addTrackButton })
    {
        c->setWantsKeyboardFocus (false);
        addAndMakeVisible (c);
    }
    toolbarControls[ToolbarLayout::loop] = &loopButton;
    toolbarControls[ToolbarLayout::monitor] = &monitorButton;
    toolbarControls[ToolbarLayout::preRoll] = &preRollButton;
    toolbarControls[ToolbarLayout::addTrack] = &addTrackButton;

    loopButton.setButtonText (TRANS ("LOOP"));
    for (auto* b : { &loopButton, &monitorButton, &preRollButton })
        b->setClickingTogglesState (true);
}

void MainComponent::readSettings()
{
    returnToStart = settings::read (settings::returnToStart);
    project->snapZero = settings::read (settings::snapZero);
    project->autoFadeMs = settings::read (settings::autoFadeMs);
    project->takeFadeInMs = settings::read (settings::takeFadeInMs);
    project->takeFadeOutMs = settings::read (settings::takeFadeOutMs);
    engine.setDefaultInput (settings::read (settings::defaultInput));
    engine.recording.setBits (settings::read (settings::recBits));
    engine.recording.setRate (settings::read (settings::recRate));

    const auto layout = settings::read (settings::layout);
    for (int i = 0; i < (int) layoutPresets.size(); ++i)
        if (layout == layoutPresets[(size_t) i].id)
            setLayout (i, false);
}

void MainComponent::setUpEntries()
{
    const auto mono = juce::Font::getDefaultMonospacedFontName();
    for (auto* entry : { &timecodeEntry, &markerEntry })
    {
        entry->setJustification (juce::Justification::centred);
        entry->setColour (juce::TextEditor::backgroundColourId, juce::Colour (0xff101418));
        entry->setColour (juce::TextEditor::textColourId, theme::colourTable.playhead);
        entry->setColour (juce::TextEditor::outlineColourId, theme::colourTable.border);
        entry->setColour (juce::TextEditor::focusedOutlineColourId, theme::colourTable.accent);
        entry->setSelectAllWhenFocused (true);
        entry->onEscapeKey = [this] {
            returnFocus();
            updateTransportFields (true);
        };
        entry->onFocusLost = [this] { updateTransportFields (true); };
    }

    timecodeEntry.setFont (juce::Font (mono, 15.0f, juce::Font::bold));
    timecodeEntry.setInputRestrictions (16, "0123456789:;.,");
    timecodeEntry.onReturnKey = [this] { timecodeEntered(); };
    timecodeEntry.setTooltip (TRANS ("Scrivi il timecode (hh:mm:ss:ff, oppure solo le cifre) e premi Invio; Esc annulla"));

    markerEntry.setFont (juce::Font (mono, 14.0f, juce::Font::bold));
    markerEntry.setInputRestrictions (4, "0123456789");
    markerEntry.onReturnKey = [this] { markerNumberEntered(); };
    markerEntry.setTooltip (TRANS ("Scrivi il numero del marker (1 = il primo sulla timeline) e premi Invio"));

    // Text set by an earlier layout keeps the look it was written with unless told.
    for (auto* entry : { &timecodeEntry, &markerEntry })
    {
        entry->applyFontToAllText (entry->getFont());
        entry->applyColourToAllText (theme::colourTable.playhead);
    }
}

void MainComponent::setUpStrip()
{
    stripMenuButton.onClick = [this] { stripMenu(); };
    stripMenuButton.setTooltip (TRANS ("Posizione della barra: sotto o sopra il mixer, in alto, oppure staccata"));
    for (auto [button, command] : { std::pair (&prevMarkerButton, (int) CommandIds::previousMarker),
                                    std::pair (&nextMarkerButton, (int) CommandIds::nextMarker) })
        button->onClick = [this, command = command] {
            grabKeyboardFocus();
            commandManager.invokeDirectly (command, false);
            updateTransportFields (true);
        };
    prevMarkerButton.setTooltip (TRANS ("Marker precedente"));
    nextMarkerButton.setTooltip (TRANS ("Marker successivo"));
    for (auto* b : { &prevMarkerButton, &nextMarkerButton, &stripMenuButton })
        b->getProperties().set ("square", true);

    for (juce::Button* b : std::initializer_list<juce::Button*> { &homeButton, &playButton, &pauseButton, &stopButton,
                                                                  &recordButton, &prevMarkerButton, &nextMarkerButton,
                                                                  &stripMenuButton })
    {
        b->setWantsKeyboardFocus (false);
        b->setMouseClickGrabsKeyboardFocus (false);
    }

    for (juce::Component* c : std::initializer_list<juce::Component*> { &homeButton, &playButton, &pauseButton, &stopButton,
                                                                        &recordButton, &timecodeEntry, &prevMarkerButton,
                                                                        &markerEntry, &nextMarkerButton, &stripMenuButton })
        transportStrip.addAndMakeVisible (c);

    transportStrip.onPaint = [this] (juce::Graphics& g) { paintTransportStrip (g); };
    transportStrip.onResized = [this] { layoutTransportStrip(); };
    transportStrip.onRightClick = [this] { stripMenu(); };
    addAndMakeVisible (transportStrip);
}

void MainComponent::setUpToolbarButtons()
{
    homeButton.onClick = [this] { engine.transport.locate (0); };
    homeButton.setTooltip (TRANS ("Vai all'inizio (Home)"));

    addTrackButton.onClick = [this] { project->addTrack(); };
    addTrackButton.setTooltip (TRANS ("Aggiunge una traccia (Maiusc + Ctrl + T)"));

    inputMeter.setTooltip (TRANS ("Livello dell'ingresso audio"));
    addAndMakeVisible (inputMeter);
    toolbarControls[ToolbarLayout::inputMeter] = &inputMeter;
}

void MainComponent::setUpTransportButtons()
{
    recordButton.setColour (juce::TextButton::buttonColourId, juce::Colour (0xff5a2420));
    recordButton.setColour (juce::TextButton::buttonOnColourId, theme::colourTable.accent);
    recordButton.setColour (juce::TextButton::textColourOffId, juce::Colour (0xffff8a7d));
    playButton.setColour (juce::TextButton::buttonOnColourId, theme::colourTable.green.darker (0.3f));

    playButton.onClick = [this] { togglePlay(); };
    pauseButton.onClick = [this] { pauseResume(); };
    stopButton.onClick = [this] { stop(); };
    recordButton.onClick = [this] {
        if (engine.recording.isRecording())
            finishRecording();
        else
            startRecording();
    };
    loopButton.onClick = [this] { toggleLoop(); };
    monitorButton.onClick = [this] { setInputMonitoring (monitorButton.getToggleState()); };
    preRollButton.onClick = [this] { project->recPreRoll = preRollButton.getToggleState(); };
    preRollButton.setToggleState (project->recPreRoll, juce::dontSendNotification);

    playButton.setTooltip (TRANS ("Play / Stop (barra spaziatrice)"));
    pauseButton.setTooltip (TRANS ("Pausa: ferma la riproduzione lasciando la testina dov'e'. Un altro clic (o Maiusc + spazio) riprende da li'"));
    stopButton.setTooltip (TRANS ("Stop"));
    recordButton.setTooltip (TRANS ("Registra sulle tracce armate (R). Se nessuna e' armata usa la traccia selezionata"));
    loopButton.setTooltip (TRANS ("Loop (L). Maiusc + trascina sul righello per definire la regione"));
    monitorButton.setTooltip (TRANS ("Ascolta in cuffia l'ingresso delle tracce armate (I). Si puo' scegliere per traccia con il tasto I nell'intestazione. Usa le cuffie per evitare il feedback"));
    preRollButton.setTooltip (TRANS ("Preroll nella registrazione libera: premendo Rec la testina torna indietro della durata del preroll (Impostazioni sessione) e parte il conto alla rovescia; si registra dal punto della testina"));
}

//==============================================================================
juce::int64 MainComponent::currentPosition() const
{
    const auto pending = engine.transport.pendingLocate();
    return pending >= 0 ? pending : engine.transport.playPosition();
}

void MainComponent::deviceRateChanged (double newRate)
{
    engine.transport.followDeviceRate (newRate, project->sampleRate, [this] (double rate) {
        project->setSampleRate (rate);
        pluginHost->prepareAll (project->session);
    });
}

void MainComponent::changeListenerCallback (juce::ChangeBroadcaster*)
{
    insertWindows->closeStaleWindows (project->session);
    showSessionVideo();
    updateWindowTitle();
    editBar->showTrackHeight (timeline->averageTrackHeight());
    menuItemsChanged();
    repaint (statusBarRect);
    updateTransportFields (true);
}

void MainComponent::showWarning (const juce::String& message)
{
    dialogs::tell (juce::MessageBoxIconType::WarningIcon, TRANS ("Quillory"), message);
}

void MainComponent::updateWindowTitle()
{
    if (onTitleChanged == nullptr)
        return;

    auto title = project->currentFile == juce::File() ? TRANS ("Senza titolo")
                                                      : project->currentFile.getFileNameWithoutExtension();
    if (project->modified)
        title << " *";
    onTitleChanged (title + TRANS (" - Quillory"));
}

void MainComponent::returnFocus()
{
    if (isShowing())
        grabKeyboardFocus();
    else
        giveAwayKeyboardFocus();
}

} // namespace vesk
