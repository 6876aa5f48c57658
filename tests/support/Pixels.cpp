/*
 * Measures what was painted and drives components as a user would. One half paints into an image
 * or takes one, and reads its pixels back as contrast ratios, alpha, counts or equality; these
 * work off screen. The other half needs a real window: showOnDesktop waits for the display to map
 * it, OnDesktop ties that to a scope, and SyntheticMouse sends events through the window's peer.
 * The mouse remembers its target and position between calls, so moveTo or dragTo has to come
 * before press and release.
 */
#include "support/Pixels.h"

#include "support/MessageLoop.h"
#include "support/ServerWindow.h"

#include <gtest/gtest.h>
#include <cmath>
#include <map>
#include <vector>

namespace vesk::test
{

namespace
{
// Undoes the sRGB curve per channel before weighting, as the weights apply to linear light. The
// weights add up to 1, so white gives 1 and black 0. Alpha is ignored.
double luminance (juce::Colour c)
{
    const auto channel = [] (juce::uint8 v) {
        const double s = v / 255.0;
        return s <= 0.04045 ? s / 12.92 : std::pow ((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel (c.getRed()) + 0.7152 * channel (c.getGreen()) + 0.0722 * channel (c.getBlue());
}
} // namespace

// The lighter colour always goes on top, so the order of arguments does not matter. White and
// black give 1.05 / 0.05 = 21, equal colours 1.
double wcagContrast (juce::Colour a, juce::Colour b)
{
    const auto la = luminance (a), lb = luminance (b);
    return (juce::jmax (la, lb) + 0.05) / (juce::jmin (la, lb) + 0.05);
}

// In a row of seven white and three black pixels, white is the background and the row scores 21. A
// row of one colour scores 1, and an area without rows gives 0.
double inkContrast (const juce::Image& image, juce::Rectangle<int> area)
{
    area = area.getIntersection (image.getBounds());
    double best = 0.0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
    {
        std::map<juce::uint32, int> counts;
        for (int x = area.getX(); x < area.getRight(); ++x)
            ++counts[image.getPixelAt (x, y).getARGB()];

        // The map is ordered by ARGB value and only a larger count replaces the choice, so on a
        // tie the lowest value wins.
        auto background = counts.begin()->first;
        for (const auto& [argb, n] : counts)
            if (n > counts[background])
                background = argb;

        for (const auto& [argb, n] : counts)
            best = juce::jmax (best, wcagContrast (juce::Colour (argb), juce::Colour (background)));
    }
    return best;
}

// Works in two passes, because the ink is known only once all rows have been seen. White ink over
// a black row and over one of luminance 0.5 gives 21 and 1.05 / 0.55, about 1.9; the result is
// 1.9.
double inkContrastOnEveryRow (const juce::Image& image, juce::Rectangle<int> area)
{
    area = area.getIntersection (image.getBounds());
    std::vector<juce::Colour> backgrounds;   // of the rows the text covers
    juce::Colour ink;
    double inkContrast = 0.0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
    {
        const auto background = image.getPixelAt (area.getX(), y);
        double rowContrast = 1.0;
        for (int x = area.getX() + 1; x < area.getRight(); ++x)
        {
            const auto pixel = image.getPixelAt (x, y);
            const auto ratio = wcagContrast (pixel, background);
            rowContrast = juce::jmax (rowContrast, ratio);
            if (ratio > inkContrast)
            {
                inkContrast = ratio;
                ink = pixel;
            }
        }
        if (rowContrast >= 1.5)   // not only the faint fringe of a glyph's edge
            backgrounds.push_back (background);
    }
    // No row stood out from its left pixel, so there is no text to judge; 1 is the ratio of equal
    // colours and fails a check for a minimum contrast.
    if (backgrounds.empty())
        return 1.0;
    // 21 is the highest possible ratio, so the first background replaces it or equals it.
    double least = 21.0;
    for (const auto& background : backgrounds)
        least = juce::jmin (least, wcagContrast (ink, background));
    return least;
}

juce::Image paintedImage (int width, int height, juce::Colour background,
                          const std::function<void (juce::Graphics&)>& draw)
{
    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics g (image);
    g.fillAll (background);
    draw (g);
    return image;
}

// The component needs its size beforehand, as the image takes it over. The true argument ignores
// the component's own alpha level, so it is painted at full opacity.
juce::Image paintedComponent (juce::Component& component, juce::Colour background)
{
    return paintedImage (component.getWidth(), component.getHeight(), background,
                         [&] (juce::Graphics& g) { component.paintEntireComponent (g, true); });
}

std::string argb (juce::Colour colour)
{
    return colour.toDisplayString (true).toStdString();
}

// Solves seen = under + alpha * (colour - under) for alpha. With under 0, colour 200 and seen 50
// the result is 0.25. The widest channel is used because rounding to whole levels weighs least
// there: one level in 200 is 0.005.
float paintedAlpha (juce::Colour seen, juce::Colour under, juce::Colour colour)
{
    const int channels[3][3] = { { seen.getRed(), under.getRed(), colour.getRed() },
                                 { seen.getGreen(), under.getGreen(), colour.getGreen() },
                                 { seen.getBlue(), under.getBlue(), colour.getBlue() } };
    int best = 0;
    for (int c = 1; c < 3; ++c)
        if (std::abs (channels[c][2] - channels[c][1]) > std::abs (channels[best][2] - channels[best][1]))
            best = c;

    const auto span = channels[best][2] - channels[best][1];
    // Equal colours leave alpha undetermined and give 0. A negative span is fine, since the signs
    // cancel: -50 / -200 is 0.25. The result is not clamped to 0 to 1.
    return span == 0 ? 0.0f : (float) (channels[best][0] - channels[best][1]) / (float) span;
}

int areaPixelsNear (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, int tolerance)
{
    area = area.getIntersection (image.getBounds());
    int count = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (coloursNear (image.getPixelAt (x, y), colour, tolerance))
                ++count;
    return count;
}

// The size is compared first so that both images can be read at the same coordinates. Alpha counts
// here, unlike in coloursNear.
bool samePixels (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return false;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;
    return true;
}

// The position is in target's own coordinates. Keyboard modifiers held at the moment are kept;
// only the buttons are dropped.
void SyntheticMouse::moveTo (juce::Component& target, juce::Point<float> position)
{
    component = &target;
    where = position;
    send (juce::ModifierKeys::currentModifiers.withoutMouseButtons());
}

void SyntheticMouse::press()
{
    send (juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier));
}

void SyntheticMouse::dragTo (juce::Component& target, juce::Point<float> position)
{
    component = &target;
    where = position;
    send (juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier));
}

void SyntheticMouse::release()
{
    send (juce::ModifierKeys());
}

void SyntheticMouse::send (juce::ModifierKeys buttons)
{
    // Null before the first moveTo or dragTo, and again once the target has been deleted, as a
    // SafePointer clears itself.
    if (component == nullptr)
        return;

    // The windowing layer keeps the buttons held in the global modifiers before it
    // dispatches; events of the real pointer (the window mapped under it, say) read them, and
    // without the button there they would end a synthetic drag as a release.
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys::currentModifiers.withoutMouseButtons()
                                               .withFlags (buttons.getRawFlags() & juce::ModifierKeys::allMouseButtonModifiers);

    if (auto* peer = component->getPeer())
    {
        // The peer expects coordinates of the window's top component, while where is relative to a
        // target that may be nested deep inside it.
        const auto inPeer = peer->getComponent().getLocalPoint (component.getComponent(), where);
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, inPeer, buttons,
                                juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                juce::Time::currentTimeMillis());
    }
    runPostedMessageChain();
}

// The limit is inclusive: with tolerance 16, 100 against 116 passes and 117 does not. Alpha is not
// compared.
bool coloursNear (juce::Colour seen, juce::Colour expected, int tolerance)
{
    return std::abs (seen.getRed() - expected.getRed()) <= tolerance
        && std::abs (seen.getGreen() - expected.getGreen()) <= tolerance
        && std::abs (seen.getBlue() - expected.getBlue()) <= tolerance;
}

// Asks the display rather than the component, whose isVisible() is already true after setVisible,
// before the window is mapped.
bool isMapped (const juce::Component& component)
{
    return readServerWindow (component).viewable;
}

// On failure the component stays on the desktop; removing it is left to the caller, which
// OnDesktop does in its destructor.
bool showOnDesktop (juce::Component& component, int styleFlags)
{
    component.addToDesktop (styleFlags);
    component.setVisible (true);
    // Mapped, then what the display sent for it (first exposures, the pointer's entry) handled.
    return runMessageLoopUntil ([&component] { return isMapped (component); }, 30000) && runPostedMessageChain();
}

// The scale is set before the window is created. It applies to the whole desktop, and the
// destructor leaves it at 1. A failed mapping is recorded without ending the test, so construction
// completes and the destructor still runs. The component must outlive this object.
OnDesktop::OnDesktop (juce::Component& c) : component (c)
{
    juce::Desktop::getInstance().setGlobalScaleFactor (1.0f);
    if (! showOnDesktop (component, 0))
        ADD_FAILURE() << "the window was never mapped";
}

OnDesktop::~OnDesktop()
{
    component.removeFromDesktop();
}

} // namespace vesk::test
