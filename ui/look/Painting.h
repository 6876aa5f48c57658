#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <utility>

namespace vesk::theme
{

/** Paints a raised button face into area: a drop shadow (not when pressed), a vertical
    gradient from a brightened top to a darkened bottom of faceColour, a gloss on the upper
    half (not when pressed), a light-to-dark outline and, when on, a ring of ringColour.
    Any corner radius above 1.5 is painted as 1.5. A pressed face sits 1 px lower.
    Returns the inner area for the label or icon: one pixel in on every side and two more
    off the bottom, where the shadow lies. Message thread. */
juce::Rectangle<float> paintButtonFace (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour faceColour,
                                        float cornerRadius, bool on, bool pressed, juce::Colour ringColour);

/** The two colours of a focus ring: `light`, the ring's colour taken towards white just far
    enough to stand out from `dark` (black) by 9 : 1. Whatever colour lies beside such a ring
    stands out from one of the two by at least 3 : 1, on any ground and any face. */
struct RingColours
{
    juce::Colour light, dark;
};
RingColours ringColoursOf (juce::Colour focus);

/** A focus ring along the inside of area, 4 px wide: 2 px of the light colour of focus
    (ringColoursOf) between two 1 px lines of the dark one, so that what lies outside the ring
    and the face inside it each meet both colours within 2 px. Nothing on an area under 10 px
    either way. Message thread. */
void paintRing (juce::Graphics& g, juce::Rectangle<float> area, float cornerRadius, juce::Colour focus);

/** Marks the control that holds the keyboard focus (itself, or one of its parts when
    `orPart`) with a ring of the focus colour (the table's `blue`, paintRing). Nothing when
    the control does not hold it. Message thread. */
void paintFocusRing (juce::Graphics& g, const juce::Component& control, juce::Rectangle<float> area, float cornerRadius,
                     bool orPart = false);

/** The colours of the face paintButtonFace paints in faceColour, not pressed, at the top
    of its inner area (with the gloss) and at its bottom: a label that stands out from both
    stands out on every row of the face. */
std::pair<juce::Colour, juce::Colour> buttonFaceEnds (juce::Colour faceColour, bool on);

/** A text colour that stands out from background by at least ratio (WCAG contrast): ink
    itself when it does, else ink taken towards black on a light background or towards
    white on a dark one, just far enough. */
juce::Colour readableOn (juce::Colour ink, juce::Colour background, float ratio = 4.5f);

/** As readableOn, for text on a vertical gradient from `top` to `bottom`: the colour stands
    out from both ends, and so from every row between them. */
juce::Colour readableOn (juce::Colour ink, juce::Colour top, juce::Colour bottom, float ratio = 4.5f);

} // namespace vesk::theme

namespace vesk
{

/** Draws a caption in upper case, 10-point bold, cut with an ellipsis when it does not fit. */
void drawSmallBoldText (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area,
                        juce::Justification justification, juce::Colour colour);

/** Draws a sunken display panel: an outer dark frame and a bezel 3 to 4 px around area,
    then a body of a vertical gradient from top to bottom with inner shadows along its top
    and left edges and a faint light line along its bottom. */
void drawRaisedPanel (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour top, juce::Colour bottom);

} // namespace vesk
