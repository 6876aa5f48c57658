#include "ui/main/MixerPane.h"

#include "engine/AudioEngine.h"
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

MixerPane::MixerPane() = default;
MixerPane::~MixerPane() = default;

void MixerPane::setUp (juce::Component& window, Project& project, PluginHost& host, InsertWindows& inserts, AudioEngine& engine)
{
    mixer = std::make_unique<MixerView> (
        project, host, inserts, engine.loudness, [&engine] (float* dest, int count) { pullMaster (engine, dest, count); },
        [&engine] { return engine.sampleRate(); });
    window.addAndMakeVisible (*mixer);

    panelResizer.onDragStart = [this] {
        // The room above may have changed since the last layout (the cue band shown, the
        // picture docked): lay out again so that the drag stops where it is now.
        if (onLayoutChanged != nullptr)
            onLayoutChanged();
        dragStartMixerHeight = mixerHeight;
    };
    panelResizer.onDrag = [this] (int distance) {
        mixerUserSized = true;
        // Up to the room the content above leaves; a mixer already taller keeps its height.
        const int highest = juce::jmax (240, juce::jmin (700, juce::jmax (roomForMixer, dragStartMixerHeight)));
        mixerHeight = juce::jlimit (240, highest, dragStartMixerHeight - distance);
        if (onLayoutChanged != nullptr)
            onLayoutChanged();
    };
    window.addAndMakeVisible (panelResizer);

    mixerButton.setWantsKeyboardFocus (false);
    mixerButton.setClickingTogglesState (true);
    mixerButton.setToggleState (true, juce::dontSendNotification);
    mixerButton.setTooltip (TRANS ("Mostra o nasconde il mixer (Maiusc + M)"));
    mixerButton.onClick = [this] { show (mixerButton.getToggleState()); };
    window.addAndMakeVisible (mixerButton);
}

void MixerPane::show (bool isShown)
{
    shown = isShown;
    mixerButton.setToggleState (isShown, juce::dontSendNotification);
    mixer->setVisible (isShown);
    if (onShownChanged != nullptr)
        onShownChanged();
}

void MixerPane::layout (juce::Rectangle<int>& area, int windowHeight, int leastAbove)
{
    panelResizer.setVisible (shown && mixer != nullptr);
    if (! shown || mixer == nullptr)
        return;

    roomForMixer = area.getHeight() - 7 - leastAbove;
    if (! mixerUserSized)
        mixerHeight = juce::jlimit (370, 500, (int) (windowHeight * 0.47));
    mixer->setBounds (area.removeFromBottom (juce::jmin (mixerHeight, area.getHeight())));
    panelResizer.setBounds (area.removeFromBottom (juce::jmin (7, area.getHeight())));
}

} // namespace vesk
