#pragma once

#include "ui/main/TransportStrip.h"

#include <functional>
#include <memory>

namespace vesk
{

class AudioEngine;
class InsertWindows;
class MixerView;
class PluginHost;
class Project;

/** The mixer in the main window: the mixer view under the timeline, the splitter above it
    that the user drags, and the MIXER button that shows or hides it. Message thread. */
class MixerPane
{
public:
    MixerPane();
    ~MixerPane();

    /** Runs when the splitter moved: the window lays out its content again. */
    std::function<void()> onLayoutChanged;
    /** Runs when the mixer was shown or hidden: the window lays out again. */
    std::function<void()> onShownChanged;

    /** Creates the mixer with the engine's meter and master ring and adds it, its splitter
        and the MIXER button to window. */
    void setUp (juce::Component& window, Project& project, PluginHost& host, InsertWindows& inserts, AudioEngine& engine);
    /** MIXER and "Mostra mixer": shows or hides the mixer. */
    void show (bool shown);
    /** Gives the mixer and its splitter the bottom of area, or hides them; the mixer
        takes 47 % of windowHeight (370 to 500 px) until the splitter was dragged. A drag
        grows the mixer (240 to 700 px) only as far as leaves leastAbove px of area above
        the splitter. */
    void layout (juce::Rectangle<int>& area, int windowHeight, int leastAbove = 0);

    bool isShown() const noexcept { return shown; }
    int height() const noexcept { return mixerHeight; }
    bool userSized() const noexcept { return mixerUserSized; }
    MixerView* view() const noexcept { return mixer.get(); }

    std::unique_ptr<MixerView> mixer;
    PanelResizer panelResizer;
    juce::TextButton mixerButton { "MIXER" };

private:
    bool shown = true;
    int mixerHeight = 420;
    bool mixerUserSized = false;
    int dragStartMixerHeight = 0;
    int roomForMixer = 700;   // what the last layout left for the mixer under leastAbove

    JUCE_DECLARE_NON_COPYABLE (MixerPane)
};

} // namespace vesk
