#include "model/Project.h"

#include "model/SessionAssets.h"
#include "model/SessionFile.h"

namespace vesk
{

juce::var Project::toVar() const
{
    return sessionCopyToVar (copyForSave());
}

SessionCopy Project::copyForSave() const
{
    JUCE_ASSERT_MESSAGE_THREAD

    SessionCopy copy;
    copy.settings = settings();
    copy.sampleRate = sampleRate;
    current.cloneForSave (copy.session);
    copy.viewPresets = viewPresets;
    copy.visConfigs = visConfigs;
    copy.snapshots = snapshots;

    // A video that was not found at the last load keeps its path until it is relinked.
    if (current.video != nullptr)
    {
        copy.videoPath = current.video->file.getFullPathName();
        copy.videoOffset = current.video->offset.load();
    }
    else
    {
        copy.videoPath = missingVideoPath;
        copy.videoOffset = missingVideoOffset;
    }

    forEachAsset (copy.session, [&copy] (const std::shared_ptr<Asset>& asset)
    {
        if (asset != nullptr)
            copy.mediaPaths.try_emplace (asset.get(), asset->file.getFullPathName());
    });
    return copy;
}

bool Project::save (const juce::File& file, juce::String& error)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (! writeSessionFile (file, toVar()))
    {
        error = TRANS ("Impossibile scrivere ") + file.getFullPathName();
        return false;
    }

    currentFile = file;
    modified = false;
    sendChangeMessage();
    return true;
}

bool Project::saveCopy (const juce::File& file, juce::String& error) const
{
    JUCE_ASSERT_MESSAGE_THREAD

    file.getParentDirectory().createDirectory();

    if (! writeSessionFile (file, toVar()))
    {
        error = TRANS ("Impossibile scrivere ") + file.getFullPathName();
        return false;
    }
    return true;
}

void Project::applyLoadedSettings (const LoadResult& r)
{
    JUCE_ASSERT_MESSAGE_THREAD

    static_cast<SessionSettings&> (*this) = r;
    storedSettings().tcFormat = juce::jlimit (0, (int) timecodeFormats.size() - 1, r.tcFormat);

    viewPresets = readViewPresets (r.viewPresets);
    visConfigs = readVisConfigs (r.visConfigs);

    recallUndo = Snapshot();
    recallUndoValid = false;
    snapshots = readSnapshots (r.snapshots, current);

    missingVideoPath = r.missingVideoPath;
    missingVideoOffset = r.missingVideoOffset;
}

} // namespace vesk
