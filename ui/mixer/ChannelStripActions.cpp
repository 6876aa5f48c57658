// What a channel strip's controls do: each sets its field of the strip through the
// StripControl door, which stores it, marks the session modified (no undo step, nothing
// published) and writes automation while a gesture on a lane plays.

#include "ui/mixer/ChannelStrip.h"

#include "fx/PluginHost.h"
#include "model/Project.h"
#include "ui/fx/InsertWindows.h"

#include <algorithm>
#include <cmath>

namespace vesk
{

namespace
{
// These references are bound during static initialisation, so stripRow has to work that early. The
// handlers then reuse the rows without looking a key up on each mouse move.
const StripField& volumeRow = stripRow ("volumeDb");
const StripField& panRow = stripRow ("pan");
const StripField& ceilingRow = stripRow ("ceiling");
const StripField& limiterRow = stripRow ("limiter");

// Index 0 is send A; any other index gives send B, so callers pass 0 or 1.
const StripField& sendRow (int index)
{
    return stripRow (index == 0 ? "sendA" : "sendB");
}
} // namespace

// The lambdas capture this, which holds because the controls are members and go away with the
// strip.
void ChannelStrip::installHandlers()
{
    // The slider reports the drag start before the first value change, so the gesture is already
    // open when faderMoved stores that value.
    fader.onDragStart = [this] { beginGesture (fader, volumeRow); };
    fader.onValueChange = [this] { faderMoved(); };
    fader.onDragEnd = [this] { endGesture (volumeRow); };
    panKnob.onDragStart = [this] { beginGesture (panKnob, panRow); };
    panKnob.onValueChange = [this] { panMoved(); };
    panKnob.onDragEnd = [this] { endGesture (panRow); };

    auto toggles = [this] (juce::TextButton& button, const char* key) {
        // The row is looked up once, here, and captured by reference; the key string is not needed
        // after that. The stored value follows the button's toggle state as it stands at the
        // click.
        button.onClick = [this, &button, &row = stripRow (key)] { door.set (*live, id, row, button.getToggleState() ? 1.0 : 0.0); };
    };
    toggles (muteButton, "mute");
    toggles (soloButton, "solo");
    toggles (phaseButton, "invert");
    toggles (masterLimiterButton, "limiter");

    // Listening only: never part of the session.
    monoButton.onClick = [this] { door.setListening (*live, id, StripControl::Listening::mono, monoButton.getToggleState()); };
    dimButton.onClick = [this] { door.setListening (*live, id, StripControl::Listening::dim, dimButton.getToggleState()); };

    // Flips the stored limiter state, not the button's own toggle state, so a lamp that lags
    // behind the live strip cannot invert the click.
    limButton.onClick = [this] { door.set (*live, id, limiterRow, live->limiter.load() ? 0.0 : 1.0); };
    ceilingButton.onClick = [this] {
        showMenuAt (ceilingMenu (live->ceiling.load()), ceilingButton, &ChannelStrip::ceilingMenuResult);
    };
    outButton.onClick = [this] { showMenuAt (outBusMenu (live->outBus.load()), outButton, &ChannelStrip::outBusMenuResult); };

    for (int i = 0; i < (int) sendKnob.size(); ++i)
    {
        auto& knob = sendKnob[(size_t) i];
        // The index is captured by value; a reference to the loop variable would dangle once the
        // loop ends.
        knob.onValueChange = [this, i] { sendMoved (i); };
        knob.onDragStart = [this, i] { sendTouched (i); };
        knob.onDragEnd = [this, i] { endGesture (sendRow (i)); };
    }

    // No gesture is opened for this knob: a drag only stores the value. Its read-out is painted by
    // the strip, hence the repaint.
    ceilingKnob.onValueChange = [this] {
        door.set (*live, id, ceilingRow, ceilingKnob.getValue());
        repaint (ceilingTextArea);
    };
}

//==============================================================================
void ChannelStrip::beginGesture (const juce::Component& control, const StripField& row)
{
    // Only a held mouse writes automation: not the wheel, not a move by the mixer.
    if (isTrack() && control.isMouseButtonDown())
        door.begin (*live, id, row);
}

void ChannelStrip::endGesture (const StripField& row)
{
    // Runs on each drag end, even when beginGesture opened nothing, as on a return strip.
    door.end (*live, id, row);
}

void ChannelStrip::faderMoved()
{
    const auto db = (float) fader.getValue();
    door.set (*live, id, volumeRow, db);
    showFaderText (db);
}

void ChannelStrip::panMoved()
{
    door.set (*live, id, panRow, panKnob.getValue());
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
    // The bottom half decibel of the knob's travel means off: -59.7 is stored as -80, while -59.4
    // is stored as it is. paintTrackReadouts dims the text at the same -59.5 limit, so the two
    // must change together.
    const float stored = knob.getValue() <= -59.5 ? -80.0f : (float) knob.getValue();
    door.set (*live, id, sendRow (index), stored);
    knob.setTooltip (sendTooltip (index, stored));
    repaint (sendTextUnion());
}

void ChannelStrip::sendTouched (int index)
{
    beginGesture (sendKnob[(size_t) index], sendRow (index));
    // Lanes 2 and 3 are sends A and B; paintTrackReadouts compares against the same index + 2 to
    // colour the active one.
    door.set (*live, id, stripRow ("autoParam"), 2 + index);
    project.selector().setCurrentTrack (id);
    updateSendHighlight();
}

//==============================================================================
juce::PopupMenu ChannelStrip::outBusMenu (int outBus)
{
    juce::PopupMenu menu;
    menu.addItem (1, "Master", true, outBus == 0);
    const auto names = groupBusNames();
    // Menu ids are the bus number plus one, because 0 is what a dismissed menu returns. The first
    // group name is bus 1 and gets id 2.
    for (int i = 0; i < names.size(); ++i)
        menu.addItem (i + 2, names[i], true, outBus == i + 1);
    return menu;
}

void ChannelStrip::outBusMenuResult (int result)
{
    if (result < 1 || result > 5)
        return;
    // Undoes the menu's offset: id 1 gives bus 0, the master, and id 3 gives bus 2.
    door.set (*live, id, stripRow ("outBus"), result - 1);
    updateFromTrack();
}

juce::PopupMenu ChannelStrip::ceilingMenu (float ceiling)
{
    juce::PopupMenu menu;
    // The tick allows for rounding of the stored float: -3.04 ticks the -3.0 entry, while -2.0
    // from the knob ticks none.
    for (size_t i = 0; i < ceilingChoices.size(); ++i)
        menu.addItem ((int) i + 1, TRANS ("Tetto ") + juce::String (ceilingChoices[i], 1) + TRANS (" dB"), true,
                      std::abs (ceiling - ceilingChoices[i]) < 0.05f);
    return menu;
}

void ChannelStrip::ceilingMenuResult (int result)
{
    if (result < 1 || result > (int) ceilingChoices.size())
        return;
    // Id 4 picks entry 3, -6.0 dB. The ceiling is stored before the limiter goes on, so the
    // limiter is not switched on with the old ceiling.
    door.set (*live, id, ceilingRow, ceilingChoices[(size_t) result - 1]);
    door.set (*live, id, limiterRow, 1.0);
    updateFromTrack();
}

void ChannelStrip::showMenuAt (juce::PopupMenu menu, juce::Component& target, void (ChannelStrip::*onResult) (int))
{
    // The menu returns at once and answers later, when the strip may have been deleted; the safe
    // pointer is then null and the result is dropped.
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
    // Compares pointers, so this finds the same slot object even if another slot has taken its
    // former place.
    const auto found = std::find (chain->slots.begin(), chain->slots.end(), slot);
    if (found == chain->slots.end())
        return;
    const int index = (int) std::distance (chain->slots.begin(), found);

    switch (result)
    {
        case openEditorItem: insertWindows.openEditor (live, slot, isMaster ? juce::String ("Master") : name); break;
        // Inverts the bypass as it is now, which may differ from what the menu showed when it
        // opened.
        case bypassItem:     host.setBypass (*live, index, ! slot->bypass.load()); break;
        case moveUpItem:     host.moveInsert (*live, index, -1); break;
        case moveDownItem:   host.moveInsert (*live, index, 1); break;
        case removeItem:     host.removeInsert (*live, index); break;
        default: break;
    }
}

} // namespace vesk
