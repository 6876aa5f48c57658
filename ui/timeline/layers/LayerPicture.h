#pragma once

#include "ui/look/Theme.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstring>

namespace vesk
{

/** A 64-bit key built from the values fed to it, in order. */
struct LayerKey
{
    juce::uint64 value = 0x9e3779b97f4a7c15ull;

    void add (juce::uint64 v)
    {
        auto x = value ^ (v + 0x9e3779b97f4a7c15ull + (value << 6) + (value >> 2));
        x ^= x >> 30;
        x *= 0xbf58476d1ce4e5b9ull;
        x ^= x >> 27;
        x *= 0x94d049bb133111ebull;
        x ^= x >> 31;
        value = x;
    }

    void add (juce::int64 v) { add ((juce::uint64) v); }
    void add (int v)         { add ((juce::uint64) (juce::int64) v); }
    void add (bool v)        { add ((juce::uint64) (v ? 1 : 0)); }
    void add (const void* p) { add ((juce::uint64) reinterpret_cast<std::uintptr_t> (p)); }
    void add (const juce::String& s) { add ((juce::uint64) s.hashCode64()); }
    void add (juce::Colour c) { add ((juce::uint64) c.getARGB()); }
    void add (juce::Rectangle<int> r) { add (r.getX()); add (r.getY()); add (r.getWidth()); add (r.getHeight()); }

    void add (double v)
    {
        juce::uint64 bits = 0;
        std::memcpy (&bits, &v, sizeof (bits));
        add (bits);
    }

    void add (float v) { add ((double) v); }

    /** The colour table and the translations, which everything painted shows. */
    void addTheme()
    {
        const auto& c = theme::colourTable;
        for (int n = 0; n < theme::ColourTable::numEntries; ++n)
            add (c[n]);
        add (juce::LocalisedStrings::getCurrentMappings());
    }
};

/** An opaque picture of an area of the timeline as last painted and the key of what it
    shows; painted again only when the key or the area's size changes. */
struct LayerPicture
{
    juce::uint64 key = 0;
    juce::Image image;
    int renders = 0;   // how often the picture was painted again

    /** Paints the picture again, through paint in view coordinates, when the key or the
        shown area's size changed; then draws it at the shown area. What paint draws must
        cover the whole area (the picture is opaque and not cleared). */
    template <typename Paint>
    void drawAt (juce::Graphics& g, juce::Rectangle<int> shown, juce::uint64 newKey, Paint&& paint)
    {
        if (newKey != key || image.getBounds() != shown.withZeroOrigin())
        {
            if (image.getBounds() != shown.withZeroOrigin())
                image = juce::Image (juce::Image::RGB, shown.getWidth(), shown.getHeight(), false);

            juce::Graphics pictureGraphics (image);
            pictureGraphics.setOrigin (-shown.getPosition());
            pictureGraphics.reduceClipRegion (shown);
            paint (pictureGraphics);
            key = newKey;
            ++renders;
        }
        g.drawImageAt (image, shown.getX(), shown.getY());
    }

    /** Paints the picture again only within region (view coordinates), through paint as
        drawAt does, and takes newKey as what it shows: for a change that shows nowhere
        else. False, painting nothing, when the picture does not cover the shown area. */
    template <typename Paint>
    bool paintWithin (juce::Rectangle<int> shown, const juce::RectangleList<int>& region, juce::uint64 newKey, Paint&& paint)
    {
        if (! image.isValid() || image.getBounds() != shown.withZeroOrigin())
            return false;

        juce::Graphics pictureGraphics (image);
        pictureGraphics.setOrigin (-shown.getPosition());
        pictureGraphics.reduceClipRegion (shown);
        if (pictureGraphics.reduceClipRegion (region))
            paint (pictureGraphics);
        key = newKey;
        ++renders;
        return true;
    }
};

} // namespace vesk
