/*
 * Takes a session through its life: new, opened, saved, replaced, quit, and recovered after a
 * crash. Actions that would drop the open session go through confirmDiscard, which first lets
 * recordings finish, then offers to save, and runs the rest of the action only if the user did not
 * cancel and no save failed. Loads, saves and dialogs answer through callbacks that check a weak
 * reference first. For recovery, checkRecovery marks this instance and offers the copies of ended
 * ones, autosave keeps a copy while there are changes, and clearRecoveryFiles removes the mark and
 * the copies.
 */
#include "ui/main/SessionLifecycle.h"

#include "base/ChildFile.h"
#include "base/Settings.h"
#include "engine/AudioEngine.h"
#include "model/Project.h"
#include "model/SessionFile.h"
#include "model/SessionTemplate.h"
#include "ui/main/MainUi.h"
#include "ui/main/RecordingController.h"

#include <algorithm>

namespace vesk
{

namespace
{
using Weak = juce::WeakReference<SessionLifecycle>;

constexpr int maxRecentFiles = 10;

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

/** The instances other than this one that the marker names and that still run. */
std::vector<MarkedInstance> otherRunningInstances (const juce::String& markerText)
{
    std::vector<MarkedInstance> others;
    const int self = currentProcessId();
    // A marker may name an id more than once; only its first running entry is kept.
    const auto named = [&others] (int id) {
        return std::any_of (others.begin(), others.end(), [id] (const MarkedInstance& i) { return i.process == id; });
    };
    // Self is told apart by id alone: no other live process can have it, so a line with this id is
    // either this instance's own or left over from an ended one.
    for (const auto& instance : runningFlagInstances (markerText))
        if (instance.process != self && ! named (instance.process) && instanceIsRunning (instance))
            others.push_back (instance);
    return others;
}
} // namespace

// With forSnapshot set, checkRecovery, autosave and clearRecoveryFiles return at once, so such an
// instance neither reads nor changes the shared recovery files.
SessionLifecycle::SessionLifecycle (Project& p, AudioEngine& e, MainUi& u, RecordingController& r, bool forSnapshot)
    : project (p), engine (e), ui (u), recording (r), snapshotOnly (forSnapshot), autosaver (p)
{
}

SessionLifecycle::~SessionLifecycle() = default;

// Tracks alone do not count as content; a clip or a version on one does. Cues, markers, a video or
// notes also make the session worth asking about.
bool SessionLifecycle::sessionIsEmpty() const
{
    const auto& s = project.session();
    for (const auto& track : s.tracks)
        if (! track.clips.empty() || ! track.versions.empty())
            return false;
    return s.adrCues.empty() && s.markers.empty() && s.video == nullptr && project.settings().notes.isEmpty();
}

//==============================================================================
void SessionLifecycle::confirmDiscard (std::function<void()> then)
{
    // Held weakly because the answer may come after this object is gone; the action is then
    // dropped.
    Weak weak (this);

    // The takes of a recording under way, or still being handed over, belong to this
    // session: they are placed first, so that the question counts them and a save keeps them.
    const auto askAgain = [weak, then]() mutable {
        if (weak != nullptr)
            weak->confirmDiscard (std::move (then));
    };
    if (engine.recording.isRecording())
    {
        // Nothing has been asked yet at this point: the whole question is put off until the takes
        // are placed.
        recording.finishRecording (askAgain);
        return;
    }
    if (recording.handingOver())
    {
        recording.whenHandedOver (askAgain);
        return;
    }

    // A session marked as modified but without content, such as one with only empty tracks, is
    // dropped without a question.
    if (! project.isModified() || sessionIsEmpty())
    {
        then();
        return;
    }

    dialogs::Question question;
    question.icon = juce::MessageBoxIconType::QuestionIcon;
    question.title = TRANS ("Modifiche non salvate");
    question.message = TRANS ("Vuoi salvare le modifiche alla sessione?");
    question.buttons = { TRANS ("Salva"), TRANS ("Non salvare"), TRANS ("Annulla") };

    // The answer is the index in the button list: 0 saves, 1 goes on without saving, and any other
    // value cancels, so the action never runs. Changing the order of the buttons changes these
    // meanings.
    ui.ask (question, [weak, then = std::move (then)] (int answer) {
        if (weak == nullptr)
            return;
        if (answer == 1)
        {
            then();
            return;
        }
        if (answer != 0)
            return;

        auto& p = weak->project;
        // A session that has a file is saved in place, under its own folder and name. The action
        // runs only once the save reports no error; after a failure the session stays open with
        // its changes.
        if (p.file() != juce::File())
        {
            p.files().saveToFolder (p.file().getParentDirectory(), [weak, then] (juce::String error) {
                if (weak == nullptr)
                    return;
                if (error.isNotEmpty())
                    weak->ui.warn (error);
                else
                    then();
            }, p.file().getFileNameWithoutExtension());
            return;
        }

        // An untitled session needs a name first. Closing the chooser without a file cancels the
        // whole action.
        weak->ui.chooseFiles (saveRequest ({}), [weak, then] (const juce::Array<juce::File>& files) {
            if (weak != nullptr && ! files.isEmpty())
                weak->saveUnder (files.getFirst(), [then] (const juce::File&) { then(); });
        });
    });
}

void SessionLifecycle::saveUnder (const juce::File& chosen, std::function<void (const juce::File&)> saved)
{
    // A file chosen inside a folder of its own name is saved there; anywhere else the
    // session gets a new folder of that name.
    const auto name = chosen.getFileNameWithoutExtension();
    // Choosing /home/u/Film.qly saves to /home/u/Film/Film.qly. Choosing /home/u/Film/Film.qly
    // keeps that folder, so saving again to the same place does not nest a second Film inside it.
    auto folder = chosen.getParentDirectory();
    if (folder.getFileName() != name)
        folder = childFile (folder, name);

    // The saved callback gets the session file's final path, which can differ from the chosen one,
    // and is not run after an error.
    project.files().saveToFolder (folder, [weak = Weak (this), folder, name, saved = std::move (saved)] (juce::String error) {
        if (weak == nullptr)
            return;
        if (error.isNotEmpty())
            weak->ui.warn (error);
        else
            saved (childFile (folder, name + ".qly"));
    }, name);
}

void SessionLifecycle::requestQuit()
{
    // The quit function may be unset; then nothing happens once the question is settled.
    confirmDiscard ([weak = Weak (this)] {
        if (weak != nullptr && weak->quitApplication != nullptr)
            weak->quitApplication();
    });
}

void SessionLifecycle::newSession()
{
    confirmDiscard ([weak = Weak (this)] {
        if (weak == nullptr)
            return;
        // The transport is stopped before the session is replaced, and the interface is told only
        // once the new one is in place.
        stopAtStart (weak->engine);
        weak->project.newSession (false);
        weak->ui.sessionReplaced();
    });
}

void SessionLifecycle::newFromTemplate (int index)
{
    // Checked before the question, so an index out of range does not make the user decide about
    // unsaved changes for nothing.
    if (index < 0 || index >= (int) sessionTemplates().size())
        return;

    confirmDiscard ([weak = Weak (this), index] {
        if (weak == nullptr)
            return;
        stopAtStart (weak->engine);
        applySessionTemplate (weak->project, sessionTemplates()[(size_t) index]);
        weak->ui.sessionReplaced();
    });
}

//==============================================================================
void SessionLifecycle::openSessionFile (const juce::File& file)
{
    // The play position goes to the start with the session that replaces this one: a file
    // that is refused leaves the open session as it was.
    engine.transport.stop();
    // The generation is noted before the load and compared after it: a different number means the
    // session really was replaced, and only then does the play position go back to the start.
    project.files().loadSession (file, [weak = Weak (this), file, before = project.getGeneration()] (juce::String error) {
        if (weak == nullptr)
            return;
        if (weak->project.getGeneration() != before)
            weak->engine.transport.locate (0);
        addRecentFile (file);
        weak->ui.zoomToFit();
        if (error.isNotEmpty())
            weak->ui.warn (error);
    }, 0);
}

void SessionLifecycle::openDialog()
{
    // The question about unsaved changes comes before the chooser. If the chooser is then
    // cancelled, nothing is loaded and the open session stays.
    confirmDiscard ([weak = Weak (this)] {
        if (weak == nullptr)
            return;
        const dialogs::FileRequest request { TRANS ("Apri sessione"), {}, "*.qly;*.qlyx",
                                             juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles };
        weak->ui.chooseFiles (request, [weak] (const juce::Array<juce::File>& files) {
            if (weak != nullptr && ! files.isEmpty() && files.getFirst().existsAsFile())
                weak->openSessionFile (files.getFirst());
        });
    });
}

void SessionLifecycle::openFile (const juce::File& file)
{
    // Checked ahead of confirmDiscard, so an entry whose file is gone only gives a warning and
    // leaves the open session alone.
    if (! sessionFileToRead (file).existsAsFile())
    {
        ui.warn (TRANS ("Il file non esiste piu': ") + file.getFullPathName());
        return;
    }

    confirmDiscard ([weak = Weak (this), file] {
        if (weak != nullptr)
            weak->openSessionFile (file);
    });
}

void SessionLifecycle::saveCurrent()
{
    const auto file = project.file();
    // Without a file there is no folder to save into, so the user is asked for one.
    if (file == juce::File())
    {
        saveAs();
        return;
    }

    project.files().saveToFolder (file.getParentDirectory(), [weak = Weak (this)] (juce::String error) {
        if (weak != nullptr && error.isNotEmpty())
            weak->ui.warn (error);
    }, file.getFileNameWithoutExtension());
}

void SessionLifecycle::saveAs()
{
    ui.chooseFiles (saveRequest (project.file()), [weak = Weak (this)] (const juce::Array<juce::File>& files) {
        if (weak == nullptr || files.isEmpty())
            return;
        // The recent list and the message wait for the save to succeed, and both use the path
        // really written, not the one chosen.
        weak->saveUnder (files.getFirst(), [weak] (const juce::File& saved) {
            if (weak == nullptr)
                return;
            addRecentFile (saved);
            weak->ui.tell (juce::MessageBoxIconType::InfoIcon, TRANS ("Sessione salvata"),
                           TRANS ("Tutto salvato nella cartella:\n") + saved.getParentDirectory().getFullPathName());
        });
    });
}

// Keeps one path per line, newest first. Removing the path before inserting it moves a known file
// to the top instead of listing it twice; a new path on a full list makes eleven lines, and the
// last is dropped.
void SessionLifecycle::addRecentFile (const juce::File& file)
{
    const auto path = file.getFullPathName();
    auto lines = juce::StringArray::fromLines (settings::read (settings::recent));
    lines.removeEmptyStrings();
    lines.removeString (path);
    lines.insert (0, path);
    while (lines.size() > maxRecentFiles)
        lines.remove (lines.size() - 1);
    settings::write (settings::recent, lines.joinIntoString ("\n"));
}

//==============================================================================
void SessionLifecycle::checkRecovery()
{
    if (snapshotOnly)
        return;

    // The instances named that still run keep their mark; the others ended without a clean
    // exit, and their copies are offered.
    std::vector<juce::File> orphans;
    // The orphans are found under the same lock that rewrites the marker, so another start cannot
    // change it in between. The function runs before changeRunningFlag returns, which is why
    // capturing the local list by reference is allowed.
    changeRunningFlag ([this, &orphans] (const juce::String& markerText) {
        orphans = orphanedCopies (markerText, self);
        auto running = otherRunningInstances (markerText);
        // Self is added after the filter, which leaves out this process's id, so it appears once.
        running.push_back (self);
        return runningFlagText (juce::Time::getCurrentTime(), running);
    });

    // Asked after the lock is released: a dialog may stay open for long, and other instances need
    // the marker meanwhile.
    offerCopies (std::move (orphans));
}

void SessionLifecycle::offerCopies (std::vector<juce::File> orphans)
{
    // Goes round only past copies that could not be taken. The first one taken is asked about and
    // the loop ends; the answer decides whether the others follow.
    for (auto next = orphans.begin(); next != orphans.end(); ++next)
    {
        // Taken over before the question. From then on the copy bears the name of a running
        // instance, so another start does not offer it while the dialog is open.
        const auto copy = takeOverCopy (*next, self);
        if (copy == juce::File())
            continue;   // another start took it

        dialogs::Question question;
        question.icon = juce::MessageBoxIconType::QuestionIcon;
        question.title = TRANS ("Recupero della sessione");
        question.message = TRANS ("Quillory non e' stato chiuso correttamente.\n\nVuoi ripristinare la copia di sicurezza del ")
                           + recoveryQuestionTime (copy.getLastModificationTime()) + "?";
        question.buttons = { TRANS ("Ripristina"), TRANS ("Ignora") };

        // The remaining copies travel with the callback, since the local list is gone when the
        // answer comes.
        ui.ask (question, [weak = Weak (this), copy, rest = std::vector<juce::File> (next + 1, orphans.end())] (int answer) {
            if (weak == nullptr)
                return;
            // Restoring ends the offers, and the remaining copies keep their names, to be found by
            // a later start. An ignored copy stays under this instance's name until
            // clearRecoveryFiles deletes it.
            if (answer == 0)
                weak->restoreAutosave (copy);
            else
                weak->offerCopies (rest);
        });
        return;
    }
}

void SessionLifecycle::restoreAutosave (const juce::File& copy)
{
    // A missing or empty note gives an empty path, and the session is then restored as untitled.
    const auto path = readRecoveryText (copyNoteFile (copy)).trim();
    const auto before = project.getGeneration();

    project.files().loadSession (copy, [weak = Weak (this), copy, path, before] (juce::String error) {
        if (weak == nullptr)
            return;

        // A copy that did not load leaves the session as it was: naming it after the
        // user's file would let the next "Salva" overwrite that file with it.
        auto& p = weak->project;
        // Both tests are needed: the generation shows that the session was replaced, the file that
        // it was replaced by this copy and not by some other load in the meantime.
        const bool loaded = p.getGeneration() != before && p.file() == copy;
        if (loaded)
        {
            // From here on the session goes by the user's own file instead of the recovery copy,
            // or by none when restoredSessionFile refuses the path.
            p.files().markRestoredFrom (restoredSessionFile (path));
            weak->ui.zoomToFit();
        }

        // With media missing, the load's message is folded into the question, so the user sees one
        // box instead of a warning and then a question.
        if (loaded && p.hasMissingMedia())
        {
            dialogs::Question question;
            question.icon = juce::MessageBoxIconType::WarningIcon;
            question.title = TRANS ("Media mancanti");
            question.message = error + TRANS ("\n\nI clip restano nella sessione come OFFLINE (senza audio) e non vanno persi se salvi. Vuoi cercare i file in una cartella?");
            question.buttons = { TRANS ("Cerca..."), TRANS ("Piu' tardi") };
            weak->ui.ask (question, [weak] (int answer) {
                if (weak != nullptr && answer == 0)
                    weak->ui.relinkMedia();
            });
        }
        else if (error.isNotEmpty())
            weak->ui.warn (error);
    }, 0);
}

void SessionLifecycle::autosave()
{
    // Nothing is written while the session is unmodified, while jobs are pending or while
    // recording; a later call tries again.
    if (snapshotOnly || ! project.isModified() || project.getPendingJobs() > 0 || engine.recording.isRecording())
        return;

    // The name has no serial, so each autosave replaces this instance's last one and leaves the
    // copies it took over, numbered from 1, untouched.
    const auto copy = instanceCopyFile (self);
    autosaver.write (copy, copyNoteFile (copy));
}

void SessionLifecycle::clearRecoveryFiles()
{
    if (snapshotOnly)
        return;

    // Stopped ahead of the deletions below, since a copy written after them would be left behind
    // and offered as a crash at a later start.
    autosaver.stop();

    // Another instance that still runs keeps the marker, with its own line only.
    if (runningFlagFile().existsAsFile())
        changeRunningFlag ([] (const juce::String& markerText) {
            const auto others = otherRunningInstances (markerText);
            // An empty text makes changeRunningFlag delete the marker, so it goes away with the
            // last running instance.
            return others.empty() ? juce::String() : runningFlagText (juce::Time::getCurrentTime(), others);
        });

    // This instance's copies, then their notes.
    for (const auto* pattern : { "autosave-*.qlyx", "autosave-*.info" })
        for (const auto& entry : juce::RangedDirectoryIterator (recoveryFolder(), false, pattern, juce::File::findFiles))
            if (isInstanceFile (entry.getFile(), self))
                entry.getFile().deleteFile();
}

} // namespace vesk
