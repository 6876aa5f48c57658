#pragma once

#include "adr/TakeImport.h"
#include "base/JobLauncher.h"
#include "ui/adr/AdrImportDialog.h"
#include "ui/adr/TakeExportJob.h"

#include <functional>
#include <memory>
#include <vector>

namespace vesk
{

class AudioEngine;
class MainUi;
class Project;

/** The ZEV actions of the main window: a new cue, going to a cue and stepping through
    the cue list, the cue-list import with its dialog and the take files found beside the
    list, the import of take files from a folder, and the ZEV exports (cue sheet CSV, Pro
    Tools marker text, the active takes as BWF, the printable cue sheet). Each export asks
    for its file or folder first. Message thread. */
class AdrActions
{
public:
    AdrActions (Project& project, AudioEngine& engine, MainUi& ui);
    ~AdrActions();

    /** A cue over the stored loop range, else 4 s from the play position; then the ZEV window. */
    void newCue();
    /** Makes the cue current and moves the playhead to its pre-roll start (ending an
        audition; nothing more while recording). */
    void goToCue (int cueId);
    /** Goes to the neighbour step places from the current cue, clamped to the list. */
    void stepCue (int step);

    /** Reads a cue list on a thread of its own (the job overlay shows meanwhile), asks how
        to import it and places its cues and markers; then offers the take files found
        beside it. */
    void importAdrFile (const juce::File& file);
    /** Imports the take files of folder whose names carry the number of a session cue;
        after a cue import it asks first and puts message before its report. */
    void importTakesFrom (const juce::File& folder, bool afterCueImport, const juce::String& message);

    void exportAdrCsv();
    void exportAdrProTools();
    /** Asks for the folder, then writes the active takes behind a progress window with a
        cancel; the report follows once the window has closed. */
    void exportAdrBwf();
    /** The printable cue sheet, opened in the browser once written. */
    void exportCueSheet();

    /** Opens a written page in the system's browser; tests put their own. */
    std::function<void (const juce::File&)> openInBrowser;

    /** The take export in progress, until its report is shown; null otherwise. */
    TakeExportJob* runningTakeExport() const noexcept { return takeExportJob.get(); }

    /** The take import's report: the takes imported onto how many cues, and the files left
        out as copies of others. */
    static juce::String takeImportReport (int imported, int cues, int merged);

private:
    void offerCueImport (const juce::File& file, const juce::String& error, adr::ImportResult result);
    void applyCueImport (const adr::ImportResult& result, const juce::File& folder, const AdrImportDialog::Values& values);
    void runTakeImport (const std::vector<takes::FoundFile>& found, int merged, const juce::String& message);
    void inform (const juce::String& text);
    void reportTakeExport (const juce::File& folder, int written, const juce::StringArray& errors);
    void showInBrowser (const juce::File& file);
    void saveTextAs (const juce::String& title, const juce::String& fileName, const juce::String& extension,
                     std::function<bool (const juce::File&)> write);

    Project& project;
    AudioEngine& engine;
    MainUi& ui;
    std::unique_ptr<TakeExportJob> takeExportJob;
    JobLauncher jobs { [] { return JobStamp {}; } };   // the cue-list read; last: it goes first

    JUCE_DECLARE_WEAK_REFERENCEABLE (AdrActions)
    JUCE_DECLARE_NON_COPYABLE (AdrActions)
};

} // namespace vesk
