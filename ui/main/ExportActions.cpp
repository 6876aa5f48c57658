#include "ui/main/ExportActions.h"

#include "dsp/Timecode.h"
#include "engine/AudioEngine.h"
#include "model/Project.h"
#include "ui/export/ExportDialog.h"
#include "ui/main/MainUi.h"

namespace vesk
{

namespace
{
using Weak = juce::WeakReference<ExportActions>;

juce::File desktop()
{
    return juce::File::getSpecialLocation (juce::File::userDesktopDirectory);
}
} // namespace

ExportActions::ExportActions (Project& p, AudioEngine& e, MainUi& u) : project (p), engine (e), ui (u)
{
}

ExportActions::~ExportActions() = default;

bool ExportActions::mayStart()
{
    if (project.contentEndSample() <= 0)
    {
        ui.warn (TRANS ("La sessione e' vuota: importa prima dell'audio."));
        return false;
    }
    return exportJob == nullptr && batchExportJob == nullptr;
}

void ExportActions::exportDialog()
{
    if (! mayStart())
        return;

    const auto loopFrom = engine.transport.loopStart(), loopTo = engine.transport.loopEnd();
    const bool hasRange = project.exportIn >= 0 && project.exportIn < project.exportOut;
    juce::String rangeText;
    if (hasRange)
    {
        const auto& format = project.timecodeFormat();
        const auto timecode = [&] (juce::int64 p) {
            return secondsToTimecode ((double) p / project.sampleRate + project.tcStart, format);
        };
        rangeText = timecode (project.exportIn) + " - " + timecode (project.exportOut);
    }

    auto dialog = std::make_unique<ExportDialog> (loopTo > loopFrom, loopFrom, loopTo, hasRange, project.exportIn, project.exportOut,
                                                  rangeText, [weak = Weak (this)] (const ExportOptions& options) {
                                                      if (weak != nullptr)
                                                          weak->runExport (options);
                                                  });
    dialog->setSize (520, 646);
    ui.launchDialog (std::move (dialog), TRANS ("Esporta audio"));
}

void ExportActions::batchExportDialog()
{
    if (! mayStart())
        return;

    auto dialog = std::make_unique<BatchExportDialog> ([weak = Weak (this)] (const std::vector<int>& indexes) {
        if (weak != nullptr)
            weak->runBatchExport (indexes);
    });
    dialog->setSize (520, exportPresetCount() * 26 + 130);
    ui.launchDialog (std::move (dialog), TRANS ("Esporta in batch"));
}

void ExportActions::runExport (const ExportOptions& options)
{
    const auto baseName = exportBaseName (project.currentFile);
    dialogs::FileRequest request;
    if (options.stems || options.delivery)
    {
        request.title = options.delivery ? TRANS ("Cartella per la consegna") : TRANS ("Cartella per gli stem");
        request.initial = desktop();
        request.flags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories;
    }
    else
    {
        request.title = TRANS ("Esporta audio");
        request.initial = desktop().getChildFile (baseName + "." + options.format);
        request.patterns = "*." + options.format;
        request.flags = juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                        | juce::FileBrowserComponent::warnAboutOverwriting;
    }

    ui.chooseFiles (request, [weak = Weak (this), options, baseName] (const juce::Array<juce::File>& chosen) {
        if (weak == nullptr || chosen.isEmpty() || chosen.getFirst() == juce::File())
            return;

        Session copy;
        weak->project.session.cloneForRender (copy);
        const bool delivery = options.delivery;
        weak->exportJob = std::make_unique<ExportJob> (
            std::move (copy), weak->project.sampleRate, options, exportTarget (options, baseName, chosen.getFirst()),
            baseName, [weak, delivery] (ExportResult result) {
                juce::MessageManager::callAsync ([weak, delivery, result = std::move (result)] {
                    if (weak != nullptr)
                        weak->showExportResult (result, delivery);
                });
            });
        weak->exportJob->launch();
    });
}

void ExportActions::showExportResult (const ExportResult& result, bool delivery)
{
    exportJob.reset();

    if (! result.ok)
    {
        ui.tell (juce::MessageBoxIconType::WarningIcon, TRANS ("Esportazione"), result.message);
        return;
    }

    if (delivery)
        deliveryExported = true;

    dialogs::Question box;
    box.icon = juce::MessageBoxIconType::InfoIcon;
    box.title = TRANS ("Esportazione completata");
    box.message = result.message;
    box.buttons = { TRANS ("Mostra nella cartella"), TRANS ("Chiudi") };
    ui.ask (box, [files = result.files] (int index) {
        if (index == 0 && ! files.isEmpty())
            juce::File (files[0]).revealToUser();
    });
}

void ExportActions::runBatchExport (const std::vector<int>& indexes)
{
    dialogs::FileRequest request;
    request.title = TRANS ("Cartella per l'esportazione in batch");
    request.initial = desktop();
    request.flags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories;

    ui.chooseFiles (request, [weak = Weak (this), indexes] (const juce::Array<juce::File>& chosen) {
        if (weak == nullptr || chosen.isEmpty() || ! chosen.getFirst().isDirectory())
            return;

        const auto baseName = exportBaseName (weak->project.currentFile);
        Session copy;
        weak->project.session.cloneForRender (copy);
        weak->batchExportJob = std::make_unique<BatchExportJob> (
            std::move (copy), weak->project.sampleRate, batchExportItems (indexes, chosen.getFirst(), baseName), baseName,
            [weak] (juce::StringArray created, juce::StringArray errors) {
                juce::MessageManager::callAsync ([weak, created, errors] {
                    if (weak == nullptr)
                        return;
                    weak->batchExportJob.reset();
                    weak->ui.tell (errors.isEmpty() ? juce::MessageBoxIconType::InfoIcon : juce::MessageBoxIconType::WarningIcon,
                                   TRANS ("Esportazione in batch"), batchSummary (created, errors));
                });
            });
        weak->batchExportJob->launch();
    });
}

} // namespace vesk
