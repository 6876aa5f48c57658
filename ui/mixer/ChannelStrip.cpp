/*
 * Runs one mixer strip, whose kind (track, return or master) decides which controls are added and
 * refreshed. The model is the shared TrackLive: updateFromTrack copies its atomics into the
 * widgets, while the setters for fader, pan and sends place single values without touching it.
 * Both write with dontSendNotification, so showing a value is not taken for a user's edit. Meter
 * readings take their own path through updateMeters and restartMeters. Insert slots are looked up
 * in the current chain at each refresh and click, since the chain can change between them.
 */
#include "ui/mixer/ChannelStrip.h"

#include "fx/PluginHost.h"
#include "model/Project.h"
#include "ui/fx/InsertWindows.h"
#include "ui/look/Theme.h"

#include <cmath>

namespace vesk
{

namespace
{
// JUCE measures rotary angles clockwise from twelve o'clock, so the arc runs from 225 to 495
// degrees: a 270 degree sweep whose middle, 360, points straight up. A pan of 0 therefore stands
// upright.
constexpr double knobArcStart = juce::MathConstants<double>::pi * 1.25;
constexpr double knobArcEnd = juce::MathConstants<double>::pi * 2.75;

void makeKnob (juce::Slider& knob, double low, double high, double step, double doubleClickValue, int ticks, int majorEvery)
{
    knob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    knob.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    knob.setRange (low, high, step);
    knob.setDoubleClickReturnValue (true, doubleClickValue);
    knob.setRotaryParameters ((float) knobArcStart, (float) knobArcEnd, true);
    knob.getProperties().set ("ticks", ticks);
    knob.getProperties().set ("majorEvery", majorEvery);
}

// With clicking set to toggle, the button has already flipped its state when its click handler
// runs.
void setToggleColours (juce::TextButton& button, juce::Colour on, juce::Colour textOn)
{
    button.setClickingTogglesState (true);
    button.setColour (juce::TextButton::buttonOnColourId, on);
    button.setColour (juce::TextButton::textColourOnId, textOn);
}

/** The shortest decimal form of a value with at most two decimals: -1, -0.1, -12.5. */
juce::String shortDecimal (float value)
{
    auto text = juce::String ((double) value, 2);
    // Zeros may only go when there is a decimal point, or "10" would become "1". "-12.50" gives
    // "-12.5", and "-1.00" gives "-1." and then "-1".
    if (text.containsChar ('.'))
        text = text.trimCharactersAtEnd ("0").trimCharactersAtEnd (".");
    // A tiny negative such as -0.001 prints as "-0.00" and is trimmed to "-0", which would show a
    // sign on zero.
    return text == "-0" ? juce::String ("0") : text;
}
} // namespace

// The order is part of the meaning: outBusText shows bus 1 as the first name and bus 4 as the
// last.
juce::StringArray groupBusNames()
{
    return { TRANS ("DIALOGHI"), "M&E", TRANS ("EFFETTI"), TRANS ("GUIDA") };
}

ChannelStrip::ChannelStrip (Project& projectIn, PluginHost& hostIn, InsertWindows& windowsIn, std::shared_ptr<TrackLive> liveIn,
                            int idIn, bool isMasterIn, bool isReturnIn)
    : id (idIn),
      project (projectIn),
      host (hostIn),
      insertWindows (windowsIn),
      live (std::move (liveIn)),
      isMaster (isMasterIn),
      isReturn (isReturnIn)
{
    // Ends in updateFromTrack, which dereferences live at once, so a strip cannot exist without
    // one. The assertion only fires in debug builds.
    jassert (live != nullptr);
    const auto& colours = theme::colourTable;

    fader.setSliderStyle (juce::Slider::LinearVertical);
    fader.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    fader.setRange (-80.0, 12.0, 0.1);
    // Puts -18 dB at half travel, where a linear scale would have -34. The skew is worked out from
    // the current limits, so the range must be set first.
    fader.setSkewFactorFromMidPoint (-18.0);
    fader.setDoubleClickReturnValue (true, 0.0);
    fader.getProperties().set ("onLight", true);

    makeKnob (panKnob, -1.0, 1.0, 0.01, 0.0, 9, 4);
    panKnob.getProperties().set ("centered", true);
    panKnob.getProperties().set ("onLight", true);
    panKnob.getProperties().set ("lblMin", "L");
    panKnob.getProperties().set ("lblMax", "R");

    setToggleColours (muteButton, colours.muteCol, juce::Colours::black);
    setToggleColours (soloButton, colours.soloCol, juce::Colours::black);
    setToggleColours (phaseButton, colours.accent, juce::Colours::white);
    phaseButton.setTooltip (TRANS ("Inverte la polarita' (fase) della traccia"));

    eqButton.setTooltip (TRANS ("EQ a 4 bande, compressore e tipo di traccia (preset per dialogo, musica, effetti). Acceso = colorato"));
    eqButton.onClick = [this] {
        if (onEq)
            onEq();
    };
    outButton.setTooltip (TRANS ("Uscita della traccia: master oppure un bus di gruppo"));
    limButton.setColour (juce::TextButton::buttonOnColourId, colours.green.darker (0.15f));
    limButton.setColour (juce::TextButton::textColourOnId, juce::Colours::white);
    limButton.setTooltip (TRANS ("Limiter della traccia (dopo il fader): nessun picco supera il tetto. Aggiunge 3 ms di latenza, compensata. Si accende di giallo quando interviene"));
    ceilingButton.setTooltip (TRANS ("Tetto del limiter della traccia"));

    // The bottom of the send range stands for off, which is why a double click returns to -60.
    for (auto& knob : sendKnob)
        makeKnob (knob, -60.0, 0.0, 0.5, -60.0, 7, 2);
    sendKnob[0].setTooltip (TRANS ("Send A verso il ritorno FX (post-fader). Doppio clic: spento"));
    sendKnob[1].setTooltip (TRANS ("Send B verso il ritorno FX (post-fader). Doppio clic: spento"));

    setToggleColours (monoButton, colours.yellow, juce::Colours::black);
    monoButton.setTooltip (TRANS ("Ascolto in mono (controllo di compatibilita'): non influisce su export e misure"));
    setToggleColours (dimButton, colours.yellow, juce::Colours::black);
    dimButton.setTooltip (TRANS ("Abbassa l'ascolto di 20 dB: non influisce su export e misure"));
    setToggleColours (masterLimiterButton, juce::Colour (0xff2f8f5bu), colours.text);
    masterLimiterButton.setTooltip (TRANS ("Limiter del master: nessun picco supera il tetto. Lookahead 3 ms, rilascio 80 ms"));

    makeKnob (ceilingKnob, -12.0, 0.0, 0.1, -1.0, 13, 3);
    ceilingKnob.getProperties().set ("lblMin", "-12");
    ceilingKnob.getProperties().set ("lblMax", "0");
    ceilingKnob.setTooltip (TRANS ("Tetto del limiter (dBFS). Doppio clic: -1 dB"));

    meter.classicLook = true;
    meter.setTooltip (TRANS ("Picco massimo (dBFS). Clic per azzerare"));

    for (int i = 0; i < (int) insertButtons.size(); ++i)
    {
        // Each handler keeps only its index; onInsert finds the slot at click time, so the
        // handlers stay valid when the chain changes.
        insertButtons[(size_t) i].onClick = [this, i] (const juce::MouseEvent& e) { onInsert (i, e); };
        addAndMakeVisible (insertButtons[(size_t) i]);
    }
    // Every strip owns all the controls, but only those of its kind become visible children; the
    // others stay off the component tree.
    if (isMaster)
        for (auto* c : std::initializer_list<juce::Component*> { &monoButton, &dimButton, &masterLimiterButton, &ceilingKnob })
            addAndMakeVisible (c);
    addAndMakeVisible (fader);
    addAndMakeVisible (meter);
    if (isTrack())
        for (auto* c : std::initializer_list<juce::Component*> { &panKnob, &muteButton, &soloButton, &phaseButton, &outButton,
                                                                   &limButton, &ceilingButton, &eqButton, &sendKnob[0], &sendKnob[1] })
            addAndMakeVisible (c);
    else if (isReturn)
        addAndMakeVisible (muteButton);

    for (auto* button : { &muteButton, &soloButton, &phaseButton, &monoButton, &dimButton, &eqButton, &limButton,
                          &ceilingButton, &outButton, &masterLimiterButton })
        button->getProperties().set ("square", true);

    // The first fill comes last, once ranges and styles are set: a value placed earlier would be
    // limited by the slider's default range.
    installHandlers();
    updateFromTrack();
}

ChannelStrip::~ChannelStrip() = default;

//==============================================================================
juce::String ChannelStrip::faderText (float db)
{
    // The lowest half dB of the fader's travel, -80 to -79.5, reads as minus infinity.
    return db <= -79.5f ? juce::String (juce::CharPointer_UTF8 ("-\xe2\x88\x9e")) : juce::String (db, 1);
}

juce::String ChannelStrip::outBusText (int outBus)
{
    // Bus 0 is the master. Other numbers are shifted down by one and clamped, so 2 gives "M&E" and
    // 9 gives the last name instead of an index past the end.
    return outBus == 0 ? juce::String ("MASTER") : groupBusNames()[juce::jlimit (0, 3, outBus - 1)];
}

juce::String ChannelStrip::limText (bool limiterOn, float ceiling)
{
    return limiterOn ? "LIM " + shortDecimal (ceiling) : juce::String ("LIM");
}

// Lit when the track's EQ or compressor has something to do. An enabled EQ with all its bands flat
// does not count, but a pass filter does at 0 dB gain, because it shapes the sound without any.
// With the EQ off or flat, the compressor alone decides.
bool ChannelStrip::eqLit (const TrackLive& strip)
{
    if (strip.eq.enabled.load())
        for (const auto& band : strip.eq.bands)
        {
            const int type = band.type.load();
            if (band.on.load() && (type == TrackEq::highPass || type == TrackEq::lowPass || std::abs (band.gain.load()) > 0.01f))
                return true;
        }
    return strip.comp.on.load();
}

juce::String ChannelStrip::panText (float pan)
{
    if (std::abs (pan) < 0.01f)
        return "C";
    // The sign becomes the letter and the size a percentage: -0.25 reads "L25" and 1 reads "R100".
    return juce::String (pan < 0.0f ? "L" : "R") + juce::String (juce::roundToInt (std::abs (pan) * 100.0f));
}

juce::String ChannelStrip::sendText (int index, float knobValue)
{
    const juce::String prefix (index == 0 ? "A " : "B ");
    if (knobValue <= -59.5f)
        return prefix + "off";
    // Values above -9.95 keep one decimal, so -6 reads "-6.0"; lower ones need more room and drop
    // trailing zeros, so -12 reads "-12" and -12.5 stays whole.
    return prefix + (knobValue > -9.95f ? juce::String (knobValue, 1) : shortDecimal (knobValue));
}

//==============================================================================
void ChannelStrip::setHeader (const juce::String& newName, juce::Colour newColour, bool current)
{
    if (newName == name && newColour == colour && current == isCurrent)
        return;
    name = newName;
    colour = newColour;
    isCurrent = current;
    repaint();
}

void ChannelStrip::setIcon (const juce::Image& newPicture, int newIcon)
{
    // Two invalid images count as equal. Valid ones are compared by the pixel data they share, not
    // by content, so drawing into the same image again is not noticed here.
    const bool pictureChanged = newPicture.isValid() != picture.isValid()
                             || (newPicture.isValid() && newPicture != picture);
    if (! pictureChanged && newIcon == iconType)
        return;
    picture = newPicture;
    iconType = newIcon;
    repaint();
}

void ChannelStrip::showFaderText (float db)
{
    valueText = faderText (db);
    // Compares the text, not the level: moving from -6.01 to -6.04 leaves "-6.0" and costs no
    // repaint.
    if (valueText != meter.caption)
    {
        meter.caption = valueText;
        meter.repaint();
    }
}

// Refreshes the whole strip from live. It does not check whether the user is holding a control,
// unlike setFaderValue, setPanValue and setSendValue.
void ChannelStrip::updateFromTrack()
{
    const float volume = live->volumeDb.load();
    fader.setValue (volume, juce::dontSendNotification);
    showFaderText (volume);

    const bool limiterOn = live->limiter.load();
    if (isReturn)
        muteButton.setToggleState (live->mute.load(), juce::dontSendNotification);

    if (isMaster)
    {
        masterLimiterButton.setToggleState (limiterOn, juce::dontSendNotification);
        monoButton.setToggleState (live->mono.load(), juce::dontSendNotification);
        dimButton.setToggleState (live->dim.load(), juce::dontSendNotification);
        ceilingKnob.setValue (live->ceiling.load(), juce::dontSendNotification);
        ceilingKnob.setEnabled (limiterOn);
        // The ceiling's text area belongs to the strip, not to the knob, so moving the knob does
        // not redraw it.
        repaint (ceilingTextArea);
    }

    if (isTrack())
    {
        panKnob.setValue (live->pan.load(), juce::dontSendNotification);
        muteButton.setToggleState (live->mute.load(), juce::dontSendNotification);
        soloButton.setToggleState (live->solo.load(), juce::dontSendNotification);
        phaseButton.setToggleState (live->invert.load(), juce::dontSendNotification);
        limButton.setToggleState (limiterOn, juce::dontSendNotification);
        limButton.setButtonText (limText (limiterOn, live->ceiling.load()));
        eqButton.setToggleState (eqLit (*live), juce::dontSendNotification);
        repaint (0, 0, getWidth(), 30);
        outButton.setButtonText (outBusText (live->outBus.load()));

        const float sends[] = { live->sendA.load(), live->sendB.load() };
        // The model's off level lies below the knob's range, so a stored -80 is shown as -60,
        // which sendText writes as "off".
        for (size_t i = 0; i < sendKnob.size(); ++i)
            sendKnob[i].setValue (sends[i] <= -79.5f ? -60.0 : (double) sends[i], juce::dontSendNotification);
        updateSendHighlight();
    }

    updateInserts();
}

void ChannelStrip::resetPeakHold()
{
    meter.maxDb = LevelMeter::floorDb;
    meter.repaint();
}

void ChannelStrip::updateMeters()
{
    meter.setLevels (StripMeters::take (live->meters.peakL), StripMeters::take (live->meters.peakR));

    if (isTrack())
    {
        const float reduction = StripMeters::take (live->meters.limiterGainReduction);
        // The lamp needs the limiter on and more than 0.2 of reduction, so a barely working
        // limiter does not make it flicker.
        showLimiterLamp (live->limiter.load() && reduction > 0.2f);
    }

    if (isMaster)
    {
        const float reduction = StripMeters::take (live->meters.limiterGainReduction);
        // Both values rise at once but fall by a limited step per call, the bar faster than the
        // number. After a reduction of 6 followed by 0, the next call gives 5.3 for the bar and
        // 5.96 for the number, which keeps the number readable.
        const float shown = juce::jmax (reduction, grShown - 0.7f);
        const float readout = juce::jmax (reduction, grReadout - 0.04f);
        // The comparison is with the values last drawn, and these are stored only on a repaint, so
        // small changes add up until they cross a threshold.
        if (std::abs (shown - grShown) > 0.01f || std::abs (readout - grReadout) > 0.02f)
        {
            grShown = shown;
            grReadout = readout;
            repaint (grArea.expanded (12, 18));
        }
    }
}

// Starts the meters again from the present readings, without the gradual fall of updateMeters: the
// lamp goes out and the reduction drops straight to 0.
void ChannelStrip::restartMeters()
{
    meter.restart (StripMeters::take (live->meters.peakL), StripMeters::take (live->meters.peakR));
    // The returned reduction is dropped on purpose; the call is made for its effect on the stored
    // reading.
    StripMeters::take (live->meters.limiterGainReduction);

    if (isTrack())
        showLimiterLamp (false);

    if (isMaster && (grShown != 0.0f || grReadout != 0.0f))
    {
        grShown = grReadout = 0.0f;
        repaint (grArea.expanded (12, 18));
    }
}

void ChannelStrip::showLimiterLamp (bool lit)
{
    // Called on every meter update, so an unchanged state must leave before the colours are set
    // and the button is redrawn.
    if (lit == limLit)
        return;

    limLit = lit;
    limButton.setColour (juce::TextButton::buttonOnColourId,
                         lit ? theme::colourTable.yellow : theme::colourTable.green.darker (0.15f));
    limButton.setColour (juce::TextButton::textColourOnId, lit ? juce::Colours::black : juce::Colours::white);
    limButton.repaint();
}

void ChannelStrip::setFaderValue (float db)
{
    // While the user holds the fader the hand wins; an outside value would pull it away in mid
    // drag. Pan and sends follow the same rule.
    if (fader.isMouseButtonDown())
        return;
    fader.setValue (db, juce::dontSendNotification);
    showFaderText (db);
}

void ChannelStrip::setPanValue (float value)
{
    if (panKnob.isMouseButtonDown())
        return;
    panKnob.setValue (value, juce::dontSendNotification);
    repaint (panTextArea);
}

void ChannelStrip::setSendValue (int index, float db)
{
    if (! juce::isPositiveAndBelow (index, (int) sendKnob.size()))
        return;
    auto& knob = sendKnob[(size_t) index];
    if (knob.isMouseButtonDown())
        return;
    // Uses the threshold of sendText, so the knob rests at its end exactly when the text says
    // "off".
    const double shown = db <= -59.5f ? -60.0 : (double) db;
    if (shown != knob.getValue())
    {
        knob.setValue (shown, juce::dontSendNotification);
        repaint (sendTextUnion());
    }
}

juce::Rectangle<int> ChannelStrip::sendTextUnion() const
{
    // An area is empty when its text has no place in the layout; the other is then returned alone,
    // and two empty areas give an empty result.
    if (sendTextArea[0].isEmpty())
        return sendTextArea[1];
    if (sendTextArea[1].isEmpty())
        return sendTextArea[0];
    return sendTextArea[0].getUnion (sendTextArea[1]);
}

void ChannelStrip::updateSendHighlight()
{
    const int param = live->view.autoParam.load();
    for (int i = 0; i < (int) sendKnob.size(); ++i)
    {
        auto& knob = sendKnob[(size_t) i];
        // Parameter 2 marks send A and 3 marks send B; with another value neither is marked. The
        // mark lives in the knob's properties, where a missing entry counts as unmarked, so only a
        // real change repaints.
        const bool selected = param == i + 2;
        if ((bool) knob.getProperties().getWithDefault ("selected", false) != selected)
        {
            knob.getProperties().set ("selected", selected);
            knob.repaint();
            repaint (sendTextUnion());
        }
    }
}

//==============================================================================
std::shared_ptr<InsertChain> ChannelStrip::currentChain() const
{
    return live->currentChain();
}

void ChannelStrip::updateInserts()
{
    // The local shared pointer keeps this chain alive through the loop even if the track gets
    // another one meanwhile.
    const auto chain = currentChain();

    const double rate = project.session().sampleRate;
    for (size_t i = 0; i < insertButtons.size(); ++i)
    {
        auto& button = insertButtons[i];
        // Buttons past the end of the chain get a null slot, which also clears one left from a
        // longer chain.
        button.slot = chain != nullptr && i < chain->slots.size() ? chain->slots[i] : nullptr;
        button.setTooltip (insertTooltip (button.slot.get(), rate));
        button.repaint();
    }
}

juce::PopupMenu ChannelStrip::insertMenu (const InsertSlot& slot, int index, int chainSize)
{
    juce::PopupMenu menu;
    menu.addItem (openEditorItem, TRANS ("Apri l'editor"), slot.ready.load());
    menu.addItem (bypassItem, "Bypass", true, slot.bypass.load());
    menu.addSeparator();
    // The ends of the chain disable the moves: in a chain of three, index 0 cannot go up and index
    // 2 cannot go down, since 2 + 1 is not below 3.
    menu.addItem (moveUpItem, TRANS ("Sposta su"), index > 0);
    // The accented letter needs an explicit UTF-8 conversion, because a String built from a plain
    // literal expects ASCII.
    menu.addItem (moveDownItem, juce::translate (juce::String::fromUTF8 ("Sposta gi\xc3\xb9")), index + 1 < chainSize);
    menu.addSeparator();
    menu.addItem (removeItem, TRANS ("Rimuovi"));
    return menu;
}


void ChannelStrip::onInsert (int index, const juce::MouseEvent& e)
{
    const auto chain = currentChain();
    const int chainSize = chain != nullptr ? (int) chain->slots.size() : 0;
    const auto slot = juce::isPositiveAndBelow (index, chainSize) ? chain->slots[(size_t) index] : nullptr;

    // Comes before the button check, so a right click on an empty slot also opens the picker
    // instead of a menu with nothing to act on.
    if (slot == nullptr)
    {
        insertWindows.pickAndAdd (live, this);
        return;
    }

    if (e.mods.isRightButtonDown())
    {
        // The menu answers after this method has returned, when the strip may be gone, hence the
        // safe pointer. The slot is captured itself, not by index, so the choice reaches the
        // clicked insert even if the order has changed. A result of 0 means the menu was
        // dismissed.
        juce::Component::SafePointer<ChannelStrip> safe (this);
        insertMenu (*slot, index, chainSize).showMenuAsync (juce::PopupMenu::Options(), [safe, slot] (int result) {
            if (auto* strip = safe.getComponent(); strip != nullptr && result != 0)
                strip->insertMenuResult (result, slot);
        });
        return;
    }

    // A slot that is not ready ignores the left click, matching the disabled editor item in its
    // menu.
    if (slot->ready.load())
        insertWindows.openEditor (live, slot, isMaster ? juce::String ("Master") : name);
}

void ChannelStrip::mouseDown (const juce::MouseEvent& e)
{
    if (! isTrack() || e.position.y >= (float) headerClickHeight)
        return;
    // The selection is set before the message goes out, so listeners that react to it find the new
    // current track.
    project.selector().setCurrentTrack (id);
    project.sendChangeMessage();
}

} // namespace vesk
