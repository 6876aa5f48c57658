#pragma once

#include <juce_graphics/juce_graphics.h>

namespace vesk
{

/** Decodes a PNG or JPEG file held in memory; a null image when the data is damaged, in
    another format, or declares a picture wider or higher than maxSide pixels (checked in
    the header, before any pixel is decoded).

    This replaces juce::ImageFileFormat::loadFrom, which crashes the process on damaged
    files: with the system libpng and libjpeg, JUCE 7's error handlers return into the
    library instead of jumping out, and its GIF reader trusts the file's codes. Any thread. */
juce::Image decodeImage (const void* data, size_t size, int maxSide = 16384);

} // namespace vesk
