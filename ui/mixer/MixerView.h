#pragma once

#include "ui/mixer/ChannelStrip.h"
#include "ui/mixer/EqWindow.h"
#include "ui/mixer/LoudnessPanel.h"
#include "ui/mixer/SpectrumView.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace Loudness
{
class Meter;
}

namespace vesk
{

class InsertWindows;
class PluginHost;
class Project;
struct TrackLive;

/** The mixer panel of the main window: one channel strip per track in a horizontally
    scrolling area, the group-bus strips after them (each only while in use), the FX
    returns "FX A" and "FX B", the master and a side panel with the "LOUDNESS" and
    "SPETTRO" tabs. It owns every strip and the per-track EQ windows.

    A change message of the project rebuilds the track strips only when the tracks'
    identities changed (ids or TrackLive objects), recreates a bus strip only when its
    TrackLive changed, and lays out only when the hidden tracks or the visible buses
    changed; everything else is a relabel and a refresh of the controls. A 30 Hz timer,
    running only while the mixer is visible, plays automation back into the track strips
    while the transport plays and refreshes every meter; shown again, the meters start
    afresh. Message thread only. */
class MixerView : public juce::Component,
                  public juce::ChangeListener,
                  public juce::Timer
{
public:
    MixerView (Project& project, PluginHost& host, InsertWindows& insertWindows, Loudness::Meter& meter,
               std::function<void (float*, int)> pullSamples, std::function<double()> sampleRate);
    ~MixerView() override;

    /** Every strip's maximum-peak read-out back to -80 dB. */
    void resetPeakHolds();
    /** Opens the EQ window of a track or brings it forward, retitled; an unknown id does nothing. */
    void openEq (int trackId);

    void paint (juce::Graphics& g) override;
    void resized() override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    void timerCallback() override;
    /** Stops the timer while hidden; shown, restarts the meters and the timer. */
    void visibilityChanged() override;

    struct EqWindowEntry
    {
        std::shared_ptr<TrackLive> live;
        std::unique_ptr<EqWindow> window;
    };

    /** The title of a track's EQ window. */
    static juce::String eqWindowTitle (const juce::String& trackName);

    /** Width of a strip column, the master column's extra width and the side panel's width. */
    static int stripWidth();
    static constexpr int masterExtraWidth = 24;
    static constexpr int sidePanelWidth = 344;

    Project& project;
    PluginHost& host;
    InsertWindows& insertWindows;
    LoudnessPanel loudnessPanel;
    SpectrumView spectrum;
    juce::TextButton loudnessTab, spectrumTab;
    juce::Viewport viewport;
    juce::Component content;
    std::vector<std::unique_ptr<ChannelStrip>> trackStrips;
    std::unique_ptr<ChannelStrip> masterStrip;
    std::array<std::unique_ptr<ChannelStrip>, 2> returnStrips;
    int visibleBusMask = 0;
    uint32_t hiddenTracksHash = 0;
    std::array<std::unique_ptr<ChannelStrip>, 4> busStrips;
    std::vector<EqWindowEntry> eqWindows;

private:
    void rebuild();
    void showTab (bool showSpectrum);
    void createMasterStrip();
    void createReturnStrip (int index);
    void createBusStrip (int index);
    bool isBusVisible (int index) const;
    int busMask() const;
    uint32_t computeHiddenTracksHash() const;
    bool tracksMatchStrips() const;
    void closeEqWindows (const std::shared_ptr<TrackLive>& live);
    /** Track strips, FX returns, buses, then the master. */
    void forEachStrip (const std::function<void (ChannelStrip&)>& action);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MixerView)
};

} // namespace vesk
