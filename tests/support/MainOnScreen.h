#pragma once

#include "support/MainStart.h"
#include "support/MessageLoop.h"
#include "support/Pixels.h"
#include "ui/main/MainComponent.h"

#include <gtest/gtest.h>
#include <memory>

namespace vesk::test
{

/** A main component built from fresh settings, in a window of its own, 1400 px wide, at
    scale 1 (the start-up layout scales the interface to fit the screen; the synthetic mouse
    speaks in unscaled window coordinates). The scale is put back to 1 at the end. */
struct MainOnScreen
{
    explicit MainOnScreen (int height = 900)
    {
        freshSettings();
        main = std::make_unique<MainComponent>();
        juce::Desktop::getInstance().setGlobalScaleFactor (1.0f);
        main->setSize (1400, height);
        if (! showOnDesktop (*main, juce::ComponentPeer::windowHasTitleBar))
            ADD_FAILURE() << "the main window was never mapped";
        runPostedMessageChain();   // what the start-up posted
    }
    ~MainOnScreen()
    {
        main->removeFromDesktop();
        main.reset();
        juce::Desktop::getInstance().setGlobalScaleFactor (1.0f);
    }
    std::unique_ptr<MainComponent> main;
};

} // namespace vesk::test
