/*
 * Turns a chooser's answer or the command line's arguments into calls on the project, the cue
 * actions or the session. Each dialog opens its chooser and returns; the rest runs in callbacks
 * that hold a weak reference and do nothing once this object is gone. Loading a video is one path
 * shared by its dialog and the command line, and pendingVideoFile marks it from the call to its
 * callback.
 */
#include "ui/main/ImportActions.h"

#include "base/ChildFile.h"
#include "model/Project.h"
#include "ui/main/AdrActions.h"
#include "ui/main/MainUi.h"
#include "ui/main/SessionLifecycle.h"
#include "ui/main/TransportController.h"
#include "video/VideoTools.h"

namespace vesk
{

namespace
{
using Weak = juce::WeakReference<ImportActions>;

// With folders set, the chooser takes directories instead of files, not both. The initial location
// stays unset, and callers may add further flags before use.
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
    auto folder = childFile (parent, name);
    // The plain name counts as the first, so numbering begins at 2: with "Reel" and "Reel (2)"
    // present, "Reel (3)" is returned. The folder is only named here, not created.
    for (int n = 2; folder.exists(); ++n)
        folder = childFile (parent, name + " (" + juce::String (n) + ")");
    return folder;
}
} // namespace

ImportActions::ImportActions (Project& p, AudioEngine& e, MainUi& u, SessionLifecycle& s, AdrActions& a)
    : project (p), engine (e), ui (u), session (s), adr (a)
{
}

ImportActions::~ImportActions() = default;

void ImportActions::importDialog()
{
    auto request = openRequest (TRANS ("Importa audio"), project.getFormatManager().getWildcardForAllFormats());
    // Added only for audio; the other choosers keep the single selection of the shared request.
    request.flags |= juce::FileBrowserComponent::canSelectMultipleItems;

    ui.chooseFiles (request, [weak = Weak (this)] (const juce::Array<juce::File>& files) {
        if (weak == nullptr || files.isEmpty())
            return;

        auto& p = weak->project;
        // Must be read before the import, which adds content. Only an import into an empty project
        // refits the zoom; a later one keeps the view the user has.
        const bool wasEmpty = p.contentEndSample() == 0;
        // Track and play position are read when the files are chosen, not when the dialog opened,
        // so a change made in between counts.
        p.files().importFiles (files, p.selection().currentTrack, currentPosition (weak->engine), [weak, wasEmpty] (juce::StringArray errors) {
            if (weak == nullptr)
                return;
            if (wasEmpty)
                weak->ui.zoomToFit();
            if (! errors.isEmpty())
                weak->ui.warn (errors.joinIntoString ("\n"));
        });
    });
}

void ImportActions::importVideoDialog()
{
    ui.chooseFiles (openRequest (TRANS ("Importa video"), "*.mov;*.mp4;*.m4v"), [weak = Weak (this)] (const juce::Array<juce::File>& files) {
        if (weak != nullptr && ! files.isEmpty() && files.getFirst().existsAsFile())
            weak->loadVideo (files.getFirst());
    });
}

void ImportActions::loadVideo (const juce::File& file)
{
    // Stops a second load of the same file while the first one still waits for its callback.
    if (file == pendingVideoFile)
        return;
    if (const auto video = project.session().video; video != nullptr && video->file == file)
        return;

    // Set before setVideo, so the callback clears it even if it is called before setVideo returns.
    pendingVideoFile = file;
    // Remembered because the load may change the format; the callback tells the user only if the
    // two values differ.
    const int formatBefore = project.settings().tcFormat;

    project.files().setVideo (file, [weak = Weak (this), formatBefore] (juce::String error) {
        if (weak == nullptr)
            return;

        // Cleared after success and failure alike, otherwise a file that failed once would be
        // taken as still loading and could not be tried again.
        weak->pendingVideoFile = juce::File();
        const auto& p = weak->project;
        if (error.isNotEmpty())
            weak->ui.warn (error);
        else if (p.session().video != nullptr && p.settings().tcFormat != formatBefore)
            weak->ui.tell (juce::MessageBoxIconType::InfoIcon, TRANS ("Frequenza di fotogrammi"),
                           TRANS ("Il video e' a ") + juce::String (p.session().video->fps, 3)
                               + TRANS (" fps: ho impostato il timecode della sessione su ") + p.timecodeFormat().label
                               + TRANS (". Si cambia in ZEV > Impostazioni sessione."),
                           true);
        weak->ui.zoomToFit();
    });
}

void ImportActions::importAdrDialog()
{
    ui.chooseFiles (openRequest (TRANS ("Importa cue ZEV (Pro Tools, EDL, CSV/TSV, SRT)"), "*.txt;*.csv;*.tsv;*.edl;*.tab;*.srt;*.vtt"),
                    [weak = Weak (this)] (const juce::Array<juce::File>& files) {
                        if (weak != nullptr && ! files.isEmpty() && files.getFirst() != juce::File())
                            weak->adr.importAdrFile (files.getFirst());
                    });
}

void ImportActions::importTakesDialog()
{
    ui.chooseFiles (openRequest (TRANS ("Cartella con le take registrate"), {}, true), [weak = Weak (this)] (const juce::Array<juce::File>& files) {
        // isDirectory is also false for a path that does not exist, so importTakesFrom gets an
        // existing folder.
        if (weak != nullptr && ! files.isEmpty() && files.getFirst().isDirectory())
            weak->adr.importTakesFrom (files.getFirst(), false, {});
    });
}

void ImportActions::importTrackArchiveDialog()
{
    ui.chooseFiles (openRequest (TRANS ("Importa un archivio di tracce"), "*.zip"), [weak = Weak (this)] (const juce::Array<juce::File>& files) {
        if (weak == nullptr || files.isEmpty() || ! files.getFirst().existsAsFile())
            return;
        const auto& archive = files.getFirst();
        // archive refers into the chooser's array, which may be gone when the import ends, so the
        // inner callback captures only the weak reference.
        weak->project.files().importTrackArchive (archive, archiveFolderFor (archive), [weak] (juce::String error) {
            if (weak != nullptr && error.isNotEmpty())
                weak->ui.warn (error);
        });
    });
}

void ImportActions::importFromCommandLine (const juce::StringArray& arguments)
{
    juce::Array<juce::File> audioFiles;
    for (const auto& argument : arguments)
    {
        const auto path = argument.unquoted();
        if (path.trim().isEmpty())
            continue;
        // An absolute path is taken as it is, a relative one is resolved against the working
        // directory. Options and other words that name no existing file are skipped by the next
        // test.
        const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (path);
        if (! file.existsAsFile())
            continue;

        // A session replaces everything: nothing named before or after it is taken.
        if (file.hasFileExtension ("qly;qlyx"))
        {
            // Returning from here leaves the audio files gathered so far unimported.
            session.openFile (file);
            return;
        }

        // The order decides the kind: video first, then the cue list extensions; an existing file
        // that matches neither joins the audio files.
        if (video::isVideoFile (file))
            loadVideo (file);
        else if (file.hasFileExtension ("csv;tsv;tab;edl;srt;vtt;txt"))
            adr.importAdrFile (file);
        else
            audioFiles.add (file);
    }

    if (audioFiles.isEmpty())
        return;

    // The gathered files go in one call, which lets the project spread them over tracks, and start
    // at sample 0 instead of the play position. The view is fitted even if the project had content
    // before.
    project.files().importFiles (audioFiles, project.selection().currentTrack, 0, [weak = Weak (this)] (juce::StringArray) {
        if (weak != nullptr)
            weak->ui.zoomToFit();
    });
}

} // namespace vesk
