// The loudness panel: its readings judged against the chosen target, what it paints for
// them, the restart and speech-only buttons on a real meter, and the target selector.

#include "dsp/LoudnessMeter.h"
#include "model/Project.h"
#include "support/MessageLoop.h"
#include "support/Pixels.h"
#include "support/SessionFixtures.h"
#include "support/TestEnvironment.h"
#include "ui/look/Theme.h"
#include "ui/mixer/LoudnessPanel.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace vesk;
using namespace vesk::test;

namespace
{
// Sets readings on a loudness meter, ticks the panel by hand and checks its colours, texts, layout
// and painted pixels. Most tests choose a target in the project's settings, call show to store
// readings and run timerCallback, then look at the panel's state or at an image of it. One test
// instead feeds real audio through the meter, to follow a restart from the button click to the
// next block. Members are built in the order declared, and the panel comes last because it is
// given the project and the meter.
struct PanelFixture
{
    PanelFixture() : project (formats, 48000.0), panel (project, meter) { panel.setSize (340, 420); }

    /** Readings as the audio thread leaves them, then one tick of the panel. */
    void show (float integrated, float truePeakDb = -100.0f, float momentary = -100.0f)
    {
        meter.integrated = integrated;
        // The meter holds the true peak as a linear value, the tests give decibels: -1.5 dB
        // becomes about 0.841. Values of -100 or less become 0, the linear form of silence.
        meter.truePeak = truePeakDb <= -100.0f ? 0.0f : std::pow (10.0f, truePeakDb / 20.0f);
        meter.momentary = momentary;
        // Called directly, so the readings reach the panel at once, without a running timer or
        // message loop.
        panel.timerCallback();
    }

    juce::AudioFormatManager formats;
    Project project;
    Loudness::Meter meter;
    LoudnessPanel panel;
};

/** Pixels of area whose colour lies near colour. */
int pixelsNear (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, int tolerance = 24)
{
    int count = 0;
    // Right and bottom edges are exclusive, so an empty area gives 0.
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            count += coloursNear (image.getPixelAt (x, y), colour, tolerance) ? 1 : 0;
    return count;
}

// Lets a failed comparison print a theme colour by its name; a colour not listed comes out as its
// ARGB value.
juce::String name (juce::Colour c)
{
    const auto& t = theme::colourTable;
    return c == t.green ? "green" : c == t.yellow ? "yellow" : c == t.accent ? "accent" : c == t.text ? "text" : argb (c);
}

/** The value box of the true-peak row, the third row under the top 202 px of the card. */
juce::Rectangle<int> truePeakBox (const LoudnessPanel& panel)
{
    const auto rows = panel.getLocalBounds().reduced (1, 0).reduced (12);
    // Two rows of 24 px lie above this one and 2 px centre the 20 px box in its own row. For a
    // panel of 340 x 420 this gives x 243, y 264. The numbers repeat the panel's layout and have
    // to change with it.
    return { rows.getRight() - 84, rows.getY() + 202 + 48 + 2, 84, 20 };
}

/** Below the three rows: where the target's description goes. */
juce::Rectangle<int> descriptionArea (const LoudnessPanel& panel)
{
    const auto rows = panel.getLocalBounds().reduced (1, 0).reduced (12);
    // The 72 px are the three rows of 24 px; in a panel of 340 x 420 the area starts at y 286.
    return { rows.getX(), rows.getY() + 202 + 72, rows.getWidth(), 60 };
}
} // namespace

TEST (LoudnessPanel, IntegratedReadingIsJudgedAgainstTheTarget)
{
    const auto& c = theme::colourTable;
    struct Case { int standard; float integrated; juce::Colour colour; const char* line; bool outlined; };
    // Row 1 aims at -23 LUFS with a tolerance of 0.5 LU: +0.4 is green, -1.9 is yellow and -2.1 is
    // past the yellow range. A reading of -100 stands for none, so it gets no difference and no
    // coloured outline. The last row of the table is more tolerant, since -1.5 LU is still green
    // there.
    const Case cases[] = {
        { 1, -22.6f, c.green, "obiettivo -23 LUFS   +0.4 LU", true },
        { 1, -24.9f, c.yellow, "obiettivo -23 LUFS   -1.9 LU", true },
        { 1, -25.1f, c.accent, "obiettivo -23 LUFS   -2.1 LU", true },
        { 1, -100.0f, c.text, "obiettivo -23 LUFS", false },
        { 0, -22.6f, c.text, "nessun obiettivo", false },
        { 5, -16.0f, c.green, "obiettivo -16 LUFS   +0.0 LU", true },
        { 12, -21.5f, c.green, "obiettivo -20 LUFS   -1.5 LU", true },   // beyond the table: the last row
        { 12, -23.6f, c.accent, "obiettivo -20 LUFS   -3.6 LU", true },
    };
    for (const auto& k : cases)
    {
        PanelFixture f;
        test::setSetting (f.project, &SessionSettings::loudnessStandard, k.standard);
        f.show (k.integrated);
        const auto at = juce::String (k.standard) + " / " + juce::String (k.integrated, 1);
        EXPECT_EQ (name (f.panel.integratedColour()), name (k.colour)) << at;
        EXPECT_EQ (f.panel.targetLine(), juce::String (k.line)) << at;

        // The reading is drawn in its colour and the box outlined in it at 70 %.
        const auto image = paintedComponent (f.panel, c.bg);
        const auto box = f.panel.integratedBox;
        // In the panel of 340 x 420 the box spans y 74 to 158, and the trimming leaves y 90 to
        // 138. Text in the top 16 or bottom 20 px can therefore not supply the matching pixels.
        EXPECT_GT (pixelsNear (image, box.withTrimmedTop (16).withTrimmedBottom (20), k.colour, 10), 40) << at;
        // The middle of the left side is probed, away from the corners.
        const auto edge = image.getPixelAt (box.getX(), box.getCentreY());
        const auto outline = k.outlined ? c.bgDeep.interpolatedWith (k.colour, 0.7f) : c.border;
        EXPECT_TRUE (coloursNear (edge, outline, 12)) << at << ": " << argb (edge);
    }
}

TEST (LoudnessPanel, TruePeakColourFollowsTheTargetsMaximum)
{
    const auto& c = theme::colourTable;
    struct Case { int standard; float truePeak; juce::Colour colour; };
    // The same peak is judged by row: -1.5 dB exceeds the maximum of row 2 but not the -1 dB of
    // row 1. Without a target no maximum applies, and -0.5 dB gives a yellow warning instead of
    // the accent colour.
    for (const auto k : { Case { 2, -1.5f, c.accent }, Case { 1, -1.5f, c.text }, Case { 1, -0.5f, c.accent },
                          Case { 0, -0.5f, c.yellow }, Case { 0, -1.5f, c.text } })
    {
        PanelFixture f;
        test::setSetting (f.project, &SessionSettings::loudnessStandard, k.standard);
        f.show (-23.0f, k.truePeak);
        const auto at = juce::String (k.standard) + " / " + juce::String (k.truePeak, 1);
        // The value has gone from decibels to linear and back, hence a tolerance instead of
        // equality.
        EXPECT_NEAR (f.panel.shownTruePeak, k.truePeak, 1e-3f) << at;
        EXPECT_EQ (name (f.panel.truePeakColour()), name (k.colour)) << at;
        const auto image = paintedComponent (f.panel, c.bg);
        EXPECT_GT (pixelsNear (image, truePeakBox (f.panel), k.colour, 10), 15) << at;
    }
}

TEST (LoudnessPanel, WithoutTargetNoBandMarkerOrDescription)
{
    const auto& c = theme::colourTable;
    for (const int standard : { 0, 1 })
    {
        PanelFixture f;
        test::setSetting (f.project, &SessionSettings::loudnessStandard, standard);
        // With the momentary level at -100 the bar stays empty, so no fill can cover the marker or
        // the plain background that is probed below.
        f.show (-23.0f, -100.0f, -100.0f);
        const auto image = paintedComponent (f.panel, c.bg);

        // The bar: -23 LUFS lies at 27/45 of it; the band spans +-0.5 LU around it.
        const auto bar = f.panel.momentaryArea.withTrimmedTop (14);
        // The scale runs from -50 to -5 LUFS, so -23 lies 27 of 45 LU along it. With the bar at x
        // 10 and 320 px wide that is 192 px in, at x 202.
        const int markerX = bar.getX() + (int) std::floor (bar.getWidth() * 27.0 / 45.0);
        const auto marker = image.getPixelAt (markerX, bar.getCentreY());
        // The wide tolerance lets the softened edges of small text count too.
        const int description = pixelsNear (image, descriptionArea (f.panel), c.dim, 40);
        const auto at = "standard " + juce::String (standard);
        if (standard == 0)
        {
            EXPECT_TRUE (coloursNear (marker, c.bgDeep, 4)) << at << ": " << argb (marker);
            EXPECT_EQ (description, 0) << at;
        }
        else
        {
            EXPECT_TRUE (coloursNear (marker, c.text, 40)) << at << ": " << argb (marker);
            EXPECT_GT (description, 50) << at;
        }
    }
}

TEST (LoudnessPanel, MomentaryBarSpansMinusFiftyToMinusFive)
{
    const auto& c = theme::colourTable;
    struct Case { float momentary; float filledTo; };
    // The filled part is (momentary + 50) / 45, held between 0 and 1: -27.5 gives 22.5 / 45 = 0.5,
    // while -60 and -3 lie beyond the two ends.
    for (const auto k : { Case { -60.0f, 0.0f }, Case { -27.5f, 0.5f }, Case { -3.0f, 1.0f } })
    {
        PanelFixture f;
        // Without a target there is no band or marker that a probe could mistake for the fill.
        test::setSetting (f.project, &SessionSettings::loudnessStandard, 0);
        f.show (-100.0f, -100.0f, k.momentary);
        const auto image = paintedComponent (f.panel, c.bg);
        const auto bar = f.panel.momentaryArea.withTrimmedTop (14);
        // The inner probes enclose the half-way point: on a bar of 320 px from x 10 they fall on x
        // 154 and x 186, with the fill for -27.5 ending at 170.
        for (const float at : { 0.05f, 0.45f, 0.55f, 0.95f })
        {
            const auto pixel = image.getPixelAt (bar.getX() + (int) (bar.getWidth() * at), bar.getCentreY());
            EXPECT_EQ (! coloursNear (pixel, c.bgDeep, 6), at < k.filledTo)
                << k.momentary << " LUFS at " << at << ": " << argb (pixel);
        }
    }
}

// At any size the parts the panel lays out lie inside it, apart from the strip left to the
// mixer's tabs and from each other; under its buttons the panel paints nothing but its card.
// At the mixer's least height (a panel of 235 px) the momentary bar stays, above the buttons.
TEST (LoudnessPanel, NoPartOverlapsAnotherAtAnySize)
{
    const auto& c = theme::colourTable;
    PanelFixture f;
    f.show (-22.6f, -0.5f, -12.0f);   // a target, a band, a marker and a full bar
    ASSERT_NE (f.panel.target(), nullptr);

    for (const int width : { 120, 236 })
        for (const int height : { 0, 30, 60, 78, 120, 150, 196, 200, 230, 234, 235, 236, 250, 262, 290, 330, 420, 700 })
        {
            const auto what = juce::String (width) + " x " + juce::String (height);
            f.panel.setSize (width, height);
            const auto& l = f.panel.layout;
            // The checks below work on the layout's rectangles. These comparisons tie them to the
            // real bounds of the child components, without which a misplaced button would go
            // unnoticed.
            EXPECT_EQ (f.panel.resetButton.getBounds(), l.resetButton) << what;
            EXPECT_EQ (f.panel.speechButton.getBounds(), l.speechButton) << what;
            EXPECT_EQ (f.panel.targetBox.getBounds(), l.targetBox) << what;
            EXPECT_EQ (f.panel.momentaryArea, l.momentaryArea) << what;

            // The strip for the tabs shrinks with the panel: 30 px high from a height of 50, 10 px
            // at a height of 30, and empty at 0.
            const std::pair<const char*, juce::Rectangle<int>> parts[] = {
                { "the tabs' strip", { 10, 10, juce::jmax (0, width - 20), juce::jlimit (0, 30, height - 20) } },
                { "target", l.targetBox },          { "integrated", l.integratedBox },
                { "momentary", l.momentaryArea },   { "its scale", l.momentaryScale },
                { "short-term", l.rows[0] },        { "range", l.rows[1] },
                { "true peak", l.rows[2] },         { "description", l.description },
                { "AZZERA", l.resetButton },        { "SOLO PARLATO", l.speechButton },
            };
            for (size_t i = 0; i < std::size (parts); ++i)
            {
                const auto& [name, area] = parts[i];
                // An empty rectangle means the part has no room at this size; it then has no place
                // to check.
                if (area.isEmpty())
                    continue;
                EXPECT_TRUE (f.panel.getLocalBounds().contains (area)) << what << ": " << name;
                // Starting after i tests each pair once, at most 55 pairs for the 11 parts.
                for (size_t j = i + 1; j < std::size (parts); ++j)
                    EXPECT_FALSE (area.intersects (parts[j].second)) << what << ": " << name << " and " << parts[j].first;
            }

            // The panel's own painting, its buttons left out: their rows show only the card.
            juce::Image image (juce::Image::ARGB, juce::jmax (1, width), juce::jmax (1, height), true);
            {
                // The inner block ends the Graphics object, and with it any pending drawing,
                // before pixels are read.
                juce::Graphics g (image);
                f.panel.paint (g);
            }
            for (const auto* button : { &f.panel.resetButton, &f.panel.speechButton })
            {
                int drawn = 0;
                const auto area = button->getBounds();
                for (int y = area.getY(); y < area.getBottom(); ++y)
                    for (int x = area.getX(); x < area.getRight(); ++x)
                        drawn += image.getPixelAt (x, y) != c.panel ? 1 : 0;
                // The card's colour is compared exactly, so even a faint trace of text or outline
                // counts. A button with empty bounds passes with 0.
                EXPECT_EQ (drawn, 0) << what << ": under " << button->getButtonText();
            }
        }

    f.panel.setSize (340, 235);
    EXPECT_FALSE (f.panel.momentaryArea.isEmpty()) << "the momentary bar at the mixer's least height";
    EXPECT_GE (f.panel.integratedBox.getHeight(), 64);
    f.panel.setSize (340, 420);
    // These fixed rectangles pin the full-size layout: the integrated box ends at y 158 and the
    // momentary area follows after a gap of 8 px.
    EXPECT_EQ (f.panel.integratedBox, juce::Rectangle<int> (10, 74, 320, 84));
    EXPECT_EQ (f.panel.momentaryArea, juce::Rectangle<int> (10, 166, 320, 34));
}

TEST (LoudnessPanel, SpeechOnlyTwiceRestartsTwiceAndEndsInNormalMode)
{
    PanelFixture f;
    OnDesktop shown (f.panel);
    f.meter.prepare (48000.0);

    // One second of a 1 kHz tone gives an integrated reading.
    juce::AudioBuffer<float> tone (2, 4800);
    for (int i = 0; i < tone.getNumSamples(); ++i)
        tone.setSample (0, i, 0.1f * (float) std::sin (juce::MathConstants<double>::twoPi * 1000.0 * i / 48000.0));
    tone.copyFrom (1, 0, tone, 0, 0, tone.getNumSamples());
    const auto feed = [&] (int blocks) {
        for (int b = 0; b < blocks; ++b)
            f.meter.process (tone.getReadPointer (0), tone.getReadPointer (1), tone.getNumSamples());
    };
    feed (10);
    f.panel.timerCallback();
    ASSERT_GT (f.panel.shownIntegrated, -99.0f);

    // The button is switched on and then off, and each change has to ask for its own restart; the
    // second pass leaves the meter in normal mode.
    for (const bool speech : { true, false })
    {
        // triggerClick posts the click as a message, so nothing changes until the message loop has
        // run.
        f.panel.speechButton.triggerClick();
        runMessageLoopUntil ([&] { return f.panel.speechButton.getToggleState() == speech; }, 10000);
        ASSERT_TRUE (runPostedMessages());
        EXPECT_EQ (f.panel.speechButton.getToggleState(), speech);
        EXPECT_EQ (f.meter.isSpeechOnly(), speech);
        EXPECT_TRUE (f.meter.isResetPending());

        feed (1);   // the audio thread resets the meter at its next block
        EXPECT_FALSE (f.meter.isResetPending());
        EXPECT_EQ (f.meter.integrated.load(), -100.0f) << "one block is no reading yet";
        // With the block above this makes ten again, the same second of tone that gave the first
        // reading.
        feed (9);
        f.panel.timerCallback();
        EXPECT_GT (f.panel.shownIntegrated, -99.0f) << "measured again";
    }

    f.panel.resetButton.triggerClick();
    runMessageLoopUntil ([&] { return f.meter.isResetPending(); }, 10000);
    // No block has been processed since the click, so the request is still waiting.
    EXPECT_TRUE (f.meter.isResetPending());
    EXPECT_FALSE (f.meter.isSpeechOnly()) << "a reset keeps the mode";
}

TEST (LoudnessPanel, ChoosingATargetMarksTheSessionWithoutUndoAndTheSessionsTargetIsFollowed)
{
    PanelFixture f;
    EXPECT_EQ (f.panel.targetBox.getNumItems(), 8);
    // Item ids are the row index plus one, because a ComboBox uses id 0 for no selection: row 1
    // has id 2.
    EXPECT_EQ (f.panel.targetBox.getSelectedId(), 2) << "a new session starts on EBU R128";
    ASSERT_FALSE (f.project.isModified());
    const auto undoSteps = f.project.undoSteps().size();

    // Synchronous notification runs the panel's handler before this call returns, so the project
    // can be checked right away. Id 3 stores index 2.
    f.panel.targetBox.setSelectedId (3, juce::sendNotificationSync);
    EXPECT_EQ (f.project.settings().loudnessStandard, 2);
    EXPECT_TRUE (f.project.isModified());
    EXPECT_EQ (f.project.undoSteps().size(), undoSteps);

    test::setSetting (f.project, &SessionSettings::loudnessStandard, 6);   // a loaded session
    // The setting was changed behind the selector's back; the tick is what brings index 6 into the
    // box, as id 7.
    f.panel.timerCallback();
    EXPECT_EQ (f.panel.targetBox.getSelectedId(), 7);
}
