#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace vesk
{

/** The commands of the main window. 12434 is not used. */
struct CommandIds
{
    enum : int
    {
        newSession = 12288,
        openSession = 12289,
        saveSession = 12290,
        saveSessionAs = 12291,
        importAudio = 12292,
        exportAudio = 12293,
        audioSettings = 12294,
        undo = 12295,
        redo = 12296,
        selectAll = 12297,
        deleteSelection = 12298,
        duplicateSelection = 12299,
        splitAtPlayhead = 12300,
        newTrack = 12301,
        deleteTrack = 12302,
        renameTrack = 12303,
        playStop = 12304,
        goToStart = 12305,
        goToEnd = 12306,
        toggleLoop = 12307,
        loopFromSelection = 12308,
        frameBack = 12309,
        frameForward = 12310,
        secondBack = 12311,
        secondForward = 12312,
        toggleSnap = 12313,
        toggleFollow = 12314,
        zoomIn = 12315,
        zoomOut = 12316,
        zoomToFit = 12317,
        toggleMixer = 12318,
        tallerTracks = 12319,
        shorterTracks = 12320,
        toggleRecord = 12321,
        armSelectedTrack = 12322,
        toggleInputMonitoring = 12323,
        importVideo = 12324,
        removeVideo = 12325,
        exportVideoWithMix = 12326,
        toggleVideo = 12327,
        toggleVideoDetached = 12328,
        fitTrackHeights = 12329,
        videoEarlier = 12330,
        videoLater = 12331,
        toolSelect = 12332,
        toolBlade = 12333,
        toolSlip = 12334,
        toolHand = 12335,
        toolZoom = 12336,
        rippleDelete = 12337,
        trimStartToPlayhead = 12338,
        trimEndToPlayhead = 12339,
        moveTrackUp = 12340,
        moveTrackDown = 12341,
        duplicateTrack = 12342,
        addTrackPlugin = 12343,
        addMasterPlugin = 12344,
        togglePluginDelayCompensation = 12345,
        addMarker = 12346,
        previousMarker = 12347,
        nextMarker = 12348,
        exportMarkersCsv = 12349,
        toolAutomation = 12350,
        clearShownAutomation = 12351,
        quickHelp = 12352,
        collectMedia = 12353,
        clearRecentFiles = 12354,
        sessionSettings = 12355,
        toggleTimecodeRuler = 12356,
        showAdrWindow = 12357,
        importCues = 12358,
        newCue = 12359,
        recordCue = 12360,
        nextCue = 12361,
        previousCue = 12362,
        exportCueSheetCsv = 12363,
        exportCuesProTools = 12364,
        exportActiveTakes = 12365,
        timeStretchSelected = 12366,
        toolStretch = 12367,
        toggleReturnToStart = 12368,
        quit = 12369,
        printCueSheetByCharacter = 12370,
        alignToGuide = 12371,
        autoDucking = 12372,
        detectVideoCuts = 12373,
        toggleScriptReader = 12374,
        toggleActorHeadphones = 12375,
        relinkMedia = 12376,
        saveVersion = 12377,
        sessionVersions = 12378,
        checkSession = 12379,
        dubbingWorkflow = 12380,
        reconform = 12381,
        toggleMtcSync = 12382,
        toggleMidiController = 12383,
        customiseShortcuts = 12384,
        importTakesFromFolder = 12385,
        joinSelectedClips = 12386,
        toolRange = 12387,
        toolMute = 12388,
        toolEraser = 12389,
        toolComp = 12390,
        rangeSplitAtEdges = 12391,
        rangeDelete = 12392,
        rangeRemove = 12393,
        rangeKeepOnly = 12394,
        rangeLoop = 12395,
        cycleEditMode = 12396,
        stripSilence = 12397,
        invertPhase = 12398,
        reverseClips = 12399,
        removeDcOffset = 12400,
        normaliseLoudness = 12401,
        toggleInfoLine = 12402,
        toggleSnapToZero = 12403,
        cycleAutoFades = 12404,
        crossfadeClips = 12405,
        batchExport = 12406,
        exportClipPackage = 12407,
        exportTrackArchive = 12408,
        importTrackArchive = 12409,
        toggleSessionNotes = 12410,
        cycleMarkerFromLoop = 12411,
        toolTimeWarp = 12412,
        toolScrub = 12413,
        timeWarpApply = 12414,
        timeWarpClearPoints = 12415,
        setSyncPoint = 12416,
        removeSyncPoint = 12417,
        moveSyncPointToCue = 12418,
        alignPhrasesToGuide = 12419,
        toolClipEnvelope = 12420,
        clearClipGainEnvelope = 12421,
        openSampleEditor = 12422,
        splitAtHitpoints = 12423,
        insertSilence = 12424,
        removeTime = 12425,
        toggleMediaPool = 12426,
        logicalEditor = 12427,
        batchRename = 12428,
        toggleAbCompare = 12429,
        toggleReferenceTrack = 12430,
        toggleDirectorMix = 12431,
        userManual = 12432,
        userManualOtherLanguage = 12433,
        termsOfUse = 12435,
        thirdPartyLicences = 12436,
        separateStems = 12437,
        levelTrackVolume = 12438,
        splitVoices = 12439,
        editWithAraPlugin = 12440,
        nudgeClipsFrameBack = 12441,
        nudgeClipsFrameForward = 12442,
        nudgeClipsSecondBack = 12443,
        nudgeClipsSecondForward = 12444,
        showSettings = 12445,
        pauseResume = 12446,
    };
};

namespace commands
{

constexpr int firstId = 12288;
constexpr int lastId = 12446;

/** A default key press: a key code and its modifiers. */
struct Key
{
    int code;
    int modifiers;
};

/** One row of the command table: its id, category, short name (Italian, UTF-8) and up
    to two default key presses in the order they are added. */
struct Command
{
    int id;
    const char* category;
    const char* name;
    std::vector<Key> keys;
};

/** The whole table in id order. */
const std::vector<Command>& table();

/** The row of an id, or nullptr outside the table. */
const Command* find (int id);

/** The ids in registration order: 12288..12294, 12445, 12295..12304, 12446, then the
    rest in ascending order. */
std::vector<int> registrationOrder();

/** The default key presses of a row as JUCE key presses. */
juce::Array<juce::KeyPress> defaultKeys (const Command& command);

} // namespace commands
} // namespace vesk
