// The versions panel built off screen on versions written into a test folder: its rows and
// layout, "Elimina" and "Apri" on the selected row and on none, and "Apri" inside its
// dialog window, which closes before the version is handed on.

#include "export/SessionVersions.h"
#include "support/MediaFiles.h"
#include "support/MessageLoop.h"
#include "support/Pixels.h"
#include "ui/dialogs/Dialogs.h"
#include "ui/export/VersionsPanel.h"
#include "ui/look/Theme.h"

#include <gtest/gtest.h>

using namespace vesk;
using namespace vesk::test;

namespace
{
/** Film.qly in a test folder with versions 1 (noted) and 2 written by hand at known times. */
struct Versions
{
    Versions()
    {
        add ("Film_v001_20240101-1000.qly", juce::Time (2024, 0, 1, 10, 0), "prima del nuovo montaggio");
        add ("Film_v002_20240102-1130.qly", juce::Time (2024, 0, 2, 11, 30), {});
    }

    juce::File add (const juce::String& name, juce::Time time, const juce::String& note)
    {
        const auto file = versionsFolder (session).getChildFile (name);
        EXPECT_TRUE (file.create().wasOk());
        EXPECT_TRUE (file.replaceWithText ("{}"));
        EXPECT_TRUE (file.setLastModificationTime (time));
        if (note.isNotEmpty())
            EXPECT_TRUE (file.withFileExtension ("txt").replaceWithText (note));
        return file;
    }

    juce::File folder = scratchFolder();
    juce::File session = folder.getChildFile ("Film.qly");
    juce::Array<juce::File> opened;
};

std::unique_ptr<VersionsPanel> makePanel (Versions& v)
{
    auto panel = std::make_unique<VersionsPanel> (v.session, [&v] (const juce::File& f) { v.opened.add (f); });
    panel->setSize (480, 360);
    return panel;
}
} // namespace

TEST (VersionsPanel, RowsNewestFirstWithTheNewestSelected)
{
    Versions v;
    auto panel = makePanel (v);

    ASSERT_EQ (panel->getNumRows(), 2);
    EXPECT_EQ (panel->list.getSelectedRow(), 0);
    const auto& listed = panel->getVersions();
    EXPECT_EQ (VersionsPanel::titleLine (listed[0]), "Versione 2   02/01/2024 11:30");
    EXPECT_EQ (VersionsPanel::noteLine (listed[0]), "(nessuna nota)");
    EXPECT_EQ (VersionsPanel::titleLine (listed[1]), "Versione 1   01/01/2024 10:00");
    EXPECT_EQ (VersionsPanel::noteLine (listed[1]), "prima del nuovo montaggio");

    EXPECT_EQ (panel->list.getBounds(), juce::Rectangle<int> (14, 14, 452, 292));
    EXPECT_EQ (panel->openButton.getBounds(), juce::Rectangle<int> (356, 314, 110, 32));
    EXPECT_EQ (panel->deleteButton.getBounds(), juce::Rectangle<int> (248, 314, 100, 32));
    EXPECT_EQ (panel->openButton.getButtonText(), "Apri");
    EXPECT_EQ (panel->deleteButton.getButtonText(), "Elimina");
    EXPECT_EQ (panel->list.getRowHeight(), 40);

    // The selected row on the list's background, the next one without the selection.
    const auto& colours = theme::colourTable;
    const auto image = paintedComponent (*panel, juce::Colours::black);
    EXPECT_TRUE (coloursNear (image.getPixelAt (20, 16), colours.bg.overlaidWith (colours.blue.withAlpha (0.3f)), 3))
        << argb (image.getPixelAt (20, 16));
    EXPECT_TRUE (coloursNear (image.getPixelAt (20, 56), colours.bg, 3)) << argb (image.getPixelAt (20, 56));
    EXPECT_TRUE (coloursNear (image.getPixelAt (5, 5), colours.panel, 3));

    // A smaller panel keeps its margins and gives the buttons what is left.
    panel->setSize (200, 60);
    EXPECT_EQ (panel->openButton.getBounds(), juce::Rectangle<int> (76, 14, 110, 32));
    EXPECT_EQ (panel->list.getHeight(), 0);
}

TEST (VersionsPanel, DeleteAndOpenActOnlyOnASelectedRow)
{
    Versions v;
    auto panel = makePanel (v);

    panel->list.deselectAllRows();
    panel->deleteButton.triggerClick();
    panel->openButton.triggerClick();
    ASSERT_TRUE (runPostedMessageChain());
    EXPECT_EQ (panel->getNumRows(), 2);
    EXPECT_TRUE (v.opened.isEmpty());

    // "Elimina" at once, with its note, and the newest of the rest is selected.
    panel->list.selectRow (1);
    panel->deleteButton.triggerClick();
    runMessageLoopUntil ([&] { return panel->getNumRows() == 1; }, 10000);
    ASSERT_TRUE (runPostedMessageChain());
    ASSERT_EQ (panel->getNumRows(), 1);
    EXPECT_EQ (panel->getVersions()[0].number, 2);
    EXPECT_EQ (panel->list.getSelectedRow(), 0);
    EXPECT_EQ (namesIn (versionsFolder (v.session)), juce::StringArray ({ "Film_v002_20240102-1130.qly" }));

    // The only version deleted: an empty list, and nothing more to do.
    panel->deleteButton.triggerClick();
    runMessageLoopUntil ([&] { return panel->getNumRows() == 0; }, 10000);
    ASSERT_TRUE (runPostedMessageChain());
    EXPECT_EQ (panel->getNumRows(), 0);
    panel->deleteButton.triggerClick();
    panel->openButton.triggerClick();
    ASSERT_TRUE (runPostedMessageChain());
    EXPECT_TRUE (v.opened.isEmpty());
    EXPECT_TRUE (listVersions (v.session).empty());
}

TEST (VersionsPanel, OpenClosesItsDialogFirst)
{
    Versions v;
    juce::Component::SafePointer<juce::DialogWindow> window;
    juce::Component::SafePointer<VersionsPanel> panel;
    bool modalAtOpen = true;
    {
        auto content = std::make_unique<VersionsPanel> (v.session, [&] (const juce::File& f) {
            v.opened.add (f);
            modalAtOpen = window != nullptr && window->isCurrentlyModal();
        });
        content->setSize (480, 360);
        panel = content.get();
        window = dialogs::launchWindow (std::move (content), "Versioni della sessione", nullptr);
    }
    ASSERT_NE (window, nullptr);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return window->isCurrentlyModal(); }, 30000));

    panel->list.selectRow (1);
    panel->openButton.triggerClick();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return window == nullptr; }, 30000)) << "the dialog is deleted once closed";
    EXPECT_FALSE (modalAtOpen);
    ASSERT_EQ (v.opened.size(), 1);
    EXPECT_EQ (v.opened[0].getFileName(), "Film_v001_20240101-1000.qly");

    // A double click opens the row it lands on.
    auto again = makePanel (v);
    again->listBoxItemDoubleClicked (1, juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 0.0f, 0.0f,
                                                          0.0f, 0.0f, 0.0f, again.get(), again.get(), juce::Time(), {},
                                                          juce::Time(), 2, false));
    ASSERT_EQ (v.opened.size(), 2);
    EXPECT_EQ (v.opened[1].getFileName(), "Film_v001_20240101-1000.qly");
    EXPECT_EQ (again->list.getSelectedRow(), 1);
}
