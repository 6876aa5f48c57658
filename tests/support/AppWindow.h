#pragma once

#include "support/DisplayInput.h"
#include "support/MainStart.h"
#include "support/MessageLoop.h"
#include "support/SecondCardFixtures.h"
#include "support/TestEnvironment.h"
#include "support/WindowManager.h"
#include "ui/dialogs/Dialogs.h"
#include "ui/look/Window.h"
#include "ui/main/MainComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

namespace vesk::test
{

/** The main component in a window made as the application makes its own: a document
    window with the system's title bar and the menu bar, over the display's whole work
    area, from fresh settings and what `stored` stores before the start. */
class AppWindow : public theme::Window
{
public:
    explicit AppWindow (const std::function<void()>& stored = nullptr)
        : theme::Window ("Quillory", juce::Colours::black, juce::DocumentWindow::allButtons, true)
    {
        freshSettings();
        if (stored != nullptr)
            stored();
        juce::Desktop::getInstance().setGlobalScaleFactor (1.0f);
        setUsingNativeTitleBar (true);
        setContentOwned (new MainComponent(), false);
        setResizable (true, false);
        setMenuBar (&main());
        setBounds (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea);
        setVisible (true);
    }
    ~AppWindow() override
    {
        setMenuBar (nullptr);
        clearContentComponent();
    }
    MainComponent& main() const { return *dynamic_cast<MainComponent*> (getContentComponent()); }
    void closeButtonPressed() override {}
};

/** Waits until the window is the active one. The window manager activates a new window
    unless a key was pressed a moment before; then the window asks it, as a click on the
    window's entry in a task bar would. */
inline bool becameActive (juce::Component& window)
{
    const auto active = [&window] { return window.getPeer() != nullptr && window.getPeer()->isFocused(); };
    for (int attempt = 0; attempt < 10; ++attempt)
    {
        if (runMessageLoopUntil (active, 3000))
            return true;
        if (window.isShowing())
            window.toFront (false);
    }
    return false;
}

/** Presses Space and waits until the transport plays, then presses it again and waits until
    it stops; false, with the transport left as it is, when the first press went nowhere. */
inline bool spacePlaysAndStops (MainComponent& main)
{
    auto& transport = main.getEngine().transport;
    if (! pressKeys ({ "space" }) || ! runMessageLoopUntil ([&] { return transport.isPlaying(); }, 10000))
        return false;
    return pressKeys ({ "space" }) && runMessageLoopUntil ([&] { return ! transport.isPlaying(); }, 10000);
}

/** A test of the main window as a user has it: the application's window under a window
    manager on the test display, active, with no JACK server and the questions answered by
    the seam (choosers cancelled unless the test says otherwise). */
class ActiveMainWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QUILLORY_REQUIRE_DISPLAY()
        windowManager.emplace();
        ASSERT_TRUE (windowManager->isRunning()) << "openbox never took over the test display";
        noServer.emplace ("quillory-no-server");
        appWindow = std::make_unique<AppWindow>();
        ASSERT_TRUE (becameActive (*appWindow)) << "the window manager never activated the window";
    }

    void TearDown() override { appWindow.reset(); }

    dialogs::TestSeam seam;
    std::optional<WindowManager> windowManager;
    std::optional<JackServerSwitch> noServer;
    std::unique_ptr<AppWindow> appWindow;
};

} // namespace vesk::test
