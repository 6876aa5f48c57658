// The media pool's window and the resource monitor in a real main component (no JACK
// server) on the test display: the File menu's command, its tick, the pool's relink, and
// the monitor in the toolbar only where the band has room.

#include "support/CommandProbe.h"
#include "support/MainStart.h"
#include "support/MessageLoop.h"
#include "support/Pixels.h"
#include "support/ProjectTestAccess.h"
#include "support/SecondCardFixtures.h"
#include "support/SessionFixtures.h"
#include "support/TestEnvironment.h"
#include "ui/dialogs/Dialogs.h"
#include "ui/look/Theme.h"
#include "ui/main/MainComponent.h"
#include "ui/media/PoolComponent.h"

#include <gtest/gtest.h>

using namespace vesk;
using namespace vesk::test;

TEST (MainPool, TheCommandOpensAndClosesThePoolTickedWhileOpen)
{
    QUILLORY_REQUIRE_DISPLAY()
    freshSettings();
    const JackServerSwitch noServer ("quillory-no-server");
    auto main = std::make_unique<MainComponent>();
    juce::Desktop::getInstance().setGlobalScaleFactor (1.0f);
    main->setBounds (0, 0, 1200, 760);
    auto& commands = main->getCommandManager();
    auto& slot = main->getToolWindows().pool;

    EXPECT_TRUE (isActive (*main, CommandIds::toggleMediaPool));
    EXPECT_FALSE (isTicked (*main, CommandIds::toggleMediaPool));
    ASSERT_TRUE (commands.invokeDirectly (CommandIds::toggleMediaPool, false));
    ASSERT_NE (slot.get(), nullptr);
    EXPECT_TRUE (isTicked (*main, CommandIds::toggleMediaPool));
    auto* pool = dynamic_cast<PoolComponent*> (slot->getContentComponent());
    ASSERT_NE (pool, nullptr);
    EXPECT_EQ (pool->summary.getText(), "0 file, 0.0 minuti in tutto, 0 mancanti");

    // "RICOLLEGA..." runs the relink command: with nothing missing it says so.
    dialogs::TestSeam seam;
    pool->relinkButton.triggerClick();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return ! seam.boxes.empty(); }, 30000));
    EXPECT_EQ (seam.boxes.back().message, "Tutti i media della sessione sono presenti.");
    EXPECT_TRUE (seam.requests.empty());

    ASSERT_TRUE (commands.invokeDirectly (CommandIds::toggleMediaPool, false));
    EXPECT_EQ (slot.get(), nullptr);
    EXPECT_FALSE (isTicked (*main, CommandIds::toggleMediaPool));

    // Its close button closes it too, on a posted message, and the tick follows.
    ASSERT_TRUE (commands.invokeDirectly (CommandIds::toggleMediaPool, false));
    slot->closeButtonPressed();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return slot.get() == nullptr; }, 30000));
    EXPECT_FALSE (isTicked (*main, CommandIds::toggleMediaPool));

    // The main window goes with its pool open.
    ASSERT_TRUE (commands.invokeDirectly (CommandIds::toggleMediaPool, false));
    main.reset();
}

TEST (MainPool, ShowInFolderWithNoRowChosenSaysToChooseAFile)
{
    QUILLORY_REQUIRE_DISPLAY()
    freshSettings();
    const JackServerSwitch noServer ("quillory-no-server");
    MainComponent main;
    main.setBounds (0, 0, 1200, 760);
    auto& p = main.getProject();
    p.tracks().addTrack();
    const auto asset = wavAsset (main.getFormatManager(), "voce", 4800, 1);
    fieldsOf (p).session.tracks[0].clips.push_back (makeClip (fieldsOf (p).nextClipId++, asset, 0, 4800));
    ASSERT_TRUE (main.getCommandManager().invokeDirectly (CommandIds::toggleMediaPool, false));
    auto* pool = dynamic_cast<PoolComponent*> (main.getToolWindows().pool->getContentComponent());
    ASSERT_NE (pool, nullptr);
    ASSERT_EQ (pool->table.getNumRows(), 1);
    ASSERT_EQ (pool->table.getNumSelectedRows(), 0);

    dialogs::TestSeam seam;
    pool->revealButton.triggerClick();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return ! seam.boxes.empty(); }, 30000)) << "the click said nothing";
    EXPECT_EQ (seam.boxes.back().message, "Scegli un file nella lista.");
}

TEST (MainPool, TheToolbarShowsTheResourceMonitorWhereItFits)
{
    QUILLORY_REQUIRE_DISPLAY()
    freshSettings();
    const JackServerSwitch noServer ("quillory-no-server");
    MainComponent main;
    juce::Desktop::getInstance().setGlobalScaleFactor (1.0f);
    auto& monitor = main.getToolbar().resourceMonitor;
    EXPECT_EQ (monitor.getParentComponent(), &main);

    main.setBounds (0, 0, 1400, 900);
    EXPECT_FALSE (monitor.isVisible()) << "no room at 1400 px";

    main.setBounds (0, 0, 1700, 900);
    ASSERT_TRUE (monitor.isVisible());
    EXPECT_EQ (monitor.getBounds(), juce::Rectangle<int> (970, 10, 236, 54));

    // It reads the live system on its own tick and paints its figure over its raised panel.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return monitor.lastSample().valid; }, 30000));
    const auto image = main.createComponentSnapshot (monitor.getBounds());
    const auto& c = theme::colourTable;
    const auto level = ResourceMonitor::levelColour (monitor.lastSample().systemCpu);
    EXPECT_GT (areaPixelsNear (image, { 60, 19, 170, 20 }, level, 24), 10) << argb (level);
    EXPECT_GT (areaPixelsNear (image, monitor.tabArea (0), c.yellow, 24), 20) << "the CPU tab chosen";

    main.setBounds (0, 0, 1631, 900);
    EXPECT_FALSE (monitor.isVisible());
}
