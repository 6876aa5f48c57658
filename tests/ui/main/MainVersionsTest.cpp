// The session versions from the File menu of a real main component: the two commands
// greyed until the session has a file, the note asked through the dialogs' seam, the
// versions dialog in its window with the panel's delete and open, and the warnings.

#include "export/SessionVersions.h"
#include "model/Project.h"
#include "support/MainStart.h"
#include "support/MediaFiles.h"
#include "support/MessageLoop.h"
#include "support/SecondCardFixtures.h"
#include "ui/dialogs/Dialogs.h"
#include "ui/export/VersionsPanel.h"
#include "ui/main/MainComponent.h"

#include <gtest/gtest.h>

using namespace vesk;
using namespace vesk::test;

namespace
{
/** The File menu's item of a command, as the menu shows it now. */
const juce::PopupMenu::Item* fileMenuItem (MainComponent& main, juce::PopupMenu& menu, int id)
{
    menu = static_cast<juce::MenuBarModel&> (main).getMenuForIndex (0, "File");
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (it.getItem().itemID == id && it.getItem().commandManager != nullptr)
            return &it.getItem();
    return nullptr;
}

/** Picks the command's item in the File menu, as a click on it does; false when the item
    is missing or greyed. */
bool runFromMenu (MainComponent& main, int id)
{
    juce::PopupMenu menu;
    const auto* item = fileMenuItem (main, menu, id);
    if (item == nullptr || ! item->isEnabled)
        return false;
    juce::ApplicationCommandTarget::InvocationInfo info (item->itemID);
    info.invocationMethod = juce::ApplicationCommandTarget::InvocationInfo::fromMenu;
    return item->commandManager->invoke (info, false);
}

juce::DialogWindow* modalDialog()
{
    return dynamic_cast<juce::DialogWindow*> (juce::Component::getCurrentlyModalComponent());
}

/** A main window without an audio server, started on fresh settings, whose start-up
    boxes (if any) are over before the test asks anything. */
struct VersionsWindow
{
    VersionsWindow()
    {
        EXPECT_TRUE (runPostedMessages()) << "what the start posted was never handled";
        seam.boxes.clear();
        seam.questions.clear();
    }

    juce::String lastBox() const { return seam.boxes.empty() ? juce::String() : seam.boxes.back().message; }

    const bool settingsFresh = (freshSettings(), true);
    const JackServerSwitch noServer { "quillory-no-server" };
    MainComponent main;
    dialogs::TestSeam seam;
    juce::File folder = scratchFolder();
};
} // namespace

TEST (MainVersions, CommandsWaitForASessionFile)
{
    VersionsWindow w;
    juce::PopupMenu menu;
    for (const int id : { CommandIds::saveVersion, CommandIds::sessionVersions })
    {
        const auto* item = fileMenuItem (w.main, menu, id);
        ASSERT_NE (item, nullptr) << id;
        EXPECT_FALSE (item->isEnabled) << id << ": a session never saved";
        EXPECT_FALSE (runFromMenu (w.main, id));
    }
    EXPECT_EQ (fileMenuItem (w.main, menu, CommandIds::saveVersion)->text, "Salva una versione della sessione...");
    EXPECT_EQ (fileMenuItem (w.main, menu, CommandIds::sessionVersions)->text, "Versioni della sessione...");

    // Called anyway, each says why it cannot run.
    w.main.getContext().versions.saveVersionDialog();
    w.main.getContext().versions.versionsDialog();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return w.seam.boxes.size() == 2; }, 30000));
    EXPECT_EQ (w.seam.boxes[0].message, "Salva prima la sessione: le versioni stanno in una cartella accanto al file.");
    EXPECT_EQ (w.seam.boxes[1].message, "Salva prima la sessione.");
    EXPECT_EQ (w.seam.boxes[1].title, "Quillory");
    EXPECT_TRUE (w.seam.forms.empty());
    EXPECT_EQ (namesIn (w.folder), juce::StringArray());

    juce::String error;
    ASSERT_TRUE (w.main.getProject().files().save (w.folder.getChildFile ("Film.qly"), error)) << error;
    for (const int id : { CommandIds::saveVersion, CommandIds::sessionVersions })
        EXPECT_TRUE (fileMenuItem (w.main, menu, id)->isEnabled) << id;
}

TEST (MainVersions, SaveListDeleteAndOpenFromTheMenu)
{
    VersionsWindow w;
    auto& p = w.main.getProject();
    juce::String error;
    const auto film = w.folder.getChildFile ("Film.qly");
    ASSERT_TRUE (p.files().save (film, error)) << error;

    // No version yet.
    ASSERT_TRUE (runFromMenu (w.main, CommandIds::sessionVersions));
    ASSERT_TRUE (runMessageLoopUntil ([&] { return w.seam.boxes.size() == 1; }, 30000));
    EXPECT_EQ (w.lastBox(), "Non ci sono ancora versioni: usa File > Salva una versione.");

    // A version with a note; "Annulla" saves nothing.
    ASSERT_TRUE (runFromMenu (w.main, CommandIds::saveVersion));
    ASSERT_TRUE (runMessageLoopUntil ([&] { return ! w.seam.forms.empty(); }, 30000)) << "the form never came";
    ASSERT_EQ (w.seam.forms.size(), 1u);
    const auto& form = w.seam.forms[0];
    EXPECT_EQ (form.title, "Salva una versione");
    EXPECT_EQ (form.message, "Copia numerata della sessione cosi' com'e' adesso, per poter tornare indietro (anche dopo aver chiuso il programma).");
    ASSERT_EQ (form.fields.size(), 1u);
    EXPECT_EQ (form.fields[0].name, "note");
    EXPECT_EQ (form.fields[0].label, "Nota (facoltativa, per esempio \"prima del nuovo montaggio\")");
    EXPECT_EQ (form.fields[0].text, "");
    EXPECT_EQ (form.confirm, "Salva versione");
    EXPECT_FALSE (versionsFolder (film).exists());

    w.seam.fill = [] (const dialogs::Form&, dialogs::FormValues& values) {
        values.texts["note"] = "  prima del nuovo montaggio ";
        return true;
    };
    ASSERT_TRUE (runFromMenu (w.main, CommandIds::saveVersion));
    ASSERT_TRUE (runMessageLoopUntil ([&] { return w.seam.boxes.size() == 2; }, 30000));
    const auto versions = listVersions (film);
    ASSERT_EQ (versions.size(), 1u);
    EXPECT_EQ (versions[0].note, "prima del nuovo montaggio");
    EXPECT_EQ (w.seam.boxes[1].title, "Versione salvata");
    EXPECT_EQ (w.seam.boxes[1].icon, juce::MessageBoxIconType::InfoIcon);
    EXPECT_EQ (w.lastBox(), versions[0].file.getFileName() + "\n\nSi ritrova in File > Versioni della sessione.");
    EXPECT_EQ (p.file(), film);

    // The dialog lists it; "Elimina" empties the list; the next opening warns again.
    ASSERT_TRUE (runFromMenu (w.main, CommandIds::sessionVersions));
    ASSERT_TRUE (runMessageLoopUntil ([] { return modalDialog() != nullptr; }, 30000));
    auto* window = modalDialog();
    EXPECT_EQ (window->getName(), "Versioni della sessione");
    auto* panel = dynamic_cast<VersionsPanel*> (window->getContentComponent());
    ASSERT_NE (panel, nullptr);
    ASSERT_EQ (panel->getNumRows(), 1);
    panel->deleteButton.triggerClick();
    EXPECT_TRUE (runMessageLoopUntil ([&] { return panel->getNumRows() == 0; }, 30000)) << "the version never left the list";
    EXPECT_EQ (panel->getNumRows(), 0);
    EXPECT_EQ (namesIn (versionsFolder (film)), juce::StringArray());
    window->exitModalState (0);
    ASSERT_TRUE (runMessageLoopUntil ([] { return modalDialog() == nullptr; }, 30000));

    ASSERT_TRUE (runFromMenu (w.main, CommandIds::sessionVersions));
    ASSERT_TRUE (runMessageLoopUntil ([&] { return w.seam.boxes.size() == 3; }, 30000));
    EXPECT_EQ (w.lastBox(), "Non ci sono ancora versioni: usa File > Salva una versione.");

    // "Apri" on a version of a session changed since: the question about the changes, then
    // the version replaces the session.
    w.seam.fill = [] (const dialogs::Form&, dialogs::FormValues&) { return true; };
    ASSERT_TRUE (runFromMenu (w.main, CommandIds::saveVersion));
    ASSERT_TRUE (runMessageLoopUntil ([&] { return listVersions (film).size() == 1; }, 30000));
    const auto version = listVersions (film)[0].file;
    p.markers().addMarker (48000, "dopo la versione");
    ASSERT_TRUE (p.isModified());

    w.seam.answer = [] (const dialogs::Question& q) { return q.buttons.indexOf ("Non salvare"); };
    ASSERT_TRUE (runFromMenu (w.main, CommandIds::sessionVersions));
    ASSERT_TRUE (runMessageLoopUntil ([] { return modalDialog() != nullptr; }, 30000));
    panel = dynamic_cast<VersionsPanel*> (modalDialog()->getContentComponent());
    ASSERT_NE (panel, nullptr);
    panel->openButton.triggerClick();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return p.file() == version && p.getPendingJobs() == 0; }, 30000));
    EXPECT_EQ (modalDialog(), nullptr);
    ASSERT_FALSE (w.seam.questions.empty());
    EXPECT_EQ (w.seam.questions.back().title, "Modifiche non salvate");
    EXPECT_TRUE (p.session().markers.empty()) << "the session as the version holds it";
    EXPECT_FALSE (p.isModified());
}
