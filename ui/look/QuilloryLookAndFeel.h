#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vesk::theme
{

/** The application's look-and-feel: JUCE's standard widgets take their colours from its
    colour ids, which follow the colour table; it paints scroll bars, text buttons, faders
    and knobs in the program's own style.

    Properties read from a component (getProperties):
    - text buttons: "square" (bool): corner radius 1.5 instead of 6 (faces cap it at 1.5
      anyway);
    - sliders: "onLight" (bool): a fader for light-coloured strips, dark knob marks;
      "ticks" (int, 11, at least 2) and "majorEvery" (int, 5, at least 1): a knob's ring
      of ticks; "centered" (bool): the knob's lit arc starts at the centre of the travel;
      "lblMin", "lblMax" (text): captions under the knob's ends; "selected" (bool): a
      yellow ring around the knob.

    Message thread. */
class QuilloryLookAndFeel : public juce::LookAndFeel_V4
{
public:
    /** The application's look-and-feel: registers itself in `instance` and takes the
        table's colours. */
    QuilloryLookAndFeel();
    ~QuilloryLookAndFeel() override;

    /** Sets the JUCE colour ids from the current colour table. */
    void applyColourScheme();

    /** The application's look-and-feel, whose colour ids Palette::apply refreshes; null
        while there is none. */
    static QuilloryLookAndFeel* instance;

    //==============================================================================
    void drawScrollbar (juce::Graphics&, juce::ScrollBar&, int x, int y, int width, int height, bool isScrollbarVertical,
                        int thumbStartPosition, int thumbSize, bool isMouseOver, bool isMouseDown) override;
    int getDefaultScrollbarWidth() override;

    /** A file chooser's row with its date in the interface's language ("15 dic '26 14:03"):
        JUCE writes the C locale's month names. */
    void drawFileBrowserRow (juce::Graphics&, int width, int height, const juce::File&, const juce::String& filename,
                             juce::Image* icon, const juce::String& fileSizeDescription, const juce::String& fileTimeDescription,
                             bool isDirectory, bool isItemSelected, int itemIndex, juce::DirectoryContentsDisplayComponent&) override;

    /** A message box with its icon whole inside the column JUCE keeps for it left of the
        text (JUCE's own draws it 130 px wide from above the box's corner, cut by the edges
        and reaching under the text). */
    void drawAlertBox (juce::Graphics&, juce::AlertWindow&, const juce::Rectangle<int>& textArea, juce::TextLayout&) override;

    /** The square the icon of a message box is drawn in. */
    static constexpr int alertIconSize = 48;

    /** A modification time as the file chooser shows it: day, the month's short name
        through the catalogue, year, hours and minutes. */
    static juce::String fileTimeText (juce::Time time);

    /** Buttons, toggles, boxes, faders and knobs that hold the keyboard focus show it with
        a ring of the focus colour (paintFocusRing); a text field with a ring of its focused
        outline colour. */
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool shouldDrawButtonAsHighlighted,
                           bool shouldDrawButtonAsDown) override;
    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY, int buttonW,
                       int buttonH, juce::ComboBox&) override;
    void drawTextEditorOutline (juce::Graphics&, int width, int height, juce::TextEditor&) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool shouldDrawButtonAsHighlighted,
                         bool shouldDrawButtonAsDown) override;

    /** Vertical sliders are faders with a dB scale (the slider's values are dB); other
        linear styles are LookAndFeel_V4's. */
    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos, float minSliderPos,
                           float maxSliderPos, juce::Slider::SliderStyle, juce::Slider&) override;
    int getSliderThumbRadius (juce::Slider&) override;
    /** Every rotary slider is a knob with a ring of ticks, a lit arc and a pointer. */
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPosProportional,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;

protected:
    struct Unregistered {};

    /** For look-and-feels derived for one panel: they take the colours of the moment and
        leave `instance` alone, so that theme changes keep reaching the application's. */
    explicit QuilloryLookAndFeel (Unregistered);

private:
    void drawDarkFader (juce::Graphics&, int x, int y, int width, int height, float sliderPos, juce::Slider&);
    void drawLightFader (juce::Graphics&, int x, int y, int width, int height, float sliderPos, juce::Slider&);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuilloryLookAndFeel)
};

} // namespace vesk::theme
