#pragma once

#include <juce_graphics/juce_graphics.h>

namespace vesk
{

/** The image as a PNG file in standard Base64 (padded with "="); empty when the image
    cannot be encoded (a null image). This is how the session file stores a track picture.
    Any thread; touches no shared state. */
juce::String imageToBase64Png (const juce::Image& image);

/** The image held by Base64 text (a PNG or JPEG file); a null image for an empty text, one
    that does not decode or load, or a picture wider or higher than maxSide pixels (refused
    from its header, before it is decoded). Any thread. */
juce::Image imageFromBase64 (const juce::String& base64, int maxSide = 16384);

/** Track pictures are 96 x 96; a session file's picture larger than this on either side
    is none. */
inline constexpr int maxTrackPictureSide = 256;

} // namespace vesk
