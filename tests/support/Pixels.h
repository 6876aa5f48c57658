#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace vesk::test
{

/** An ARGB image of the size filled with background, into which draw has painted. */
juce::Image paintedImage (int width, int height, juce::Colour background,
                          const std::function<void (juce::Graphics&)>& draw);

/** A component and its children painted off screen over background. */
juce::Image paintedComponent (juce::Component& component, juce::Colour background);

/** A colour as 8 hex digits AARRGGBB, for messages. */
std::string argb (juce::Colour colour);

/** The alpha at which colour was painted over `under` to give `seen`, from the channel in
    which colour and under differ most. */
float paintedAlpha (juce::Colour seen, juce::Colour under, juce::Colour colour);

/** Whether each of the red, green and blue channels of seen lies within tolerance of expected. */
bool coloursNear (juce::Colour seen, juce::Colour expected, int tolerance = 16);

/** How many pixels of the image's area lie within tolerance of colour (coloursNear). */
int areaPixelsNear (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, int tolerance = 16);

/** The contrast ratio of two colours as WCAG defines it (relative luminance), 1 to 21. */
double wcagContrast (juce::Colour a, juce::Colour b);

/** The contrast of the text in an area: on each pixel row its background is the row's
    most frequent colour (faces with a vertical gradient change it from row to row) and its
    ink the pixel that differs most from that; the best row counts. */
double inkContrast (const juce::Image& image, juce::Rectangle<int> area);

/** The contrast of the text in an area on every row it covers, the area's left column
    free of text: each row's background is its left-most pixel, the ink is the pixel that
    differs most from its row's background in the whole area, and the least contrast of
    that ink with the background of a row on which some pixel stands out from it (by 1.5 : 1,
    more than the faint fringe of a glyph's edge) counts. Text
    whose ink stands out from the middle of a gradient but not from its ends fails here
    where inkContrast passes. */
double inkContrastOnEveryRow (const juce::Image& image, juce::Rectangle<int> area);

/** Whether two images have the same size and the same pixels. */
bool samePixels (const juce::Image& a, const juce::Image& b);

/** Mouse events sent through a component's window, as the windowing system sends them:
    hovering, pressing and releasing reach the component by JUCE's own dispatch. The
    component must be on the desktop. */
class SyntheticMouse
{
public:
    void moveTo (juce::Component& target, juce::Point<float> position);
    void press();
    void release();

    /** Moves with the left button held (after press()): a drag. */
    void dragTo (juce::Component& target, juce::Point<float> position);

private:
    void send (juce::ModifierKeys buttons);

    juce::Component::SafePointer<juce::Component> component;
    juce::Point<float> where;
};

/** A mouse event of the desktop's mouse source at p on target, the left button held with
    the extra modifiers, for calling a component's mouse methods without the message loop. */
inline juce::MouseEvent leftMouseEvent (juce::Component& target, juce::Point<int> p, int modifiers = 0)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), p.toFloat(),
                             juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | modifiers), 0.0f, 0.0f, 0.0f,
                             0.0f, 0.0f, &target, &target, now, p.toFloat(), now, 1, false);
}

/** Whether the component's window is mapped and viewable on the display. */
bool isMapped (const juce::Component& component);

/** Puts the component in a window of its own with the style flags and runs the message loop
    until the display has mapped it and what that sent has been handled; false if it was
    never mapped. */
bool showOnDesktop (juce::Component& component, int styleFlags);

/** Puts a component in a window of its own at scale 1, mapped (showOnDesktop), and takes it
    away again. */
struct OnDesktop
{
    explicit OnDesktop (juce::Component& c);
    ~OnDesktop();

    juce::Component& component;

    JUCE_DECLARE_NON_COPYABLE (OnDesktop)
};

} // namespace vesk::test
