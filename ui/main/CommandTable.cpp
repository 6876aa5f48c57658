#include "ui/main/CommandTable.h"

#include <algorithm>

namespace vesk::commands
{

const std::vector<Command>& table()
{
    static const std::vector<Command> rows {
        { CommandIds::newSession, "File", "Nuova sessione", { { 'n', juce::ModifierKeys::commandModifier } } },
        { CommandIds::openSession, "File", "Apri...", { { 'o', juce::ModifierKeys::commandModifier } } },
        { CommandIds::saveSession, "File", "Salva", { { 's', juce::ModifierKeys::commandModifier } } },
        { CommandIds::saveSessionAs, "File", "Salva con nome...", { { 's', juce::ModifierKeys::commandModifier | juce::ModifierKeys::shiftModifier } } },
        { CommandIds::importAudio, "File", "Importa audio...", { { 'i', juce::ModifierKeys::commandModifier } } },
        { CommandIds::exportAudio, "File", "Esporta audio...", { { 'e', juce::ModifierKeys::commandModifier } } },
        { CommandIds::audioSettings, "File", "Impostazioni audio...", {} },
        { CommandIds::undo, "Modifica", "Annulla (Undo)", { { 'z', juce::ModifierKeys::commandModifier } } },
        { CommandIds::redo, "Modifica", "Ripeti", { { 'z', juce::ModifierKeys::commandModifier | juce::ModifierKeys::shiftModifier } } },
        { CommandIds::selectAll, "Modifica", "Seleziona tutto", { { 'a', juce::ModifierKeys::commandModifier } } },
        { CommandIds::deleteSelection, "Modifica", "Elimina", { { juce::KeyPress::deleteKey, 0 }, { juce::KeyPress::backspaceKey, 0 } } },
        { CommandIds::duplicateSelection, "Modifica", "Duplica", { { 'd', juce::ModifierKeys::commandModifier } } },
        { CommandIds::splitAtPlayhead, "Modifica", "Dividi alla testina", { { 's', 0 } } },
        { CommandIds::newTrack, "Traccia", "Nuova traccia", { { 't', juce::ModifierKeys::commandModifier | juce::ModifierKeys::shiftModifier } } },
        { CommandIds::deleteTrack, "Traccia", "Elimina traccia selezionata", {} },
        { CommandIds::renameTrack, "Traccia", "Rinomina traccia selezionata...", {} },
        { CommandIds::playStop, "Trasporto", "Play", { { juce::KeyPress::spaceKey, 0 } } },
        { CommandIds::goToStart, "Trasporto", "Vai all'inizio", { { juce::KeyPress::homeKey, 0 } } },
        { CommandIds::goToEnd, "Trasporto", "Vai alla fine", { { juce::KeyPress::endKey, 0 } } },
        { CommandIds::toggleLoop, "Trasporto", "Loop", { { 'l', 0 } } },
        { CommandIds::loopFromSelection, "Trasporto", "Loop dalla selezione", { { 'l', juce::ModifierKeys::shiftModifier } } },
        { CommandIds::frameBack, "Trasporto", "Indietro di un fotogramma", { { juce::KeyPress::leftKey, 0 } } },
        { CommandIds::frameForward, "Trasporto", "Avanti di un fotogramma", { { juce::KeyPress::rightKey, 0 } } },
        { CommandIds::secondBack, "Trasporto", "Indietro di un secondo", { { juce::KeyPress::leftKey, juce::ModifierKeys::shiftModifier } } },
        { CommandIds::secondForward, "Trasporto", "Avanti di un secondo", { { juce::KeyPress::rightKey, juce::ModifierKeys::shiftModifier } } },
        { CommandIds::toggleSnap, "Vista", "Aggancio (snap)", { { 'n', 0 } } },
        { CommandIds::toggleFollow, "Vista", "Segui la testina", { { 'f', 0 } } },
        { CommandIds::zoomIn, "Vista", "Zoom avanti", { { '=', 0 }, { '+', 0 } } },
        { CommandIds::zoomOut, "Vista", "Zoom indietro", { { '-', 0 } } },
        { CommandIds::zoomToFit, "Vista", "Adatta allo schermo", { { 'z', juce::ModifierKeys::shiftModifier } } },
        { CommandIds::toggleMixer, "Vista", "Mostra mixer", { { 'm', juce::ModifierKeys::shiftModifier } } },
        { CommandIds::tallerTracks, "Vista", "Tracce piu' alte", { { juce::KeyPress::upKey, juce::ModifierKeys::commandModifier } } },
        { CommandIds::shorterTracks, "Vista", "Tracce piu' basse", { { juce::KeyPress::downKey, juce::ModifierKeys::commandModifier } } },
        { CommandIds::toggleRecord, "Trasporto", "Registra", { { 'r', 0 } } },
        { CommandIds::armSelectedTrack, "Traccia", "Arma/disarma traccia selezionata", { { 'a', 0 } } },
        { CommandIds::toggleInputMonitoring, "Trasporto", "Ascolta in cuffia l'ingresso delle tracce armate", { { 'i', 0 } } },
        { CommandIds::importVideo, "File", "Importa video...", { { 'i', juce::ModifierKeys::commandModifier | juce::ModifierKeys::shiftModifier } } },
        { CommandIds::removeVideo, "File", "Rimuovi video", {} },
        { CommandIds::exportVideoWithMix, "File", "Esporta video con mix...", { { 'e', juce::ModifierKeys::commandModifier | juce::ModifierKeys::shiftModifier } } },
        { CommandIds::toggleVideo, "Vista", "Mostra video", { { 'v', juce::ModifierKeys::shiftModifier } } },
        { CommandIds::toggleVideoDetached, "Vista", "Stacca la finestra video", { { 'd', juce::ModifierKeys::shiftModifier } } },
        { CommandIds::fitTrackHeights, "Vista", "Adatta l'altezza delle tracce", { { 'f', juce::ModifierKeys::shiftModifier } } },
        { CommandIds::videoEarlier, "Vista", "Anticipa il video di 1 ms", { { ',', 0 } } },
        { CommandIds::videoLater, "Vista", "Ritarda il video di 1 ms", { { '.', 0 } } },
        { CommandIds::toolSelect, "Strumenti", "Selezione", { { 'v', 0 } } },
        { CommandIds::toolBlade, "Strumenti", "Lama", { { 'b', 0 } } },
        { CommandIds::toolSlip, "Strumenti", "Slip", { { 'y', 0 } } },
        { CommandIds::toolHand, "Strumenti", "Mano", { { 'h', 0 } } },
        { CommandIds::toolZoom, "Strumenti", "Zoom", { { 'z', 0 } } },
        { CommandIds::rippleDelete, "Modifica", "Elimina con ripple", { { juce::KeyPress::deleteKey, juce::ModifierKeys::shiftModifier }, { juce::KeyPress::backspaceKey, juce::ModifierKeys::shiftModifier } } },
        { CommandIds::trimStartToPlayhead, "Modifica", "Taglia l'inizio alla testina", { { 'q', 0 } } },
        { CommandIds::trimEndToPlayhead, "Modifica", "Taglia la fine alla testina", { { 'w', 0 } } },
        { CommandIds::moveTrackUp, "Traccia", "Sposta la traccia su", { { juce::KeyPress::upKey, juce::ModifierKeys::commandModifier | juce::ModifierKeys::altModifier } } },
        { CommandIds::moveTrackDown, "Traccia", "Sposta la traccia giù", { { juce::KeyPress::downKey, juce::ModifierKeys::commandModifier | juce::ModifierKeys::altModifier } } },
        { CommandIds::duplicateTrack, "Traccia", "Duplica la traccia", { { 'd', juce::ModifierKeys::commandModifier | juce::ModifierKeys::shiftModifier } } },
        { CommandIds::addTrackPlugin, "Traccia", "Aggiungi plug-in VST3 alla traccia selezionata...", { { 'p', 0 } } },
        { CommandIds::addMasterPlugin, "Traccia", "Aggiungi plug-in VST3 al master...", {} },
        { CommandIds::togglePluginDelayCompensation, "Trasporto", "Compensazione latenza plug-in", {} },
        { CommandIds::addMarker, "Marker", "Aggiungi marker alla testina", { { 'm', 0 } } },
        { CommandIds::previousMarker, "Marker", "Marker precedente", { { juce::KeyPress::leftKey, juce::ModifierKeys::altModifier } } },
        { CommandIds::nextMarker, "Marker", "Marker successivo", { { juce::KeyPress::rightKey, juce::ModifierKeys::altModifier } } },
        { CommandIds::exportMarkersCsv, "Marker", "Esporta elenco marker (CSV)...", {} },
        { CommandIds::toolAutomation, "Strumenti", "Automazione", { { 'u', 0 } } },
        { CommandIds::clearShownAutomation, "Traccia", "Cancella l'automazione mostrata (volume, pan o send) della traccia selezionata", {} },
        { CommandIds::quickHelp, "Aiuto", "Guida rapida e scorciatoie...", { { '?', 0 } } },
        { CommandIds::collectMedia, "File", "Raccogli i media nella cartella del progetto...", {} },
        { CommandIds::clearRecentFiles, "File", "Svuota l'elenco dei file recenti", {} },
        { CommandIds::sessionSettings, "File", "Impostazioni sessione: timecode e ZEV...", {} },
        { CommandIds::toggleTimecodeRuler, "Vista", "Righello in timecode", {} },
        { CommandIds::showAdrWindow, "ZEV", "Finestra ZEV", { { 'a', juce::ModifierKeys::commandModifier | juce::ModifierKeys::shiftModifier } } },
        { CommandIds::importCues, "ZEV", "Importa cue da Pro Tools / EDL / tabella...", {} },
        { CommandIds::newCue, "ZEV", "Nuovo cue dalla regione di loop o dalla testina", {} },
        { CommandIds::recordCue, "ZEV", "Registra il cue selezionato", { { 'r', juce::ModifierKeys::commandModifier | juce::ModifierKeys::shiftModifier } } },
        { CommandIds::nextCue, "ZEV", "Cue successivo", { { juce::KeyPress::rightKey, juce::ModifierKeys::commandModifier | juce::ModifierKeys::shiftModifier } } },
        { CommandIds::previousCue, "ZEV", "Cue precedente", { { juce::KeyPress::leftKey, juce::ModifierKeys::commandModifier | juce::ModifierKeys::shiftModifier } } },
        { CommandIds::exportCueSheetCsv, "ZEV", "Esporta cue sheet (CSV)...", {} },
        { CommandIds::exportCuesProTools, "ZEV", "Esporta cue come marker Pro Tools (testo)...", {} },
        { CommandIds::exportActiveTakes, "ZEV", "Esporta take attivi (BWF con timecode)...", {} },
        { CommandIds::timeStretchSelected, "Modifica", "Time-stretch dei clip selezionati...", { { 't', juce::ModifierKeys::commandModifier | juce::ModifierKeys::altModifier } } },
        { CommandIds::toolStretch, "Strumenti", "Stretch", { { 'e', 0 } } },
        { CommandIds::toggleReturnToStart, "Trasporto", "Allo stop la testina torna al punto di partenza", {} },
        { CommandIds::quit, "File", "Esci", { { 'q', juce::ModifierKeys::commandModifier } } },
        { CommandIds::printCueSheetByCharacter, "ZEV", "Foglio cue e copione per personaggio (stampabile)...", {} },
        { CommandIds::alignToGuide, "Modifica", "Allinea alla guida (sincronia automatica)...", {} },
        { CommandIds::autoDucking, "Traccia", "Ducking automatico del fondo sotto i dialoghi...", {} },
        { CommandIds::detectVideoCuts, "Marker", "Rileva i tagli del video (marker)...", {} },
        { CommandIds::toggleScriptReader, "ZEV", "Lettore copione per l'attore", {} },
        { CommandIds::toggleActorHeadphones, "ZEV", "Cuffie dell'attore e talkback...", {} },
        { CommandIds::relinkMedia, "File", "Ricollega i media mancanti...", {} },
        { CommandIds::saveVersion, "File", "Salva una versione della sessione...", {} },
        { CommandIds::sessionVersions, "File", "Versioni della sessione...", {} },
        { CommandIds::checkSession, "File", "Controlla la sessione prima della consegna...", {} },
        { CommandIds::dubbingWorkflow, "Aiuto", "Flusso di lavoro del doppiaggio", {} },
        { CommandIds::reconform, "Modifica", "ReConform: nuovo montaggio da EDL...", {} },
        { CommandIds::toggleMtcSync, "Trasporto", "Sincronia esterna (MTC)...", {} },
        { CommandIds::toggleMidiController, "Trasporto", "Controller MIDI (mixer)...", {} },
        { CommandIds::customiseShortcuts, "Aiuto", "Personalizza le scorciatoie da tastiera...", {} },
        { CommandIds::importTakesFromFolder, "ZEV", "Importa take registrate da una cartella...", {} },
        { CommandIds::joinSelectedClips, "Modifica", "Unisci i clip selezionati (JOIN)", { { 'j', juce::ModifierKeys::commandModifier } } },
        { CommandIds::toolRange, "Strumenti", "Range", { { 'x', 0 } } },
        { CommandIds::toolMute, "Strumenti", "Mute", { { 'k', 0 } } },
        { CommandIds::toolEraser, "Strumenti", "Gomma", { { 'g', 0 } } },
        { CommandIds::toolComp, "Strumenti", "Comp", { { 'c', 0 } } },
        { CommandIds::rangeSplitAtEdges, "Modifica", "Range: dividi ai bordi", {} },
        { CommandIds::rangeDelete, "Modifica", "Range: elimina (lascia il vuoto)", {} },
        { CommandIds::rangeRemove, "Modifica", "Range: rimuovi (chiude il vuoto)", {} },
        { CommandIds::rangeKeepOnly, "Modifica", "Range: tieni solo il range", {} },
        { CommandIds::rangeLoop, "Modifica", "Range: loop sul range", {} },
        { CommandIds::cycleEditMode, "Modifica", "Modalita' di modifica: cambia (Normale, Ripple, Shuffle)", {} },
        { CommandIds::stripSilence, "Modifica", "Rileva / elimina i silenzi dei clip selezionati...", {} },
        { CommandIds::invertPhase, "Modifica", "Elabora: inverti la fase dei clip selezionati", {} },
        { CommandIds::reverseClips, "Modifica", "Elabora: reverse dei clip selezionati", {} },
        { CommandIds::removeDcOffset, "Modifica", "Elabora: rimuovi il DC offset dei clip selezionati", {} },
        { CommandIds::normaliseLoudness, "Modifica", "Elabora: normalizza al loudness i clip selezionati...", {} },
        { CommandIds::toggleInfoLine, "Vista", "Info clip (Info Line)", { { 'i', juce::ModifierKeys::commandModifier | juce::ModifierKeys::altModifier } } },
        { CommandIds::toggleSnapToZero, "Modifica", "Tagli sul passaggio per lo zero (Snap to Zero Crossing)", {} },
        { CommandIds::cycleAutoFades, "Modifica", "Dissolvenze automatiche: ", {} },
        { CommandIds::crossfadeClips, "Modifica", "Crossfade tra due clip selezionati...", {} },
        { CommandIds::batchExport, "File", "Esporta in batch (piu' formati insieme)...", {} },
        { CommandIds::exportClipPackage, "File", "Esporta il pacchetto della sessione (Clip Package)...", {} },
        { CommandIds::exportTrackArchive, "Traccia", "Esporta le tracce selezionate come archivio (Track Archive)...", {} },
        { CommandIds::importTrackArchive, "Traccia", "Importa un archivio di tracce...", {} },
        { CommandIds::toggleSessionNotes, "Vista", "Note di sessione (Notepad)", {} },
        { CommandIds::cycleMarkerFromLoop, "Marker", "Marker di ciclo dalla regione di loop", {} },
        { CommandIds::toolTimeWarp, "Strumenti", "Time Warp", { { 'o', 0 } } },
        { CommandIds::toolScrub, "Strumenti", "Scrub", { { 'j', 0 } } },
        { CommandIds::timeWarpApply, "Modifica", "Time Warp: applica", { { juce::KeyPress::returnKey, 0 } } },
        { CommandIds::timeWarpClearPoints, "Modifica", "Time Warp: annulla i punti", { { juce::KeyPress::escapeKey, 0 } } },
        { CommandIds::setSyncPoint, "Modifica", "Punto di sincronia: imposta alla testina", { { 's', juce::ModifierKeys::altModifier } } },
        { CommandIds::removeSyncPoint, "Modifica", "Punto di sincronia: togli", {} },
        { CommandIds::moveSyncPointToCue, "Modifica", "Punto di sincronia: porta sul cue (o sulla testina)", { { 's', juce::ModifierKeys::altModifier | juce::ModifierKeys::shiftModifier } } },
        { CommandIds::alignPhrasesToGuide, "Modifica", "Allinea alla guida frase per frase (Time Warp)...", {} },
        { CommandIds::toolClipEnvelope, "Strumenti", "Inviluppo del clip", { { 'd', 0 } } },
        { CommandIds::clearClipGainEnvelope, "Modifica", "Cancella l'inviluppo di guadagno dei clip selezionati", {} },
        { CommandIds::openSampleEditor, "Modifica", "Sample Editor (clip selezionato)...", {} },
        { CommandIds::splitAtHitpoints, "Modifica", "Dividi sui punti di attacco (hitpoints)...", {} },
        { CommandIds::insertSilence, "Modifica", "Inserisci silenzio (sposta tutto)...", {} },
        { CommandIds::removeTime, "Modifica", "Rimuovi tempo (chiude il vuoto su tutto)...", {} },
        { CommandIds::toggleMediaPool, "File", "Pool dei media...", {} },
        { CommandIds::logicalEditor, "Modifica", "Editor logico (seleziona o modifica i clip per condizione)...", {} },
        { CommandIds::batchRename, "Modifica", "Rinomina in blocco...", {} },
        { CommandIds::toggleAbCompare, "Traccia", "Confronto A/B con il riferimento", { { '`', 0 } } },
        { CommandIds::toggleReferenceTrack, "Traccia", "Traccia di riferimento (non suona, solo per il confronto A/B)", {} },
        { CommandIds::toggleDirectorMix, "ZEV", "Mix del direttore per le cuffie (livelli per traccia)...", {} },
        { CommandIds::userManual, "Aiuto", "Manuale utente", { { juce::KeyPress::F1Key, 0 } } },
        { CommandIds::userManualOtherLanguage, "Aiuto", "User manual (English)", {} },
        { CommandIds::termsOfUse, "Aiuto", "Condizioni d'uso...", {} },
        { CommandIds::thirdPartyLicences, "Aiuto", "Licenze di terze parti...", {} },
        { CommandIds::separateStems, "Modifica", "Separa dialoghi / musica / effetti...", {} },
        { CommandIds::levelTrackVolume, "Traccia", "Livella il volume della traccia (automazione)...", {} },
        { CommandIds::splitVoices, "Modifica", "Dividi le voci in maschile e femminile...", {} },
        { CommandIds::editWithAraPlugin, "Modifica", "Modifica con plug-in ARA (Lumisk, Melodyne...)...", {} },
        { CommandIds::nudgeClipsFrameBack, "Modifica", "Sposta i clip indietro di un fotogramma", { { juce::KeyPress::leftKey, juce::ModifierKeys::altModifier } } },
        { CommandIds::nudgeClipsFrameForward, "Modifica", "Sposta i clip avanti di un fotogramma", { { juce::KeyPress::rightKey, juce::ModifierKeys::altModifier } } },
        { CommandIds::nudgeClipsSecondBack, "Modifica", "Sposta i clip indietro di un secondo", { { juce::KeyPress::leftKey, juce::ModifierKeys::altModifier | juce::ModifierKeys::shiftModifier } } },
        { CommandIds::nudgeClipsSecondForward, "Modifica", "Sposta i clip avanti di un secondo", { { juce::KeyPress::rightKey, juce::ModifierKeys::altModifier | juce::ModifierKeys::shiftModifier } } },
        { CommandIds::showSettings, "File", "Impostazioni...", { { ',', juce::ModifierKeys::commandModifier } } },
        { CommandIds::pauseResume, "Trasporto", "Pausa", { { juce::KeyPress::spaceKey, juce::ModifierKeys::shiftModifier } } },    };
    return rows;
}

const Command* find (int id)
{
    const auto& rows = table();
    const auto it = std::lower_bound (rows.begin(), rows.end(), id,
                                      [] (const Command& c, int value) { return c.id < value; });
    return it != rows.end() && it->id == id ? &*it : nullptr;
}

std::vector<int> registrationOrder()
{
    std::vector<int> order;
    for (int id = CommandIds::newSession; id <= CommandIds::audioSettings; ++id)
        order.push_back (id);
    order.push_back (CommandIds::showSettings);
    for (int id = CommandIds::undo; id <= CommandIds::playStop; ++id)
        order.push_back (id);
    order.push_back (CommandIds::pauseResume);
    for (const auto& row : table())
        if (row.id >= CommandIds::goToStart && row.id <= CommandIds::nudgeClipsSecondForward)
            order.push_back (row.id);
    return order;
}

juce::Array<juce::KeyPress> defaultKeys (const Command& command)
{
    juce::Array<juce::KeyPress> keys;
    for (const auto& key : command.keys)
        keys.add (juce::KeyPress (key.code, juce::ModifierKeys (key.modifiers), 0));
    return keys;
}

} // namespace vesk::commands
