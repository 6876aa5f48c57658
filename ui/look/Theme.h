#pragma once

#include "model/TrackColours.h"

#include <juce_graphics/juce_graphics.h>

#include <array>

namespace vesk::theme
{

/** The theme colours that all painting code reads by entry name. The members are in
    table order: 0..16 the palette roles, 17..31 the derived and fixed entries. The
    values below are the ones the program starts with: the dark palette with its
    derived entries, exactly what applying it gives, so that choosing the dark theme
    again looks as the start did. Only Palette::apply writes them. Message thread. */
struct ColourTable
{
    juce::Colour bg          { 0xff2b2e32u };
    juce::Colour panel       { 0xff3a3d42u };
    juce::Colour panelHi     { 0xff4c5057u };
    juce::Colour panelTop    { 0xff44484eu };
    juce::Colour lane        { 0xff303338u };
    juce::Colour laneAlt     { 0xff35383du };
    juce::Colour grid        { 0xff41454bu };
    juce::Colour border      { 0xff1e2023u };
    juce::Colour text        { 0xffe0e2e4u };
    juce::Colour dim         { 0xff9a9ea5u };
    juce::Colour accent      { 0xffff5a47u };
    juce::Colour blue        { 0xff4a90d9u };
    juce::Colour playhead    { 0xffff4136u };
    juce::Colour green       { 0xff4cd27au };
    juce::Colour yellow      { 0xfff2b53cu };
    juce::Colour muteCol     { 0xff4a90d9u };
    juce::Colour soloCol     { 0xfff2b53cu };

    juce::Colour bgDeep      { 0xff17191bu };
    juce::Colour panelHiAlt  { 0xff4c5057u };
    juce::Colour borderAlt   { 0xff1e2023u };
    juce::Colour knobFaceA   { 0xff3a3e46u };
    juce::Colour knobFaceB   { 0xff1a1c20u };
    juce::Colour sliderFaceA { 0xffeceef0u };
    juce::Colour sliderFaceB { 0xff9ea2a7u };
    juce::Colour stripFixedA { 0xffb2b2b2u };
    juce::Colour stripFixedB { 0xff8c8c8cu };
    juce::Colour stripFixedC { 0xffe6e7e9u };
    juce::Colour controlDark { 0xff1f2124u };
    juce::Colour scrollThumb { 0xff75787eu };
    juce::Colour popupBg     { 0xff484c52u };
    juce::Colour tooltipBg   { 0xff4c5057u };
    juce::Colour blueShade   { 0xff82b2e4u };

    static constexpr int numEntries = 32;

    /** The entry at a table position (0..31). */
    juce::Colour& operator[] (int index)              { return this->*members()[(size_t) index]; }
    const juce::Colour& operator[] (int index) const  { return this->*members()[(size_t) index]; }

private:
    using Member = juce::Colour ColourTable::*;

    static const std::array<Member, numEntries>& members()
    {
        static const std::array<Member, numEntries> table { {
            &ColourTable::bg, &ColourTable::panel, &ColourTable::panelHi, &ColourTable::panelTop,
            &ColourTable::lane, &ColourTable::laneAlt, &ColourTable::grid, &ColourTable::border,
            &ColourTable::text, &ColourTable::dim, &ColourTable::accent, &ColourTable::blue,
            &ColourTable::playhead, &ColourTable::green, &ColourTable::yellow, &ColourTable::muteCol,
            &ColourTable::soloCol, &ColourTable::bgDeep, &ColourTable::panelHiAlt, &ColourTable::borderAlt,
            &ColourTable::knobFaceA, &ColourTable::knobFaceB, &ColourTable::sliderFaceA, &ColourTable::sliderFaceB,
            &ColourTable::stripFixedA, &ColourTable::stripFixedB, &ColourTable::stripFixedC, &ColourTable::controlDark,
            &ColourTable::scrollThumb, &ColourTable::popupBg, &ColourTable::tooltipBg, &ColourTable::blueShade,
        } };
        return table;
    }
};

/** The current theme colours. */
inline ColourTable colourTable;

/** Whether the current theme is a light one: its `bg` has a perceived brightness above
    0.55. Painting that shades a colour for emphasis darkens it on a light theme where a
    dark one brightens it. Message thread. */
inline bool isLightTheme()
{
    return colourTable.bg.getPerceivedBrightness() > 0.55f;
}

} // namespace vesk::theme
