/*
 * Describes the menu bar as constant data and names its dynamic submenus. Each row is an Entry
 * whose two fields tell its kind: a command id alone is a command item, a Dynamic value with id 0
 * is a dynamic part, and both at their defaults make a separator. The table holds no text for
 * command items and no state such as ticks, just ids in display order. Whoever builds the menus
 * walks menuBar() and asks submenuTitle for the heading of a dynamic row.
 */
#include "ui/main/MenuBarLayout.h"

#include "ui/main/CommandTable.h"

namespace vesk::menus
{

namespace
{
using C = CommandIds;
// Both fields keep their defaults, the pair isSeparator() tests for. A command whose id was 0
// would therefore read as a separator.
const Entry separator {};

// sub (Dynamic::recent) gives { 0, recent }, which isSeparator() rejects because dynamic is set.
// Passing Dynamic::none would give the same value as separator.
Entry sub (Dynamic dynamic) { return { 0, dynamic }; }
} // namespace

// The table is built at the first call and lives until the program ends, so callers may keep
// references and pointers into it. Being const, it cannot follow the session; what varies at run
// time is marked by a Dynamic row instead.
const std::vector<Menu>& menuBar()
{
    // Rows are filled by position: { C::undo } sets command and leaves dynamic at none, so the
    // order of Entry's fields matters here. A command may stand in more than one menu, as
    // sessionSettings does in File and ZEV. As written, no menu starts or ends with a separator
    // and no two are adjacent, but a hidden command can change that: reconform stands alone
    // between two separators, which would meet if it were not registered.
    static const std::vector<Menu> bar {
        { "File", {
            { C::newSession }, sub (Dynamic::templates), { C::openSession }, sub (Dynamic::recent), separator,
            { C::saveSession }, { C::saveSessionAs }, { C::saveVersion }, { C::sessionVersions }, separator,
            { C::collectMedia }, { C::relinkMedia }, { C::toggleMediaPool }, { C::checkSession }, separator,
            { C::sessionSettings }, separator,
            { C::importAudio }, { C::importVideo }, { C::removeVideo }, separator,
            { C::exportAudio }, { C::batchExport }, { C::exportClipPackage }, { C::exportVideoWithMix }, separator,
            { C::showSettings }, { C::audioSettings }, separator,
            { C::quit } } },
        { "Modifica", {
            { C::undo }, { C::redo }, separator,
            { C::selectAll }, { C::splitAtPlayhead }, { C::joinSelectedClips }, { C::crossfadeClips },
            { C::toggleSnapToZero }, { C::cycleAutoFades }, { C::stripSilence }, { C::invertPhase },
            { C::reverseClips }, { C::removeDcOffset }, { C::normaliseLoudness }, separator,
            { C::rangeSplitAtEdges }, { C::rangeDelete }, { C::rangeRemove }, { C::rangeKeepOnly },
            { C::rangeLoop }, { C::cycleEditMode }, separator,
            { C::trimStartToPlayhead }, { C::trimEndToPlayhead }, { C::timeStretchSelected }, { C::alignToGuide },
            { C::alignPhrasesToGuide }, { C::separateStems }, { C::splitVoices }, { C::editWithAraPlugin }, separator,
            { C::timeWarpApply }, { C::timeWarpClearPoints }, separator,
            { C::setSyncPoint }, { C::moveSyncPointToCue }, { C::removeSyncPoint }, separator,
            { C::nudgeClipsFrameBack }, { C::nudgeClipsFrameForward }, { C::nudgeClipsSecondBack },
            { C::nudgeClipsSecondForward }, separator,
            { C::clearClipGainEnvelope }, separator,
            { C::openSampleEditor }, { C::splitAtHitpoints }, { C::logicalEditor }, { C::batchRename }, separator,
            { C::insertSilence }, { C::removeTime }, separator,
            { C::reconform }, separator,
            { C::duplicateSelection }, { C::deleteSelection }, { C::rippleDelete } } },
        { "Traccia", {
            { C::newTrack }, { C::duplicateTrack }, { C::renameTrack }, { C::deleteTrack }, separator,
            { C::exportTrackArchive }, { C::importTrackArchive }, separator,
            { C::moveTrackUp }, { C::moveTrackDown }, separator,
            { C::armSelectedTrack }, { C::clearShownAutomation }, separator,
            { C::toggleReferenceTrack }, { C::toggleAbCompare }, separator,
            { C::addTrackPlugin }, { C::addMasterPlugin }, separator,
            { C::autoDucking }, { C::levelTrackVolume }, separator,
            sub (Dynamic::snapshots), sub (Dynamic::trackPresets) } },
        { "Strumenti", {
            { C::toolSelect }, { C::toolBlade }, { C::toolSlip }, { C::toolStretch }, { C::toolRange },
            { C::toolMute }, { C::toolEraser }, { C::toolComp }, { C::toolTimeWarp }, { C::toolClipEnvelope },
            { C::toolScrub }, { C::toolHand }, { C::toolZoom }, { C::toolAutomation } } },
        { "Marker", {
            { C::addMarker }, { C::cycleMarkerFromLoop }, { C::previousMarker }, { C::nextMarker },
            { C::exportMarkersCsv }, { C::detectVideoCuts }, sub (Dynamic::markers) } },
        { "ZEV", {
            { C::showAdrWindow }, separator,
            { C::importCues }, { C::importTakesFromFolder }, { C::newCue }, separator,
            { C::previousCue }, { C::nextCue }, { C::recordCue }, separator,
            { C::exportCueSheetCsv }, { C::exportCuesProTools }, { C::exportActiveTakes },
            { C::printCueSheetByCharacter }, separator,
            { C::toggleScriptReader }, { C::toggleActorHeadphones }, { C::toggleDirectorMix }, separator,
            { C::sessionSettings } } },
        { "Trasporto", {
            { C::playStop }, { C::pauseResume }, { C::toggleRecord }, { C::toggleInputMonitoring },
            { C::togglePluginDelayCompensation }, { C::toggleReturnToStart }, separator,
            { C::goToStart }, { C::goToEnd }, separator,
            { C::toggleLoop }, { C::loopFromSelection }, separator,
            { C::frameBack }, { C::frameForward }, { C::secondBack }, { C::secondForward }, separator,
            { C::toggleMtcSync }, { C::toggleMidiController } } },
        { "Vista", {
            { C::toggleSnap }, { C::toggleFollow }, { C::toggleInfoLine }, { C::toggleSessionNotes }, separator,
            { C::zoomIn }, { C::zoomOut }, { C::zoomToFit }, separator,
            { C::tallerTracks }, { C::shorterTracks }, { C::fitTrackHeights }, separator,
            { C::toggleTimecodeRuler }, { C::toggleVideo }, { C::toggleVideoDetached }, { C::toggleMixer }, separator,
            sub (Dynamic::theme), sub (Dynamic::layout), sub (Dynamic::viewPresets) } },
        { "Aiuto", {
            { C::userManual }, { C::userManualOtherLanguage }, separator,
            { C::dubbingWorkflow }, { C::quickHelp }, { C::customiseShortcuts }, separator,
            { C::termsOfUse }, { C::thirdPartyLicences }, separator,
            sub (Dynamic::language) } },
    };
    return bar;
}

// The result is a string literal, so it is not null, needs no freeing and stays valid after the
// call.
const char* submenuTitle (Dynamic dynamic)
{
    // The switch names each value and has no default, so a compiler that warns about unhandled
    // enum values can point out a new Dynamic without a title.
    switch (dynamic)
    {
        case Dynamic::templates: return "Nuovo da modello";
        case Dynamic::recent:    return "Apri recente";
        case Dynamic::theme:     return "Tema";
        case Dynamic::layout:    return "Layout";
        case Dynamic::language:  return "Lingua / Language";
        // The apostrophe stands in for the accent, which keeps the literal plain ASCII and
        // independent of the source file's encoding.
        case Dynamic::viewPresets:  return "Preset di vista e visibilita' delle tracce";
        case Dynamic::snapshots:    return "Snapshot del mixer";
        case Dynamic::trackPresets: return "Preset di traccia";
        // The markers are listed as items directly in their menu, so they have no heading; none is
        // not a submenu at all. Both fall through to the empty string.
        case Dynamic::markers:
        case Dynamic::none:      break;
    }
    return "";
}

} // namespace vesk::menus
