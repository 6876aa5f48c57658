#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vesk
{

/** Writes a component's own pixels (its whole local bounds, children included, rendered
    off screen at scale) as "<baseName>.png" in folder, replacing the file there. False,
    with nothing written, when the file cannot be opened for writing or the PNG cannot be
    encoded. Message thread. */
bool writeComponentPicture (juce::Component& component, const juce::File& folder, const juce::String& baseName, float scale);

/** Writes image as a PNG file, replacing a file there (replaceRegularFile: a folder in its
    place is refused, a full disk leaves no partial file); false when it cannot. */
bool writePngFile (const juce::Image& image, const juce::File& file);

} // namespace vesk
