// Crash recovery and autosave: the marker of running instances, the two-minute copy of a
// modified session, the offer to restore it after a run that did not end cleanly, and the
// clean exit's deletion of what this instance wrote.

#include "ui/main/MainComponent.h"

#include "model/Project.h"
#include "ui/dialogs/Dialogs.h"

#include <algorithm>

namespace vesk
{

namespace
{
using Safe = juce::Component::SafePointer<MainComponent>;

bool writeRecoveryText (const juce::File& file, const juce::String& text)
{
    return file.replaceWithText (text, false, false, "\r\n");
}

/** The instances other than this one that the marker names and that still run. */
std::vector<int> otherRunningInstances (const juce::String& markerText)
{
    std::vector<int> others;
    const int self = currentProcessId();
    for (const int id : runningFlagProcesses (markerText))
        if (id != self && processIsRunning (id) && std::find (others.begin(), others.end(), id) == others.end())
            others.push_back (id);
    return others;
}
} // namespace

void MainComponent::checkRecovery()
{
    if (snapshotOnly)
        return;

    const auto marker = runningFlagFile();
    const bool endedUncleanly = marker.existsAsFile();
    const bool offer = endedUncleanly && autosaveFile().existsAsFile();

    // The instances named that still run keep their mark; the others ended without a clean
    // exit, and with no running instance left their copy and note become this one's.
    auto running = otherRunningInstances (endedUncleanly ? marker.loadFileAsString() : juce::String());
    if (running.empty())
    {
        autosaveWritten = FileStamp::of (autosaveFile());
        autosaveInfoWritten = FileStamp::of (autosaveInfoFile());
    }

    recoveryFolder().createDirectory();
    running.push_back (currentProcessId());
    writeRecoveryText (marker, runningFlagText (juce::Time::getCurrentTime(), running));

    if (! offer)
        return;

    dialogs::Question question;
    question.icon = juce::MessageBoxIconType::QuestionIcon;
    question.title = TRANS ("Recupero della sessione");
    question.message = TRANS ("Quillory non e' stato chiuso correttamente.\n\nVuoi ripristinare la copia di sicurezza del ")
                       + recoveryTimeText (autosaveFile().getLastModificationTime()) + "?";
    question.buttons = { TRANS ("Ripristina"), TRANS ("Ignora") };

    dialogs::ask (question, nullptr, [safe = Safe (this)] (int answer) {
        if (safe != nullptr && answer == 0)
            safe->restoreAutosave();
    });
}

void MainComponent::restoreAutosave()
{
    const auto copy = autosaveFile();
    const auto path = autosaveInfoFile().loadFileAsString().trim();
    const auto before = project->generation;

    project->loadSession (copy, [safe = Safe (this), copy, path, before] (juce::String error) {
        if (safe == nullptr)
            return;

        // A copy that did not load leaves the session as it was: naming it after the
        // user's file would let the next "Salva" overwrite that file with it.
        auto& p = *safe->project;
        const bool loaded = p.generation != before && p.currentFile == copy;
        if (loaded)
        {
            p.currentFile = juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();
            p.sendChangeMessage();
            p.modified = true;
            p.sendChangeMessage();
            safe->timeline->zoomToFit();
        }

        if (loaded && p.hasMissingMedia())
            showWarning (error + TRANS ("\n\nI clip restano nella sessione come OFFLINE (senza audio) e non vanno persi se salvi."));
        else if (error.isNotEmpty())
            showWarning (error);
    }, 0);
}

void MainComponent::autosave()
{
    if (snapshotOnly || ! project->modified || project->pendingJobs.load() > 0 || engine.recording.isRecording())
        return;

    juce::String error;
    const auto copy = autosaveFile();
    if (! project->saveCopy (copy, error))
        return;
    autosaveWritten = FileStamp::of (copy);

    const auto info = autosaveInfoFile();
    const auto path = project->currentFile == juce::File() ? juce::String() : project->currentFile.getFullPathName();
    if (writeRecoveryText (info, path))
        autosaveInfoWritten = FileStamp::of (info);
}

void MainComponent::clearRecoveryFiles()
{
    if (snapshotOnly)
        return;

    // Another instance that still runs keeps the marker, with its own line only.
    const auto marker = runningFlagFile();
    if (marker.existsAsFile())
    {
        const auto others = otherRunningInstances (marker.loadFileAsString());
        if (others.empty())
            marker.deleteFile();
        else
            writeRecoveryText (marker, runningFlagText (juce::Time::getCurrentTime(), others));
    }

    if (autosaveWritten.matches (autosaveFile()))
        autosaveFile().deleteFile();
    if (autosaveInfoWritten.matches (autosaveInfoFile()))
        autosaveInfoFile().deleteFile();
}

} // namespace vesk
