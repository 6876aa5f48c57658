/*
 * Renders the session to audio files from the main window, as a single export or as a batch. Both
 * routes take the same path: a refusal check, an options dialog, a file or folder chooser, then a
 * job that works on a cloned session and posts its outcome back to the message thread. exportJob
 * and batchExportJob hold the running job and double as the busy flag, so the completion handlers
 * must reset them or later exports would be refused. The stages are asynchronous, so the callbacks
 * between them test a SafePointer before touching the window.
 */
#include "ui/main/MainComponent.h"

#include "dsp/Timecode.h"
#include "model/Project.h"
#include "ui/dialogs/Dialogs.h"
#include "ui/export/ExportDialog.h"

namespace vesk
{

namespace
{
juce::File desktop()
{
    return juce::File::getSpecialLocation (juce::File::userDesktopDirectory);
}
} // namespace

void MainComponent::setUpExportButton()
{
    exportButton.setButtonText (TRANS ("ESPORTA"));
    exportButton.setTooltip (TRANS ("Esporta il mixdown in WAV, AIFF o FLAC (Cmd + E)"));
    exportButton.setWantsKeyboardFocus (false);
    exportButton.onClick = [this] { exportDialog(); };
    addAndMakeVisible (exportButton);
    // Registering the button in its slot is what gets it placed: resized() walks toolbarControls
    // and skips slots that are still null.
    toolbarControls[ToolbarLayout::exportSlot] = &exportButton;
}

/** Shared refusals of the export commands: false when nothing may start now. */
static bool mayStartExport (const MainComponent& main)
{
    // An empty session gets a warning, while a running job of either kind refuses silently through
    // the return value below.
    if (main.project->contentEndSample() <= 0)
    {
        MainComponent::showWarning (TRANS ("La sessione e' vuota: importa prima dell'audio."));
        return false;
    }
    return main.exportJob == nullptr && main.batchExportJob == nullptr;
}

void MainComponent::exportDialog()
{
    if (! mayStartExport (*this))
        return;

    const auto loopFrom = engine.transport.loopStart(), loopTo = engine.transport.loopEnd();
    // The range counts as set only when it starts at zero or later and is not empty: in 0, out
    // 48000 qualifies, but in 48000, out 48000 does not.
    const bool hasRange = project->exportIn >= 0 && project->exportIn < project->exportOut;
    juce::String rangeText;
    if (hasRange)
    {
        const auto& format = project->timecodeFormat();
        const auto timecode = [&] (juce::int64 p) {
            // Positions are in samples. At a sample rate of 48000, p = 96000 gives 2 seconds, and
            // a tcStart of 3600 moves that to 3602 before formatting.
            return secondsToTimecode ((double) p / project->sampleRate + project->tcStart, format);
        };
        rangeText = timecode (project->exportIn) + " - " + timecode (project->exportOut);
    }

    juce::Component::SafePointer<MainComponent> safe (this);
    // A loop that is empty or reversed is reported to the dialog as absent through the first
    // argument, though its two ends are passed anyway.
    auto* dialog = new ExportDialog (loopTo > loopFrom, loopFrom, loopTo, hasRange, project->exportIn, project->exportOut,
                                     rangeText, [safe] (const ExportOptions& options) {
                                         if (safe != nullptr)
                                             safe->runExport (options);
                                     });
    dialog->setSize (520, 646);
    dialogs::launchWindow (std::unique_ptr<juce::Component> (dialog), TRANS ("Esporta audio"), this);
}

void MainComponent::batchExportDialog()
{
    if (! mayStartExport (*this))
        return;

    juce::Component::SafePointer<MainComponent> safe (this);
    auto* dialog = new BatchExportDialog ([safe] (const std::vector<int>& indexes) {
        if (safe != nullptr)
            safe->runBatchExport (indexes);
    });
    // The height grows by 26 pixels for each preset on top of a fixed 130, so five presets give
    // 260.
    dialog->setSize (520, exportPresetCount() * 26 + 130);
    dialogs::launchWindow (std::unique_ptr<juce::Component> (dialog), TRANS ("Esporta in batch"), this);
}

// Asks for a target, then starts the job from the chooser's callback. The options and base name
// are captured by value because this method has returned by the time the user picks something.
void MainComponent::runExport (const ExportOptions& options)
{
    const auto baseName = exportBaseName (project->currentFile);
    dialogs::FileRequest request;
    // Stems and deliveries need a folder instead of a single file name. When both options are set,
    // the delivery title wins.
    if (options.stems || options.delivery)
    {
        request.title = options.delivery ? TRANS ("Cartella per la consegna") : TRANS ("Cartella per gli stem");
        request.initial = desktop();
        request.flags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories;
    }
    else
    {
        request.title = TRANS ("Esporta audio");
        // With base name "Mix" and format "wav" the chooser proposes "Mix.wav" on the desktop and
        // filters on "*.wav".
        request.initial = desktop().getChildFile (baseName + "." + options.format);
        request.patterns = "*." + options.format;
        request.flags = juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                        | juce::FileBrowserComponent::warnAboutOverwriting;
    }

    juce::Component::SafePointer<MainComponent> safe (this);
    dialogs::chooseFiles (chooser, request, [safe, options, baseName] (const juce::Array<juce::File>& chosen) {
        if (safe == nullptr || chosen.isEmpty() || chosen.getFirst() == juce::File())
            return;

        // The job gets its own clone, taken once the target is known, so the render does not read
        // the live session while the user goes on editing it.
        Session copy;
        safe->project->session.cloneForRender (copy);
        const bool delivery = options.delivery;
        safe->exportJob = std::make_unique<ExportJob> (
            std::move (copy), safe->project->sampleRate, options, exportTarget (options, baseName, chosen.getFirst()),
            baseName, [safe, delivery] (ExportResult result) {
                // The result is handed over by a posted message, so the window is touched on the
                // message thread and the job is not destroyed from inside its own callback.
                juce::MessageManager::callAsync ([safe, delivery, result = std::move (result)] {
                    if (safe != nullptr)
                        safe->showExportResult (result, delivery);
                });
            });
        // Launched only after the member holds the job, so the completion handler finds it there
        // to reset.
        safe->exportJob->launch();
    });
}

void MainComponent::showExportResult (const ExportResult& result, bool delivery)
{
    // Released first, on success and failure alike, so a new export can start while the message
    // box is still open. The result lives in the posted message, not in the job, and stays valid.
    exportJob.reset();

    if (! result.ok)
    {
        dialogs::tell (juce::MessageBoxIconType::WarningIcon, TRANS ("Esportazione"), result.message);
        return;
    }

    if (delivery)
        deliveryExported = true;

    dialogs::Question box;
    box.icon = juce::MessageBoxIconType::InfoIcon;
    box.title = TRANS ("Esportazione completata");
    box.message = result.message;
    box.buttons = { TRANS ("Mostra nella cartella"), TRANS ("Chiudi") };
    // Index 0 is the first button, the one that shows the folder. The file list is captured by
    // value since the answer comes later, and just the first file is revealed.
    dialogs::ask (box, nullptr, [files = result.files] (int index) {
        if (index == 0 && ! files.isEmpty())
            juce::File (files[0]).revealToUser();
    });
}

void MainComponent::runBatchExport (const std::vector<int>& indexes)
{
    dialogs::FileRequest request;
    request.title = TRANS ("Cartella per l'esportazione in batch");
    request.initial = desktop();
    request.flags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories;

    juce::Component::SafePointer<MainComponent> safe (this);
    dialogs::chooseFiles (chooser, request, [safe, indexes] (const juce::Array<juce::File>& chosen) {
        // The batch needs an existing folder, so a cancelled chooser or a path that is not a
        // directory ends here without a job.
        if (safe == nullptr || chosen.isEmpty() || ! chosen.getFirst().isDirectory())
            return;

        const auto baseName = exportBaseName (safe->project->currentFile);
        Session copy;
        safe->project->session.cloneForRender (copy);
        safe->batchExportJob = std::make_unique<BatchExportJob> (
            std::move (copy), safe->project->sampleRate, batchExportItems (indexes, chosen.getFirst(), baseName), baseName,
            [safe] (juce::StringArray created, juce::StringArray errors) {
                juce::MessageManager::callAsync ([safe, created, errors] {
                    if (safe == nullptr)
                        return;
                    // Frees the busy flag before the summary appears. A single error is enough to
                    // turn the icon into a warning, even if other files were created.
                    safe->batchExportJob.reset();
                    dialogs::tell (errors.isEmpty() ? juce::MessageBoxIconType::InfoIcon
                                                    : juce::MessageBoxIconType::WarningIcon,
                                   TRANS ("Esportazione in batch"), batchSummary (created, errors));
                });
            });
        safe->batchExportJob->launch();
    });
}

} // namespace vesk
