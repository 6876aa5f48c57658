#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <tuple>

namespace vesk::paintkit
{

/** Calls mark (n) for n = first, first + 1, ... while marks stepPixels apart can still
    meet a strip of the given pixels (one more at each end); mark returns false to stop
    sooner. The count follows the pixels, never the time: a view scrolled far out costs
    what one at zero does, however large first is, and marks closer than a pixel apart
    are not drawn at all. */
template <typename Mark>
void forEachTimeMark (double first, double stepPixels, double pixels, Mark&& mark)
{
    if (! std::isfinite (first) || ! (stepPixels >= 1.0) || ! (pixels >= 0.0) || ! std::isfinite (pixels))
        return;

    const auto count = (int) std::min (std::ceil (pixels / stepPixels) + 2.0, pixels + 3.0);
    for (int k = 0; k < count; ++k)
        if (! mark (first + (double) k))
            return;
}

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

/** Held while the timeline's painters measure or draw text: its rows are painted on several
    threads, and JUCE's typefaces load their glyphs unguarded. */
inline std::mutex& textLock()
{
    static std::mutex lock;
    return lock;
}

/** Widths of texts in their fonts, each measured once under the text lock and kept: a
    painter asks for the same few labels in tile after tile. One for each painter. */
class TextWidths
{
public:
    float of (const juce::String& text, const juce::Font& font)
    {
        auto key = std::make_tuple (text, font.getHeight(), font.getStyleFlags(), font.getTypefaceName());
        const auto found = widths.find (key);
        if (found != widths.end())
            return found->second;

        if (widths.size() >= 512)
            widths.clear();
        float width = 0.0f;
        {
            const std::lock_guard<std::mutex> hold (textLock());
            width = font.getStringWidthFloat (text);
        }
        widths.emplace (std::move (key), width);
        return width;
    }

private:
    std::map<std::tuple<juce::String, float, int, juce::String>, float> widths;
};

/** What Graphics::drawText draws (one line in area, cut with an ellipsis when too long),
    but only the glyphs that can meet the clip region: a row tile shows a few letters of a
    long label, and every glyph drawn costs an edge table even where it cannot show. */
inline void drawTextInRegion (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                              juce::Justification justification)
{
    const auto region = g.getClipBounds().toFloat();
    if (text.isEmpty() || ! region.intersects (area.getSmallestIntegerContainer().toFloat()))
        return;

    const std::lock_guard<std::mutex> hold (textLock());
    juce::GlyphArrangement glyphs;
    glyphs.addCurtailedLineOfText (g.getCurrentFont(), text, 0.0f, 0.0f, area.getWidth(), true);
    glyphs.justifyGlyphs (0, glyphs.getNumGlyphs(), area.getX(), area.getY(), area.getWidth(), area.getHeight(), justification);

    // Outlines may reach a little past their glyph's advance.
    constexpr float overhang = 3.0f;
    int first = 0, end = glyphs.getNumGlyphs();
    while (first < end && glyphs.getGlyph (first).getRight() + overhang < region.getX())
        ++first;
    while (end > first && glyphs.getGlyph (end - 1).getLeft() - overhang > region.getRight())
        --end;
    glyphs.removeRangeOfGlyphs (end, -1);
    glyphs.removeRangeOfGlyphs (0, first);
    glyphs.draw (g);
}

/** Vertical gradients drawn from strips made once per pair of colours and height. The rows
    of a gradient are the same wherever it starts on a whole pixel, and copying a strip costs
    a fraction of filling a gradient; other gradients are filled as usual. */
class GradientStrips
{
public:
    /** Fills area from top (its upper edge) to bottom (its lower edge). A fractional left
        or right edge is covered whole. */
    void fill (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour top, juce::Colour bottom)
    {
        const auto rows = (int) area.getHeight();
        if (area.getY() != std::floor (area.getY()) || (float) rows != area.getHeight() || rows <= 0
            || ! top.isOpaque() || ! bottom.isOpaque())
        {
            g.setGradientFill (juce::ColourGradient (top, 0.0f, area.getY(), bottom, 0.0f, area.getBottom(), false));
            g.fillRect (area);
            return;
        }

        const auto key = std::make_tuple (top.getARGB(), bottom.getARGB(), rows);
        auto strip = strips.find (key);
        if (strip == strips.end())
        {
            if (strips.size() >= 64)
                strips.clear();

            juce::Image image (juce::Image::RGB, 128, rows, false);
            juce::Graphics sg (image);
            sg.setGradientFill (juce::ColourGradient (top, 0.0f, 0.0f, bottom, 0.0f, (float) rows, false));
            sg.fillAll();
            strip = strips.emplace (key, image).first;
        }

        const juce::Graphics::ScopedSaveState state (g);
        const auto columns = area.getSmallestIntegerContainer();
        g.setOpacity (1.0f);   // an image is drawn at the current colour's opacity
        if (g.reduceClipRegion (columns))
            for (auto x = g.getClipBounds().getX(); x < columns.getRight(); x += strip->second.getWidth())
                g.drawImageAt (strip->second, x, columns.getY());
    }

private:
    std::map<std::tuple<juce::uint32, juce::uint32, int>, juce::Image> strips;
};

/** A line one pixel wide from top to bottom. */
inline void verticalLine (juce::Graphics& g, float x, float top, float bottom)
{
    g.fillRect (juce::Rectangle<float> (x, top, 1.0f, bottom - top));
}

/** The part of r between left and right: shapes of a clip far longer than the view are
    drawn only where they can show, with the same pixels. */
inline juce::Rectangle<float> across (juce::Rectangle<float> r, float left, float right)
{
    if (r.getX() < left)
        r.setLeft (std::min (left, r.getRight()));
    if (r.getRight() > right)
        r.setRight (std::max (right, r.getX()));
    return r;
}

} // namespace vesk::paintkit
