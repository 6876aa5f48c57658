#include "model/Project.h"

#include "model/SessionFile.h"
#include "model/TrackVar.h"

namespace vesk
{

juce::var Project::toVar() const
{
    JUCE_ASSERT_MESSAGE_THREAD

    juce::Array<juce::var> tracks;
    tracks.ensureStorageAllocated ((int) session.tracks.size());
    for (auto& track : session.tracks)
        tracks.add (trackToVar (track));

    return sessionToVar (*this, tracks);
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
    snapshots = readSnapshots (r.snapshots, session);

    missingVideoPath = r.missingVideoPath;
    missingVideoOffset = r.missingVideoOffset;
}

} // namespace vesk
