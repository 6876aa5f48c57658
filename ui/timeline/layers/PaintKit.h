#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vesk::paintkit
{

/** The timeline's own inks beside the colour table. */
inline const juce::Colour amber { 0xffffc94du };
inline const juce::Colour orange { 0xffff9f43u };
inline const juce::Colour cyan { 0xff4ad0ffu };

inline juce::Font plainFont (float height) { return juce::Font (height, juce::Font::plain); }
inline juce::Font boldFont (float height)  { return juce::Font (height, juce::Font::bold); }

inline juce::Font monoBoldFont (float height)
{
    return juce::Font (juce::Font::getDefaultMonospacedFontName(), height, juce::Font::bold);
}

/** A line one pixel wide from top to bottom. */
inline void verticalLine (juce::Graphics& g, float x, float top, float bottom)
{
    g.fillRect (juce::Rectangle<float> (x, top, 1.0f, bottom - top));
}

} // namespace vesk::paintkit
