#pragma once

#include <juce_core/juce_core.h>

namespace vesk
{

class MainUi;
class Project;
class SessionLifecycle;

/** The session versions of the main window: saving one with a note, and the dialog that
    lists them and opens or deletes one. Both need a session saved to a file. An opened
    version goes through the session's own open, question about unsaved changes included.
    Message thread. */
class VersionActions
{
public:
    VersionActions (Project& project, MainUi& ui, SessionLifecycle& session);
    ~VersionActions();

    /** Asks for an optional note and saves a version, then says where it went. */
    void saveVersionDialog();
    /** The versions dialog; a warning instead without a session file or without versions. */
    void versionsDialog();

private:
    void saveWithNote (const juce::String& note);

    Project& project;
    MainUi& ui;
    SessionLifecycle& session;

    JUCE_DECLARE_WEAK_REFERENCEABLE (VersionActions)
    JUCE_DECLARE_NON_COPYABLE (VersionActions)
};

} // namespace vesk
