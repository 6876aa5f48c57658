#pragma once

#include <juce_core/juce_core.h>

namespace vesk
{

class AdrActions;
class AudioEngine;
class MainUi;
class Project;
class SessionLifecycle;

/** The main window's imports that start from a chooser, a drop on the timeline, the
    toolbar or the command line: audio files, a video, a cue list, take files from a
    folder and a track archive. The work is the project's; the results are reported here.
    Message thread. */
class ImportActions
{
public:
    ImportActions (Project& project, AudioEngine& engine, MainUi& ui, SessionLifecycle& session, AdrActions& adr);
    ~ImportActions();

    /** Audio files at the play position on the current track. */
    void importDialog();
    void importVideoDialog();
    void importAdrDialog();
    void importTakesDialog();
    void importTrackArchiveDialog();

    /** Attaches a video to the session (nothing when that file is attached or loading),
        tells when its rate changed the time code and fits the timeline. */
    void loadVideo (const juce::File& file);
    /** The video whose loading runs; empty when none. */
    juce::File pendingVideo() const { return pendingVideoFile; }

    /** The files named at start or by another start: a session file replaces the session
        and nothing else named is taken; otherwise videos are attached, cue lists go to the
        cue import and audio files are imported at the start, the first on the current
        track and each further one on the next. */
    void importFromCommandLine (const juce::StringArray& arguments);

private:
    Project& project;
    AudioEngine& engine;
    MainUi& ui;
    SessionLifecycle& session;
    AdrActions& adr;

    juce::File pendingVideoFile;

    JUCE_DECLARE_WEAK_REFERENCEABLE (ImportActions)
    JUCE_DECLARE_NON_COPYABLE (ImportActions)
};

} // namespace vesk
