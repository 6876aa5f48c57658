/*
 * Copies the project into a SessionCopy for writing, and puts loaded settings back into the
 * context. toVar, save and saveCopy all take their data from copyForSave, so they hold the same
 * content. Only save makes the written file the current one and clears the modified flag. On the
 * loading side, snapshots are read against context.session as it stands at the time of the call.
 */
#include "model/ProjectFiles.h"

#include "model/SessionAssets.h"
#include "model/SessionFile.h"

namespace vesk
{

juce::var ProjectFiles::toVar() const
{
    return sessionCopyToVar (copyForSave());
}

SessionCopy ProjectFiles::copyForSave() const
{
    JUCE_ASSERT_MESSAGE_THREAD

    SessionCopy copy;
    copy.settings = context.settings;
    copy.sampleRate = context.sampleRate;
    context.session.cloneForSave (copy.session);
    copy.viewPresets = context.viewPresets;
    copy.visConfigs = context.visConfigs;
    copy.snapshots = context.snapshots;

    // A video that was not found at the last load keeps its path until it is relinked.
    if (context.session.video != nullptr)
    {
        copy.videoPath = context.session.video->file.getFullPathName();
        copy.videoOffset = context.session.video->offset.load();
    }
    else
    {
        copy.videoPath = context.missingVideoPath;
        copy.videoOffset = context.missingVideoOffset;
    }

    // The map is keyed by the asset's address, so an asset used by several clips gets one path
    // entry.
    forEachAsset (copy.session, [&copy] (const std::shared_ptr<Asset>& asset)
    {
        if (asset != nullptr)
            copy.mediaPaths.try_emplace (asset.get(), asset->file.getFullPathName());
    });
    return copy;
}

bool ProjectFiles::save (const juce::File& file, juce::String& error)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (! writeSessionFile (file, copyForSave()))
    {
        error = TRANS ("Impossibile scrivere ") + file.getFullPathName();
        return false;
    }

    // Reached only after a successful write: a failed save leaves the current file and the
    // modified flag as they were.
    context.currentFile = file;
    context.modified = false;
    context.frame.announceChange();
    return true;
}

void ProjectFiles::markRestoredFrom (const juce::File& file)
{
    context.currentFile = file;
    // The restored state counts as unsaved even though it now has a file.
    context.modified = true;
    context.frame.announceChange();
}

bool ProjectFiles::saveCopy (const juce::File& file, juce::String& error) const
{
    JUCE_ASSERT_MESSAGE_THREAD

    file.getParentDirectory().createDirectory();

    if (! writeSessionFile (file, copyForSave()))
    {
        error = TRANS ("Impossibile scrivere ") + file.getFullPathName();
        return false;
    }
    return true;
}

void ProjectFiles::applyLoadedSettings (const LoadResult& r)
{
    JUCE_ASSERT_MESSAGE_THREAD

    context.settings = r;
    // Clamped to stay a valid index into timecodeFormats: a negative value becomes 0, one past the
    // end the last format.
    context.settings.tcFormat = juce::jlimit (0, (int) timecodeFormats.size() - 1, r.tcFormat);

    context.viewPresets = readViewPresets (r.viewPresets);
    context.visConfigs = readVisConfigs (r.visConfigs);

    // The stored strip values belong to the session before the load; with the flag down,
    // undoSnapshotRecall refuses to write them into the new one.
    context.recallUndo = Snapshot();
    context.recallUndoValid = false;
    context.snapshots = readSnapshots (r.snapshots, context.session);

    context.missingVideoPath = r.missingVideoPath;
    context.missingVideoOffset = r.missingVideoOffset;
}

} // namespace vesk
