#pragma once

#include "model/StripControl.h"
#include "ui/mixer/InsertButton.h"
#include "ui/mixer/LevelMeter.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>

namespace vesk
{

namespace test
{
struct ChannelStripParts;
}

class InsertWindows;
class PluginHost;
class Project;
struct TrackLive;

/** The names of the four group buses in bus order (outBus 1..4), translated; they are
    also the role tags of tracks of roles 1..4. */
juce::StringArray groupBusNames();

/** One column of the mixer: the strip of a track, of an FX return or group bus
    (isReturn), or of the master. It shows and edits one shared TrackLive: the controls
    follow the live state on updateFromTrack, the meters on updateMeters (the mixer's
    30 Hz tick), and the insert row shows the first four slots of the chain.

    Ids: a track's id; -1 the master; -2, -3 the FX returns; -10..-13 the group buses.
    Layout in three tiers of height: 480 px and more full, 350 to 479 compact (no
    INGRESSO and INSERTI sections), below 350 minimal (no knobs but the master's
    limiter buttons). Message thread only. */
class ChannelStrip : public juce::Component
{
public:
    ChannelStrip (Project& project, PluginHost& host, InsertWindows& windows, std::shared_ptr<TrackLive> live, int id,
                  bool isMaster, bool isReturn);
    ~ChannelStrip() override;

    /** Name, colour and current-track flag from the mixer; repaints only on a change. */
    void setHeader (const juce::String& newName, juce::Colour newColour, bool current);
    /** The track's picture and icon number; repaints only on a change. */
    void setIcon (const juce::Image& newPicture, int newIcon);

    /** Copies the live state into the controls. */
    void updateFromTrack();
    /** Takes the audio thread's peaks and gain reduction (each exchanged with 0). */
    void updateMeters();
    /** The meters start again after the mixer was hidden: what the audio thread kept
        meanwhile is taken, and counts only toward the maximum read-out. */
    void restartMeters();

    /** Automation follow-up: each leaves a control alone while the mouse holds it. */
    void setFaderValue (float db);
    void setPanValue (float value);
    void setSendValue (int index, float db);

    /** Marks the send knob that is the track's automation lane ("selected"). */
    void updateSendHighlight();
    /** Shows the first four slots of the chain on the insert buttons. */
    void updateInserts();
    /** A click on insert button index: right button the insert menu, else the slot's
        editor (a ready slot only), or the add-effect dialog on a free position. */
    void onInsert (int index, const juce::MouseEvent& e);

    void paint (juce::Graphics& g) override;
    void resized() override;
    /** A click in the top 22 px of a track strip makes it the current track. */
    void mouseDown (const juce::MouseEvent& e) override;

    /** The insert menu's items. */
    enum InsertMenuItem
    {
        openEditorItem = 1,
        bypassItem,
        moveUpItem,
        moveDownItem,
        removeItem
    };

    /** The insert menu of a slot at index in a chain of chainSize slots. */
    static juce::PopupMenu insertMenu (const InsertSlot& slot, int index, int chainSize);

    /** Carries out an insert menu result for a slot, wherever the slot stands in the
        chain by now; nothing for 0 or a slot no longer in the chain. */
    void insertMenuResult (int result, const std::shared_ptr<InsertSlot>& slot);

    /** The output-bus menu: "Master" (id 1) and the four group buses (ids 2..5), the
        current one ticked. */
    static juce::PopupMenu outBusMenu (int outBus);
    /** Routes the strip to the menu's choice; 0 does nothing. */
    void outBusMenuResult (int result);

    /** The ceiling menu: "Tetto -0.1 dB" .. "Tetto -18.0 dB", the current one ticked. */
    static juce::PopupMenu ceilingMenu (float ceiling);
    /** Sets the chosen ceiling and switches the limiter on; 0 does nothing. */
    void ceilingMenuResult (int result);

    /** A send knob's tooltip for the stored level (-80 = off). */
    static juce::String sendTooltip (int index, float stored);

    /** The fader's text: "-∞" at -79.5 dB and below, else one decimal. */
    static juce::String faderText (float db);
    /** The output button's text for an outBus value. */
    static juce::String outBusText (int outBus);
    /** The LIM button's text: "LIM" and the ceiling while the limiter is on. */
    static juce::String limText (bool limiterOn, float ceiling);
    /** Whether the EQ button is lit: an EQ that shapes the sound, or the compressor. */
    static bool eqLit (const TrackLive& live);
    /** The pan read-out: "C", or "L" / "R" and the percentage. */
    static juce::String panText (float pan);
    /** A send read-out: "A off", "A -6.5", "A -12". */
    static juce::String sendText (int index, float knobValue);

    /** The strip's id and the strip it shows. */
    int stripId() const noexcept { return id; }
    const std::shared_ptr<TrackLive>& liveStrip() const noexcept { return live; }
    /** What a click on the EQ button does. */
    void setEqAction (std::function<void()> action) { onEq = std::move (action); }
    /** Clears the meter's maximum read-out. */
    void resetPeakHold();

private:
    friend struct test::ChannelStripParts;

    /** The ceilings the ceiling menu offers, dBFS, ids 1..7. */
    static constexpr std::array<float, 7> ceilingChoices { -0.1f, -1.0f, -3.0f, -6.0f, -9.0f, -12.0f, -18.0f };
    /** Height tiers. */
    static constexpr int fullTierHeight = 480;
    static constexpr int compactTierHeight = 350;
    /** Height of the header that a click makes current. */
    static constexpr int headerClickHeight = 22;

    std::function<void()> onEq;

    const int id;
    Project& project;
    PluginHost& host;
    InsertWindows& insertWindows;
    const std::shared_ptr<TrackLive> live;
    const bool isMaster, isReturn;

    juce::String name;
    juce::Colour colour;
    juce::Image picture;
    int iconType = 0;
    bool isCurrent = false;

    juce::Slider panKnob, fader;
    juce::TextButton muteButton { "M" }, soloButton { "S" }, phaseButton { juce::CharPointer_UTF8 ("\xc3\x98") },
        monoButton { "MONO" }, dimButton { "DIM" };
    juce::String valueText;
    juce::TextButton eqButton { "EQ" }, limButton { "LIM" }, ceilingButton { juce::CharPointer_UTF8 ("\xe2\x96\xbe") },
        outButton;
    LevelMeter meter;

    juce::Rectangle<int> panTextArea, ceilingTextArea, grArea;
    std::array<juce::Rectangle<int>, 2> sendTextArea, auxBox;
    juce::Rectangle<int> faderPanel, namePlate;
    std::array<juce::Rectangle<int>, 3> sectionArea;
    std::array<juce::String, 3> sectionTitle;

    std::array<juce::Slider, 2> sendKnob;
    std::array<InsertButton, 4> insertButtons;
    juce::TextButton masterLimiterButton { "LIMITER" };
    juce::Slider ceilingKnob;
    float grShown = 0.0f, grReadout = 0.0f;
    bool limLit = false;

    bool isTrack() const noexcept { return ! isMaster && ! isReturn; }
    /** The LIM button's on colours: yellow while the limiter works, else green. */
    void showLimiterLamp (bool lit);

    /** The chain as it stands, copied under its lock. */
    std::shared_ptr<InsertChain> currentChain() const;

    // What the controls do (ChannelStripActions.cpp).
    void installHandlers();
    /** A press on a lane's control of a track begins a gesture that writes automation
        while the transport plays and the track is in write mode. */
    void beginGesture (const juce::Component& control, const StripField& row);
    void endGesture (const StripField& row);
    void faderMoved();
    void panMoved();
    void sendMoved (int index);
    void sendTouched (int index);
    /** Shows a menu at a control; its result goes to onResult while the strip exists. */
    void showMenuAt (juce::PopupMenu menu, juce::Component& target, void (ChannelStrip::*onResult) (int));
    void showFaderText (float db);
    void paintMasterReadouts (juce::Graphics& g);
    void paintTrackReadouts (juce::Graphics& g);
    juce::Rectangle<int> sendTextUnion() const;

    StripControl door { project };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChannelStrip)
};

} // namespace vesk
