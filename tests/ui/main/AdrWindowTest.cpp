// The ZEV window opened by a real main component (no JACK server) on the test display.

#include "adr/AdrPanel.h"
#include "engine/Settings.h"
#include "model/Project.h"
#include "support/MessageLoop.h"
#include "support/SecondCardFixtures.h"
#include "support/TestEnvironment.h"
#include "support/MainStart.h"
#include "ui/main/MainComponent.h"

#include <gtest/gtest.h>

using namespace vesk;
using namespace vesk::test;

TEST (AdrWindow, OpensOnceAndClosesOnAPostedMessage)
{
    QUILLORY_REQUIRE_DISPLAY()
    getSettings()->clear();
    acceptTerms();
    const JackServerSwitch noServer ("quillory-no-server");
    MainComponent main;
    juce::Desktop::getInstance().setGlobalScaleFactor (1.0f);

    AdrCue cue;
    cue.in = 48000;
    cue.out = 96000;
    cue.character = "Anna";
    main.project->currentCue = main.project->addCue (cue);

    main.showAdrWindow();
    ASSERT_NE (main.adrWindow, nullptr);
    ASSERT_NE (main.adrPanel, nullptr);
    auto* window = main.adrWindow.get();
    auto* panel = main.adrPanel;
    EXPECT_EQ (window->getName(), "Cue ZEV - Quillory");
    EXPECT_EQ (window->getContentComponent(), panel);
    EXPECT_TRUE (window->isVisible());
    EXPECT_EQ (window->getWidth(), 1060);
    EXPECT_EQ (window->getHeight(), 640);
    auto* limits = window->getConstrainer();
    ASSERT_NE (limits, nullptr);
    EXPECT_EQ (limits->getMinimumWidth(), 860);
    EXPECT_EQ (limits->getMinimumHeight(), 600);
    EXPECT_EQ (limits->getMaximumWidth(), 4000);
    EXPECT_EQ (limits->getMaximumHeight(), 3000);
    EXPECT_EQ (panel->getNumRows(), 1) << "the panel reads the main window's project";

    // A second opening keeps the window and its panel with its state.
    panel->stateBox.setSelectedId (3, juce::sendNotificationSync);
    main.showAdrWindow();
    EXPECT_EQ (main.adrWindow.get(), window);
    EXPECT_EQ (main.adrPanel, panel);
    EXPECT_EQ (panel->stateFilter, 1);

    // The panel follows the project while open.
    main.project->editCue (main.project->currentCue, [] (AdrCue& c) { c.status = CueStatus::Recorded; });
    runMessageLoopFor (50);
    EXPECT_EQ (panel->getNumRows(), 1);

    // Closing: deleted only after the posted message has run.
    window->closeButtonPressed();
    EXPECT_NE (main.adrWindow, nullptr) << "not deleted inside the close button";
    runMessageLoopFor (50);
    EXPECT_EQ (main.adrWindow, nullptr);
    EXPECT_EQ (main.adrPanel, nullptr);

    // Reopening builds a new panel: the filters start afresh.
    main.showAdrWindow();
    ASSERT_NE (main.adrPanel, nullptr);
    EXPECT_EQ (main.adrPanel->stateFilter, -1);
}
