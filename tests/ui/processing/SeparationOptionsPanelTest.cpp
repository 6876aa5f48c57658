// The separation's options panel on the test display: its texts, what "Separa" hands on
// when clicked as it opens and after choosing two stems, "Annulla", and its layout.

#include "ui/processing/SeparationOptionsPanel.h"

#include "support/MessageLoop.h"
#include "support/Pixels.h"
#include "support/TestEnvironment.h"
#include "ui/look/Theme.h"

#include <gtest/gtest.h>

#include <optional>

using namespace vesk;
using namespace vesk::test;
using stems::OptionsPanel;

namespace
{
// Checks the options panel from outside, through its texts, its child buttons and its pixels.
// Buttons are found by type and exact caption, then clicked with a synthetic mouse, which needs
// the panel on the desktop first; the choice or the cancel comes back through the two callbacks
// given to the constructor. The text and paint tests put nothing on the desktop.
template <typename ButtonType>
ButtonType& buttonOf (juce::Component& panel, const juce::String& text)
{
    for (auto* child : panel.getChildren())
        if (auto* button = dynamic_cast<ButtonType*> (child); button != nullptr && button->getButtonText() == text)
            return *button;
    ADD_FAILURE() << "no button " << text;
    // ADD_FAILURE does not leave the function, so a reference is still owed; the static button
    // outlives the call, and the test carries on, already marked as failed.
    static ButtonType none;
    return none;
}

void click (juce::Component& target)
{
    SyntheticMouse mouse;
    mouse.moveTo (target, target.getLocalBounds().getCentre().toFloat());
    mouse.press();
    mouse.release();
    // Runs what the release posted, so the caller can check the click's effect right away. A
    // failed ASSERT here returns from click only, not from the calling test.
    ASSERT_TRUE (runPostedMessageChain());
}
} // namespace

TEST (SeparationOptionsPanel, AmountEstimateAndNotice)
{
    struct Case { int clips; double seconds; const char* text; };
    // The expected times fit half the audio's length, rounded to whole minutes and never below
    // one: 600 s give 5, 300 s give 2.5 and so 3, while 30 s and 0 s both give 1.
    const Case cases[] = {
        { 3, 600.0, "3 clip, 10.0 minuti di audio. Tempo stimato: circa 5 minuti (dipende dal computer; con la qualita' alta circa il 50% in piu')." },
        { 1, 30.0, "1 clip, 0.5 minuti di audio. Tempo stimato: circa 1 minuto (dipende dal computer; con la qualita' alta circa il 50% in piu')." },
        { 2, 300.0, "2 clip, 5.0 minuti di audio. Tempo stimato: circa 3 minuti (dipende dal computer; con la qualita' alta circa il 50% in piu')." },
        { 0, 0.0, "0 clip, 0.0 minuti di audio. Tempo stimato: circa 1 minuto (dipende dal computer; con la qualita' alta circa il 50% in piu')." },
    };
    for (const auto& c : cases)
        EXPECT_EQ (OptionsPanel::infoText (c.clips, c.seconds), c.text) << c.seconds;

    EXPECT_EQ (OptionsPanel::noticeText (true, 76),
               "La prima volta si scarica il motore di separazione (circa 76 MB, una sola volta): serve internet. Poi si lavora offline.");
    EXPECT_EQ (OptionsPanel::noticeText (false, 1),
               "Il lavoro avviene sul tuo computer, senza internet. Il modello e' Bandit v2 (licenza CC BY-SA 4.0).");
}

TEST (SeparationOptionsPanel, SeparaHandsOnTheToggles)
{
    QUILLORY_REQUIRE_DISPLAY()
    std::optional<OptionsPanel::Choice> chosen;
    int cancels = 0;
    OptionsPanel panel (3, 600.0, true, 76, [&] (OptionsPanel::Choice c) { chosen = c; }, [&] { ++cancels; });
    EXPECT_EQ (panel.getWidth(), 560);
    EXPECT_EQ (panel.getHeight(), 360);
    OnDesktop shown (panel);

    auto& separate = buttonOf<juce::TextButton> (panel, "Separa");
    auto& cancel = buttonOf<juce::TextButton> (panel, "Annulla");
    auto& three = buttonOf<juce::ToggleButton> (panel, "Tre stem: Dialoghi, Musica, Effetti");
    auto& two = buttonOf<juce::ToggleButton> (panel, "Due stem: Dialoghi, M&E (musica ed effetti insieme)");

    // Buttons at the bottom right, 20 from the edges; the toggles one under the other.
    EXPECT_EQ (separate.getBounds(), juce::Rectangle<int> (430, 308, 110, 32));
    // Separa ends at 430 + 110 = 540, which is 560 - 20; Annulla ends at 312 + 110 = 422, leaving
    // a gap of 8.
    EXPECT_EQ (cancel.getBounds(), juce::Rectangle<int> (312, 308, 110, 32));
    EXPECT_EQ (three.getBounds(), juce::Rectangle<int> (20, 98, 520, 26));
    EXPECT_EQ (two.getBounds(), juce::Rectangle<int> (20, 124, 520, 26));

    click (separate);
    ASSERT_TRUE (chosen.has_value());
    EXPECT_FALSE (chosen->twoStems);
    EXPECT_TRUE (chosen->highQuality);
    EXPECT_TRUE (chosen->muteOriginals);
    EXPECT_FALSE (chosen->splitVoices);

    // Emptied so that the next has_value can only come from the second click on Separa.
    chosen.reset();
    click (two);
    click (buttonOf<juce::ToggleButton> (panel, "Dividi i dialoghi in voce maschile e voce femminile (dal tono)"));
    // Quality starts switched on, so one click turns it off, while the voice split starts off and
    // is turned on.
    click (buttonOf<juce::ToggleButton> (panel, "Qualita' alta (piu' lenta: sovrapposizione maggiore)"));
    EXPECT_FALSE (three.getToggleState());
    click (separate);
    ASSERT_TRUE (chosen.has_value());
    EXPECT_TRUE (chosen->twoStems);
    EXPECT_FALSE (chosen->highQuality);
    EXPECT_TRUE (chosen->muteOriginals);
    EXPECT_TRUE (chosen->splitVoices);

    // The two stem toggles exclude each other in both directions; this is the way back.
    click (three);
    EXPECT_FALSE (two.getToggleState());
    EXPECT_EQ (cancels, 0);
    click (cancel);
    EXPECT_EQ (cancels, 1);
}

TEST (SeparationOptionsPanel, PaintsOnThePanelColour)
{
    OptionsPanel panel (1, 60.0, false, 1, {}, {});
    // Magenta lies behind the panel, so a spot the panel left unpainted would not match its
    // colour.
    const auto image = paintedComponent (panel, juce::Colours::magenta);
    EXPECT_EQ (image.getPixelAt (5, 5), theme::colourTable.panel);
    EXPECT_EQ (image.getPixelAt (550, 200), theme::colourTable.panel);
    // The title's text in the theme's text colour within its row.
    bool titleDrawn = false;
    // Stops at the first match; the tolerance of 24 allows for glyph edges blended with the
    // background.
    for (int x = 20; x < 300 && ! titleDrawn; ++x)
        for (int y = 20; y < 48 && ! titleDrawn; ++y)
            titleDrawn = coloursNear (image.getPixelAt (x, y), theme::colourTable.text, 24);
    EXPECT_TRUE (titleDrawn);
}
