/*
 * Lets the user make a custom theme by changing a working palette, `edited`. The sliders shift its
 * colours through derivePalette, the colour selector replaces one role and the shades that depend
 * on it, and restart copies a starting theme back in; each of these saves at once. The `updating`
 * flag keeps the handlers quiet while code sets the controls, and the applied values record how
 * much of the slider positions `edited` already contains.
 */
#include "ui/look/ThemeEditor.h"

#include "ui/look/Theme.h"
#include "ui/look/ThemeList.h"

#include <algorithm>

namespace vesk
{
namespace
{
using theme::Palette;

const std::array<juce::uint32, 16> swatches { 0xffffffff, 0xffc0c0c0, 0xff808080, 0xff404040,
                                              0xff000000, 0xff04051a, 0xff0a1038, 0xff00d9ff,
                                              0xffff2e93, 0xffff4d3a, 0xffff9f43, 0xffffe600,
                                              0xff00ff85, 0xff00b8ff, 0xff6f7be0, 0xffb36fd6 };

// The roles whose brightness the background slider moves.
const std::array<juce::Colour Palette::*, 7> backgroundRoles { &Palette::bg, &Palette::panel, &Palette::panelHi,
                                                               &Palette::panelTop, &Palette::lane, &Palette::laneAlt,
                                                               &Palette::grid };

/** The 17 palette colours the colour table holds now. */
Palette currentColours()
{
    Palette p;
    // Relies on the colour table beginning with the palette's roles in the same order as Palette's
    // own indices.
    for (int i = 0; i < Palette::numColours; ++i)
        p[i] = theme::colourTable[i];
    return p;
}

/** The choosable themes: every listed one but the user's own. */
std::vector<theme::ThemeEntry> startingThemes()
{
    auto themes = theme::listThemes();
    // The user's own theme is what this editor writes, so it cannot serve as a fixed point to
    // start from.
    themes.erase (std::remove_if (themes.begin(), themes.end(), [] (const auto& t) { return t.id == "custom"; }),
                  themes.end());
    return themes;
}

void setUpSlider (juce::Slider& slider, double minimum, double maximum, double rest, const juce::String& suffix)
{
    slider.setSliderStyle (juce::Slider::LinearHorizontal);
    slider.setTextBoxStyle (juce::Slider::TextBoxRight, false, 64, 20);
    // The range comes before the value, because a slider clamps its value to the range it has at
    // that moment.
    slider.setRange (minimum, maximum, 1.0);
    slider.setValue (rest, juce::dontSendNotification);
    slider.setTextValueSuffix (suffix);
    slider.setDoubleClickReturnValue (true, rest);
}
} // namespace

//==============================================================================
ThemeEditor::Selector::Selector()
    : juce::ColourSelector (juce::ColourSelector::showColourAtTop | juce::ColourSelector::showSliders
                                | juce::ColourSelector::showColourspace,
                            6, 8)
{
}

int ThemeEditor::Selector::getNumSwatches() const
{
    return (int) swatches.size();
}

juce::Colour ThemeEditor::Selector::getSwatchColour (int index) const
{
    return juce::Colour (swatches[(size_t) juce::jlimit (0, (int) swatches.size() - 1, index)]);
}

// Left empty so that the selector's menu command for setting a swatch leaves the fixed table
// unchanged.
void ThemeEditor::Selector::setSwatchColour (int, const juce::Colour&)
{
}

//==============================================================================
const std::array<ThemeEditor::Role, 14>& ThemeEditor::colourRoles()
{
    // panelTop, laneAlt and grid are left out, as changeListenerCallback derives them from their
    // neighbours. An entry's position plus 1 is its id in the role box, so the order here is also
    // the order shown.
    static const std::array<Role, 14> roles { {
        { "Sfondo", &Palette::bg },
        { "Pannelli", &Palette::panel },
        { "Pannelli in evidenza", &Palette::panelHi },
        { "Corsie delle tracce", &Palette::lane },
        { "Bordi", &Palette::border },
        { "Testo", &Palette::text },
        { "Testo secondario", &Palette::dim },
        { "Registrazione e accento", &Palette::accent },
        { "Selezione", &Palette::blue },
        { "Testina", &Palette::playhead },
        { "Verde (ok)", &Palette::green },
        { "Giallo", &Palette::yellow },
        { "Mute", &Palette::muteCol },
        { "Solo", &Palette::soloCol },
    } };
    return roles;
}

// `start` is copied from `edited`, so `edited` has to be declared before it in the class. Both
// hold the colours in use when the editor opens, and `start` stays that way for a later restart.
ThemeEditor::ThemeEditor()
    : edited (currentColours()),
      start (edited),
      selector (std::make_unique<Selector>()),
      resetButton (TRANS ("Ripristina il tema di partenza"))
{
    const std::pair<juce::Label*, juce::String> labels[] {
        { &startLabel, TRANS ("PARTI DA") }, { &roleLabel, TRANS ("COLORE DA CAMBIARE") }, { &hueLabel, TRANS ("TINTA") },
        { &saturationLabel, TRANS ("SATURAZIONE") }, { &brightnessLabel, TRANS ("LUMINOSITA' DEI FONDI") },
    };
    for (const auto& [label, text] : labels)
    {
        label->setText (text, juce::dontSendNotification);
        label->setFont (juce::Font (12.0f, juce::Font::bold));
        label->setColour (juce::Label::textColourId, theme::colourTable.dim);
        addAndMakeVisible (label);
    }

    startChoice.addItem (TRANS ("(il tema attuale)"), 1);
    // Id 1 is the theme in use at opening and 0 means no selection in a ComboBox, so the listed
    // themes begin at 2. restart turns an id back into a list position by subtracting 2.
    int id = 2;
    for (const auto& entry : startingThemes())
        startChoice.addItem (entry.name, id++);
    // Selected silently and before onChange is set, since a call to restart here would save a
    // custom theme merely because the editor was opened.
    startChoice.setSelectedId (1, juce::dontSendNotification);
    startChoice.onChange = [this] { restart(); };

    for (int i = 0; i < (int) colourRoles().size(); ++i)
        roleChoice.addItem (juce::translate (colourRoles()[(size_t) i].name), i + 1);
    roleChoice.setSelectedId (1, juce::dontSendNotification);
    roleChoice.onChange = [this] { showRoleColour(); };

    setUpSlider (hueSlider, -180.0, 180.0, 0.0, juce::String::fromUTF8 (" \xc2\xb0"));
    setUpSlider (saturationSlider, 0.0, 200.0, 100.0, " %");
    setUpSlider (brightnessSlider, -30.0, 30.0, 0.0, " %");
    for (auto* slider : { &hueSlider, &saturationSlider, &brightnessSlider })
    {
        slider->onValueChange = [this] { sliderMoved(); };
        addAndMakeVisible (slider);
    }

    selector->addChangeListener (this);
    resetButton.onClick = [this] { restart(); };
    for (juce::Component* c : std::initializer_list<juce::Component*> { &startChoice, &roleChoice, selector.get(), &resetButton })
        addAndMakeVisible (c);

    showRoleColour();
    // Cleared last, once the controls show their first values; showRoleColour only puts the flag
    // back to what it was.
    updating = false;
}

ThemeEditor::~ThemeEditor()
{
    selector->removeChangeListener (this);
}

// Hue and saturation change for all colours, brightness only for the backgrounds, so text and
// signal colours keep theirs. The offset is added, the saturation factor multiplied, and greys
// therefore stay grey.
Palette ThemeEditor::derivePalette (const Palette& source, float degrees, float saturationFactor, float brightnessOffset)
{
    // Worked in HSB and rounded to 8-bit channels once, so that a change and its inverse
    // come back as close as the channels allow.
    auto result = source;
    for (int i = 0; i < Palette::numColours; ++i)
    {
        // Matches an index to a role by address: indexing a Palette yields a reference to the
        // member itself.
        const bool background = std::find_if (backgroundRoles.begin(), backgroundRoles.end(),
                                              [&result, i] (auto role) { return &(result.*role) == &result[i]; })
                                != backgroundRoles.end();
        float hue, saturation, brightness;
        source[i].getHSB (hue, saturation, brightness);
        saturation = juce::jmin (1.0f, saturation * saturationFactor);
        if (background)
            brightness = juce::jlimit (0.0f, 1.0f, brightness + brightnessOffset);
        // Hue is counted in turns and JUCE uses only its fractional part: 0.9 shifted by 90
        // degrees is 1.15, which acts as 0.15. Alpha is passed through unchanged.
        result[i] = juce::Colour (hue + degrees / 360.0f, saturation, brightness, source[i].getAlpha());
    }
    return result;
}

void ThemeEditor::sliderMoved()
{
    if (updating)
        return;

    // The moves work on `edited`, not on `start`, so single colours picked by hand survive and
    // shift along with the rest.
    const auto hue = (float) hueSlider.getValue();
    const auto saturation = (float) saturationSlider.getValue() / 100.0f;
    const auto brightness = (float) brightnessSlider.getValue() / 100.0f;

    // Only the change since the last move is applied, so moves compose; 0 % counts as 2 %
    // so that raising the saturation again can bring the colours back.
    edited = derivePalette (edited, hue - appliedHue,
                            juce::jmax (saturation, 0.02f) / juce::jmax (appliedSaturation, 0.02f),
                            brightness - appliedBrightness);
    // Stored only after the differences have been taken. The true saturation is kept, even 0, as
    // the floor belongs to the ratio alone: going from 100 % to 0 % multiplies by 0.02, and going
    // back multiplies by 50.
    appliedHue = hue;
    appliedSaturation = saturation;
    appliedBrightness = brightness;
    save();
}

void ThemeEditor::changeListenerCallback (juce::ChangeBroadcaster*)
{
    const int id = roleChoice.getSelectedId();
    if (updating || id < 1 || id > (int) colourRoles().size())
        return;

    const auto role = colourRoles()[(size_t) id - 1].colour;
    edited.*role = selector->getCurrentColour();

    // The unlisted shades follow the roles they lie between: changing the panel moves both
    // panelTop and laneAlt, while changing the border moves only the grid, which sits 85 % of the
    // way from lane to border.
    if (role == &Palette::panel || role == &Palette::panelHi)
        edited.panelTop = edited.panel.interpolatedWith (edited.panelHi, 0.5f);
    if (role == &Palette::lane || role == &Palette::panel)
        edited.laneAlt = edited.lane.interpolatedWith (edited.panel, 0.5f);
    if (role == &Palette::lane || role == &Palette::border)
        edited.grid = edited.lane.interpolatedWith (edited.border, 0.85f);

    save();
}

void ThemeEditor::restart()
{
    const int id = startChoice.getSelectedId();
    const auto themes = startingThemes();
    // Id 1, no selection, or a position past the end of the freshly read list all lead back to the
    // colours from opening.
    if (id < 2 || id - 2 >= (int) themes.size())
        edited = start;
    else
        edited = themes[(size_t) id - 2].palette;

    // Sliders and applied values have to be reset together. If the applied hue stayed at 40, the
    // next move to 10 would turn the fresh colours by -30 degrees instead of 10.
    updating = true;
    hueSlider.setValue (0.0, juce::dontSendNotification);
    saturationSlider.setValue (100.0, juce::dontSendNotification);
    brightnessSlider.setValue (0.0, juce::dontSendNotification);
    appliedHue = 0.0f;
    appliedSaturation = 1.0f;
    appliedBrightness = 0.0f;
    updating = false;

    showRoleColour();
    save();
}

void ThemeEditor::showRoleColour()
{
    const int id = roleChoice.getSelectedId();
    if (id < 1 || id > (int) colourRoles().size())
        return;

    // The earlier state is restored rather than cleared, so a caller that has already set the flag
    // keeps its protection.
    const bool wasUpdating = updating;
    updating = true;
    selector->setCurrentColour (edited.*colourRoles()[(size_t) id - 1].colour, juce::dontSendNotification);
    updating = wasUpdating;
}

void ThemeEditor::save()
{
    // Set on each save, because restart copies the starting theme's name along with its colours.
    edited.name = "Personalizzato";
    edited.saveAsCustom();
}

void ThemeEditor::resized()
{
    auto area = getLocalBounds().reduced (16);
    auto take = [&area] (juce::Component& c, int height) {
        // Heights are capped by what is left, so in a small window the later controls shrink to
        // nothing instead of overlapping.
        c.setBounds (area.removeFromTop (juce::jmin (height, area.getHeight())));
    };
    auto row = [&] (juce::Label& label, juce::Component& control, int height) {
        take (label, 16);
        take (control, height);
        area.removeFromTop (juce::jmin (8, area.getHeight()));
    };

    row (startLabel, startChoice, 26);
    row (hueLabel, hueSlider, 22);
    row (saturationLabel, saturationSlider, 22);
    row (brightnessLabel, brightnessSlider, 22);
    area.removeFromTop (juce::jmin (6, area.getHeight()));
    row (roleLabel, roleChoice, 26);

    // Taken from the bottom before the selector gets the remainder. Rows, gaps and margins use 312
    // px in all, so an editor 612 px high leaves the selector 300.
    resetButton.setBounds (area.removeFromBottom (juce::jmin (28, area.getHeight())));
    area.removeFromBottom (juce::jmin (8, area.getHeight()));
    selector->setBounds (area);
}

} // namespace vesk
