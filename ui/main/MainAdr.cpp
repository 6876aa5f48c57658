#include "ui/main/MainComponent.h"

#include "adr/AdrPanel.h"
#include "model/Project.h"

namespace vesk
{

void MainComponent::showAdrWindow()
{
    if (adrWindow != nullptr)
    {
        adrWindow->toFront (true);
        return;
    }

    // The main window's actions join with the commands behind them.
    AdrPanel::Actions actions;
    actions.isListening = [this] { return engine.auditionClipId.load() != 0; };

    juce::Component::SafePointer<MainComponent> safe (this);
    adrWindow = std::make_unique<AdrWindow> ([safe] {
        juce::MessageManager::callAsync ([safe] {
            if (safe == nullptr)
                return;
            safe->adrPanel = nullptr;
            safe->adrWindow.reset();
            safe->commandManager.commandStatusChanged();
        });
    });

    adrPanel = new AdrPanel (*project, std::move (actions));
    adrWindow->setContentOwned (adrPanel, false);
    adrWindow->addKeyListener (commandManager.getKeyMappings());
    adrWindow->centreAroundComponent (this, 1060, 640);
    adrWindow->setVisible (true);
    commandManager.commandStatusChanged();
}

} // namespace vesk
