#include "ui/fx/PluginWindow.h"

#include "ui/fx/BuiltinEditor.h"
#include "ui/look/Theme.h"

namespace vesk
{

PluginWindow::PluginWindow (std::shared_ptr<InsertSlot> insert, const juce::String& title,
                            std::function<void (PluginWindow*)> closed, std::function<void()> onBypassChanged)
    : juce::DocumentWindow (title, theme::colourTable.bg,
                            juce::DocumentWindow::minimiseButton | juce::DocumentWindow::closeButton, true),
      slot (std::move (insert)),
      onClose (std::move (closed))
{
    setUsingNativeTitleBar (true);

    auto& processor = *slot->processor;
    juce::AudioProcessorEditor* editor = nullptr;
    bool generic = false;

    if (auto* builtin = dynamic_cast<BuiltinFx*> (&processor))
        editor = new BuiltinEditor (*builtin, slot->bypass, std::move (onBypassChanged));
    else if (processor.hasEditor())
        editor = processor.createEditorIfNeeded();

    if (editor == nullptr)
    {
        editor = new juce::GenericAudioProcessorEditor (processor);
        generic = true;
    }

    setContentOwned (editor, true);

    if (generic || editor->isResizable())
    {
        setResizable (true, false);
        if (generic)
            setResizeLimits (genericMinWidth, genericMinHeight, genericMaxWidth, genericMaxHeight);
    }
    else
    {
        setResizable (false, false);
    }

    centreWithSize (getWidth(), getHeight());
    setVisible (true);
}

PluginWindow::~PluginWindow()
{
    // The editor refers to the processor that the slot keeps alive: it goes first.
    clearContentComponent();
}

void PluginWindow::closeButtonPressed()
{
    if (onClose)
        onClose (this);
}

} // namespace vesk
