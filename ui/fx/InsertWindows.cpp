// The plug-in host's add-effect dialog.

#include "ui/fx/PluginBrowser.h"
#include "fx/PluginHost.h"
#include "ui/dialogs/Dialogs.h"
#include "ui/look/Theme.h"

namespace vesk
{

void PluginHost::pickAndAdd (std::shared_ptr<TrackLive> strip, juce::Component* parent)
{
    JUCE_ASSERT_MESSAGE_THREAD

    const std::weak_ptr<bool> weakAlive (alive);
    const auto hostExists = [weakAlive] {
        const auto flag = weakAlive.lock();
        return flag != nullptr && *flag;
    };

    // The adds run from posted messages, after the dialog and its browser are gone.
    PluginBrowser::Callbacks callbacks;
    callbacks.onBuiltin = [this, strip, hostExists] (BuiltinFx::Kind kind) {
        juce::MessageManager::callAsync ([this, strip, hostExists, kind] {
            if (hostExists())
                addBuiltin (strip, kind);
        });
    };
    callbacks.onFile = [this, strip, hostExists] (const juce::File& file) {
        juce::MessageManager::callAsync ([this, strip, hostExists, file] {
            if (hostExists())
                addFromFile (strip, file);
        });
    };
    callbacks.onBrowse = [this, strip, hostExists] {
        if (! hostExists())   // the dialog outlived the host
            return;
        dialogs::FileRequest request;
        request.title = TRANS ("Scegli un plug-in VST3");
        request.patterns = "*.vst3";
        request.flags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles
                        | juce::FileBrowserComponent::canSelectDirectories;
        dialogs::chooseFiles (chooser, request, [this, strip, hostExists] (const juce::Array<juce::File>& files) {
            if (hostExists() && ! files.isEmpty() && files.getFirst() != juce::File())
                addFromFile (strip, files.getFirst());
        });
    };

    auto browser = std::make_unique<PluginBrowser> (findInstalledVST3(), std::move (callbacks));
    browser->setSize (600, 640);

    juce::DialogWindow::LaunchOptions options;
    options.content.setOwned (browser.release());
    options.dialogTitle = TRANS ("Aggiungi effetto o plug-in");
    options.dialogBackgroundColour = theme::colourTable.panel;
    options.componentToCentreAround = parent;
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = true;
    options.resizable = true;
    options.useBottomRightCornerResizer = false;
    options.launchAsync();
}

} // namespace vesk
