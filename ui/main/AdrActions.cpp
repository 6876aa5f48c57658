/*
 * Creates and visits cues, runs the cue-list and take imports, and writes the exports. A cue-list
 * import passes from importAdrFile through offerCueImport and its dialog to applyCueImport, then
 * to importTakesFrom and runTakeImport, with the summary text handed along so that the user reads
 * one combined message. The text exports share saveTextAs, while the BWF export keeps its running
 * job in takeExportJob. Dialogs, file choosers and jobs answer later, so their callbacks hold a
 * weak reference and do nothing once this object is gone.
 */
#include "ui/main/AdrActions.h"
#include "base/ChildFile.h"
#include "base/Plural.h"

#include "adr/AdrExports.h"
#include "adr/CueImport.h"
#include "adr/CueSheet.h"
#include "engine/AudioEngine.h"
#include "model/JobStatus.h"
#include "model/Project.h"
#include "ui/dialogs/Dialogs.h"
#include "ui/main/FileRequests.h"
#include "ui/main/MainUi.h"
#include "ui/main/TransportController.h"

#include <algorithm>

namespace vesk
{

namespace
{
using Weak = juce::WeakReference<AdrActions>;

constexpr int takeSearchDepth = 4;
constexpr double takeFallbackRate = 48000.0;

// The cast drops the fraction: 4.0 s at 48000 gives 192000 samples, and 0.00003 s (1.44 samples)
// gives 1.
juce::int64 samplesOf (double seconds, double rate)
{
    return (juce::int64) (seconds * rate);
}

juce::String adrTitle()
{
    return TRANS ("Importazione ZEV");
}

/** The summary line and the messages below it. */
juce::String withMessages (juce::String text, const juce::StringArray& messages)
{
    // With no messages the summary stays alone. Otherwise a blank line separates it from the
    // messages, which take one line each.
    if (! messages.isEmpty())
        text << "\n\n" << messages.joinIntoString ("\n");
    return text;
}

/** The session file's name, or "ZEV" while the session has no file. */
juce::String defaultBase (const Project& project)
{
    return project.file() == juce::File() ? juce::String ("ZEV") : project.file().getFileNameWithoutExtension();
}

/** Writes text as UTF-8 without byte-order mark, every line ending as CR LF. */
bool writeText (const juce::File& file, const juce::String& text)
{
    return file.replaceWithText (text, false, false, "\r\n");
}
} // namespace

// openInBrowser starts out as showInBrowser and can be replaced later. The lambda keeps a plain
// this, which stays valid because the class can't be copied and the function is its own member.
AdrActions::AdrActions (Project& p, AudioEngine& e, MainUi& u)
    : openInBrowser ([this] (const juce::File& file) { showInBrowser (file); }),
      project (p), engine (e), ui (u)
{
}

AdrActions::~AdrActions() = default;

//==============================================================================
void AdrActions::newCue()
{
    const auto rate = project.getSampleRate();
    AdrCue cue;
    cue.character = TRANS ("Personaggio");
    cue.status = CueStatus::ToRecord;

    const auto loopStart = engine.transport.loopStart(), loopEnd = engine.transport.loopEnd();
    // An empty loop (start equal to end) counts as none, so a new cue never takes a zero length
    // from it.
    if (loopStart < loopEnd)
    {
        cue.in = loopStart;
        cue.out = loopEnd;
    }
    else
    {
        cue.in = currentPosition (engine);
        cue.out = cue.in + samplesOf (4.0, rate);
    }

    // The cue is added first because its id, returned by addCue, is what the selection stores. The
    // window opens last, with the new cue already current.
    project.selector().setCurrentCue (project.cues().addCue (cue));
    project.sendChangeMessage();
    ui.showAdrWindow();
}

void AdrActions::goToCue (int cueId)
{
    // An id whose cue has been deleted meanwhile changes nothing, not even the selection.
    const auto* cue = project.cues().findCue (cueId);
    if (cue == nullptr)
        return;

    // Selection comes before the recording check: during a recording the cue still becomes
    // current, but the playhead and the view stay where they are.
    project.selector().setCurrentCue (cueId);
    project.sendChangeMessage();
    if (engine.recording.isRecording())
        return;

    // Ending the audition stops the transport, so it happens before the playhead is moved. A
    // transport playing without an auditioned clip isn't stopped here.
    if (engine.listening.auditionedClip() != 0)
    {
        endAudition (engine);
        ui.auditionChanged();
    }

    const auto rate = project.getSampleRate();
    const auto start = cue->in - samplesOf (project.settings().adrPreRoll, rate);
    // A cue near the start can have a pre-roll that begins before the timeline: with the cue at 1
    // s and 3 s of pre-roll, start is -2 s and the playhead goes to 0.
    engine.transport.locate (std::max<juce::int64> (0, start));
    ui.revealRange (start, cue->out + samplesOf (project.settings().adrPostRoll, rate));
    ui.repaintTimeline();
}

void AdrActions::stepCue (int step)
{
    const auto& cues = project.session().adrCues;
    if (cues.empty())
        return;
    // The current cue is looked up by id, since the selection holds an id and not a place in the
    // list.
    const auto current = std::find_if (cues.begin(), cues.end(), [this] (const AdrCue& c) { return c.id == project.selection().currentCue; });
    // Without a current cue the index is -1, so a step of 1 reaches the first cue (0), and a step
    // of -1 gives -2, clamped to the first cue too. In a list of five, a step of 1 from index 4
    // gives 5 and is clamped back to 4, which goes to the same cue again.
    const int index = current != cues.end() ? (int) (current - cues.begin()) : -1;
    goToCue (cues[(size_t) juce::jlimit (0, (int) cues.size() - 1, index + step)].id);
}

//==============================================================================
void AdrActions::inform (const juce::String& text)
{
    ui.tell (juce::MessageBoxIconType::InfoIcon, adrTitle(), text, true);
}

void AdrActions::importAdrFile (const juce::File& file)
{
    // Read and parsed on a job behind the job overlay, so that a long or hostile list never
    // freezes the window.
    setJobStatus (project, TRANS ("Leggo l'elenco dei cue..."), 0.0f);
    // The job itself touches only the file and its own result. This object is reached in the
    // returned completion, after the weak check. The result is shared so that the completion can
    // carry the rows on without copying them.
    jobs.launch ([weak = Weak (this), file] (const JobStamp&) -> JobLauncher::Completion
    {
        auto result = std::make_shared<adr::ImportResult>();
        const auto error = adr::readCueListFile (file, *result);
        return [weak, file, error, result] (JobFate)
        {
            if (weak == nullptr)
                return;
            // The status is reset before the outcome is looked at, so it also goes away when the
            // list couldn't be read.
            setJobStatus (weak->project, {}, -1.0f);
            weak->offerCueImport (file, error, std::move (*result));
        };
    });
}

void AdrActions::offerCueImport (const juce::File& file, const juce::String& error, adr::ImportResult result)
{
    // A read error and a readable file without cues are told apart: the first shows the reader's
    // own text, the second lists the formats that can be read.
    if (error.isNotEmpty())
    {
        ui.warn (error);
        return;
    }

    if (result.rows.empty())
    {
        ui.warn (TRANS ("Non ho trovato cue in questo file.\n\nFormati letti: testo Session Info di Pro Tools (elenco marker), EDL CMX3600 con locatori o commenti (anche Nuendo), tabelle CSV/TSV con una colonna di timecode (Nuendo, Fairlight, Resolve, report ZEV) e sottotitoli SRT / WebVTT."));
        return;
    }

    // The callback takes its own copy of the result. It must be built before the dialog, because
    // the next statement moves the original into the dialog. The list's folder goes along as the
    // place to look for takes.
    auto callback = [weak = Weak (this), result, folder = file.getParentDirectory()] (const AdrImportDialog::Values& values) {
        if (weak != nullptr)
            weak->applyCueImport (result, folder, values);
    };

    auto dialog = std::make_unique<AdrImportDialog> (project, std::move (result), std::move (callback));
    dialog->setSize (560, 536);
    ui.launchDialog (std::move (dialog), TRANS ("Importa cue ZEV"));
}

void AdrActions::applyCueImport (const adr::ImportResult& result, const juce::File& folder, const AdrImportDialog::Values& values)
{
    adr::ImportOptions options;
    options.tcFormat = values.tcFormat;
    options.tcStart = values.sessionStart;
    options.defaultSeconds = values.defaultSeconds;
    options.replace = values.replace;
    options.importCues = values.importCues;
    options.importMarkers = values.importMarkers;
    options.makeCharacterTracks = values.makeCharacterTracks;

    const auto report = adr::importCueList (project, result, options);

    // When only markers were wanted, there are no new cues to match, so the report ends the import
    // and no takes are looked for.
    if (! values.importCues)
    {
        inform (withMessages (plural (report.rows, TRANS ("Importato 1 marker."),
                                      TRANS ("Importati ") + juce::String (report.rows) + TRANS (" marker.")),
                              report.messages));
        return;
    }

    ui.showAdrWindow();
    const auto summary = withMessages (plural (report.rows, TRANS ("Importato 1 cue."),
                                               TRANS ("Importati ") + juce::String (report.rows) + TRANS (" cue.")),
                                       report.messages);
    // The summary isn't shown here but passed on: it appears above the question about the takes,
    // or alone when none are found.
    importTakesFrom (folder, true, summary);
}

void AdrActions::importTakesFrom (const juce::File& folder, bool afterCueImport, const juce::String& message)
{
    int merged = 0;
    // scanFolder also fills merged, which travels with the found files to the final report.
    auto found = takes::scanFolder (project.getFormatManager(), folder, merged, takeSearchDepth);
    const int withCue = takes::countWithCue (project, found);

    // Files whose cue isn't in the session don't count. Asked for directly, an empty search
    // explains how files must be named; after a cue import it isn't a failure, so just the import
    // summary is shown.
    if (withCue == 0)
    {
        if (! afterCueImport)
            inform (TRANS ("Non ho trovato take registrate per i cue della sessione in ") + folder.getFullPathName()
                    + TRANS (".\n\nCerco file audio con il numero del cue nel nome, per esempio Cue012_Marco_Take2_BEST.wav o 12_Marco_T2.wav."));
        else if (message.isNotEmpty())
            inform (message);
        return;
    }

    // Someone who chose the folder has already decided, so the takes are imported without a
    // question.
    if (! afterCueImport)
    {
        runTakeImport (found, merged, message);
        return;
    }

    dialogs::Question question;
    question.title = adrTitle();
    question.message = (message.isNotEmpty() ? message + "\n\n" : juce::String()) + TRANS ("Ho trovato ")
                       + counted (withCue, TRANS (" take registrata per questi cue in "), TRANS (" take registrate per questi cue in "))
                       + folder.getFileName() + plural (withCue, TRANS (". La importo?"), TRANS (". Le importo?"));
    question.buttons = { TRANS ("Importa le take"), TRANS ("No") };

    // Answer 0 is the first button, the import. With another answer nothing more is shown, as the
    // question already contained the summary. The found files move into the callback, since this
    // method has returned by the time the answer comes.
    ui.ask (question, [weak = Weak (this), found = std::move (found), merged, message] (int answer) {
        if (weak != nullptr && answer == 0)
            weak->runTakeImport (found, merged, message);
    }, true);
}

void AdrActions::runTakeImport (const std::vector<takes::FoundFile>& found, int merged, const juce::String& message)
{
    // The plan is shared with the callback, which still needs its cue count and messages after the
    // files have been handed to importTakes.
    auto plan = std::make_shared<takes::Plan> (takes::makePlan (project, found, takeFallbackRate));

    project.cues().importTakes (plan->files, [weak = Weak (this), plan, merged, message] (juce::StringArray errors, int imported) {
        if (weak == nullptr)
            return;

        juce::String report;
        if (message.isNotEmpty())
            report << message << "\n\n";
        // The report runs in a fixed order: the earlier summary, the counts, the plan's messages,
        // then the errors of the import itself.
        report << takeImportReport (imported, plan->cueCount, merged);
        for (auto& line : plan->messages)
            report << "\n" << line;
        for (auto& line : errors)
            report << "\n" << line;

        weak->ui.showAdrWindow();
        weak->inform (report);
    });
}

// Three takes on two cues with one duplicate give a first line with 3 and 2 and a second line for
// the ignored file. With merged at 0 the second line is left out.
juce::String AdrActions::takeImportReport (int imported, int cues, int merged)
{
    // Italian writes one cue as it writes several; the one has a text of its own for English.
    auto report = counted (imported, TRANS (" take importata su "), TRANS (" take importate su "))
                  + plural (cues, TRANS ("1 cue. Le take indicate come BEST sono quelle attive."),
                            juce::String (cues) + TRANS (" cue. Le take indicate come BEST sono quelle attive."));
    if (merged > 0)
        report << "\n"
               << counted (merged, TRANS (" file uguale in un'altra cartella e' stato ignorato."),
                           TRANS (" file uguali in altre cartelle sono stati ignorati."));
    return report;
}

//==============================================================================
void AdrActions::saveTextAs (const juce::String& title, const juce::String& fileName, const juce::String& extension,
                             std::function<bool (const juce::File&)> write)
{
    // The write functions given by the exports capture a plain this. They are called here after
    // the weak check, so they must not be run from elsewhere without one.
    ui.chooseFiles (saveRequest (title, fileName, extension), [weak = Weak (this), extension, write] (const juce::Array<juce::File>& chosen) {
        // A cancelled chooser gives no file or an empty one, and ends the export without a
        // message.
        if (weak == nullptr || chosen.isEmpty() || chosen.getFirst() == juce::File())
            return;
        // The chosen name goes through withExtension before writing, so write receives the final
        // file. A false result leads to the one warning shared by these exports.
        if (! write (withExtension (chosen.getFirst(), extension)))
            weak->ui.warn (TRANS ("Impossibile scrivere il file."));
    });
}

void AdrActions::exportAdrCsv()
{
    saveTextAs (TRANS ("Esporta cue sheet ZEV"), defaultBase (project) + "_cue_sheet", "csv",
                [this] (const juce::File& file) { return writeText (file, cueSheetCsv (project)); });
}

void AdrActions::exportAdrProTools()
{
    saveTextAs (TRANS ("Esporta cue come testo Pro Tools"), defaultBase (project) + "_ADR_markers", "txt",
                [this] (const juce::File& file) {
                    const auto& current = project.file();
                    const auto name = current == juce::File() ? TRANS ("Sessione") : current.getFileNameWithoutExtension();
                    juce::Array<int> changed;
                    // The marker text is built as an argument, so changed is filled before the
                    // file is written. The warning about altered cues follows only a successful
                    // write.
                    if (! writeText (file, proToolsMarkerText (project, name, &changed)))
                        return false;
                    if (! changed.isEmpty())
                    {
                        juce::StringArray numbers;
                        for (auto number : changed)
                            numbers.add (juce::String (number));
                        ui.warn (TRANS ("Nel testo Pro Tools ogni campo sta su una riga: a capo, tabulazioni e \"|\" sono diventati spazi nei cue ")
                                 + numbers.joinIntoString (", ") + ".");
                    }
                    // Altered characters are a notice and not a failure: the file exists, so
                    // saveTextAs must not add its own warning.
                    return true;
                });
}

void AdrActions::exportCueSheet()
{
    const auto base = defaultBase (project);
    // base is copied into the lambda, so the page title keeps the name the session had when the
    // chooser opened.
    saveTextAs (TRANS ("Salva il foglio cue (si apre nel browser: stampa o salva come PDF)"), base + "_foglio_cue", "html",
                [this, base] (const juce::File& file) {
                    if (! writeText (file, cueSheetHtml (project, TRANS ("Foglio cue - ") + base)))
                        return false;
                    openInBrowser (file);
                    return true;
                });
}

void AdrActions::showInBrowser (const juce::File& file)
{
    ui.openOrSayWhere (file, dialogs::messageWithPath (TRANS ("Impossibile aprire il browser: il file e' in"), file));
}

void AdrActions::exportAdrBwf()
{
    dialogs::FileRequest request;
    request.title = TRANS ("Cartella di destinazione dei take ZEV");
    request.initial = desktopFolder();
    request.flags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories;

    ui.chooseFiles (request, [weak = Weak (this)] (const juce::Array<juce::File>& chosen) {
        // The running job is checked when the folder arrives, not when the chooser opens, because
        // an export may have started in between. A second one is dropped: assigning takeExportJob
        // would delete the first while it works.
        if (weak == nullptr || chosen.isEmpty() || chosen.getFirst() == juce::File() || weak->takeExportJob != nullptr)
            return;

        const auto folder = chosen.getFirst();
        auto takes = activeTakesToExport (weak->project);
        if (takes.empty())
        {
            juce::StringArray errors;
            // writeTakes gets errors by reference and runs before the body of reportTakeExport, so
            // the report sees what was added. No job or progress window is needed for an empty
            // list.
            weak->reportTakeExport (folder, writeTakes (takes, folder, errors, {}), errors);
            return;
        }

        weak->takeExportJob = makeTakeExportJob (
            std::move (takes), folder, [weak, folder] (int written, juce::StringArray errors, bool cancelled) {
                if (cancelled)
                    errors.add (TRANS ("Esportazione annullata."));
                // Posted: the job is deleted there, never inside its own callback.
                juce::MessageManager::callAsync ([weak, folder, written, errors] {
                    if (weak == nullptr)
                        return;
                    // The job goes before the report opens, so runningTakeExport() is already null
                    // and another export can begin.
                    weak->takeExportJob.reset();
                    weak->reportTakeExport (folder, written, errors);
                });
            });
        weak->takeExportJob->launch();
    });
}

void AdrActions::reportTakeExport (const juce::File& folder, int written, const juce::StringArray& errors)
{
    juce::String text;
    // A cancelled export can still have written files: after three of them the text gives the
    // count and the folder, with the cancellation among the lines below.
    if (written > 0)
        text << plural (written, TRANS ("Esportato 1 file BWF (24 bit) in "),
                        TRANS ("Esportati ") + juce::String (written) + TRANS (" file BWF (24 bit) in "))
             << folder.getFullPathName()
             << TRANS (".\n\nOgni file porta il timecode della posizione sulla timeline: in Pro Tools si importano con Spot e ")
             << "\"Timecode\"" << TRANS (" oppure ") << "\"Original Time Stamp\".";
    else
        text << TRANS ("Nessun take attivo da esportare.");
    if (! errors.isEmpty())
        text << "\n\n" << errors.joinIntoString ("\n");

    ui.tell (juce::MessageBoxIconType::InfoIcon, TRANS ("Esporta take ZEV"), text, true);
}

} // namespace vesk
