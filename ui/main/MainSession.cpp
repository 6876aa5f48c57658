// The session's life cycle in the main window: the question about unsaved changes, New,
// Open, Save, Save As, Quit, the recent list and the files named on the command line.
// Every callback holds a safe pointer and does nothing once the window is gone.

#include "ui/main/MainComponent.h"

#include "base/Settings.h"
#include "model/Project.h"
#include "ui/dialogs/Dialogs.h"
#include "video/VideoTools.h"

namespace vesk
{

namespace
{
using Safe = juce::Component::SafePointer<MainComponent>;

constexpr int maxRecentFiles = 10;

// Shared by confirmDiscard, which passes no file because the session has none yet, and saveAs,
// which starts from the current one.
dialogs::FileRequest saveRequest (const juce::File& initial)
{
    return { TRANS ("Salva sessione"), initial, "*.qly",
             juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                 | juce::FileBrowserComponent::warnAboutOverwriting };
}

/** Stopped, with the play position going back to the start at the next block. */
void stopAtStart (AudioEngine& engine)
{
    engine.transport.stop();
    engine.transport.locate (0);
}
} // namespace

void MainComponent::setUpQuitButton()
{
    quitButton.setButtonText (TRANS ("ESCI"));
    quitButton.setColour (juce::TextButton::buttonColourId, juce::Colour (0xff4a2523));
    quitButton.setColour (juce::TextButton::textColourOffId, juce::Colour (0xffff8a7d));
    quitButton.setTooltip (TRANS ("Esci dal programma (chiede se salvare le modifiche)"));
    // Goes through requestQuit rather than calling quitApplication directly, so unsaved changes
    // are asked about first.
    quitButton.onClick = [this] { requestQuit(); };
    // A click must not take the keyboard focus away from the component that has it.
    quitButton.setWantsKeyboardFocus (false);
    addAndMakeVisible (quitButton);
    toolbarControls[ToolbarLayout::quit] = &quitButton;
}

// Looks for content whose loss would matter: a clip or version on some track, a cue, a marker, a
// video or notes. Tracks by themselves do not count, so a modified session holding nothing but
// bare tracks is replaced without a question.
bool MainComponent::sessionIsEmpty() const
{
    const auto& s = project->session;
    for (const auto& track : s.tracks)
        if (! track.clips.empty() || ! track.versions.empty())
            return false;
    return s.adrCues.empty() && s.markers.empty() && s.video == nullptr && project->notes.isEmpty();
}

//==============================================================================
void MainComponent::confirmDiscard (std::function<void()> then)
{
    Safe safe (this);

    // The takes of a recording under way belong to this session: they are placed first,
    // so that the question counts them and a save keeps them.
    if (engine.recording.isRecording())
    {
        // Comes back into confirmDiscard once the takes are placed, and the question is then
        // decided on the updated session. The lambda is mutable because it moves its own copy of
        // then onwards; the local one is spent after this call, hence the return.
        finishRecording ([safe, then = std::move (then)]() mutable {
            if (safe != nullptr)
                safe->confirmDiscard (std::move (then));
        });
        return;
    }

    // Here then runs before confirmDiscard returns, while on the other paths it runs later from a
    // callback. Callers must therefore put everything that depends on the answer inside then.
    if (! project->modified || sessionIsEmpty())
    {
        then();
        return;
    }

    dialogs::Question question;
    question.icon = juce::MessageBoxIconType::QuestionIcon;
    question.title = TRANS ("Modifiche non salvate");
    question.message = TRANS ("Vuoi salvare le modifiche alla sessione?");
    question.buttons = { TRANS ("Salva"), TRANS ("Non salvare"), TRANS ("Annulla") };

    // The answer is the index into question.buttons: 0 saves and goes on, 1 goes on without
    // saving, and anything else leaves the session alone and drops then. Reordering the buttons
    // means changing these tests too.
    dialogs::ask (question, nullptr, [safe, then = std::move (then)] (int answer) {
        if (safe == nullptr)
            return;
        if (answer == 1)
        {
            then();
            return;
        }
        if (answer != 0)
            return;

        auto& project = *safe->project;
        if (project.currentFile != juce::File())
        {
            // Saves over the session's own file: for /work/Film/Film.qly the folder is /work/Film
            // and the name is Film. An error is shown and then is not called, so a failed save
            // never leads to the session being discarded.
            project.saveToFolder (project.currentFile.getParentDirectory(), [safe, then] (juce::String error) {
                if (safe == nullptr)
                    return;
                if (error.isNotEmpty())
                    showWarning (error);
                else
                    then();
            }, project.currentFile.getFileNameWithoutExtension());
            return;
        }

        // A session without a file needs a name first. Cancelling the chooser gives an empty list,
        // which also cancels the action that was waiting.
        dialogs::chooseFiles (safe->chooser, saveRequest ({}), [safe, then] (const juce::Array<juce::File>& files) {
            if (safe != nullptr && ! files.isEmpty())
                safe->saveUnder (files.getFirst(), [then] (const juce::File&) { then(); });
        });
    });
}

void MainComponent::saveUnder (const juce::File& chosen, std::function<void (const juce::File&)> saved)
{
    // A file chosen inside a folder of its own name is saved there; anywhere else the
    // session gets a new folder of that name.
    const auto name = chosen.getFileNameWithoutExtension();
    auto folder = chosen.getParentDirectory();
    // Choosing /work/Film.qly gives the folder /work/Film and the file /work/Film/Film.qly.
    // Choosing that file again finds the folder already called Film and keeps it, so repeated
    // saves do not nest folders.
    if (folder.getFileName() != name)
        folder = folder.getChildFile (name);

    Safe safe (this);
    project->saveToFolder (folder, [safe, folder, name, saved = std::move (saved)] (juce::String error) {
        if (safe == nullptr)
            return;
        // The callback gets the path inside the session folder, which can differ from the file the
        // user chose. It runs only after a save without error.
        if (error.isNotEmpty())
            showWarning (error);
        else
            saved (folder.getChildFile (name + ".qly"));
    }, name);
}

void MainComponent::requestQuit()
{
    Safe safe (this);
    // quitApplication is a callable that may be empty, so it is checked along with the window.
    confirmDiscard ([safe] {
        if (safe != nullptr && safe->quitApplication != nullptr)
            safe->quitApplication();
    });
}

void MainComponent::newSession()
{
    Safe safe (this);
    confirmDiscard ([safe] {
        if (safe == nullptr)
            return;
        // The transport is stopped before the session under it is replaced. This happens inside
        // the callback, so cancelling the question leaves playback as it was.
        stopAtStart (safe->engine);
        safe->project->newSession (false);
        // Raised before layoutContent so that the flag is already set during that layout.
        safe->fitHeightsPending = true;
        safe->layoutContent();
    });
}

//==============================================================================
void MainComponent::openSessionFile (const juce::File& file)
{
    // Replaces the session without asking. The callers openDialog, openFile and
    // importFromCommandLine go through confirmDiscard first, and a new caller must do the same.
    stopAtStart (engine);
    Safe safe (this);
    project->loadSession (file, [safe, file] (juce::String error) {
        if (safe == nullptr)
            return;
        safe->addRecentFile (file);
        safe->timeline->zoomToFit();
        if (error.isNotEmpty())
            showWarning (error);
    }, 0);
}

void MainComponent::openDialog()
{
    Safe safe (this);
    confirmDiscard ([safe] {
        if (safe == nullptr)
            return;
        const dialogs::FileRequest request { TRANS ("Apri sessione"), {}, "*.qly;*.qlyx",
                                             juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles };
        dialogs::chooseFiles (safe->chooser, request, [safe] (const juce::Array<juce::File>& files) {
            // An open dialog can return a typed name with no file behind it, so existence is
            // checked before the load.
            if (safe != nullptr && ! files.isEmpty() && files.getFirst().existsAsFile())
                safe->openSessionFile (files.getFirst());
        });
    });
}

void MainComponent::openFile (const juce::File& file)
{
    // Checked before confirmDiscard, so a file that has gone costs the user no question about
    // unsaved changes.
    if (! file.existsAsFile())
    {
        showWarning (TRANS ("Il file non esiste piu': ") + file.getFullPathName());
        return;
    }

    Safe safe (this);
    confirmDiscard ([safe, file] {
        if (safe != nullptr)
            safe->openSessionFile (file);
    });
}

void MainComponent::saveCurrent()
{
    const auto file = project->currentFile;
    if (file == juce::File())
    {
        saveAs();
        return;
    }

    // Parent folder and bare name together lead back to the same file. The callback captures
    // nothing of the window, so it needs no safe pointer.
    project->saveToFolder (file.getParentDirectory(), [] (juce::String error) {
        if (error.isNotEmpty())
            showWarning (error);
    }, file.getFileNameWithoutExtension());
}

void MainComponent::saveAs()
{
    Safe safe (this);
    dialogs::chooseFiles (chooser, saveRequest (project->currentFile), [safe] (const juce::Array<juce::File>& files) {
        if (safe == nullptr || files.isEmpty())
            return;
        // The recent list and the confirmation wait for saveUnder to report success, and use the
        // path really written.
        safe->saveUnder (files.getFirst(), [safe] (const juce::File& saved) {
            if (safe == nullptr)
                return;
            safe->addRecentFile (saved);
            dialogs::tell (juce::MessageBoxIconType::InfoIcon, TRANS ("Sessione salvata"),
                           TRANS ("Tutto salvato nella cartella:\n") + saved.getParentDirectory().getFullPathName());
        });
    });
}

void MainComponent::addRecentFile (const juce::File& file)
{
    const auto path = file.getFullPathName();
    auto lines = juce::StringArray::fromLines (settings::read (settings::recent));
    lines.removeEmptyStrings();
    // Removing the path before inserting it keeps each file in the list once and moves a reopened
    // one to the top. With ten entries a new path makes eleven and the last is dropped, while a
    // path already listed leaves ten.
    lines.removeString (path);
    lines.insert (0, path);
    while (lines.size() > maxRecentFiles)
        lines.remove (lines.size() - 1);
    settings::write (settings::recent, lines.joinIntoString ("\n"));
}

//==============================================================================
void MainComponent::importFromCommandLine (const juce::StringArray& arguments)
{
    juce::Array<juce::File> audioFiles;
    for (const auto& argument : arguments)
    {
        const auto path = argument.unquoted();
        if (path.trim().isEmpty())
            continue;
        // getChildFile returns an absolute path as it is and resolves a relative one against the
        // working directory, so both kinds of argument work.
        const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (path);
        if (! file.existsAsFile())
            continue;

        // A session replaces everything: nothing named before or after it is taken.
        if (file.hasFileExtension ("qly;qlyx"))
        {
            Safe safe (this);
            confirmDiscard ([safe, file] {
                if (safe != nullptr)
                    safe->openSessionFile (file);
            });
            return;
        }

        if (video::isVideoFile (file))
            loadVideo (file);
        else if (file.hasFileExtension ("csv;tsv;tab;edl;srt;vtt;txt"))
            importAdrFile (file);
        else
            audioFiles.add (file);
    }

    if (audioFiles.isEmpty())
        return;

    Safe safe (this);
    // The audio files are gathered in the loop and imported in one call, so the timeline is zoomed
    // once, after all of them.
    project->importFiles (audioFiles, project->currentTrack, 0, [safe] (juce::StringArray) {
        if (safe != nullptr)
            safe->timeline->zoomToFit();
    });
}

} // namespace vesk
