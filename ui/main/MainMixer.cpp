// The mixer in the main window: its creation, the MIXER button, the splitter above it,
// its place in the layout and the command that shows it.

#include "ui/main/MainComponent.h"

#include "fx/PluginHost.h"
#include "model/Project.h"
#include "ui/main/CommandBindings.h"
#include "ui/main/CommandTable.h"
#include "ui/mixer/MixerView.h"

#include <algorithm>
#include <cstring>

namespace vesk
{

namespace
{
/** The newest count samples of the engine's master ring (at most its size), oldest first;
    before the ring has filled, the samples not yet written read as silence. */
void pullMaster (const AudioEngine& engine, float* dest, int count)
{
    const int n = juce::jmin (count, AudioEngine::masterRingSize);
    if (n <= 0)
        return;
    const int copied = engine.copyLatestMaster (dest, n);
    if (copied < n)
    {
        std::memmove (dest + (n - copied), dest, sizeof (float) * (size_t) copied);
        std::fill (dest, dest + (n - copied), 0.0f);
    }
}
} // namespace

void MainComponent::setUpMixer()
{
    mixer = std::make_unique<MixerView> (
        *project, *pluginHost, *insertWindows, engine.loudness, [this] (float* dest, int count) { pullMaster (engine, dest, count); },
        [this] { return engine.sampleRate(); });
    addAndMakeVisible (*mixer);

    panelResizer.onDragStart = [this] { dragStartMixerHeight = mixerHeight; };
    panelResizer.onDrag = [this] (int distance) {
        mixerUserSized = true;
        mixerHeight = juce::jlimit (240, 700, dragStartMixerHeight - distance);
        layoutContent();
    };
    addAndMakeVisible (panelResizer);

    mixerButton.setWantsKeyboardFocus (false);
    mixerButton.setClickingTogglesState (true);
    mixerButton.setToggleState (true, juce::dontSendNotification);
    mixerButton.setTooltip (TRANS ("Mostra o nasconde il mixer (Maiusc + M)"));
    mixerButton.onClick = [this] { showMixer (mixerButton.getToggleState()); };
    addAndMakeVisible (mixerButton);
    toolbarControls[ToolbarLayout::mixer] = &mixerButton;
}

void MainComponent::showMixer (bool shown)
{
    mixerShown = shown;
    mixerButton.setToggleState (shown, juce::dontSendNotification);
    mixer->setVisible (shown);
    resized();
}

void MainComponent::layoutMixer (juce::Rectangle<int>& area)
{
    panelResizer.setVisible (mixerShown && mixer != nullptr);
    if (! mixerShown || mixer == nullptr)
        return;

    if (! mixerUserSized)
        mixerHeight = juce::jlimit (370, 500, (int) (getHeight() * 0.47));
    mixer->setBounds (area.removeFromBottom (juce::jmin (mixerHeight, area.getHeight())));
    panelResizer.setBounds (area.removeFromBottom (juce::jmin (7, area.getHeight())));
}

namespace commands
{

const BindingList& mixerBindings()
{
    static const BindingList list {
        { CommandIds::toggleMixer, [] (MainComponent& m) { m.showMixer (! m.mixerShown); },
          [] (MainComponent& m, CommandState& s) { s.ticked = m.mixerShown; } },
    };
    return list;
}

} // namespace commands
} // namespace vesk
