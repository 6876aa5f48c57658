/*
 * Takes the user from an export request to a finished file: the mix, stems or a delivery, a batch
 * of presets, the selected clips, the untouched source files, or a video with the mix. A request
 * first checks that there is something to export, then gets its target through a callback from the
 * UI. The renders run as jobs on a Session separate from the project's own, and post their outcome
 * to the message thread, where the job is deleted and the user told. Source files need no job and
 * are copied inside the chooser's callback. The callbacks hold a weak reference and test it first,
 * because this object may be gone when they run.
 */
#include "ui/main/ExportActions.h"
#include "base/ChildFile.h"
#include "base/Plural.h"

#include "dsp/Timecode.h"
#include "engine/AudioEngine.h"
#include "export/SelectionExport.h"
#include "media/MediaPaths.h"
#include "model/Project.h"
#include "ui/dialogs/Dialogs.h"
#include "ui/export/ExportDialog.h"
#include "ui/main/FileRequests.h"
#include "ui/main/MainUi.h"

namespace vesk
{

namespace
{
using Weak = juce::WeakReference<ExportActions>;

} // namespace

ExportActions::ExportActions (Project& p, AudioEngine& e, MainUi& u) : project (p), engine (e), ui (u)
{
}

ExportActions::~ExportActions() = default;

// Gate shared by the mix and batch dialogs. The empty project is tested first, so its warning
// appears even when busy() would refuse as well.
bool ExportActions::mayStart()
{
    if (project.contentEndSample() <= 0)
    {
        ui.warn (TRANS ("La sessione e' vuota: importa prima dell'audio."));
        return false;
    }
    return ! busy();
}

void ExportActions::exportDialog()
{
    if (! mayStart())
        return;

    const auto loopFrom = engine.transport.loopStart(), loopTo = engine.transport.loopEnd();
    // A range counts only when its start is not negative and lies before its end, so -1 or an
    // empty range such as 500 to 500 gives false and rangeText stays empty.
    const bool hasRange = project.settings().exportIn >= 0 && project.settings().exportIn < project.settings().exportOut;
    juce::String rangeText;
    if (hasRange)
    {
        const auto& format = project.timecodeFormat();
        const auto timecode = [&] (juce::int64 p) {
            // Samples become seconds before the start timecode is added: at 48000 Hz, sample 96000
            // with a tcStart of 3600 is shown as the timecode of 3602 seconds.
            return secondsToTimecode ((double) p / project.getSampleRate() + project.settings().tcStart, format);
        };
        rangeText = timecode (project.settings().exportIn) + " - " + timecode (project.settings().exportOut);
    }

    auto dialog = std::make_unique<ExportDialog> (loopTo > loopFrom, loopFrom, loopTo, hasRange, project.settings().exportIn, project.settings().exportOut,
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
    // The height grows by 26 pixels per preset over a fixed 130, so 10 presets give 390.
    dialog->setSize (520, exportPresetCount() * 26 + 130);
    ui.launchDialog (std::move (dialog), TRANS ("Esporta in batch"));
}

// Asks for a folder when the options yield stems or a delivery, otherwise for one file, and starts
// the job from the answer. With both flags set, the delivery title wins.
void ExportActions::runExport (const ExportOptions& options)
{
    const auto baseName = exportBaseName (project.file());
    dialogs::FileRequest request;
    if (options.stems || options.delivery)
    {
        request = folderRequest (options.delivery ? TRANS ("Cartella per la consegna") : TRANS ("Cartella per gli stem"));
    }
    else
    {
        request = saveRequest (TRANS ("Esporta audio"), baseName, options.format);
    }

    ui.chooseFiles (request, [weak = Weak (this), options, baseName] (const juce::Array<juce::File>& chosen) {
        if (weak == nullptr || chosen.isEmpty() || chosen.getFirst() == juce::File())
            return;

        // The clone is taken once the target is known, so edits made while the chooser was open
        // are still in the export. From here on the job has its own Session and later edits do not
        // reach it.
        Session copy;
        weak->project.session().cloneForRender (copy);
        weak->startExportJob (std::move (copy), options, exportTarget (options, baseName, chosen.getFirst()), baseName);
    });
}

// Common end of the mix and selected-clips exports. It takes the session by value and moves it
// into the job, so the caller keeps no share in what is rendered.
void ExportActions::startExportJob (Session session, const ExportOptions& options, const juce::File& target,
                                    const juce::String& baseName)
{
    // Copied out because options is a reference that may no longer be valid when the job reports
    // back.
    const bool delivery = options.delivery;
    // Deletes the previous job before the new one is built; the assignment alone would build the
    // new one first and have both alive for a moment.
    exportJob.reset();
    exportJob = makeExportJob ({ std::move (session), project.getSampleRate(), options, target, baseName },
                                             [weak = Weak (this), delivery] (ExportResult result) {
        // showExportResult deletes the job, which must not happen while the job is still inside
        // this callback. Posting lets the callback return first, and the result travels in the
        // closure, independent of the job.
        juce::MessageManager::callAsync ([weak, delivery, result = std::move (result)] {
            if (weak != nullptr)
                weak->showExportResult (result, delivery);
        });
    });
    exportJob->launch();
}

void ExportActions::showExportResult (const ExportResult& result, bool delivery)
{
    exportJob.reset();

    if (! result.ok)
    {
        ui.tell (juce::MessageBoxIconType::WarningIcon, TRANS ("Esportazione"), result.message);
        return;
    }

    // Set only after a delivery that succeeded; a failed one has already returned above.
    if (delivery)
        deliveryExported = true;

    // Only the first file is passed on. With no files an empty File goes along, and the folder
    // button of the box then does nothing.
    showCompleted (result.message, result.files.isEmpty() ? juce::File() : juce::File (result.files[0]));
}

void ExportActions::showCompleted (const juce::String& message, const juce::File& shown)
{
    dialogs::Question box;
    box.icon = juce::MessageBoxIconType::InfoIcon;
    box.title = TRANS ("Esportazione completata");
    box.message = message;
    box.buttons = { TRANS ("Mostra nella cartella"), TRANS ("Chiudi") };
    box.defaultButton = 1;   // Return closes the box
    // The index follows the order of box.buttons, so 0 is the folder button. Reordering the
    // buttons means changing this test and defaultButton too.
    ui.ask (box, [weak = Weak (this), shown] (int index) {
        if (weak != nullptr && index == 0 && shown != juce::File())
            weak->ui.openOrSayWhere (shown.getParentDirectory(),
                                     dialogs::messageWithPath (TRANS ("Impossibile aprire la cartella: il file e' in"), shown));
    });
}

// Like runExport, but one job covers all chosen presets, and the answer must be an existing
// folder. The indexes are captured by value since the dialog that supplied them may be closed by
// then.
void ExportActions::runBatchExport (const std::vector<int>& indexes)
{
    ui.chooseFiles (folderRequest (TRANS ("Cartella per l'esportazione in batch")), [weak = Weak (this), indexes] (const juce::Array<juce::File>& chosen) {
        if (weak == nullptr || chosen.isEmpty() || ! chosen.getFirst().isDirectory())
            return;

        const auto baseName = exportBaseName (weak->project.file());
        Session copy;
        weak->project.session().cloneForRender (copy);
        weak->batchExportJob = makeBatchExportJob (
            { std::move (copy), weak->project.getSampleRate(), batchExportItems (indexes, chosen.getFirst(), baseName), baseName },
            [weak] (juce::StringArray created, juce::StringArray errors) {
                juce::MessageManager::callAsync ([weak, created, errors] {
                    if (weak == nullptr)
                        return;
                    // The job goes before the message is shown; created and errors are copies held
                    // by this closure, so they outlive it. A single error is enough to turn the
                    // box into a warning.
                    weak->batchExportJob.reset();
                    weak->ui.tell (errors.isEmpty() ? juce::MessageBoxIconType::InfoIcon : juce::MessageBoxIconType::WarningIcon,
                                   TRANS ("Esportazione in batch"), batchSummary (created, errors));
                });
            });
        weak->batchExportJob->launch();
    });
}

//==============================================================================
void ExportActions::exportSelectedClips()
{
    if (busy())
        return;
    if (project.selection().clips.empty())
    {
        ui.warn (TRANS ("Seleziona almeno un clip."));
        return;
    }

    // Shared so that the session built now stays alive in the chooser's callback. The export
    // therefore holds the clips as they were selected here, not as they are when a file is picked.
    auto clips = std::make_shared<Session>();
    ExportOptions options;
    juce::String name;
    // Fills the session, options and name through its references; false means the selection left
    // nothing to render.
    if (! sessionForSelectedClips (project, *clips, options, name))
    {
        ui.warn (TRANS ("I clip selezionati non hanno audio da esportare."));
        return;
    }

    const auto legalName = juce::File::createLegalFileName (name);
    auto request = saveRequest (TRANS ("Esporta audio"), legalName, "wav");
    request.patterns = "*.wav;*.aif;*.aiff;*.flac;*.mp3";

    ui.chooseFiles (request, [weak = Weak (this), clips, options, legalName] (const juce::Array<juce::File>& chosen) {
        if (weak == nullptr || ! choseAFile (chosen))
            return;

        auto chosenOptions = options;
        // The format comes from the file the user picked, and the extension is then set from that
        // format, so name and content agree. The depth is 24 whatever the options held before.
        chosenOptions.format = clipExportFormat (chosen.getFirst());
        chosenOptions.depth = 24;
        const auto target = withExtension (chosen.getFirst(), chosenOptions.format);

        weak->startExportJob (*clips, chosenOptions, target, legalName);
    });
}

// Copies the source files behind the selection without rendering. One file gets a save dialog,
// where it can be renamed; several get a folder and keep their names where possible.
void ExportActions::exportOriginalFiles()
{
    const auto files = sourceFilesForSelection (project);
    if (files.empty())
    {
        ui.warn (TRANS ("I clip selezionati non hanno un file originale da esportare."));
        return;
    }

    if (files.size() == 1)
    {
        const auto source = files[0].first;
        auto request = saveRequest (TRANS ("Esporta file originale"), {}, {});
        request.initial = childFile (desktopFolder(), files[0].second);
        request.patterns = "*" + source.getFileExtension();

        ui.chooseFiles (request, [weak = Weak (this), source] (const juce::Array<juce::File>& chosen) {
            if (weak == nullptr || ! choseAFile (chosen))
                return;

            auto target = chosen.getFirst();
            // An extension is added only when the user typed none: "take" for a .wav source
            // becomes "take.wav", while a different extension is left as typed.
            if (target.getFileExtension().isEmpty())
                target = withExtension (target, source.getFileExtension());
            // Choosing the source itself counts as done, and the short circuit keeps the file from
            // being copied over itself.
            const bool copied = target == source || replaceWithCopy (source, target);
            weak->showCopiesResult (1, copied ? juce::String() : TRANS ("Impossibile copiare ") + source.getFileName(), target);
        });
        return;
    }

    ui.chooseFiles (folderRequest (TRANS ("Cartella per i file originali")), [weak = Weak (this), files] (const juce::Array<juce::File>& chosen) {
        if (weak == nullptr || chosen.isEmpty() || ! chosen.getFirst().isDirectory())
            return;

        int count = 0;
        juce::File first;
        juce::StringArray errors;
        for (const auto& [source, name] : files)
        {
            // Splits at the last dot so that a changed name keeps its extension: "take.01.wav"
            // gives "take.01" and ".wav". With no dot (-1) or only a leading one (0), the whole
            // name is the stem and the extension is empty.
            const auto dot = name.lastIndexOfChar ('.');
            const auto target = nonexistentChildFile (chosen.getFirst(), dot > 0 ? name.substring (0, dot) : name,
                                                     dot > 0 ? name.substring (dot) : juce::String(), false);
            if (! replaceWithCopy (source, target))
            {
                // A failed copy is noted and the loop goes on, so one unreadable file does not
                // stop the rest.
                errors.add (TRANS ("Impossibile copiare ") + source.getFileName());
                continue;
            }
            // Only successes are counted, and the first of them is the file the closing box offers
            // to show.
            if (count++ == 0)
                first = target;
        }
        weak->showCopiesResult (count, errors.joinIntoString ("\n"), first);
    });
}

// Any error text takes precedence: the warning alone is shown and the count is dropped, which is
// why the single-file path can pass 1 even when its copy failed.
void ExportActions::showCopiesResult (int count, const juce::String& error, const juce::File& shown)
{
    if (error.isNotEmpty())
    {
        ui.warn (error);
        return;
    }

    showCompleted (counted (count, TRANS (" file originale copiato."), TRANS (" file originali copiati.")), shown);
}

//==============================================================================
void ExportActions::exportVideoDialog()
{
    // A shared pointer, passed on through the question and the chooser, so the asset stays alive
    // until the export starts even if the project drops it.
    auto video = project.session().video;
    if (video == nullptr)
    {
        ui.warn (TRANS ("Importa prima un video."));
        return;
    }
    if (busy())
        return;

    // The reverse of the range test in exportDialog. Without a valid range there is nothing to
    // ask, and the whole video goes straight to the chooser.
    if (project.settings().exportIn < 0 || project.settings().exportIn >= project.settings().exportOut)
    {
        chooseVideoTarget (video, false);
        return;
    }

    const auto& format = project.timecodeFormat();
    const auto timecode = [&] (juce::int64 p) { return secondsToTimecode ((double) p / project.getSampleRate() + project.settings().tcStart, format); };
    dialogs::Question question;
    question.title = TRANS ("Esporta video con mix");
    question.message = TRANS ("E' stato scelto un intervallo sul righello (") + timecode (project.settings().exportIn) + " - "
                     + timecode (project.settings().exportOut) + TRANS (").\n\nVuoi esportare solo quello?");
    question.buttons = { TRANS ("Solo l'intervallo"), TRANS ("Tutto il video"), TRANS ("Annulla") };
    ui.ask (question, [weak = Weak (this), video] (int index) {
        // 0 is the range and 1 the whole video; every other index, the cancel button included,
        // ends the request.
        if (weak != nullptr && (index == 0 || index == 1))
            weak->chooseVideoTarget (video, index == 0);
    });
}

void ExportActions::chooseVideoTarget (std::shared_ptr<VideoAsset> video, bool useRange)
{
    auto request = saveRequest (TRANS ("Esporta video con mix"), {}, "mov");
    // The suffix makes the suggestion differ from the source: "scene.mov" gives "scene_mix.mov",
    // or "scene_intervallo.mov" for a range.
    request.initial = siblingFile (video->file, video->file.getFileNameWithoutExtension() + (useRange ? "_intervallo" : "_mix") + ".mov");

    ui.chooseFiles (request, [weak = Weak (this), video, useRange] (const juce::Array<juce::File>& chosen) {
        if (weak == nullptr || ! choseAFile (chosen))
            return;

        const auto output = withExtension (chosen.getFirst(), "mov");
        // Compared after the extension is set, so typing "scene" beside a source "scene.mov" is
        // caught too. The job reads the source video and must not write over it.
        if (output == video->file)
        {
            weak->ui.warn (TRANS ("Scegli un nome diverso da quello del video originale."));
            return;
        }
        weak->startVideoExport (video, output, useRange);
    });
}

// Renders from a clone of the session as it stands now. Without a range the job gets 0 and -1 as
// its limits, which stand for the whole video.
void ExportActions::startVideoExport (const std::shared_ptr<VideoAsset>& video, const juce::File& output, bool useRange)
{
    auto copy = std::make_shared<Session>();
    project.session().cloneForRender (*copy);

    videoExportJob.reset();
    videoExportJob = makeVideoExportJob (
        { std::move (copy), project.getSampleRate(), video->file, video->offset.load(), output, useRange ? project.settings().exportIn : 0,
          useRange ? project.settings().exportOut : -1, nullptr }, [weak = Weak (this)] (bool ok, const juce::String& message) {
            // Posted: the job is deleted there, never inside its own callback.
            juce::MessageManager::callAsync ([weak, ok, message] {
                if (weak == nullptr)
                    return;
                weak->videoExportJob.reset();
                weak->ui.tell (ok ? juce::MessageBoxIconType::InfoIcon : juce::MessageBoxIconType::WarningIcon,
                               TRANS ("Esportazione video"), message);
            });
        });
    videoExportJob->launch();
}

} // namespace vesk
