/*
 * Runs the session check and the workflow panel, and turns what the user picks there into actions
 * of the other main-window classes. The check's outcome is kept in sessionChecked and, with the
 * export state from ExportActions, feeds the workflow panel. Both describe one session, so
 * followSession must be called after a session change to clear them.
 */
#include "ui/main/CheckActions.h"
#include "base/Plural.h"

#include "export/SessionCheck.h"
#include "export/Workflow.h"
#include "model/Project.h"
#include "ui/export/CheckPanel.h"
#include "ui/export/WorkflowPanel.h"
#include "ui/main/AdrActions.h"
#include "ui/main/ExportActions.h"
#include "ui/main/ImportActions.h"
#include "ui/main/MainUi.h"

#include <algorithm>

namespace vesk
{

namespace
{
using Weak = juce::WeakReference<CheckActions>;
} // namespace

CheckActions::CheckActions (Project& p, MainUi& u, AdrActions& a, ImportActions& i, ExportActions& e)
    : project (p), ui (u), adr (a), imports (i), exports (e), generation (p.getGeneration())
{
}

CheckActions::~CheckActions() = default;

void CheckActions::checkSessionDialog()
{
    auto issues = check::run (project);
    // One issue with a severity other than 0 leaves the session unchecked; an empty list passes.
    // Each new check overwrites the earlier outcome.
    sessionChecked = std::all_of (issues.begin(), issues.end(), [] (const check::Issue& i) { return i.severity == 0; });

    auto panel = std::make_unique<check::Panel> (
        std::move (issues),
        [weak = Weak (this)] (const check::Issue& issue) {
            if (weak != nullptr)
                weak->goTo (issue);
        },
        [weak = Weak (this)] {
            if (weak != nullptr)
                weak->ui.relinkMedia();
        });
    panel->setSize (640, 420);
    ui.launchDialog (std::move (panel), TRANS ("Controllo della sessione"), true);
}

void CheckActions::goTo (const check::Issue& issue)
{
    // An issue with both ids leads to its cue, and one with neither does nothing. The cue or track
    // is looked up again because it may have been deleted since the check ran.
    if (issue.cueId > 0)
    {
        if (project.cues().findCue (issue.cueId) == nullptr)
            return;
        adr.goToCue (issue.cueId);
        ui.showAdrWindow();
    }
    else if (issue.trackId > 0)
    {
        if (project.findTrack (issue.trackId) == nullptr)
            return;
        project.selector().setCurrentTrack (issue.trackId);
        project.sendChangeMessage();
    }
}

void CheckActions::workflowDialog()
{
    auto panel = std::make_unique<workflow::Panel> (workflow::build (project, sessionChecked, exports.deliveryWasExported()),
                                                    [weak = Weak (this)] (int action) {
                                                        if (weak != nullptr)
                                                            weak->runWorkflowAction (action);
                                                    });
    panel->setSize (560, 392);
    ui.launchDialog (std::move (panel), TRANS ("Flusso di lavoro del doppiaggio"));
}

void CheckActions::runWorkflowAction (int action)
{
    // The numbers are the action codes the workflow panel sends back, so they must match those it
    // is built with.
    switch (action)
    {
        case 1: imports.importVideoDialog(); break;
        case 2: imports.importAdrDialog(); break;
        case 3:
        {
            // A count of 0 covers both having no characters and having all their tracks already,
            // so one text names both cases.
            const int made = project.tracks().addCharacterTracks (project.session().adrCues);
            ui.warn (made > 0 ? counted (made, TRANS (" traccia Dialoghi creata, una per personaggio."),
                                        TRANS (" tracce Dialoghi create, una per personaggio."))
                              : TRANS ("Non c'e' nulla da creare: servono dei cue con i personaggi, oppure le tracce esistono gia'."));
            break;
        }
        case 4:
        case 5: ui.showAdrWindow(); break;
        case 6: checkSessionDialog(); break;
        case 7: exports.exportDialog(); break;
        default: break;
    }
}

void CheckActions::followSession()
{
    // An unchanged generation means the same session, and its results are kept.
    if (project.getGeneration() == generation)
        return;
    generation = project.getGeneration();
    sessionChecked = false;
    exports.forgetDelivery();
}

} // namespace vesk
