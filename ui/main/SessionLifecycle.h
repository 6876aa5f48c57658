#pragma once

#include "ui/main/AutosaveWriter.h"
#include "ui/main/RecoveryFiles.h"

#include <juce_events/juce_events.h>

#include <functional>

namespace vesk
{

class AudioEngine;
class MainUi;
class Project;
class RecordingController;

/** The session's life cycle in the main window: the question about unsaved changes, New,
    Open, Save, Save As, a new session from a template, Quit and the recent list; and the
    crash recovery: the mark of running instances, the two-minute copy of a modified
    session, the offer to restore it after a run that did not end cleanly, and the clean
    exit's deletion of what this instance wrote.

    A recording under way ends and its takes are placed (a hand-over under way is waited
    for) before the question about unsaved changes, so that it counts them and a save keeps
    them. Every completion does nothing once the controller is gone. Message thread. */
class SessionLifecycle
{
public:
    /** With forSnapshot the recovery files are never touched: no copy is offered or
        written, and nothing is deleted at the end. */
    SessionLifecycle (Project& project, AudioEngine& engine, MainUi& ui, RecordingController& recording, bool forSnapshot);
    ~SessionLifecycle();

    /** Ends the program once saving is settled: the application's quit, unless a test
        puts its own. */
    std::function<void()> quitApplication = [] { juce::JUCEApplicationBase::quit(); };

    /** Runs then at once when nothing would be lost, else after "Salva" (once saved) or
        "Non salvare"; "Annulla", closing the box, a cancelled chooser or a failed save
        drop it. */
    void confirmDiscard (std::function<void()> then);
    void requestQuit();
    void newSession();
    /** A new session from the template of that index, after the question about unsaved
        changes; an index outside the list does nothing. */
    void newFromTemplate (int index);
    void openDialog();
    /** Opens a session file after the question; a file that is gone is said so. */
    void openFile (const juce::File& file);
    void saveCurrent();
    void saveAs();

    /** Puts the session file first in the recent list of the settings (ten at most). */
    static void addRecentFile (const juce::File& file);
    /** No track holds a clip or a version, and no cue, marker, video or note. */
    bool sessionIsEmpty() const;

    //==============================================================================
    /** Marks this instance as running and offers, one question after the other, the copies
        that instances which ended without a clean exit left (an older version's copy only
        while no instance the marker names still runs, whose copy it may be). Each copy
        becomes this instance's when it is asked about; a restore ends the questions and
        leaves the copies not yet asked about to a later start. */
    void checkRecovery();
    /** Copies a modified session to this instance's own copy in the recovery folder with the
        path of its file, unless a project job is pending or a recording runs. Only the copy
        is taken here: the file is written on a job thread (AutosaveWriter). */
    void autosave();
    /** Autosaves whose write has not ended yet. */
    int autosavesRunning() const { return autosaver.running(); }
    /** Loads a copy as a modified session carrying the file its note names. */
    void restoreAutosave (const juce::File& copy);
    /** The clean exit's share of the recovery files: this instance's line of the marker
        (the marker itself when no other instance runs), and every copy and note named after
        this instance. An autosave under way lands no file after it. */
    void clearRecoveryFiles();

private:
    void openSessionFile (const juce::File& file);
    void saveUnder (const juce::File& chosen, std::function<void (const juce::File&)> saved);
    /** Asks about the first copy of orphans that can still be taken over, then the rest. */
    void offerCopies (std::vector<juce::File> orphans);

    Project& project;
    AudioEngine& engine;
    MainUi& ui;
    RecordingController& recording;
    const bool snapshotOnly;

    /** This process as the marker and its copies' names give it. */
    const MarkedInstance self = currentInstance();
    AutosaveWriter autosaver;

    JUCE_DECLARE_WEAK_REFERENCEABLE (SessionLifecycle)
    JUCE_DECLARE_NON_COPYABLE (SessionLifecycle)
};

} // namespace vesk
