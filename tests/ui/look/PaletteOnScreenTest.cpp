// Applying a palette re-colours what is on screen: labels in a window on the test
// display, measured on their pixels.

#include "support/MessageLoop.h"
#include "support/TestEnvironment.h"
#include "ui/look/Palette.h"
#include "ui/look/Theme.h"

#include <gtest/gtest.h>

using namespace vesk;
using namespace vesk::theme;

namespace
{
const juce::Colour labelBackground (0xff102030u);   // in no palette

// A window on the desktop holding one label per colour override, each showing big
// bold text so that the inside of the strokes is painted in the text colour itself.
struct LabelWindow
{
    explicit LabelWindow (std::initializer_list<juce::uint32> textColours)
    {
        for (auto argb : textColours)
        {
            auto& label = *labels.add (new juce::Label ({}, "HHH"));
            label.setFont (juce::Font (72.0f, juce::Font::bold));
            label.setColour (juce::Label::backgroundColourId, labelBackground);
            label.setColour (juce::Label::textColourId, juce::Colour (argb));
            label.setBounds (0, 100 * (labels.size() - 1), 400, 100);
            window.addAndMakeVisible (label);
        }
        window.setSize (400, 100 * labels.size());
        window.addToDesktop (juce::ComponentPeer::windowIsTemporary);
        window.setVisible (true);
        test::runMessageLoopUntil ([this] { return window.isShowing(); }, 3000);
    }

    ~LabelWindow()
    {
        window.removeFromDesktop();
        colourTable = ColourTable();
    }

    // How many pixels of the label are exactly this colour.
    int pixelsOf (int index, juce::Colour colour)
    {
        test::runPostedMessageChain();
        auto& label = *labels[index];
        const auto image = label.createComponentSnapshot (label.getLocalBounds());
        int count = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                count += image.getPixelAt (x, y).getARGB() == colour.getARGB() ? 1 : 0;
        return count;
    }

    juce::Component window;
    juce::OwnedArray<juce::Label> labels;
};

// A text painted in this colour: plenty of stroke pixels, and none left in the other.
void expectTextIn (LabelWindow& shown, int index, juce::uint32 colour, juce::uint32 notColour)
{
    EXPECT_GT (shown.pixelsOf (index, juce::Colour (colour)), 500)
        << "label " << index << " should paint " << juce::Colour (colour).toDisplayString (true);
    EXPECT_EQ (shown.pixelsOf (index, juce::Colour (notColour)), 0)
        << "label " << index << " still paints " << juce::Colour (notColour).toDisplayString (true);
}
} // namespace

TEST (PaletteOnScreen, OverridesFollowTheTheme)
{
    QUILLORY_REQUIRE_DISPLAY()

    // Dark text, a colour of no theme, and the dark blue that muteCol shares.
    LabelWindow shown { 0xffe0e2e4u, 0xff123456u, 0xff4a90d9u };
    expectTextIn (shown, 0, 0xffe0e2e4u, 0xff1b1e24u);

    lightPalette().apply();
    expectTextIn (shown, 0, 0xff1b1e24u, 0xffe0e2e4u);
    expectTextIn (shown, 1, 0xff123456u, 0xff1b1e24u);
    expectTextIn (shown, 2, 0xff2f6fe0u, 0xff4a90d9u);
    EXPECT_GT (shown.pixelsOf (0, labelBackground), 10000) << "the background override is in no theme";

    darkPalette().apply();
    expectTextIn (shown, 0, 0xffe0e2e4u, 0xff1b1e24u);
    expectTextIn (shown, 2, 0xff4a90d9u, 0xff2f6fe0u);

    // A palette whose muteCol differs from its blue: the override follows blue, the first
    // of the two entries that held its colour.
    const auto custom = Palette::fromVar (juce::JSON::parse (R"({"name": "Mio", "blue": "FF00AA55", "muteCol": "FF884422"})"));
    custom.apply();
    expectTextIn (shown, 2, 0xff00aa55u, 0xff884422u);
    expectTextIn (shown, 1, 0xff123456u, 0xff00aa55u);
}
