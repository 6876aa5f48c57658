/*
 * Builds the panel that gathers the separation choices and reports them through two callbacks. The
 * constructor fills the texts from the static helpers, sets the default toggles, wires the buttons
 * and finally sets the size, which triggers the layout. The toggles themselves hold the choices
 * until "Separa" is clicked, when they are read into a Choice. setEngineMissing switches the panel
 * to a state with a longer notice and that button disabled.
 */
#include "ui/processing/SeparationOptionsPanel.h"

#include "ui/look/Theme.h"

#include <cmath>

namespace vesk::stems
{

namespace
{
constexpr int stemRadioGroup = 7001;
constexpr int margin = 20;
} // namespace

OptionsPanel::OptionsPanel (int clipCount, double seconds, bool needsDownload, int downloadMb,
                            std::function<void (Choice)> separateChosen, std::function<void()> cancelChosen)
    : onSeparate (std::move (separateChosen)), onCancel (std::move (cancelChosen))
{
    title.setText (TRANS ("Separa dialoghi, musica ed effetti"), juce::dontSendNotification);
    title.setFont (juce::Font (18.0f, juce::Font::bold));
    title.setColour (juce::Label::textColourId, theme::colourTable.text);
    info.setText (infoText (clipCount, seconds), juce::dontSendNotification);
    notice.setText (noticeText (needsDownload, downloadMb), juce::dontSendNotification);
    for (auto [label, height] : { std::pair { &info, 13.0f }, std::pair { &notice, 12.0f } })
    {
        label->setFont (juce::Font (height));
        label->setJustificationType (juce::Justification::topLeft);
        label->setColour (juce::Label::textColourId, theme::colourTable.dim);
    }

    // Sharing a group id makes JUCE turn one toggle off when the other goes on, so twoStems alone
    // tells which is chosen.
    threeStems.setRadioGroupId (stemRadioGroup);
    twoStems.setRadioGroupId (stemRadioGroup);
    threeStems.setToggleState (true, juce::dontSendNotification);
    highQuality.setToggleState (true, juce::dontSendNotification);
    muteOriginals.setToggleState (true, juce::dontSendNotification);

    for (auto* child : std::initializer_list<juce::Component*> { &title, &info, &threeStems, &twoStems, &highQuality,
                                                                 &muteOriginals, &splitVoices, &notice, &separate, &cancel })
        addAndMakeVisible (child);

    // The values must follow the order of Choice's fields: all four are bool, so a swapped pair
    // would still compile.
    separate.onClick = [this] {
        if (onSeparate != nullptr)
            onSeparate ({ twoStems.getToggleState(), highQuality.getToggleState(), muteOriginals.getToggleState(),
                          splitVoices.getToggleState() });
    };
    cancel.onClick = [this] {
        if (onCancel != nullptr)
            onCancel();
    };

    setSize (560, 360);
}

juce::String OptionsPanel::infoText (int clipCount, double seconds)
{
    // Rounded up to whole minutes: 600 s gives 600 * 0.45 / 60 = 4.5, shown as 5. Empty audio
    // gives 0, which the text below raises to 1 with the singular "minuto".
    const auto estimate = (int) std::ceil (seconds * 0.45 / 60.0);
    // Italian writes one clip as it writes several; the one has a text of its own for English.
    const auto clips = clipCount == 1 ? TRANS ("1 clip, ") : juce::String (clipCount) + TRANS (" clip, ");
    return clips + juce::String (seconds / 60.0, 1) + " "
           + TRANS ("minuti di audio. Tempo stimato: circa") + " " + juce::String (std::max (1, estimate)) + " "
           + (estimate > 1 ? TRANS ("minuti") : TRANS ("minuto")) + " "
           + TRANS ("(dipende dal computer; con la qualita' alta circa il 50% in piu').");
}

juce::String OptionsPanel::noticeText (bool needsDownload, int downloadMb)
{
    if (needsDownload)
        return TRANS ("La prima volta si scarica il motore di separazione (circa") + " " + juce::String (downloadMb)
               + " MB, " + TRANS ("una sola volta): serve internet. Poi si lavora offline.");
    return TRANS ("Il lavoro avviene sul tuo computer, senza internet. Il modello e' Bandit v2 (licenza CC BY-SA 4.0).");
}

void OptionsPanel::setEngineMissing (const juce::String& note)
{
    // Set before resized(), which reads it to size the notice. The layout is called by hand
    // because the panel's size does not change here.
    engineMissing = true;
    notice.setText (note, juce::dontSendNotification);
    separate.setEnabled (false);
    resized();
}

void OptionsPanel::paint (juce::Graphics& g)
{
    g.fillAll (theme::colourTable.panel);
}

void OptionsPanel::resized()
{
    auto area = getLocalBounds().reduced (margin);
    // Clamped at zero so that a panel narrower than its two margins never gives the button a
    // negative width.
    const int width = std::max (0, getWidth() - 2 * margin);

    title.setBounds (area.removeFromTop (28));
    info.setBounds (area.removeFromTop (44));
    area.removeFromTop (6);
    for (auto* toggle : { &threeStems, &twoStems, &highQuality, &muteOriginals, &splitVoices })
        toggle->setBounds (area.removeFromTop (26));
    area.removeFromTop (8);
    // Top of the button row. At 560 x 360 it is 360 - 20 - 32 = 308, and the notice starts at 236:
    // normally it is 44 high, with the engine missing 308 - 8 - 236 = 64.
    const int bottom = getHeight() - margin - 32;
    // The note that names the engine's folder and files is longer: it takes the room down to the buttons.
    notice.setBounds (area.removeFromTop (engineMissing ? std::max (44, bottom - 8 - area.getY()) : 44));

    const int separateWidth = std::min (width, 110);
    const int separateX = getWidth() - margin - separateWidth;
    separate.setBounds (separateX, bottom, separateWidth, 32);
    // Cancel takes what is left between the margin and "Separa", less a gap of 8. A panel 200 wide
    // puts "Separa" at 70 and leaves 70 - 8 - 20 = 42; with no room the width is 0 instead of
    // negative.
    const int cancelWidth = juce::jlimit (0, 110, separateX - 8 - margin);
    cancel.setBounds (separateX - 8 - cancelWidth, bottom, cancelWidth, 32);
}

} // namespace vesk::stems
