#pragma once

#include "ui/export/BatchExport.h"

#include <memory>
#include <vector>

namespace vesk
{

class AudioEngine;
class MainUi;
class Project;

/** The audio exports of the main window: the export dialog (a mix, stems or the delivery
    package), the batch export, the jobs that run them with progress and a working cancel,
    and their results. An empty session is refused; nothing starts while an export runs.
    Message thread. */
class ExportActions
{
public:
    ExportActions (Project& project, AudioEngine& engine, MainUi& ui);
    ~ExportActions();

    /** The export dialog; refused for an empty session, nothing while an export runs. */
    void exportDialog();
    /** The batch export dialog, with the same refusals. */
    void batchExportDialog();
    /** Asks for the file (mix) or folder (stems, delivery) and starts the export job. */
    void runExport (const ExportOptions& options);
    /** Asks for the batch's folder and starts the batch job with the presets' items. */
    void runBatchExport (const std::vector<int>& indexes);

    /** The running export or batch, null when none runs. */
    ExportJob* runningExport() const noexcept { return exportJob.get(); }
    BatchExportJob* runningBatch() const noexcept { return batchExportJob.get(); }
    /** A delivery package was exported since this session was opened or started. */
    bool deliveryWasExported() const noexcept { return deliveryExported; }
    /** Another session: no delivery of it yet. */
    void forgetDelivery() noexcept { deliveryExported = false; }

private:
    /** The shared refusals: false when nothing may start now. */
    bool mayStart();
    void showExportResult (const ExportResult& result, bool delivery);

    Project& project;
    AudioEngine& engine;
    MainUi& ui;

    std::unique_ptr<ExportJob> exportJob;             // the running export, until its result is shown
    std::unique_ptr<BatchExportJob> batchExportJob;   // the running batch, until its summary is shown
    bool deliveryExported = false;

    JUCE_DECLARE_WEAK_REFERENCEABLE (ExportActions)
    JUCE_DECLARE_NON_COPYABLE (ExportActions)
};

} // namespace vesk
