#pragma once

#include <juce_graphics/juce_graphics.h>

namespace vesk
{

/** Decodes a PNG or JPEG file held in memory; a null image when the data is damaged or
    in another format.

    This replaces juce::ImageFileFormat::loadFrom, which crashes the process on damaged
    files: with the system libpng and libjpeg, JUCE 7's error handlers return into the
    library instead of jumping out, and its GIF reader trusts the file's codes. Any thread. */
juce::Image decodeImage (const void* data, size_t size);

} // namespace vesk
