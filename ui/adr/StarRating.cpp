/*
 * Five stars share the width in equal columns, and a click's column becomes the rating passed to
 * onChange; the lit stars follow only the rating the owner sets.
 */
#include "ui/adr/StarRating.h"

#include "ui/look/Theme.h"

namespace vesk
{

int StarRating::ratingForClick (float x, int width, int current)
{
    // At width 100, x = 45 gives 1 + floor (2.25) = 3; x = 100 gives 6, held to 5.
    const int n = juce::jlimit (1, 5, 1 + (int) std::floor (5.0f * x / (float) juce::jmax (1, width)));
    return n == current ? 0 : n;
}

void StarRating::mouseDown (const juce::MouseEvent& e)
{
    if (onChange != nullptr)
        onChange (ratingForClick (e.position.x, getWidth(), rating));
}

juce::MouseCursor StarRating::getMouseCursor()
{
    return juce::MouseCursor::PointingHandCursor;
}

void StarRating::paint (juce::Graphics& g)
{
    const float w = (float) getWidth() / 5.0f;
    for (int i = 0; i < 5; ++i)
    {
        juce::Path star;
        star.addStar ({ ((float) i + 0.5f) * w, (float) getHeight() / 2.0f }, 5, 0.16f * w, 0.42f * w, 0.0f);
        g.setColour (i < rating ? juce::Colour (0xffffc94du) : theme::colourTable.dim.withAlpha (0.45f));
        g.fillPath (star);
    }
}

} // namespace vesk
