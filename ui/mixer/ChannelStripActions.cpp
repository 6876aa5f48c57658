// What a channel strip's controls do: each writes its field of the strip's TrackLive with
// one atomic store and marks the session modified (no undo step, nothing published).
// Only automation written while the transport plays and the insert edits go further.

#include "ui/mixer/ChannelStrip.h"

#include "fx/PluginHost.h"
#include "model/Project.h"
#include "ui/fx/InsertWindows.h"

#include <algorithm>
#include <cmath>

namespace vesk
{

void ChannelStrip::installHandlers()
{
    fader.onValueChange = [this] { faderMoved(); };
    fader.onDragEnd = [this] { endGesture(); };
    panKnob.onValueChange = [this] { panMoved(); };
    panKnob.onDragEnd = [this] { endGesture(); };

    auto toggles = [this] (juce::TextButton& button, std::atomic<bool>& field) {
        button.onClick = [this, &button, &field] {
            field = button.getToggleState();
            markModified();
        };
    };
    toggles (muteButton, live->mute);
    toggles (soloButton, live->solo);
    toggles (phaseButton, live->invert);
    toggles (masterLimiterButton, live->limiter);

    // Listening only: never part of the session.
    monoButton.onClick = [this] { live->mono = monoButton.getToggleState(); };
    dimButton.onClick = [this] { live->dim = dimButton.getToggleState(); };

    limButton.onClick = [this] {
        live->limiter = ! live->limiter.load();
        markModified();
    };
    ceilingButton.onClick = [this] {
        showMenuAt (ceilingMenu (live->ceiling.load()), ceilingButton, &ChannelStrip::ceilingMenuResult);
    };
    outButton.onClick = [this] { showMenuAt (outBusMenu (live->outBus.load()), outButton, &ChannelStrip::outBusMenuResult); };

    for (int i = 0; i < (int) sendKnob.size(); ++i)
    {
        auto& knob = sendKnob[(size_t) i];
        knob.onValueChange = [this, i] { sendMoved (i); };
        knob.onDragStart = [this, i] { sendTouched (i); };
        knob.onDragEnd = [this] { endGesture(); };
    }

    ceilingKnob.onValueChange = [this] {
        live->ceiling = (float) ceilingKnob.getValue();
        markModified();
        repaint (ceilingTextArea);
    };
}

void ChannelStrip::markModified()
{
    project.markModified();
}

//==============================================================================
bool ChannelStrip::writesAutomation (const juce::Component& control) const
{
    const auto* transport = project.transportView();
    return isTrack() && live->autoMode.load() == 2 && control.isMouseButtonDown() && transport != nullptr
        && transport->isPlaying();
}

void ChannelStrip::writeAutomation (int lane, float value)
{
    project.writeAutomation (id, lane, project.transportView()->nextPosition(), value);
}

void ChannelStrip::endGesture()
{
    project.endAutomationWrite();
}

void ChannelStrip::faderMoved()
{
    const auto db = (float) fader.getValue();
    live->volumeDb = db;
    if (writesAutomation (fader))
        writeAutomation (0, db);
    showFaderText (db);
    markModified();
}

void ChannelStrip::panMoved()
{
    const auto value = (float) panKnob.getValue();
    live->pan = value;
    if (writesAutomation (panKnob))
        writeAutomation (1, value);
    markModified();
    repaint (panTextArea);
}

juce::String ChannelStrip::sendTooltip (int index, float stored)
{
    return juce::String (index == 0 ? "Send A" : "Send B")
         + (stored <= -80.0f ? TRANS (": spento") : ": " + juce::String (stored, 1) + TRANS (" dB"))
         + TRANS ("  (post-fader, verso il ritorno FX). Doppio clic: spento");
}

void ChannelStrip::sendMoved (int index)
{
    auto& knob = sendKnob[(size_t) index];
    const float stored = knob.getValue() <= -59.5 ? -80.0f : (float) knob.getValue();
    (index == 0 ? live->sendA : live->sendB) = stored;
    if (writesAutomation (knob))
        writeAutomation (2 + index, stored);
    knob.setTooltip (sendTooltip (index, stored));
    markModified();
    repaint (sendTextUnion());
}

void ChannelStrip::sendTouched (int index)
{
    live->view.autoParam = 2 + index;
    project.setCurrentTrack (id);
    updateSendHighlight();
    markModified();
}

//==============================================================================
juce::PopupMenu ChannelStrip::outBusMenu (int outBus)
{
    juce::PopupMenu menu;
    menu.addItem (1, "Master", true, outBus == 0);
    const auto names = groupBusNames();
    for (int i = 0; i < names.size(); ++i)
        menu.addItem (i + 2, names[i], true, outBus == i + 1);
    return menu;
}

void ChannelStrip::outBusMenuResult (int result)
{
    if (result < 1 || result > 5)
        return;
    live->outBus = result - 1;
    markModified();
    updateFromTrack();
}

juce::PopupMenu ChannelStrip::ceilingMenu (float ceiling)
{
    juce::PopupMenu menu;
    for (size_t i = 0; i < ceilingChoices.size(); ++i)
        menu.addItem ((int) i + 1, TRANS ("Tetto ") + juce::String (ceilingChoices[i], 1) + TRANS (" dB"), true,
                      std::abs (ceiling - ceilingChoices[i]) < 0.05f);
    return menu;
}

void ChannelStrip::ceilingMenuResult (int result)
{
    if (result < 1 || result > (int) ceilingChoices.size())
        return;
    live->ceiling = ceilingChoices[(size_t) result - 1];
    live->limiter = true;
    markModified();
    updateFromTrack();
}

void ChannelStrip::showMenuAt (juce::PopupMenu menu, juce::Component& target, void (ChannelStrip::*onResult) (int))
{
    juce::Component::SafePointer<ChannelStrip> safe (this);
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&target), [safe, onResult] (int result) {
        if (auto* strip = safe.getComponent())
            (strip->*onResult) (result);
    });
}

//==============================================================================
void ChannelStrip::insertMenuResult (int result, const std::shared_ptr<InsertSlot>& slot)
{
    // The chain may have changed while the menu was open (a restore, a remove from
    // another window): act on the slot where it stands now, or not at all.
    const auto chain = currentChain();
    if (result == 0 || slot == nullptr || chain == nullptr)
        return;
    const auto found = std::find (chain->slots.begin(), chain->slots.end(), slot);
    if (found == chain->slots.end())
        return;
    const int index = (int) std::distance (chain->slots.begin(), found);

    switch (result)
    {
        case openEditorItem: insertWindows.openEditor (slot, isMaster ? juce::String ("Master") : name); break;
        case bypassItem:     host.setBypass (*live, index, ! slot->bypass.load()); break;
        case moveUpItem:     host.moveInsert (*live, index, -1); break;
        case moveDownItem:   host.moveInsert (*live, index, 1); break;
        case removeItem:     host.removeInsert (*live, index); break;
        default: break;
    }
}

} // namespace vesk
