// The insert button's looks and the insert tooltips.

#include "support/GainTestProcessor.h"
#include "support/Pixels.h"
#include "ui/look/Theme.h"
#include "ui/mixer/InsertButton.h"

#include <gtest/gtest.h>

using namespace vesk;
using namespace vesk::test;

namespace
{
// Paints insert buttons in different slot states and compares single pixels with the theme, then
// compares the tooltips as whole strings. makeSlot builds the slot for both table-driven tests
// from the values that set its state: ready, bypass and error. The tooltip test adds a name, a
// maker and a processor with a given latency, while a free position is tested without a slot. Each
// case makes a fresh button or slot, so nothing carries over between cases.
std::shared_ptr<InsertSlot> makeSlot (bool ready, bool bypass, const juce::String& error)
{
    auto slot = std::make_shared<InsertSlot>();
    slot->ready = ready;
    slot->bypass = bypass;
    slot->error = error;
    return slot;
}
} // namespace

// 100 x 20 without a name: lamp centred at (9, 10), outline along x 1, face probed at (90, 10).
TEST (InsertButton, EachStateHasItsLampOutlineAndFace)
{
    const auto& colours = theme::colourTable;
    const juce::Colour darkRed (0xff6b2b2bu);
    struct Case { const char* what; bool ready; bool bypass; const char* error; juce::Colour lamp; juce::Colour face; bool accentOutline; };
    // An error decides the lamp ahead of bypass, while bypass decides the face on its own: the
    // last row expects the accent lamp and the dark red face together.
    const Case cases[] = {
        { "running", true, false, "", colours.green, colours.panelHi, false },
        { "loading", false, false, "", colours.yellow, colours.panelHi, false },
        { "bypassed", true, true, "", colours.dim, darkRed, false },
        { "failed", false, false, "non caricato", colours.accent, colours.panelHi, true },
        { "failed and bypassed", false, true, "non caricato", colours.accent, darkRed, true },
    };
    for (const auto& c : cases)
    {
        InsertButton button;
        button.setSize (100, 20);
        button.slot = makeSlot (c.ready, c.bypass, c.error);
        const auto image = paintedComponent (button, juce::Colours::black);

        EXPECT_TRUE (coloursNear (image.getPixelAt (9, 10), c.lamp)) << c.what << ": lamp " << argb (image.getPixelAt (9, 10));
        EXPECT_TRUE (coloursNear (image.getPixelAt (90, 12), c.face, 24)) << c.what << ": face " << argb (image.getPixelAt (90, 12));
        const auto outline = image.getPixelAt (1, 10);
        // The outline is judged by hue, not by an exact colour: red has to lead green by more than
        // 60. The channels are promoted to int, so adding 60 cannot wrap past 255.
        const bool accentOutline = outline.getRed() > outline.getGreen() + 60;
        EXPECT_EQ (accentOutline, c.accentOutline) << c.what << ": outline " << argb (outline);
    }
}

TEST (InsertButton, AFreePositionShowsAPlus)
{
    InsertButton button;
    button.setSize (100, 20);
    const auto image = paintedComponent (button, juce::Colours::black);
    const auto& colours = theme::colourTable;
    EXPECT_TRUE (coloursNear (image.getPixelAt (20, 10), colours.bgDeep, 4)) << argb (image.getPixelAt (20, 10));

    int plus = 0;   // pixels of the "+" drawn near the centre in the dim colour
    for (int y = 4; y < 16; ++y)
        for (int x = 44; x < 56; ++x)
            plus += image.getPixelAt (x, y).getBrightness() > 0.3f ? 1 : 0;
    EXPECT_GE (plus, 6);
    int elsewhere = 0;
    // Row 10 from x 4 to 39 crosses x 9, where a filled slot has its lamp, so a bright lamp or
    // name on a free position would be counted.
    for (int x = 4; x < 40; ++x)
        elsewhere += image.getPixelAt (x, 10).getBrightness() > 0.3f ? 1 : 0;
    EXPECT_EQ (elsewhere, 0);
}

TEST (InsertButton, TooltipsTellWhatAClickDoesAndTheCompensatedLatency)
{
    const juce::String clicks = "\nClic: apre l'editor.  Clic destro: bypass, sposta, rimuovi";
    struct Case { const char* what; bool slot; bool ready; int latency; const char* maker; const char* error; double rate; juce::String expected; };
    // A failed slot shows the error alone, without name or click help. With ready false the
    // latency line is dropped although the processor was given 96 samples. Milliseconds are
    // samples / rate x 1000: 96 / 48000 gives 2.0 and 100 / 44100 gives 2.27, shown as 2.3. For a
    // rate of 0 the expected 1000.0 is what a divisor of 1 yields.
    const Case cases[] = {
        { "free", false, false, 0, "", "", 48000.0, "Clic per aggiungere un effetto o un plug-in VST3" },
        { "failed", true, false, 96, "Quillory", "Impossibile usare Eco: plug-in non valido", 48000.0, "Impossibile usare Eco: plug-in non valido" },
        { "latent", true, true, 96, "Quillory", "", 48000.0, "Eco (Quillory)\nLatenza: 96 campioni (2.0 ms), compensata" + clicks },
        { "no latency", true, true, 0, "Quillory", "", 48000.0, "Eco (Quillory)" + clicks },
        { "no maker", true, true, 0, "", "", 48000.0, "Eco" + clicks },
        { "still loading", true, false, 96, "Quillory", "", 48000.0, "Eco (Quillory)" + clicks },
        { "one decimal", true, true, 100, "Quillory", "", 44100.0, "Eco (Quillory)\nLatenza: 100 campioni (2.3 ms), compensata" + clicks },
        { "rate not known", true, true, 1, "Quillory", "", 0.0, "Eco (Quillory)\nLatenza: 1 campioni (1000.0 ms), compensata" + clicks },
    };
    for (const auto& c : cases)
    {
        // Stays null in the free row, so insertTooltip has to accept a null pointer.
        std::shared_ptr<InsertSlot> slot;
        if (c.slot)
        {
            slot = makeSlot (c.ready, false, c.error);
            slot->name = "Eco";
            slot->description.manufacturerName = c.maker;
            slot->processor = std::make_unique<GainTestProcessor> (1.0f, c.latency);
        }
        EXPECT_EQ (insertTooltip (slot.get(), c.rate), c.expected) << c.what;
    }
}
