/*
 * Drives the actor's headphone feed from a set of controls. The constructor loads the stored
 * choices silently and then connects the controls to applyToEngine, which opens the devices if the
 * feed is on, hands the engine one complete Feed and saves the choices. refreshDevices rebuilds
 * the output and input boxes from the current device and from what the second card carries. The
 * updating flag stops applyToEngine from being entered again while controls are being set.
 * Separately, the talkback button acts straight on the engine, and a timer feeds the level meter
 * drawn by paint.
 */
#include "ui/adr/CueMixPanel.h"
#include "base/Plural.h"

#include "base/Settings.h"
#include "engine/AudioEngine.h"
#include "ui/look/Theme.h"

#include <cmath>

namespace vesk
{

namespace
{
void setUpLevelSlider (juce::Slider& slider, double minimum, double maximum)
{
    slider.setSliderStyle (juce::Slider::LinearHorizontal);
    slider.setTextBoxStyle (juce::Slider::TextBoxRight, false, 60, 22);
    slider.setRange (minimum, maximum, 0.5);
}

// Takes 36 pixels off the top of the caller's area, 28 for the row and 8 for the gap, so
// successive calls stack downwards. The label gets at most 190 pixels and the control whatever is
// left.
void placeRow (juce::Rectangle<int>& area, juce::Label& label, juce::Component& control)
{
    auto row = area.removeFromTop (28);
    label.setBounds (row.removeFromLeft (std::min (190, row.getWidth())));
    control.setBounds (row);
    area.removeFromTop (8);
}

/** The meter's share of a bar: -60 dB (or nothing) empty, 0 dB full. */
float meterFraction (float held)
{
    // A level of zero has no logarithm, so it is taken as -60 dB. A held peak of 0.5 is about -6
    // dB and fills (-6 + 60) / 60 = 0.9 of the bar.
    const float db = held > 0.0f ? 20.0f * std::log10 (held) : -60.0f;
    return juce::jlimit (0.0f, 1.0f, (db + 60.0f) / 60.0f);
}
} // namespace

CueMixPanel::CueMixPanel (AudioEngine& e)
    : engine (e),
      enableToggle (TRANS ("Cuffie dell'attore attive")),
      duckToggle (TRANS ("Abbassa il mix mentre il direttore parla")),
      talkbackButton (TRANS ("TALKBACK (tieni premuto)"))
{
    setUpLevelSlider (mixSlider, -40.0, 6.0);
    setUpLevelSlider (beepSlider, -40.0, 6.0);
    setUpLevelSlider (talkSlider, -30.0, 12.0);

    const std::pair<juce::Label*, juce::String> captions[] = {
        { &pairLabel, TRANS ("USCITE CUFFIE") }, { &mixLabel, TRANS ("MIX (dB)") }, { &beepLabel, TRANS ("BIP (dB)") },
        { &talkLabel, TRANS ("TALKBACK (dB)") }, { &micLabel, TRANS ("MICROFONO DEL DIRETTORE") },
    };
    for (auto& [label, text] : captions)
    {
        label->setText (text, juce::dontSendNotification);
        label->setFont (juce::Font (12.0f, juce::Font::bold));
        label->setColour (juce::Label::textColourId, theme::colourTable.dim);
    }
    infoLabel.setFont (juce::Font (12.0f));
    infoLabel.setColour (juce::Label::textColourId, theme::colourTable.dim);
    infoLabel.setJustificationType (juce::Justification::topLeft);
    talkbackButton.setTooltip (TRANS ("Tieni premuto per parlare nelle cuffie dell'attore"));

    for (juce::Component* c : std::initializer_list<juce::Component*> {
             &enableToggle, &duckToggle, &pairBox, &inputBox, &mixSlider, &beepSlider, &talkSlider, &pairLabel,
             &mixLabel, &beepLabel, &talkLabel, &micLabel, &infoLabel, &talkbackButton })
        addAndMakeVisible (c);

    // Comes before refreshDevices, which asks the second card whether it carries the headphones
    // and the microphone.
    engine.secondCard.loadSettings();

    updating = true;
    enableToggle.setToggleState (false, juce::dontSendNotification);
    duckToggle.setToggleState (settings::read (settings::cueDuck), juce::dontSendNotification);
    mixSlider.setValue (settings::read (settings::cueMixDb), juce::dontSendNotification);
    beepSlider.setValue (settings::read (settings::cueBeepDb), juce::dontSendNotification);
    talkSlider.setValue (settings::read (settings::cueTalkDb), juce::dontSendNotification);
    refreshDevices();
    // Must follow refreshDevices, since that call clears the box. Ids are the pair number plus
    // one; a stored pair the device does not offer reads back as id 0, and applyToEngine then uses
    // pair 1.
    pairBox.setSelectedId (settings::read (settings::cuePair) + 1, juce::dontSendNotification);
    // The stored input counts from 0 and the ids from 1. The limit brings an input the current
    // device lacks back to the last one listed: stored 5 with two inputs selects id 2.
    if (inputBox.getNumItems() > 0)
        inputBox.setSelectedId (juce::jlimit (0, inputBox.getNumItems() - 1, settings::read (settings::cueTalkInput)) + 1,
                                juce::dontSendNotification);
    updating = false;

    // Connected after the initial values are in place, so building the panel neither touches the
    // feed nor writes settings.
    auto apply = [this] {
        if (! updating)
            applyToEngine();
    };
    enableToggle.onClick = apply;
    duckToggle.onClick = apply;
    pairBox.onChange = apply;
    inputBox.onChange = apply;
    for (auto* slider : { &mixSlider, &beepSlider, &talkSlider })
        slider->onValueChange = apply;
    // Runs on every change of the button's state, so both the press and the release reach
    // updateTalkback.
    talkbackButton.onStateChange = [this] { updateTalkback(); };

    startTimerHz (20);
}

CueMixPanel::~CueMixPanel()
{
    stopTimer();
}

//==============================================================================
void CueMixPanel::refreshDevices()
{
    pairBox.clear (juce::dontSendNotification);
    inputBox.clear (juce::dontSendNotification);

    auto* device = engine.deviceManager.getCurrentAudioDevice();
    // Without a device the counts are 2 outputs and 0 inputs, which offers no headphone pair.
    const int outputs = device != nullptr ? device->getOutputChannelNames().size() : 2;
    const int inputs = device != nullptr ? device->getInputChannelNames().size() : 0;

    // The first pair stays the master: it is never offered.
    for (int pair = 1; 2 * pair + 2 <= outputs; ++pair)
        pairBox.addItem (TRANS ("Uscite ") + juce::String (2 * pair + 1) + " - " + juce::String (2 * pair + 2), pair + 1);
    // At least one input is listed, even when the device reports none.
    for (int n = 1; n <= std::max (inputs, 1); ++n)
        inputBox.addItem (TRANS ("Ingresso ") + juce::String (n), n);

    const bool headphonesOnCard = engine.secondCard.headphonesOnCard();
    const bool micOnCard = engine.secondCard.micOnCard();
    // The feed can be switched on if the main device has a spare pair or the second card carries
    // the headphones. In the second case the pair has no meaning and its box is disabled.
    const bool usable = pairBox.getNumItems() > 0 || headphonesOnCard;
    enableToggle.setEnabled (usable);
    pairBox.setEnabled (pairBox.getNumItems() > 0 && ! headphonesOnCard);
    inputBox.setEnabled (! micOnCard);

    juce::String info;
    if (headphonesOnCard)
        info = TRANS ("Le cuffie usano la seconda scheda audio (scelta in Impostazioni > Scheda del direttore)")
               + (micOnCard ? TRANS (", insieme al microfono del direttore.")
                            : TRANS (". Il microfono del direttore e' un ingresso della scheda principale."));
    else if (usable)
        info = TRANS ("Le cuffie ricevono il mix (con il suo livello), i bip e il microfono del direttore. La prima coppia di uscite resta il master.");
    else
        info = TRANS ("La scheda audio attuale ha solo ")
               + counted (outputs, TRANS (" uscita: per le cuffie dell'attore serve un'interfaccia con almeno 4 uscite (si sceglie in File > Impostazioni audio)."),
                          TRANS (" uscite: per le cuffie dell'attore serve un'interfaccia con almeno 4 uscite (si sceglie in File > Impostazioni audio)."));
    infoLabel.setText (info, juce::dontSendNotification);

    if (usable && pairBox.getSelectedId() == 0 && pairBox.getNumItems() > 0)
        pairBox.setSelectedItemIndex (0, juce::dontSendNotification);
}

void CueMixPanel::applyToEngine()
{
    // Read before refreshDevices below, which clears the box. Id 3 means pair 2; no selection
    // falls back to pair 1.
    const int id = pairBox.getSelectedId();
    const int pair = id > 1 ? id - 1 : 1;
    const bool on = enableToggle.getToggleState();

    if (on)
    {
        const bool headphonesOnCard = engine.secondCard.headphonesOnCard();
        const bool micOnCard = engine.secondCard.micOnCard();

        juce::String error;
        // The second card is opened if it carries either the headphones or the microphone. The
        // main device's outputs are opened only if that went well and the headphones are not on
        // the card.
        if (headphonesOnCard || micOnCard)
            error = engine.secondCard.open();
        if (error.isEmpty() && ! headphonesOnCard)
            error = engine.enableCueOutputs (pair);

        if (error.isNotEmpty())
        {
            // The switch goes back without a notification, so this does not run again. Returning
            // here leaves the stored settings as they were.
            enableToggle.setToggleState (false, juce::dontSendNotification);
            infoLabel.setText (error, juce::dontSendNotification);
            engine.cue.setEnabled (false);
            return;
        }

        // The microphone is an input of the main device in this case, so that device needs its
        // inputs open for the talkback.
        if (! micOnCard)
            engine.ensureInputOpen();

        const juce::ScopedValueSetter<bool> quiet (updating, true);
        // Opening the outputs can change the channels on offer, so the boxes are rebuilt. The
        // information text is also rewritten, which clears an error left by an earlier attempt.
        refreshDevices();
        if (pairBox.getNumItems() > 0)
            pairBox.setSelectedId (id > 1 ? id : 2, juce::dontSendNotification);
    }

    // Pushed with the feed off as well, so level changes made meanwhile are stored and in place
    // when it is switched on. The feed is set before it is enabled, so it starts with these
    // values.
    CueOutputs::Feed feed;
    feed.pair = pair;
    feed.levelDb = (float) mixSlider.getValue();
    feed.beepLevelDb = (float) beepSlider.getValue();
    feed.talkbackDb = (float) talkSlider.getValue();
    // -12 dB brings the mix down to about a quarter of its amplitude; 0 dB leaves it unchanged.
    feed.duckDb = duckToggle.getToggleState() ? -12.0f : 0.0f;
    feed.talkbackInput = std::max (0, inputBox.getSelectedId() - 1);
    engine.cue.setFeed (feed);
    engine.cue.setEnabled (on);   // off releases the talkback

    saveSettings();
}

void CueMixPanel::saveSettings()
{
    auto* store = getSettings();
    store->setValue (settings::cueDuck.name, duckToggle.getToggleState());
    store->setValue (settings::cueMixDb.name, mixSlider.getValue());
    store->setValue (settings::cueBeepDb.name, beepSlider.getValue());
    store->setValue (settings::cueTalkDb.name, talkSlider.getValue());
    store->setValue (settings::cuePair.name, pairBox.getSelectedId() - 1);
    store->setValue (settings::cueTalkInput.name, inputBox.getSelectedId() - 1);
    store->saveIfNeeded();
}

void CueMixPanel::updateTalkback()
{
    // Tests the feed switch too, so pressing the button while the feed is off sends a release.
    engine.cue.holdTalkback (talkbackButton.isDown() && enableToggle.getToggleState());
}

//==============================================================================
void CueMixPanel::timerCallback()
{
    const auto [left, right] = engine.cue.takePeaks();
    // A new peak shows at once, then falls by 0.05 per tick. At 20 ticks a second a full-scale
    // peak of 1.0 takes one second to reach zero.
    heldLeft = std::max (heldLeft - 0.05f, left);
    heldRight = std::max (heldRight - 0.05f, right);

    const int h = std::min (40, getHeight());
    repaint (0, getHeight() - h, getWidth(), h);
}

void CueMixPanel::paint (juce::Graphics& g)
{
    const auto& colours = theme::colourTable;
    g.fillAll (colours.panel);

    auto content = getLocalBounds().reduced (18);
    auto strip = content.removeFromBottom (std::min (26, content.getHeight()));

    g.setColour (colours.dim);
    g.setFont (juce::Font (10.0f, juce::Font::bold));
    g.drawText (TRANS ("LIVELLO CUFFIE"), strip.removeFromLeft (std::min (110, content.getWidth())),
                juce::Justification::centredLeft, true);

    auto bars = strip.withSizeKeepingCentre (strip.getWidth(), std::min (24, strip.getHeight()));
    for (const float held : { heldLeft, heldRight })
    {
        const auto bar = bars.removeFromTop (std::min (10, bars.getHeight())).toFloat();
        bars.removeFromTop (4);
        g.setColour (colours.bgDeep);
        g.fillRoundedRectangle (bar, 3.0f);

        const float fraction = meterFraction (held);
        if (fraction > 0.0f)
        {
            // On the 60 dB scale, 0.97 is -1.8 dB and 0.85 is -9 dB: the bar is green up to -9 dB,
            // yellow above that and takes the accent colour close to full scale.
            g.setColour (fraction > 0.97f ? colours.accent : fraction > 0.85f ? colours.yellow : colours.green);
            g.fillRoundedRectangle (bar.withWidth (bar.getWidth() * fraction), 3.0f);
        }
    }
}

void CueMixPanel::resized()
{
    auto area = getLocalBounds().reduced (18);
    // Removed on top of the 18 pixel margin, so the controls stay clear of the meter that paint
    // draws at the bottom.
    area.removeFromBottom (36);   // the meter strip

    enableToggle.setBounds (area.removeFromTop (26));
    area.removeFromTop (8);
    placeRow (area, pairLabel, pairBox);
    placeRow (area, mixLabel, mixSlider);
    placeRow (area, beepLabel, beepSlider);
    duckToggle.setBounds (area.removeFromTop (24));
    area.removeFromTop (8);
    placeRow (area, micLabel, inputBox);
    placeRow (area, talkLabel, talkSlider);
    talkbackButton.setBounds (area.removeFromTop (44));
    area.removeFromTop (10);
    // Gets all the height that remains, because the information text varies in length and wraps.
    infoLabel.setBounds (area);
}

} // namespace vesk
