/*
 * Runs the dialogs that save a numbered copy of the session and that list the copies already made.
 * Each entry point first checks that the session has a file, because the versions are kept beside
 * it. The dialogs' answers come back through callbacks that hold a weak reference, so an answer
 * that outlives this object does nothing.
 */
#include "ui/main/VersionActions.h"

#include "export/SessionVersions.h"
#include "model/Project.h"
#include "ui/export/VersionsPanel.h"
#include "ui/main/MainUi.h"
#include "ui/main/SessionLifecycle.h"

namespace vesk
{

namespace
{
using Weak = juce::WeakReference<VersionActions>;
} // namespace

VersionActions::VersionActions (Project& p, MainUi& u, SessionLifecycle& s) : project (p), ui (u), session (s)
{
}

VersionActions::~VersionActions() = default;

void VersionActions::saveVersionDialog()
{
    if (project.file() == juce::File())
    {
        ui.warn (TRANS ("Salva prima la sessione: le versioni stanno in una cartella accanto al file."));
        return;
    }

    dialogs::Form request;
    request.title = TRANS ("Salva una versione");
    request.message = TRANS ("Copia numerata della sessione cosi' com'e' adesso, per poter tornare indietro (anche dopo aver chiuso il programma).");
    request.fields.push_back ({ "note", TRANS ("Nota (facoltativa, per esempio \"prima del nuovo montaggio\")"), {}, {} });
    request.confirm = TRANS ("Salva versione");
    // The note is read from the field keyed "note" above; the two names must stay equal.
    ui.form (request, [weak = Weak (this)] (const dialogs::FormValues& values) {
        if (weak != nullptr)
            weak->saveWithNote (values.text ("note"));
    });
}

void VersionActions::saveWithNote (const juce::String& note)
{
    juce::String error;
    // Failure shows as an empty file, with the reason left in error; no exception or flag is
    // looked at.
    const auto file = saveVersion (project, note, error);
    if (file == juce::File())
    {
        ui.warn (error);
        return;
    }
    ui.tell (juce::MessageBoxIconType::InfoIcon, TRANS ("Versione salvata"),
             file.getFileName() + TRANS ("\n\nSi ritrova in File > Versioni della sessione."));
}

void VersionActions::versionsDialog()
{
    const auto sessionFile = project.file();
    if (sessionFile == juce::File())
    {
        ui.warn (TRANS ("Salva prima la sessione."));
        return;
    }
    // The list is read here only to choose between the warning and the dialog; the panel is given
    // the session file, not this result.
    if (listVersions (sessionFile).empty())
    {
        ui.warn (TRANS ("Non ci sono ancora versioni: usa File > Salva una versione."));
        return;
    }

    auto panel = std::make_unique<VersionsPanel> (sessionFile, [weak = Weak (this)] (const juce::File& file) {
        // Opening is posted, so it starts after the panel's callback has returned and not from
        // within it. The weak reference is tested when the message runs, since this object may go
        // in between.
        juce::MessageManager::callAsync ([weak, file] {
            if (weak != nullptr)
                weak->session.openFile (file);
        });
    });
    panel->setSize (480, 360);
    ui.launchDialog (std::move (panel), TRANS ("Versioni della sessione"));
}

} // namespace vesk
