#pragma once

#include <juce_graphics/juce_graphics.h>

namespace vesk
{

/** The session file's text form of a track picture: a PNG file in standard Base64.
    An image that cannot be encoded (a null image among them) gives an empty text. Touches
    no shared state, so the session reader may call it from a job thread. */
juce::String imageToBase64Png (const juce::Image& image);

/** The picture of a Base64 text, in any format the graphics library reads; an empty text
    or data that does not decode or load gives a null image. */
juce::Image imageFromBase64 (const juce::String& text);

} // namespace vesk
