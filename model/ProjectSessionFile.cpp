#include "model/Project.h"

#include "model/SessionFile.h"

namespace vesk
{

void Project::applyLoadedSettings (const LoadResult& r)
{
    JUCE_ASSERT_MESSAGE_THREAD

    loudnessStandard = r.loudnessStandard;
    notes = r.notes;
    directorMix = r.directorMix;
    viewPresets = readViewPresets (r.viewPresets);
    visConfigs = readVisConfigs (r.visConfigs);

    recallUndo = Snapshot();
    recallUndoValid = false;
    snapshots = readSnapshots (r.snapshots, session);

    tcFormat = juce::jlimit (0, (int) timecodeFormats.size() - 1, r.tcFormat);
    tcStart = r.tcStart;
    rulerTimecode = r.rulerTimecode;
    recPreRoll = r.recPreRoll;
    adrPreRoll = r.adrPreRoll;
    adrPostRoll = r.adrPostRoll;
    adrBeeps = r.adrBeeps;
    adrStreamer = r.adrStreamer;
    adrOverlay = r.adrOverlay;
    adrDialogueSize = r.adrDialogueSize;
    adrNaming = r.adrNaming;
    exportIn = r.exportIn;
    exportOut = r.exportOut;
    missingVideoPath = r.missingVideoPath;
    missingVideoOffset = r.missingVideoOffset;
}

} // namespace vesk
