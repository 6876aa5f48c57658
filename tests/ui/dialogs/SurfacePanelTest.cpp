// The control surface's panel on the test display: the choice of input stored at once, the
// failure to open in the theme's yellow (probed in the painted panel), the stored input
// opened again when the panel opens.

#include "base/Settings.h"
#include "support/MessageLoop.h"
#include "support/Pixels.h"
#include "support/SessionFixtures.h"
#include "support/TestEnvironment.h"
#include "ui/dialogs/SurfacePanel.h"
#include "ui/look/Theme.h"

#include <gtest/gtest.h>

using namespace vesk;

namespace
{
// Builds a panel over a surface whose stored input is set beforehand, since the panel takes up
// that setting as it is constructed. Its two child pointers are borrowed from the panel and die
// with it.
struct PanelFixture
{
    explicit PanelFixture (const juce::String& stored, juce::Array<juce::MidiDeviceInfo> offered = {})
    {
        // An empty argument removes the key instead of writing an empty value, so the panel also
        // meets a setting that was not stored.
        if (stored.isEmpty())
            settings::remove (settings::surfaceDevice.name);
        else
            settings::write (settings::surfaceDevice, stored);

        panel = std::make_unique<surface::Panel> (surface, std::move (offered));
        panel->setSize (560, 320);
        // The lookup goes by component ID among the panel's direct children. A missing ID or
        // another component type leaves the pointer null.
        list = dynamic_cast<juce::ComboBox*> (panel->findChildWithID ("surface.device"));
        status = dynamic_cast<juce::Label*> (panel->findChildWithID ("surface.status"));
    }

    // Pixels of the status label in the painted panel that show the colour.
    int statusPixels (juce::Colour colour)
    {
        // The label is a direct child of the panel, so its bounds are also the matching area of
        // the painted image.
        return test::areaPixelsNear (test::paintedComponent (*panel, juce::Colours::black), status->getBounds(), colour, 12);
    }

    juce::Colour statusColour() const { return status->findColour (juce::Label::textColourId); }

    // Declaration order matters here: project uses formats, surface uses project and panel uses
    // surface. Destruction runs in reverse, so the panel goes first.
    juce::AudioFormatManager formats;
    Project project { formats, 48000.0 };
    surface::Surface surface { project, {} };
    std::unique_ptr<surface::Panel> panel;
    juce::ComboBox* list = nullptr;
    juce::Label* status = nullptr;
};
} // namespace

TEST (SurfacePanel, ChoosingAllInputsWithNoneToOpenSaysSoAndKeepsTheChoice)
{
    QUILLORY_REQUIRE_DISPLAY()
    PanelFixture f ({});
    ASSERT_NE (f.list, nullptr);
    ASSERT_NE (f.status, nullptr);
    const auto& colours = theme::colourTable;

    // With no devices offered the list still has its two fixed items, off with ID 1 and all inputs
    // with ID 2.
    ASSERT_EQ (f.list->getNumItems(), 2);
    EXPECT_EQ (f.list->getItemText (0), "(disattivato)");
    EXPECT_EQ (f.list->getItemText (1), "Tutti gli ingressi MIDI");
    EXPECT_EQ (f.list->getSelectedId(), 1);
    EXPECT_EQ (f.status->getText(), "Disattivato");
    EXPECT_EQ (f.statusColour(), colours.dim);

    // The synchronous notification runs the change handler before the call returns, so the checks
    // below need no message loop.
    f.list->setSelectedId (2, juce::sendNotificationSync);
    EXPECT_EQ (f.status->getText(), "Impossibile aprire l'ingresso MIDI.");
    EXPECT_EQ (f.statusColour(), colours.yellow);
    // The colour property alone would not show that the text is drawn, so the painted pixels are
    // counted too.
    EXPECT_GT (f.statusPixels (colours.yellow), 20);
    // "*" is the stored form of all inputs, and it stays although nothing could be opened.
    EXPECT_EQ (settings::read (settings::surfaceDevice), "*");
    EXPECT_FALSE (f.surface.isOpen());

    // The 5 Hz timer leaves the reason in view while nothing is open.
    test::runMessageLoopFor (450);   // ticks of the 5 Hz timer, which must leave the reason
    // The 450 ms wait spans two 200 ms periods, so a tick that overwrote the label would show
    // here.
    EXPECT_EQ (f.status->getText(), "Impossibile aprire l'ingresso MIDI.");

    f.list->setSelectedId (1, juce::sendNotificationSync);
    EXPECT_EQ (f.status->getText(), "Disattivato");
    EXPECT_EQ (settings::read (settings::surfaceDevice), "");

    // The backdrop is black, so the panel colour near two opposite corners of the 560 x 320 area
    // shows that the panel fills its own background.
    const auto image = test::paintedComponent (*f.panel, juce::Colours::black);
    EXPECT_EQ (image.getPixelAt (3, 3), colours.panel);
    EXPECT_EQ (image.getPixelAt (556, 316), colours.panel);
}

TEST (SurfacePanel, OpeningThePanelOpensTheStoredInputAgain)
{
    QUILLORY_REQUIRE_DISPLAY()
    const juce::Array<juce::MidiDeviceInfo> offered { juce::MidiDeviceInfo ("Mixer di prova", "quillory-test:3") };

    struct Case
    {
        const char* name;
        const char* stored;
        int selected;
        const char* status;
    };
    // Offered devices take IDs from 3 on. A stored device that is not offered selects nothing,
    // which a combo box reports as ID 0, and adds no item: the count stays at 3. Its identifier
    // stays in the settings all the same.
    const Case cases[] = {
        { "all inputs", "*", 2, "Impossibile aprire l'ingresso MIDI." },
        { "one listed input", "quillory-test:3", 3, "Impossibile aprire l'ingresso MIDI." },
        { "an input not connected now", "quillory-test:9", 0, "Impossibile aprire l'ingresso MIDI." },
        { "none", "", 1, "Disattivato" },
    };
    for (const auto& c : cases)
    {
        // A fresh fixture for each case rewrites the setting before its panel is built, so no case
        // depends on the one before.
        PanelFixture f (c.stored, offered);
        ASSERT_NE (f.list, nullptr);
        EXPECT_EQ (f.list->getNumItems(), 3) << c.name;
        EXPECT_EQ (f.list->getSelectedId(), c.selected) << c.name;
        EXPECT_EQ (f.status->getText(), c.status) << c.name;
        EXPECT_EQ (settings::read (settings::surfaceDevice), c.stored) << c.name << ": the choice is kept";
    }
}
