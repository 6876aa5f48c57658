#pragma once

#include "ui/export/BatchExport.h"
#include "ui/media/VideoExportJob.h"

#include <memory>
#include <vector>

namespace vesk
{

class AudioEngine;
class MainUi;
class Project;

/** The audio and video exports of the main window: the export dialog (a mix, stems or
    the delivery package), the batch export, the selected clips as one file, their original
    files, the review video with the mix; the jobs that run them with progress and a
    working cancel, and their results. An empty session is refused; no export starts while
    an export, a batch or a video export runs. Message thread. */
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
    /** Renders the selected clips, as they sound, into one file asked for. */
    void exportSelectedClips();
    /** Copies the source files of the selected clips: one to a file, several into a folder. */
    void exportOriginalFiles();
    /** The session's video with the mix, of the ruler range or of the whole film, into a
        file asked for beside the video. */
    void exportVideoDialog();

    /** The running export or batch, null when none runs. */
    ExportJob* runningExport() const noexcept { return exportJob.get(); }
    BatchExportJob* runningBatch() const noexcept { return batchExportJob.get(); }
    VideoExportJob* runningVideoExport() const noexcept { return videoExportJob.get(); }
    /** An export, a batch or a video export is held: no other export starts. */
    bool busy() const noexcept { return exportJob != nullptr || batchExportJob != nullptr || videoExportJob != nullptr; }
    /** A delivery package was exported since this session was opened or started. */
    bool deliveryWasExported() const noexcept { return deliveryExported; }
    /** Another session: no delivery of it yet. */
    void forgetDelivery() noexcept { deliveryExported = false; }

private:
    /** The shared refusals: false when nothing may start now. */
    bool mayStart();
    void showExportResult (const ExportResult& result, bool delivery);
    void startExportJob (Session session, const ExportOptions& options, const juce::File& target, const juce::String& baseName);
    /** "Esportazione completata" with "Mostra nella cartella", which shows that file (none: nothing). */
    void showCompleted (const juce::String& message, const juce::File& shown);
    void showCopiesResult (int count, const juce::String& error, const juce::File& shown);
    void chooseVideoTarget (std::shared_ptr<VideoAsset> video, bool useRange);
    void startVideoExport (const std::shared_ptr<VideoAsset>& video, const juce::File& output, bool useRange);

    Project& project;
    AudioEngine& engine;
    MainUi& ui;

    std::unique_ptr<ExportJob> exportJob;             // the running export, until its result is shown
    std::unique_ptr<BatchExportJob> batchExportJob;   // the running batch, until its summary is shown
    std::unique_ptr<VideoExportJob> videoExportJob;   // the running video export, until its end is shown
    bool deliveryExported = false;

    JUCE_DECLARE_WEAK_REFERENCEABLE (ExportActions)
    JUCE_DECLARE_NON_COPYABLE (ExportActions)
};

} // namespace vesk
