// The booth's tool windows of the main window: the script reader, the director's
// headphone mix and the actor's headphones. Each command opens its window, or closes it
// when open; the window's close button deletes it on a posted message.

#include "ui/main/MainComponent.h"

#include "model/Project.h"
#include "ui/adr/CueMixPanel.h"
#include "ui/adr/DirectorMixPanel.h"
#include "ui/adr/ScriptComponent.h"

namespace vesk
{

namespace
{
using WindowSlot = std::unique_ptr<BoothWindow> MainComponent::*;

/** Closes the window in slot and returns null when it is open; otherwise makes a new
    one there and returns it, still hidden and empty. */
BoothWindow* openOrClose (MainComponent& main, WindowSlot slot, const juce::String& title)
{
    auto& window = main.*slot;
    if (window != nullptr)
    {
        window.reset();
        main.commandManager.commandStatusChanged();
        return nullptr;
    }

    juce::Component::SafePointer<MainComponent> safe (&main);
    window = std::make_unique<BoothWindow> (title, [safe, slot] {
        juce::MessageManager::callAsync ([safe, slot] {
            if (auto* owner = safe.getComponent())
            {
                (owner->*slot).reset();
                owner->commandManager.commandStatusChanged();
            }
        });
    });
    return window.get();
}

void showCentred (MainComponent& main, BoothWindow& window, int width, int height)
{
    window.centreAroundComponent (&main, width, height);
    window.setVisible (true);
    main.commandManager.commandStatusChanged();
}
} // namespace

void MainComponent::toggleScriptWindow()
{
    if (auto* window = openOrClose (*this, &MainComponent::scriptWindow, TRANS ("Lettore copione - Quillory")))
    {
        window->setContentOwned (new ScriptComponent (*project, engine), false);
        window->setResizeLimits (480, 320, 4000, 3000);
        window->addKeyListener (commandManager.getKeyMappings());
        showCentred (*this, *window, 900, 520);
    }
}

void MainComponent::toggleDirectorWindow()
{
    if (auto* window = openOrClose (*this, &MainComponent::directorWindow, TRANS ("Mix del direttore - Quillory")))
    {
        auto panel = std::make_unique<DirectorMixPanel> (*project, engine);
        panel->setSize (520, 420);
        window->setContentOwned (panel.release(), true);
        window->setResizeLimits (360, 240, 1200, 2000);
        window->addKeyListener (commandManager.getKeyMappings());
        showCentred (*this, *window, 520, 420);
    }
}

void MainComponent::toggleCueWindow()
{
    if (auto* window = openOrClose (*this, &MainComponent::cueWindow, TRANS ("Cuffie dell'attore - Quillory")))
    {
        window->setContentOwned (new CueMixPanel (engine), false);
        window->setResizable (false, false);
        showCentred (*this, *window, 520, 560);
    }
}

} // namespace vesk
