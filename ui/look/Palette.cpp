/*
 * Builds the built-in palettes, turns a palette into its JSON object form and back, and makes one
 * current for the whole desktop. One field table ties each index to a key and a member, and
 * indexing, toVar and fromVar go through it, so the three agree on the order. apply snapshots the
 * shared colour table before and after overwriting it. The two snapshots, paired by position, tell
 * remapColourOverrides which colour stored in a component becomes which new one.
 */
#include "ui/look/Palette.h"

#include "ui/look/QuilloryLookAndFeel.h"
#include "ui/look/Theme.h"

#include <array>

namespace vesk::theme
{
namespace
{
struct ColourField
{
    const char* key;
    juce::Colour Palette::* member;
};

// Field order is table order and the order of the keys in the object form.
const std::array<ColourField, Palette::numColours>& colourFields()
{
    // The array has a fixed size of numColours, so a missing row would compile and leave a null
    // key and a null member pointer at the end. A new colour needs its row here, at the same place
    // as in the colour table.
    static const std::array<ColourField, Palette::numColours> fields { {
        { "bg", &Palette::bg },           { "panel", &Palette::panel },       { "panelHi", &Palette::panelHi },
        { "panelTop", &Palette::panelTop }, { "lane", &Palette::lane },       { "laneAlt", &Palette::laneAlt },
        { "grid", &Palette::grid },       { "border", &Palette::border },     { "text", &Palette::text },
        { "dim", &Palette::dim },         { "accent", &Palette::accent },     { "blue", &Palette::blue },
        { "playhead", &Palette::playhead }, { "green", &Palette::green },     { "yellow", &Palette::yellow },
        { "muteCol", &Palette::muteCol }, { "soloCol", &Palette::soloCol },
    } };
    return fields;
}

// Sets the 17 colours, given as AARRGGBB in field order.
Palette makePalette (const juce::String& name, const std::array<juce::uint32, Palette::numColours>& argb)
{
    // The loop replaces every field of the dark palette; it serves only as a starting value. A
    // list shorter than 17 would still compile, and its missing entries would become 0, a fully
    // transparent black.
    auto palette = darkPalette();
    palette.name = name;
    for (int i = 0; i < Palette::numColours; ++i)
        palette[i] = juce::Colour (argb[(size_t) i]);
    return palette;
}

// "Default 5" is kept in the object form a user's own theme is stored in.
const char* const default5Json = R"({
  "name": "Default 5",
  "bg": "FF1C1C1C", "panel": "FF333333", "panelHi": "FF3B3B3B", "panelTop": "FF373737",
  "lane": "FF232323", "laneAlt": "FF2F2F2F", "grid": "FF2F2F2F", "border": "FF414141",
  "text": "FFAAAAAA", "dim": "FF747474", "accent": "FFFF5A47", "blue": "FF466168",
  "playhead": "FFFF4136", "green": "FF4CD27A", "yellow": "FFFFC94D", "muteCol": "FF466168",
  "soloCol": "FFFFC94D"
})";

// A text editor keeps the colour each piece of text had when it was typed or set; give
// all of it the editor's text colour of now.
void recolourEditorText (juce::Component& component)
{
    // Passing false leaves the editor's own textColourId alone. With true the colour would be
    // stored on the editor as an override and hide the look-and-feel's value from then on.
    if (auto* editor = dynamic_cast<juce::TextEditor*> (&component))
        editor->applyColourToAllText (editor->findColour (juce::TextEditor::textColourId), false);

    for (auto* child : component.getChildren())
        recolourEditorText (*child);
}
} // namespace

// The index is not checked and must be 0..16; for example 8 is text and 10 is accent.
juce::Colour& Palette::operator[] (int index)              { return this->*colourFields()[(size_t) index].member; }
const juce::Colour& Palette::operator[] (int index) const  { return this->*colourFields()[(size_t) index].member; }

// Sets each field directly, because makePalette and fromVar both start from this palette: building
// it through either of them would recurse without end.
Palette darkPalette()
{
    Palette p;
    p.name = "Scuro";
    p.bg = juce::Colour (0xff2b2e32u);
    p.panel = juce::Colour (0xff3a3d42u);
    p.panelHi = juce::Colour (0xff4c5057u);
    p.panelTop = juce::Colour (0xff44484eu);
    p.lane = juce::Colour (0xff303338u);
    p.laneAlt = juce::Colour (0xff35383du);
    p.grid = juce::Colour (0xff41454bu);
    p.border = juce::Colour (0xff1e2023u);
    p.text = juce::Colour (0xffe0e2e4u);
    p.dim = juce::Colour (0xff9a9ea5u);
    p.accent = juce::Colour (0xffff5a47u);
    p.blue = juce::Colour (0xff4a90d9u);
    p.playhead = juce::Colour (0xffff4136u);
    p.green = juce::Colour (0xff4cd27au);
    p.yellow = juce::Colour (0xfff2b53cu);
    p.muteCol = juce::Colour (0xff4a90d9u);
    p.soloCol = juce::Colour (0xfff2b53cu);
    return p;
}

Palette lightPalette()
{
    return makePalette ("Chiaro", { 0xffcfd3da, 0xffe8eaee, 0xfff7f8fa, 0xffeceef2, 0xfff4f5f7, 0xffeceef1,
                                    0xffd3d6dc, 0xffb9bec7, 0xff1b1e24, 0xff5d6471, 0xffe03a28, 0xff2f6fe0,
                                    0xffe02f26, 0xff1f9d55, 0xffc98a00, 0xff2f6fe0, 0xffd9a100 });
}

Palette contrastPalette()
{
    return makePalette ("Alto contrasto", { 0xff000000, 0xff0a0a0a, 0xff1a1a1a, 0xff101010, 0xff000000, 0xff0a0a0a,
                                            0xff3a3a3a, 0xff8a8a8a, 0xffffffff, 0xffc0c0c0, 0xffff4d3a, 0xff4da3ff,
                                            0xffff3b30, 0xff3dff8a, 0xffffe14d, 0xff4da3ff, 0xffffe14d });
}

Palette colourContrastPalette()
{
    return makePalette ("Alto contrasto colorato", { 0xff04051a, 0xff0a1038, 0xff1a2478, 0xff121a58, 0xff060924, 0xff0d1240,
                                                     0xff2c3da6, 0xff00d9ff, 0xffffffff, 0xffffd166, 0xffff2e93, 0xff00b8ff,
                                                     0xffff1744, 0xff00ff85, 0xffffe600, 0xff00b8ff, 0xffffe600 });
}

Palette default5Palette()
{
    // A text that fails to parse gives a void value, for which fromVar returns the dark palette,
    // name included.
    return Palette::fromVar (juce::JSON::parse (default5Json));
}

juce::var Palette::toVar() const
{
    // The object is reference-counted; the returned var takes hold of it and frees it with its
    // last reference.
    auto* object = new juce::DynamicObject();
    object->setProperty ("name", name);
    for (const auto& field : colourFields())
        object->setProperty (field.key, (this->*field.member).toDisplayString (true));
    return juce::var (object);
}

Palette Palette::fromVar (const juce::var& value)
{
    auto palette = darkPalette();
    auto* object = value.getDynamicObject();
    if (object == nullptr)
        return palette;

    // The presence checks matter: an absent key would read as an empty text, which gives an empty
    // name here and transparent black for a colour below.
    if (object->hasProperty ("name"))
        palette.name = object->getProperty ("name").toString();

    for (const auto& field : colourFields())
        if (object->hasProperty (field.key))
            palette.*field.member = juce::Colour::fromString (object->getProperty (field.key).toString());

    return palette;
}

std::vector<juce::Colour> snapshotColours()
{
    std::vector<juce::Colour> colours;
    colours.reserve (24);
    // Entries 20..27 are left out, so results 20..23 stand for table entries 28..31. Both
    // snapshots in apply use this same numbering, which is what lets them be compared by position.
    for (int i = 0; i < ColourTable::numEntries; ++i)
        if (i < 20 || i >= 28)
            colours.push_back (colourTable[i]);
    return colours;
}

void remapColourOverrides (juce::Component& component, const std::vector<juce::Colour>& oldColours,
                           const std::vector<juce::Colour>& newColours)
{
    static const juce::String prefix ("jcclr_");

    // Changes are collected first and made after the loop, since setColour writes to the very
    // property set being read and notifies the component.
    std::vector<std::pair<int, juce::Colour>> changes;
    const auto& properties = component.getProperties();
    for (int i = 0; i < properties.size(); ++i)
    {
        const auto name = properties.getName (i).toString();
        const auto& value = properties.getValueAt (i);
        if (! name.startsWith (prefix) || ! value.isInt())
            continue;

        // JUCE stores an override as a signed int, so 0xff466168 is held as -12164760 and has to
        // be cast back before comparing.
        const auto argb = (juce::uint32) (int) value;
        for (size_t j = 0; j < oldColours.size() && j < newColours.size(); ++j)
        {
            if (oldColours[j].getARGB() != argb)
                continue;
            // In "Scuro" blue and muteCol are both 0xff4a90d9. Going to "Default 5", an override
            // of that colour matches blue first and becomes 0xff466168; muteCol is not looked at.
            // The property name after the prefix is the colour id in hex.
            if (newColours[j] != oldColours[j])
                changes.emplace_back (name.substring (prefix.length()).getHexValue32(), newColours[j]);
            break;
        }
    }

    for (const auto& [id, colour] : changes)
        component.setColour (id, colour);

    for (auto* child : component.getChildren())
        remapColourOverrides (*child, oldColours, newColours);
}

void Palette::apply() const
{
    JUCE_ASSERT_MESSAGE_THREAD

    const auto oldColours = snapshotColours();

    // The old snapshot has to be taken before these writes, or the overrides could no longer be
    // matched with the colours they came from.
    auto& t = colourTable;
    for (int i = 0; i < numColours; ++i)
        t[i] = (*this)[i];

    const bool light = isLightTheme();
    const juce::Colour black (0xff000000u);
    // Mixes towards black, much further in a dark theme: a red of 43 in bg falls to about 24 at
    // 0.45.
    t.bgDeep = bg.interpolatedWith (black, light ? 0.1f : 0.45f);
    t.panelHiAlt = panelHi;
    t.borderAlt = border;
    t.scrollThumb = panelHi.interpolatedWith (text, 0.28f);
    t.popupBg = panelTop.interpolatedWith (panelHi, 0.5f);
    t.tooltipBg = panelHi;
    t.blueShade = light ? blue.darker (0.2f) : blue.brighter (0.45f);

    const auto newColours = snapshotColours();

    // The colour ids are refreshed before any window is told of the change, because components
    // look their colours up again at that moment.
    if (auto* lookAndFeel = QuilloryLookAndFeel::instance)
        lookAndFeel->applyColourScheme();

    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
    {
        if (auto* window = desktop.getComponent (i))
        {
            // Overrides are remapped before the editors are recoloured: findColour prefers an
            // editor's own override, which must already hold the new colour.
            remapColourOverrides (*window, oldColours, newColours);
            window->sendLookAndFeelChange();
            recolourEditorText (*window);
            window->repaint();
        }
    }
}

} // namespace vesk::theme
