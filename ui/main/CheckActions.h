#pragma once

#include <juce_core/juce_core.h>

namespace vesk
{

class AdrActions;
class ExportActions;
class ImportActions;
class MainUi;
class Project;

namespace check
{
struct Issue;
}

/** The session check and the dubbing workflow checklist of the main window. The check's
    dialog lists the findings and records whether the session passed (no finding above
    information); the checklist shows the seven stages and starts each stage's tool. Both
    dialogs are snapshots; a jump to a cue or track deleted since does nothing. The
    flag, like the delivery's, belongs to the session open: another session clears both.
    Message thread. */
class CheckActions
{
public:
    CheckActions (Project& project, MainUi& ui, AdrActions& adr, ImportActions& imports, ExportActions& exports);
    ~CheckActions();

    /** Runs the check, records the outcome and shows the findings (640 x 420). */
    void checkSessionDialog();
    /** The checklist (560 x 392) from the session and the two flags. */
    void workflowDialog();
    /** The tool of a checklist stage, 1 to 7. */
    void runWorkflowAction (int action);
    /** A finding's cue (made current, ZEV window shown) or track (made current). */
    void goTo (const check::Issue& issue);

    bool wasSessionChecked() const noexcept { return sessionChecked; }
    /** Called when a session was loaded or replaced: another session (opened, restored or
        started; not tracks merged into this one) is neither checked nor delivered. */
    void followSession();

private:
    Project& project;
    MainUi& ui;
    AdrActions& adr;
    ImportActions& imports;
    ExportActions& exports;
    bool sessionChecked = false;
    juce::uint64 generation;   // the project's session generation the flags belong to

    JUCE_DECLARE_WEAK_REFERENCEABLE (CheckActions)
    JUCE_DECLARE_NON_COPYABLE (CheckActions)
};

} // namespace vesk
