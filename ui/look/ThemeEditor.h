#pragma once

#include "ui/look/Palette.h"

#include <juce_gui_extra/juce_gui_extra.h>

#include <array>

namespace vesk
{

/** Makes the user's own theme ("Personalizzato") from a starting theme: turns all its
    colours around the colour wheel, scales their saturation, moves the brightness of the
    backgrounds, and sets single colours by hand. Every change is applied at once to the
    whole interface and stored as the theme "custom"; there is nothing to confirm.
    Message thread. */
class ThemeEditor : public juce::Component,
                    public juce::ChangeListener
{
public:
    /** The colour picker: colour at the top, RGB sliders and the colour space, with a fixed
        row of 16 swatches. */
    class Selector : public juce::ColourSelector
    {
    public:
        Selector();

        int getNumSwatches() const override;
        juce::Colour getSwatchColour (int index) const override;
        /** The swatches are fixed: setting one does nothing. */
        void setSwatchColour (int index, const juce::Colour& colour) override;
    };

    /** A colour the user can set directly: its Italian name and its palette role. */
    struct Role
    {
        const char* name;
        juce::Colour theme::Palette::* colour;
    };

    /** The 14 roles in the order of the role choice (ids 1 to 14). panelTop, laneAlt and
        grid are not among them: they follow other roles. */
    static const std::array<Role, 14>& colourRoles();

    ThemeEditor();
    ~ThemeEditor() override;

    /** The source turned by degrees around the colour wheel, its saturation multiplied
        by saturationFactor (capped at 1), and the HSB brightness of the seven background
        roles moved by brightnessOffset (clamped to 0..1). Alpha is kept. */
    static theme::Palette derivePalette (const theme::Palette& source, float degrees, float saturationFactor,
                                         float brightnessOffset);

    /** Folds the sliders' change since the last one into the edited palette and saves it. */
    void sliderMoved();
    /** The selector's colour becomes the chosen role's, with its linked roles; then saves. */
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    /** Starts again from the chosen starting theme with the sliders at rest; then saves. */
    void restart();
    /** Shows the chosen role's colour in the selector without reacting to it. */
    void showRoleColour();

    void resized() override;

    theme::Palette edited;
    theme::Palette start;
    float appliedHue = 0.0f, appliedSaturation = 1.0f, appliedBrightness = 0.0f;
    bool updating = true;

    juce::Label startLabel, roleLabel, hueLabel, saturationLabel, brightnessLabel;
    juce::ComboBox startChoice, roleChoice;
    juce::Slider hueSlider, saturationSlider, brightnessSlider;
    std::unique_ptr<Selector> selector;
    juce::TextButton resetButton;

private:
    /** Names the edited palette "Personalizzato" and makes it the custom theme. */
    void save();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ThemeEditor)
};

} // namespace vesk
