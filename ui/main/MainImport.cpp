// The main window's imports that start from a chooser, a drop on the timeline or the
// toolbar: audio files, a video, a cue list, take files from a folder and a track
// archive. The work is the project's; the results are reported here.

#include "ui/main/MainComponent.h"

#include "model/Project.h"
#include "ui/dialogs/Dialogs.h"
#include "ui/main/CommandBindings.h"
#include "ui/main/CommandTable.h"

namespace vesk
{

namespace
{
using Safe = juce::Component::SafePointer<MainComponent>;

// Builds a request for opening something that exists. The folders flag switches between picking
// directories and picking files, never both, and callers add further flags such as multiple
// selection themselves.
dialogs::FileRequest openRequest (const juce::String& title, const juce::String& patterns, bool folders = false)
{
    dialogs::FileRequest request;
    request.title = title;
    request.patterns = patterns;
    request.flags = juce::FileBrowserComponent::openMode
                    | (folders ? juce::FileBrowserComponent::canSelectDirectories : juce::FileBrowserComponent::canSelectFiles);
    return request;
}
/** "Archivi"/<archive name> in the user's music folder, or the first free "<name> (n)". */
juce::File archiveFolderFor (const juce::File& archive)
{
    const auto parent = juce::File::getSpecialLocation (juce::File::userMusicDirectory).getChildFile ("Quillory").getChildFile ("Archivi");
    const auto name = archive.getFileNameWithoutExtension();
    auto folder = parent.getChildFile (name);
    // Counting starts at 2: if "Mix" and "Mix (2)" exist, "Mix.zip" gets "Mix (3)". The folder is
    // only named here, not created.
    for (int n = 2; folder.exists(); ++n)
        folder = parent.getChildFile (name + " (" + juce::String (n) + ")");
    return folder;
}
} // namespace

// Wires the toolbar button and the timeline's drop callbacks to the same import methods. The
// timeline must already exist, since it is used here without a null test.
void MainComponent::setUpImportButton()
{
    importButton.setButtonText (TRANS ("IMPORTA"));
    importButton.setTooltip (TRANS ("Importa file audio (Cmd + I)"));
    importButton.setWantsKeyboardFocus (false);
    importButton.onClick = [this] { importDialog(); };
    addAndMakeVisible (importButton);
    toolbarControls[ToolbarLayout::import] = &importButton;

    timeline->onImportAudio = [this] { importDialog(); };
    timeline->onVideoDropped = [this] (const juce::File& file) { loadVideo (file); };
    timeline->onCueListDropped = [this] (const juce::File& file) { importAdrFile (file); };
}

void MainComponent::importDialog()
{
    auto request = openRequest (TRANS ("Importa audio"), formatManager.getWildcardForAllFormats());
    // Audio is the one import in this group that accepts several items at once, so the flag is
    // added here and not in openRequest.
    request.flags |= juce::FileBrowserComponent::canSelectMultipleItems;

    Safe safe (this);
    dialogs::chooseFiles (chooser, request, [safe] (const juce::Array<juce::File>& files) {
        if (safe == nullptr || files.isEmpty())
            return;

        auto& project = *safe->project;
        // Measured before the import starts, because by the time the results arrive the new clips
        // may already count as content.
        const bool wasEmpty = project.contentEndSample() == 0;
        // The target track and the insert position are read when the files are picked, not when
        // the dialog was opened.
        project.importFiles (files, project.currentTrack, safe->currentPosition(), [safe, wasEmpty] (juce::StringArray errors) {
            if (safe == nullptr)
                return;
            // Zooming is limited to the first import into an empty session, so later imports leave
            // the user's view alone.
            if (wasEmpty)
                safe->timeline->zoomToFit();
            if (! errors.isEmpty())
                showWarning (errors.joinIntoString ("\n"));
        });
    });
}

void MainComponent::importVideoDialog()
{
    Safe safe (this);
    dialogs::chooseFiles (chooser, openRequest (TRANS ("Importa video"), "*.mov;*.mp4;*.m4v"),
                          [safe] (const juce::Array<juce::File>& files) {
                              if (safe != nullptr && ! files.isEmpty() && files.getFirst().existsAsFile())
                                  safe->loadVideo (files.getFirst());
                          });
}

// Starts loading a video unless the same file is already loading or loaded, which keeps a repeated
// drop from doing the work twice. An empty File also returns at once when nothing is pending,
// since it equals the empty pendingVideoFile.
void MainComponent::loadVideo (const juce::File& file)
{
    if (file == pendingVideoFile)
        return;
    if (const auto video = project->session.video; video != nullptr && video->file == file)
        return;

    // Set before setVideo is called, so that a callback arriving at once clears it after it was
    // set and not before.
    pendingVideoFile = file;
    // Remembered so the callback can tell whether taking in the video changed the session's
    // timecode format. The user is informed only when it did.
    const int formatBefore = project->tcFormat;

    Safe safe (this);
    project->setVideo (file, [safe, formatBefore] (juce::String error) {
        if (safe == nullptr)
            return;

        // Cleared on failure too, otherwise a second attempt at the same file would be dropped by
        // the first test in loadVideo.
        safe->pendingVideoFile = juce::File();
        const auto& project = *safe->project;
        if (error.isNotEmpty())
            showWarning (error);
        else if (project.session.video != nullptr && project.tcFormat != formatBefore)
            dialogs::tell (juce::MessageBoxIconType::InfoIcon, TRANS ("Frequenza di fotogrammi"),
                           TRANS ("Il video e' a ") + juce::String (project.session.video->fps, 3)
                               + TRANS (" fps: ho impostato il timecode della sessione su ") + project.timecodeFormat().label
                               + TRANS (". Si cambia in ZEV > Impostazioni sessione."),
                           safe.getComponent());
        safe->timeline->zoomToFit();
    });
}

void MainComponent::importAdrDialog()
{
    Safe safe (this);
    dialogs::chooseFiles (chooser,
                          openRequest (TRANS ("Importa cue ZEV (Pro Tools, EDL, CSV/TSV, SRT)"),
                                       "*.txt;*.csv;*.tsv;*.edl;*.tab;*.srt;*.vtt"),
                          [safe] (const juce::Array<juce::File>& files) {
                              if (safe != nullptr && ! files.isEmpty() && files.getFirst() != juce::File())
                                  safe->importAdrFile (files.getFirst());
                          });
}

void MainComponent::importTakesDialog()
{
    Safe safe (this);
    // A folder request takes no patterns; the trailing true makes the chooser offer directories,
    // and the callback accepts nothing else.
    dialogs::chooseFiles (chooser, openRequest (TRANS ("Cartella con le take registrate"), {}, true),
                          [safe] (const juce::Array<juce::File>& files) {
                              if (safe != nullptr && ! files.isEmpty() && files.getFirst().isDirectory())
                                  safe->importTakesFrom (files.getFirst(), false, {});
                          });
}

void MainComponent::importTrackArchiveDialog()
{
    Safe safe (this);
    dialogs::chooseFiles (chooser, openRequest (TRANS ("Importa un archivio di tracce"), "*.zip"),
                          [safe] (const juce::Array<juce::File>& files) {
                              if (safe == nullptr || files.isEmpty() || ! files.getFirst().existsAsFile())
                                  return;
                              const auto& archive = files.getFirst();
                              // The destination is worked out when the archive is picked, so it
                              // avoids the folders that exist at that moment. The result callback
                              // captures nothing: showWarning is static, so it can report even
                              // after the window has gone.
                              safe->project->importTrackArchive (archive, archiveFolderFor (archive), [] (juce::String error) {
                                  if (error.isNotEmpty())
                                      showWarning (error);
                              });
                          });
}

namespace commands
{

// Pairs the import commands with the window methods that carry them out. The list is built on the
// first call and lives until the program ends, so callers may keep the reference.
const BindingList& importBindings()
{
    using C = CommandIds;
    // The lambdas capture nothing and receive the window as an argument, so the one shared table
    // is not tied to a particular MainComponent.
    static const BindingList list {
        { C::importAudio, [] (MainComponent& m) { m.importDialog(); } },
        { C::importVideo, [] (MainComponent& m) { m.importVideoDialog(); } },
        { C::importCues, [] (MainComponent& m) { m.importAdrDialog(); } },
        { C::importTakesFromFolder, [] (MainComponent& m) { m.importTakesDialog(); } },
        { C::importTrackArchive, [] (MainComponent& m) { m.importTrackArchiveDialog(); } },
    };
    return list;
}

} // namespace commands
} // namespace vesk
